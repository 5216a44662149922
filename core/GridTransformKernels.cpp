#include "core/GridTransformKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zandrel::gridkernels {

namespace {

uint64_t reversedEight(const uint8_t* p) {
    uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    return __builtin_bswap64(eight);
}

#if defined(__SSE2__)

/// Transposes 16 x 16 bytes: byte m of rows[q] goes to byte q of to + m * stride. Each round
/// of interleaving moves the top bit of the 8-bit (row, byte) index to its bottom; four rounds
/// swap row and byte.
[[gnu::always_inline]] inline void transposeSixteen(const uint8_t* const* rows, uint8_t* to, size_t stride) {
    __m128i x[16];
#pragma GCC unroll 16
    for (int q = 0; q < 16; ++q) x[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[q]));
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        __m128i y[16];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            y[2 * k] = _mm_unpacklo_epi8(x[k], x[k + 8]);
            y[2 * k + 1] = _mm_unpackhi_epi8(x[k], x[k + 8]);
        }
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) x[k] = y[k];
    }
#pragma GCC unroll 16
    for (int m = 0; m < 16; ++m) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + m * stride), x[m]);
}

#else

/// Eight bytes with memory byte m as bits 8m .. 8m + 7, whatever the machine's byte order.
uint64_t loadEight(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

void storeEight(uint8_t* p, uint64_t value) {
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    std::memcpy(p, &value, sizeof value);
}

/// Mirrors the parts of `shift` bits of the words k and k + step (k & step == 0) over the
/// diagonal of the 8 x 8 bytes.
template <size_t step, int shift, uint64_t lowParts>
void swapParts(uint64_t (&words)[8]) {
    for (size_t k = 0; k < 8; ++k) {
        if (k & step) continue;
        const uint64_t a = words[k], b = words[k + step];
        words[k] = (a & lowParts) | ((b << shift) & ~lowParts);
        words[k + step] = ((a >> shift) & lowParts) | (b & ~lowParts);
    }
}

/// The same as the SSE2 version, as four transposes of 8 x 8 bytes held in 64-bit words.
[[gnu::always_inline]] inline void transposeSixteen(const uint8_t* const* rows, uint8_t* to, size_t stride) {
    for (size_t rowHalf = 0; rowHalf < 16; rowHalf += 8)
        for (size_t byteHalf = 0; byteHalf < 16; byteHalf += 8) {
            uint64_t words[8];
            for (size_t k = 0; k < 8; ++k) words[k] = loadEight(rows[rowHalf + k] + byteHalf);
            swapParts<1, 8, 0x00FF00FF00FF00FFull>(words);
            swapParts<2, 16, 0x0000FFFF0000FFFFull>(words);
            swapParts<4, 32, 0x00000000FFFFFFFFull>(words);
            for (size_t m = 0; m < 8; ++m) storeEight(to + (byteHalf + m) * stride + rowHalf, words[m]);
        }
}

#endif

/// The turn of the grid in bands of up to 256 old rows, each cut into tiles of up to 64 old
/// columns. A tile is turned into a buffer in units of 16 x 16 (the cells that no whole unit
/// covers one by one), then written out as runs of up to 256 bytes of its new rows. Rows a
/// power of two apart compete for the same few cache sets, and writes of whole runs cost far
/// less than scattered ones: the buffer spares both.
template <bool kReverseRows, bool kReverseCols>
class Turn {
public:
    Turn(const uint8_t* from, size_t rows, size_t cols, uint8_t* to)
        : from_(from), rows_(rows), cols_(cols), to_(to) {}

    void run() const {
        // When every old row starts at the same place within a cache line, the first tiles are
        // cut short so that the others start on line boundaries: a line split between two tiles
        // is fetched twice, far apart. The first band is cut the same way for the runs of the
        // new rows; with old rows reversed, its runs are the last ones of the new rows.
        const uintptr_t toAddress = reinterpret_cast<uintptr_t>(to_);
        const size_t leadRows = rows_ % kLine != 0 ? 0
                                : kReverseRows     ? (toAddress + rows_) % kLine
                                                   : (kLine - toAddress % kLine) % kLine;
        const size_t leadCols =
            cols_ % kLine != 0 ? 0 : (kLine - reinterpret_cast<uintptr_t>(from_) % kLine) % kLine;
        for (size_t i0 = 0; i0 < rows_;) {
            const size_t height = std::min(i0 == 0 && leadRows != 0 ? leadRows : kBandRows, rows_ - i0);
            for (size_t j0 = 0; j0 < cols_;) {
                const size_t width = std::min(j0 == 0 && leadCols != 0 ? leadCols : kTileCols, cols_ - j0);
                tile(i0, height, j0, width);
                j0 += width;
            }
            i0 += height;
        }
    }

private:
    static constexpr size_t kBandRows = 256, kTileCols = 64, kLine = 64;
    static_assert(kLine <= kTileCols && kLine <= kBandRows, "a first tile or band cut short fits the buffer");

    // Old rows i0 .. i0 + height - 1, columns j0 .. j0 + width - 1. Buffer row m is the run of
    // new row newRow(j0 + m); its byte q comes from old row oldRow(q).
    void tile(size_t i0, size_t height, size_t j0, size_t width) const {
        alignas(64) uint8_t piece[kTileCols][kBandRows];
        const auto oldRow = [&](size_t q) { return kReverseRows ? i0 + height - 1 - q : i0 + q; };
        // The next tile lies right of this one in the same rows: asked for now, its lines
        // arrive while this one is turned.
        const bool prefetch = j0 + width + kTileCols <= cols_;
        const size_t unitHeight = height - height % 16, unitWidth = width - width % 16;
        for (size_t q = 0; q < unitHeight; q += 16) {
            const uint8_t* rowStarts[16];
            for (size_t k = 0; k < 16; ++k) rowStarts[k] = from_ + oldRow(q + k) * cols_ + j0;
            if (prefetch)
                for (const uint8_t* start : rowStarts) {
                    __builtin_prefetch(start + width);
                    __builtin_prefetch(start + width + kTileCols - 1);
                }
            for (size_t m = 0; m < unitWidth; m += 16) {
                transposeSixteen(rowStarts, &piece[m][q], kBandRows);
                for (const uint8_t*& start : rowStarts) start += 16;
            }
        }
        for (size_t q = 0; q < height; ++q) {
            const uint8_t* row = from_ + oldRow(q) * cols_ + j0;
            for (size_t m = q < unitHeight ? unitWidth : 0; m < width; ++m) piece[m][q] = row[m];
        }
        const size_t firstCol = kReverseRows ? rows_ - i0 - height : i0;
        for (size_t m = 0; m < width; ++m) {
            const size_t newRow = kReverseCols ? cols_ - 1 - (j0 + m) : j0 + m;
            uint8_t* run = to_ + newRow * rows_ + firstCol;
            // A copy of a fixed size is inlined, where a call for each run is a measurable share
            // of the turn. The result stays in the caches: the grid turned is the next one read,
            // by the drawing or by the next transform. (Writing past the caches measured slower
            // for a grid turned again and again.)
            if (height != kBandRows)
                std::memcpy(run, piece[m], height);
            else
                std::memcpy(run, piece[m], kBandRows);
        }
    }

    const uint8_t* from_;
    size_t rows_, cols_;
    uint8_t* to_;
};

}  // namespace

void reverseCopy(const uint8_t* from, size_t count, uint8_t* to) {
    size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const uint64_t eight = reversedEight(from + (count - k - 8));
        std::memcpy(to + k, &eight, sizeof eight);
    }
    for (; k < count; ++k) to[k] = from[count - 1 - k];
}

void reverseEachEight(const uint8_t* from, size_t count, uint8_t* to) {
    for (size_t k = 0; k < count; k += 8) {
        const uint64_t eight = reversedEight(from + k);
        std::memcpy(to + k, &eight, sizeof eight);
    }
}

void turn(const uint8_t* from, size_t rows, size_t cols, bool reverseRows, bool reverseCols, uint8_t* to) {
    if (reverseRows)
        reverseCols ? Turn<true, true>(from, rows, cols, to).run()
                    : Turn<true, false>(from, rows, cols, to).run();
    else
        reverseCols ? Turn<false, true>(from, rows, cols, to).run()
                    : Turn<false, false>(from, rows, cols, to).run();
}

}  // namespace zandrel::gridkernels

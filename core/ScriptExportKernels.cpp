/*
 * Byte kernels behind the script export's fast paths. MakeBlock reduces the 8 × 8 table of cells
 * (word by bit) for one byte offset of a group of 8 words to a Block of one pattern, and
 * ContinuesTransposition tells whether two consecutive groups can share 16-cell loads.
 * ExportBlocks and ExportTransposedPair then write byte i of a block to out[i * wordBytes], while
 * ExportRuns writes whole words whose bits lie on consecutive cells. Only bit 0 of each cell is
 * read.
 */
#include "core/ScriptExportKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zandrel::scriptexport {

namespace {

/// The value bits of 16 neighbouring cells, cell e in bit e.
uint64_t sixteenBits(const uint8_t* cells) {
#if defined(__SSE2__)
    // Shifted left by 7, each byte's bit 0 lands in its top bit, which movemask collects.
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi64(chunk, 7)));
#else
    return gatherBits(LoadEightCells(cells)) | gatherBits(LoadEightCells(cells + 8)) << 8;
#endif
}

/// The value bits of cells[0 .. bits - 1], cell e in bit e.
uint64_t runValue(const uint8_t* cells, int32_t bits) {
    uint64_t value = 0;
    int32_t e = 0;
    // Example, 12 bits: no 16-cell step, one 8-cell load for bits 0 .. 7, then four single cells.
    for (; e + 16 <= bits; e += 16) value |= sixteenBits(cells + e) << e;
    for (; e + 8 <= bits; e += 8) value |= gatherBits(LoadEightCells(cells + e)) << e;
    for (; e < bits; ++e) value |= uint64_t{cells[e] & 1u} << e;
    return value;
}

/// Words whose byte count is known when compiled: the value and its store fold into a few
/// instructions.
template <int32_t Bits>
void exportRunsOf(const uint8_t* cells, const int32_t* starts, int32_t words, bool bigEndian, uint64_t flip,
                  uint8_t* out) {
    // Called only for 8, 16, 32 and 64 bits, so no byte holds unused bits.
    constexpr int32_t kBytes = (Bits + 7) / 8;
    for (int32_t i = 0; i < words; ++i, out += kBytes) {
        uint64_t value = runValue(cells + starts[i], Bits) ^ flip;
        // Example, 16 bits: 0x1234 swaps to 0x3412 << 48, and the shift brings it down to 0x3412;
        // the little-endian copy then stores 0x12 before 0x34, most significant first.
        if (bigEndian) value = __builtin_bswap64(value) >> (64 - 8 * kBytes);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &value, kBytes);
        } else {
            for (int32_t k = 0; k < kBytes; ++k) out[k] = static_cast<uint8_t>(value >> (8 * k));
        }
    }
}

void exportRunsGeneric(const uint8_t* cells, const int32_t* starts, int32_t words, int32_t wordBits,
                       bool bigEndian, uint64_t flip, uint8_t* out) {
    const int32_t bytes = (wordBits + 7) / 8;
    for (int32_t i = 0; i < words; ++i, out += bytes) {
        const uint64_t value = runValue(cells + starts[i], wordBits) ^ flip;
        // Big endian stores value byte bytes - 1 - k at k; the value has no bits above wordBits,
        // so a partial top byte keeps 0 in its unused bits.
        for (int32_t k = 0; k < bytes; ++k)
            out[k] = static_cast<uint8_t>(value >> (8 * (bigEndian ? bytes - 1 - k : k)));
    }
}

/// The 8 bytes of a block that is not Mixed, byte i for word i, before any inversion.
uint64_t blockBytes(const Block& block, const uint8_t* cells) {
    uint64_t bytes = 0;
    switch (block.kind) {
        case BlockKind::Transpose:
            // Byte i of each load is word i's cell for bit j.
            for (int32_t j = 0; j < block.bits; ++j) {
                const uint8_t* cell = cells + block.cells[j];
                bytes |= ((block.delta == 1 ? LoadEightCells(cell) : loadCellsDown(cell)) & kCellValueLanes)
                         << j;
            }
            return bytes;
        case BlockKind::RunsUp:
            // Word i's eight bits are eight ascending cells from cells[0] + i * delta.
            for (int32_t i = 0; i < 8; ++i)
                bytes |=
                    gatherBits(LoadEightCells(cells + (int64_t{block.cells[0]} + int64_t{i} * block.delta)))
                    << (8 * i);
            return bytes;
        case BlockKind::RunsDown:
            for (int32_t i = 0; i < 8; ++i)
                bytes |=
                    gatherBits(loadCellsDown(cells + (int64_t{block.cells[0]} + int64_t{i} * block.delta)))
                    << (8 * i);
            return bytes;
        case BlockKind::Gather:
            // Any common delta: word i's cells are word 0's cells shifted by i * delta, read one
            // at a time.
            for (int32_t i = 0; i < 8; ++i)
                for (int32_t j = 0; j < block.bits; ++j)
                    bytes |= uint64_t{cells[int64_t{block.cells[j]} + int64_t{i} * block.delta] & 1u}
                             << (8 * i + j);
            return bytes;
        // A Zero block has no fed bits, so its bytes are 0.
        default:
            return 0;
    }
}

/// Byte i of `bytes` to out[i * wordBytes], i = 0 .. count - 1.
void scatter(const uint8_t* bytes, int32_t count, int32_t wordBytes, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i) out[int64_t{i} * wordBytes] = bytes[i];
}

}  // namespace

Block MakeBlock(const int32_t (&sources)[8][8]) {
    Block block;
    // The same bits must have cells in every word: bits 0 .. n - 1.
    int32_t bits = 0;
    while (bits < 8 && sources[0][bits] >= 0) ++bits;
    // The fed bits must be the prefix 0 .. n - 1 in all 8 words; any other shape returns the
    // default-constructed Block.
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t j = 0; j < 8; ++j)
            if ((sources[i][j] >= 0) != (j < bits)) return block;
    block.bits = static_cast<uint8_t>(bits);
    if (bits == 0) {
        block.kind = BlockKind::Zero;
        return block;
    }
    // Each cell must equal word 0's cell plus i * delta, with delta taken from bit 0 of words 0
    // and 1. Example: cell 100 + 8i + j gives delta 8 and RunsUp; cell 100 + i + 16j gives delta 1
    // and Transpose.
    const int64_t delta = int64_t{sources[1][0]} - sources[0][0];
    int64_t highest = 0;
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t j = 0; j < bits; ++j) {
            if (sources[i][j] != sources[0][j] + i * delta) return block;
            highest = std::max<int64_t>(highest, sources[i][j]);
        }
    std::copy(sources[0], sources[0] + 8, block.cells);
    block.delta = static_cast<int32_t>(delta);  // two cells apart: within 32 bits
    block.highest = static_cast<int32_t>(highest);
    // Runs need all 8 bits, since their kernels load eight cells per word.
    bool up = bits == 8, down = bits == 8;
    for (int32_t j = 0; j < bits; ++j) {
        up = up && sources[0][j] == sources[0][0] + j;
        down = down && sources[0][j] == sources[0][0] - j;
    }
    // Transpose is tested first, so a delta of ±1 wins over the run kinds.
    if (delta == 1 || delta == -1)
        block.kind = BlockKind::Transpose;
    else if (up)
        block.kind = BlockKind::RunsUp;
    else if (down)
        block.kind = BlockKind::RunsDown;
    else
        block.kind = BlockKind::Gather;
    return block;
}

bool ContinuesTransposition(const Block& block, const Block& next) {
    if (block.kind != BlockKind::Transpose || next.kind != BlockKind::Transpose || block.delta != 1 ||
        next.delta != 1 || block.bits != next.bits)
        return false;
    // With delta 1, word i of the next group reads cells[j] + 8 + i, so one 16-cell load from
    // cells[j] covers both groups.
    for (int32_t j = 0; j < block.bits; ++j)
        if (int64_t{next.cells[j]} != int64_t{block.cells[j]} + 8) return false;
    return true;
}

void ExportBlocks(const Block* blocks, int32_t wordBytes, const uint8_t* cells, bool invert, uint8_t* out) {
    for (int32_t k = 0; k < wordBytes; ++k) {
        uint64_t bytes = blockBytes(blocks[k], cells);
        // The mask repeats (1 << bits) - 1 in every byte, flipping only the fed bits.
        if (invert) bytes ^= kCellValueLanes * ((1u << blocks[k].bits) - 1);
        uint8_t eight[8];
        for (int32_t i = 0; i < 8; ++i) eight[i] = static_cast<uint8_t>(bytes >> (8 * i));
        // With one byte per word the 8 bytes are contiguous; otherwise byte i goes to out[i *
        // wordBytes + k].
        if (wordBytes == 1)
            std::memcpy(out, eight, 8);
        else
            scatter(eight, 8, wordBytes, out + k);
    }
}

void ExportTransposedPair(const Block* blocks, int32_t wordBytes, const uint8_t* cells, bool invert,
                          uint8_t* out) {
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi8(1);
    auto sixteenBytes = [&](const Block& block) {
        // Each byte holds 0 or 1 after the mask, so a 16-bit shift by j < 8 stays inside it.
        __m128i bytes = _mm_setzero_si128();
        for (int32_t j = 0; j < block.bits; ++j) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + block.cells[j]));
            bytes = _mm_or_si128(bytes, _mm_slli_epi16(_mm_and_si128(chunk, ones), j));
        }
        if (invert) bytes = _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>((1u << block.bits) - 1)));
        return bytes;
    };
    if (wordBytes == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sixteenBytes(blocks[0]));
        return;
    }
    // The unpacks interleave bytes 0 and 1 of words 0 .. 7, then of words 8 .. 15: 32 bytes for
    // the 16 words.
    if (wordBytes == 2) {
        // Words interleave their two bytes.
        const __m128i first = sixteenBytes(blocks[0]), second = sixteenBytes(blocks[1]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(first, second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(first, second));
        return;
    }
    for (int32_t k = 0; k < wordBytes; ++k) {
        uint8_t bytes[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), sixteenBytes(blocks[k]));
        scatter(bytes, 16, wordBytes, out + k);
    }
#else
    // Without SSE2 the pair is two single groups; the second group's blocks start at blocks +
    // wordBytes.
    ExportBlocks(blocks, wordBytes, cells, invert, out);
    ExportBlocks(blocks + wordBytes, wordBytes, cells, invert, out + 8 * wordBytes);
#endif
}

void ExportRuns(const uint8_t* cells, const int32_t* starts, int32_t words, int32_t wordBits, bool bigEndian,
                bool invert, uint8_t* out) {
    // A mask of wordBits ones, for example 0xFFF for 12 bits; wordBits 1 .. 64 keeps the shift
    // within 0 .. 63.
    const uint64_t flip = invert ? ~uint64_t{0} >> (64 - wordBits) : 0;
    switch (wordBits) {
        case 8:
            return exportRunsOf<8>(cells, starts, words, bigEndian, flip, out);
        case 16:
            return exportRunsOf<16>(cells, starts, words, bigEndian, flip, out);
        case 32:
            return exportRunsOf<32>(cells, starts, words, bigEndian, flip, out);
        case 64:
            return exportRunsOf<64>(cells, starts, words, bigEndian, flip, out);
        default:
            return exportRunsGeneric(cells, starts, words, wordBits, bigEndian, flip, out);
    }
}

}  // namespace zandrel::scriptexport

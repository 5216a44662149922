/*
 * Maps cells to the bytes of the standard export and back. Output bit row * BitsPerRow + col reads
 * cell row * BitsPerRow + offsetInRow(col). The column splits into a word index k = col /
 * OutputsPerRow and a position b in the word, and the offset is b's group start plus k, or its
 * mirror under ReverseWithinOutCol. exportAll packs these bits lowest first, row by row, using
 * whole-byte kernels for tiled rows that need no bounds checks, and then reverses each word's
 * bytes for big endian. exportByte, bytePosition and a feed table built on first use serve
 * single-byte re-export and the lookups between cells and bytes.
 */
#include "core/ExportMap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/Errors.h"
#include "core/ExportKernels.h"
#include "core/Int32.h"

namespace zandrel {

namespace {

/// Rows longer than this get no cells-to-bytes lookup table (it takes 8 bytes per column).
constexpr int32_t kMaxFeedTableRow = 1 << 22;

// memcpy lets a group start at any address.
uint64_t load64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

int32_t wrap(int64_t value) { return i32::wrap(value); }

}  // namespace

void CheckExportDomain(int32_t bitsPerRow, int32_t bitsPerOutput, int32_t outputsPerRow) {
    // A zero always counts as division by zero, before the sign and size checks.
    if (bitsPerRow == 0 || bitsPerOutput == 0 || outputsPerRow == 0) throw DivisionByZero();
    if (bitsPerRow < 0 || bitsPerOutput < 0 || outputsPerRow < 0 || outputsPerRow > kMaxExportOutputs)
        throw Error(
            "Cannot export with this layout: Bits per Row and Cols per Output must be 1 or more, "
            "with at most 1024 outputs per row.");
}

ExportMap::ExportMap(ExportLayout layout) : layout_(std::move(layout)) {
    const int32_t rowBits = layout_.BitsPerRow;
    const int32_t outputs = layout_.OutputsPerRow;
    CheckExportDomain(rowBits, layout_.BitsPerOutput, outputs);
    // groupOffset_ is indexed by position b, so it needs exactly one order entry per output.
    if (static_cast<int32_t>(layout_.OutputBitOrder.size()) != outputs)
        throw Error("The output bit order does not match the number of outputs per row.");

    groupOffset_.resize(static_cast<size_t>(outputs));
    for (int32_t b = 0; b < outputs; ++b) {
        // ReverseOutputs mirrors the group. With 4 outputs of 8 bits, order 0 1 2 3 reversed gives
        // offsets 24, 16, 8 and 0.
        int32_t group = layout_.OutputBitOrder[static_cast<size_t>(b)];
        if (layout_.ReverseOutputs) group = i32::sub(i32::sub(outputs, 1), group);
        groupOffset_[static_cast<size_t>(b)] = i32::mul(group, layout_.BitsPerOutput);
    }
    // A 36-bit row with 8 outputs holds 4 full words and a tail of 4 bits.
    fullWords_ = rowBits / outputs;
    tailBits_ = rowBits % outputs;

    // Row-relative source offsets lie within these bounds (the words' k run 0 .. lastWord).
    const int64_t lastWord = tailBits_ > 0 ? fullWords_ : fullWords_ - 1;
    // These bound every offset a row reads, pairing the lowest group with the lowest k, and they
    // need not be reached. rowIsClean then tests a row with two comparisons.
    const int64_t lowestK = layout_.ReverseWithinOutCol ? int64_t{layout_.BitsPerOutput} - 1 - lastWord : 0;
    const int64_t highestK = layout_.ReverseWithinOutCol ? int64_t{layout_.BitsPerOutput} - 1 : lastWord;
    const auto [lowestGroup, highestGroup] = std::minmax_element(groupOffset_.begin(), groupOffset_.end());
    lowestOffset_ = *lowestGroup + lowestK;
    highestOffset_ = *highestGroup + highestK;

    // Up to 8 outputs make a 1-byte word, and 9 to 16 make a 2-byte word.
    groupBytes_ = (outputs + 7) / 8;
    // Tiling needs rows and words to start on byte boundaries and a little-endian host.
    byteTiles_ = std::endian::native == std::endian::little && outputs % 8 == 0 && rowBits % 8 == 0;
}

int64_t ExportMap::offsetInRow(int32_t col) const {
    // The offset is relative to the row's first cell and may point into other rows or outside the
    // grid.
    const int32_t k = col / layout_.OutputsPerRow;
    const int32_t b = col % layout_.OutputsPerRow;
    const int64_t kOffset = layout_.ReverseWithinOutCol ? int64_t{layout_.BitsPerOutput} - 1 - k : k;
    return groupOffset_[static_cast<size_t>(b)] + kOffset;
}

// With 16-bit rows, 8 outputs of 2 bits and the identity order, bit 19 is row 1, col 3, so k 0, b
// 3, offset 6 and cell 22. A source outside the cells gives -1.
int32_t ExportMap::sourceCell(int64_t bit, int32_t cellCount) const {
    if (bit < 0) return -1;
    const int64_t row = bit / layout_.BitsPerRow;
    const int32_t col = static_cast<int32_t>(bit % layout_.BitsPerRow);
    const int32_t source = wrap(row * layout_.BitsPerRow + offsetInRow(col));
    return source >= 0 && source < cellCount ? source : -1;
}

bool ExportMap::rowIsClean(int64_t row, int32_t cellCount) const {
    const int64_t rowBase = row * layout_.BitsPerRow;
    // Clean means every source this row reads lies within the cells, so the unchecked paths may
    // index them directly.
    return rowBase + lowestOffset_ >= 0 && rowBase + highestOffset_ < cellCount;
}

template <bool Checked>
void ExportMap::exportBitsOfRow(const uint8_t* cells, int32_t cellCount, int64_t row, int32_t colBegin,
                                int32_t colEnd, uint8_t* out) const {
    const int64_t rowBase = row * layout_.BitsPerRow;
    const int32_t outputs = layout_.OutputsPerRow;
    const bool reverseK = layout_.ReverseWithinOutCol;
    const int64_t lastK = int64_t{layout_.BitsPerOutput} - 1;
    // k and b are stepped instead of divided for each column.
    int32_t k = colBegin / outputs;
    int32_t b = colBegin % outputs;
    int64_t bit = rowBase + colBegin;
    for (int32_t col = colBegin; col < colEnd; ++col, ++bit) {
        const int64_t offset = groupOffset_[static_cast<size_t>(b)] + (reverseK ? lastK - k : k);
        uint8_t value;
        if constexpr (Checked) {
            const int32_t source = wrap(rowBase + offset);
            value = source >= 0 && source < cellCount ? (cells[source] & 1) : 0;
        } else {
            value = cells[rowBase + offset] & 1;
        }
        // Bits are ORed in, so the caller must have zeroed these bytes.
        out[bit >> 3] |= static_cast<uint8_t>(value << (bit & 7));
        if (++b == outputs) {
            b = 0;
            ++k;
        }
    }
}

void ExportMap::exportWholeBytesOfCleanRow(const uint8_t* cells, int64_t row, uint8_t* out) const {
    const int64_t rowBase = row * layout_.BitsPerRow;
    // Tiling makes rowBase a multiple of 8.
    uint8_t* rowOut = out + rowBase / 8;
    const exportkernels::WordShape shape{groupOffset_.data(), layout_.OutputsPerRow / 8,
                                         int64_t{layout_.BitsPerOutput} - 1, layout_.ReverseWithinOutCol};
    exportkernels::exportWords(cells, rowBase, shape, 0, fullWords_, rowOut);
    if (tailBits_ > 0)
        exportkernels::exportWordStart(cells, rowBase, shape, fullWords_, tailBits_ / 8, rowOut);
}

void ExportMap::exportAll(const uint8_t* cells, int32_t cellCount, int32_t byteCount, uint8_t* out) const {
    if (byteCount <= 0) return;
    const int64_t outputBits = int64_t{byteCount} * 8;
    const int32_t rowBits = layout_.BitsPerRow;
    // Rows are counted over the exported bits: 5 bytes with 16-bit rows make 3 rows, the last with
    // colEnd 8.
    const int64_t rows = (outputBits + rowBits - 1) / rowBits;
    // Without tiling every byte is ORed into, so the whole buffer is zeroed first. With tiling
    // only rows that take the bit paths are zeroed below.
    if (!byteTiles_) std::memset(out, 0, static_cast<size_t>(byteCount));
    for (int64_t row = 0; row < rows; ++row) {
        const int32_t colEnd = static_cast<int32_t>(std::min<int64_t>(rowBits, outputBits - row * rowBits));
        const bool clean = rowIsClean(row, cellCount);
        if (byteTiles_ && clean && colEnd == rowBits) {
            exportWholeBytesOfCleanRow(cells, row, out);
            continue;
        }
        // Under tiling, colEnd is a multiple of 8, so this clears exactly this row's bytes.
        if (byteTiles_) std::memset(out + row * rowBits / 8, 0, static_cast<size_t>(colEnd / 8));
        if (clean)
            exportBitsOfRow<false>(cells, cellCount, row, 0, colEnd, out);
        else
            exportBitsOfRow<true>(cells, cellCount, row, 0, colEnd, out);
    }
    reverseGroups(out, byteCount);
}

void ExportMap::reverseGroups(uint8_t* out, int32_t byteCount) const {
    const int32_t size = groupBytes_;
    // An incomplete last group is left as it stands.
    if (!layout_.BigEndian || size <= 1) return;
    const int32_t groups = byteCount / size;
    uint8_t* group = out;
    // Other sizes, such as 3 bytes for 17 to 24 outputs, are reversed one by one.
    switch (size) {
        case 2:
            for (int32_t i = 0; i < groups; ++i, group += 2) std::swap(group[0], group[1]);
            break;
        case 4:
            for (int32_t i = 0; i < groups; ++i, group += 4) {
                uint32_t word;
                std::memcpy(&word, group, 4);
                word = __builtin_bswap32(word);
                std::memcpy(group, &word, 4);
            }
            break;
        case 8:
            for (int32_t i = 0; i < groups; ++i, group += 8) {
                uint64_t word = __builtin_bswap64(load64(group));
                std::memcpy(group, &word, 8);
            }
            break;
        default:
            for (int32_t i = 0; i < groups; ++i, group += size) std::reverse(group, group + size);
    }
}

// Maps a cache index to where packing wrote that byte, or back, since reversal within a group is
// its own inverse. With 4-byte groups, 5 maps to 6 and 6 to 5. Bytes of an incomplete last group
// stay where they are, matching reverseGroups.
int32_t ExportMap::bytePosition(int32_t p, int32_t byteCount) const {
    const int32_t size = groupBytes_;
    if (!layout_.BigEndian || size <= 1 || p < 0) return p;
    const int32_t groupStart = p - p % size;
    if (int64_t{groupStart} + size > byteCount) return p;
    return groupStart + (size - 1 - p % size);
}

uint8_t ExportMap::exportByte(const uint8_t* cells, int32_t cellCount, int32_t byteCount,
                              int32_t index) const {
    // Indexes outside the cache give 0. Otherwise the byte is built from the eight source bits of
    // its packed position.
    if (index < 0 || index >= byteCount) return 0;
    const int32_t p = bytePosition(index, byteCount);
    uint32_t value = 0;
    for (int j = 0; j < 8; ++j) {
        const int32_t source = sourceCell(int64_t{p} * 8 + j, cellCount);
        if (source >= 0) value |= static_cast<uint32_t>(cells[source] & 1) << j;
    }
    return static_cast<uint8_t>(value);
}

// Sorts the columns by the residue of their offset modulo the row width, as a counting sort.
// feedStart_[r] to feedStart_[r + 1] indexes the columns in feedColumn_ of residue r. Only those
// columns can read a cell whose index has residue r.
void ExportMap::buildFeedTable() const {
    const int32_t rowBits = layout_.BitsPerRow;
    std::vector<int32_t> residues(static_cast<size_t>(rowBits));
    feedStart_.assign(static_cast<size_t>(rowBits) + 1, 0);
    for (int32_t col = 0; col < rowBits; ++col) {
        const int64_t offset = wrap(offsetInRow(col));
        // Negative offsets get a residue in range: offset -3 with 16-bit rows has residue 13.
        const int32_t residue = static_cast<int32_t>(((offset % rowBits) + rowBits) % rowBits);
        residues[static_cast<size_t>(col)] = residue;
        ++feedStart_[static_cast<size_t>(residue) + 1];
    }
    for (int32_t r = 0; r < rowBits; ++r) feedStart_[r + 1] += feedStart_[r];
    feedColumn_.resize(static_cast<size_t>(rowBits));
    std::vector<int32_t> next(feedStart_.begin(), feedStart_.end() - 1);
    for (int32_t col = 0; col < rowBits; ++col)
        feedColumn_[static_cast<size_t>(next[residues[static_cast<size_t>(col)]]++)] = col;
    feedTableBuilt_ = true;
}

template <class Visit>
bool ExportMap::forEachOutputBitOf(int32_t cell, int32_t cellCount, int32_t byteCount, Visit visit) const {
    const int32_t rowBits = layout_.BitsPerRow;
    // Rows longer than kMaxFeedTableRow get no table, and false tells the caller to fall back.
    if (rowBits > kMaxFeedTableRow) return false;
    // A cell outside the grid feeds nothing, which still counts as a known answer.
    if (cell < 0 || cell >= cellCount) return true;
    if (!feedTableBuilt_) buildFeedTable();
    const int64_t outputBits = int64_t{byteCount} * 8;
    const int32_t residue = cell % rowBits;
    for (int32_t e = feedStart_[residue]; e < feedStart_[residue + 1]; ++e) {
        const int32_t col = feedColumn_[static_cast<size_t>(e)];
        // Output bit (row, col) reads row * BitsPerRow + offset, which is `cell` for this row.
        const int64_t rowBase = int64_t{cell} - wrap(offsetInRow(col));
        // The residue match makes rowBase a multiple of the row width. In the sourceCell example,
        // cell 22 with col 3 and offset 6 gives rowBase 16 and bit 19.
        if (rowBase < 0) continue;
        const int64_t bit = rowBase + col;
        if (bit >= outputBits) continue;
        visit(bit);
    }
    return true;
}

bool ExportMap::bytesFedBy(int32_t cell, int32_t cellCount, int32_t byteCount,
                           std::vector<int32_t>& bytes) const {
    return forEachOutputBitOf(cell, cellCount, byteCount, [&](int64_t bit) {
        // A byte fed by several bits of the cell is pushed once for each bit.
        bytes.push_back(bytePosition(static_cast<int32_t>(bit / 8), byteCount));
    });
}

bool ExportMap::placesFedBy(int32_t cell, int32_t cellCount, int32_t byteCount,
                            std::vector<ExportedBit>& places) const {
    return forEachOutputBitOf(cell, cellCount, byteCount, [&](int64_t bit) {
        // With 2-byte words, packed byte 5 and bit 3 lie in word 2, at bit 11 of its value.
        const int32_t packed = static_cast<int32_t>(bit / 8);
        const int32_t bitInByte = static_cast<int32_t>(bit % 8);
        // The packed byte is byte packed % groupBytes_ of its word's value in either order: big
        // endian only moves it within the group.
        places.push_back({bytePosition(packed, byteCount), bitInByte, packed / groupBytes_,
                          (packed % groupBytes_) * 8 + bitInByte});
    });
}

}  // namespace zandrel

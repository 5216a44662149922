#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/ExportedBit.h"
#include "core/LayoutScript.h"
#include "core/ScriptExportKernels.h"

namespace zandrel {

/// The export through a layout script's map. Word w fills bytes w * n .. w * n + n - 1, with
/// n = ceil(wordBits / 8), holding its value right-aligned (bit 0 of the word is bit 0 of its
/// least significant byte, unused high bits 0), most significant byte first when big endian.
/// Exported bit e of a word (weight 2^e) is word bit order[e] of the map. It is 0 when that
/// entry lies outside 0 .. wordBits - 1, when no cell feeds the word bit, or when its cell lies
/// at or beyond the cell count; otherwise it is the cell's value bit (flag 0x01), inverted
/// when the map says invert.
class ScriptExportMap {
public:
    /// Takes the first map.wordBits entries of `order`. Throws zandrel::Error when `order` is
    /// shorter, when the map is inconsistent (wordBits outside 1 .. 64, a cellOfBit size other
    /// than words * wordBits, an entry below -1, an export beyond 2^31 - 1 bytes) or when its
    /// tables do not fit in memory.
    ScriptExportMap(ScriptLayoutMap map, std::vector<int32_t> order);

    const ScriptLayoutMap& map() const { return map_; }

    /// words * ceil(wordBits / 8).
    int32_t byteCount() const { return byteCount_; }

    /// Writes all byteCount() bytes into `out`. Only cells 0 .. cellCount - 1 are read.
    void exportAll(const uint8_t* cells, int32_t cellCount, uint8_t* out) const;

    /// The byte at `index` (0 .. byteCount() - 1) of exportAll, computed by itself.
    uint8_t exportByte(const uint8_t* cells, int32_t cellCount, int32_t index) const;

    /// Appends the indexes of the bytes that `cell` feeds, ascending and each once: the bytes
    /// to export again after that cell changed. Nothing for a cell that feeds no byte.
    void bytesFedBy(int32_t cell, std::vector<int32_t>& bytes) const;

    /// Appends the places in the export that `cell` feeds, in no particular order; word w is
    /// bytes w * n .. w * n + n - 1 and its bits are the exported bits e. Nothing for a cell that
    /// feeds no byte.
    void placesFedBy(int32_t cell, std::vector<ExportedBit>& places) const;

    /// The cell that bit `bit` (0 .. 7) of byte `index` (0 .. byteCount() - 1) reads; -1 for a
    /// bit that no cell feeds.
    int32_t sourceCell(int32_t index, int32_t bit) const {
        return cellOf(sources_[static_cast<size_t>(index)], bit);
    }

private:
    /// Where the 8 bits of one exported byte come from. kind 1 .. 8: bits j < kind from cells
    /// first + j * step, the higher bits 0; kind 0: all bits 0; kind -1: bit j from
    /// explicit_[8 * first + j] (a cell or -1).
    struct ByteSource {
        int32_t first = 0;
        int32_t step = 0;
        int32_t kind = 0;
    };

    void buildSources();
    void buildBlocks();
    void buildRuns();
    void buildPlans();
    void buildFeedIndex();
    int32_t cellOf(const ByteSource& source, int32_t bit) const;
    uint8_t byteBitByBit(const ByteSource& source, const uint8_t* cells, int32_t cellCount) const;
    template <bool Invert>
    uint8_t byteOf(const ByteSource& source, const uint8_t* cells, int32_t cellCount) const;
    template <bool Invert>
    void exportRange(const uint8_t* cells, int32_t cellCount, uint8_t* out) const;

    ScriptLayoutMap map_;
    std::vector<int32_t> order_;
    int32_t wordBytes_ = 1;
    int32_t byteCount_ = 0;
    std::vector<ByteSource> sources_;
    std::vector<int32_t> explicit_;
    // Byte k of words 8g .. 8g + 7 at g * wordBytes_ + k, for the whole groups of 8 words.
    std::vector<scriptexport::Block> blocks_;
    // For each word whose exported bit e comes from cell first + e (e = 0 .. wordBits - 1):
    // first; -1 for the others.
    std::vector<int32_t> runStart_;
    // How each group of 8 words exports fast: as runs when runHighest (their highest cell, -1
    // when some word is no run) exists; else by blocks when blockHighest (INT32_MAX when some
    // block is Mixed) exists, together with the next group when paired.
    struct GroupPlan {
        int32_t runHighest = -1;
        int32_t blockHighest = INT32_MAX;
        bool pairedWithNext = false;
    };
    std::vector<GroupPlan> plans_;

    // Cells to bytes: the word bit each cell feeds (-1 none, -2 several, listed in
    // extraFeeds_), and for each word bit the byte offsets within its word it reaches.
    std::vector<int32_t> wordBitOfCell_;
    std::vector<std::pair<int32_t, int32_t>> extraFeeds_;
    std::vector<int32_t> offsetStart_;
    std::vector<int32_t> offsets_;
    // For each word bit b, the exported bits e whose order entry is b.
    std::vector<int32_t> exportedStart_;
    std::vector<int32_t> exportedBits_;
};

}  // namespace zandrel

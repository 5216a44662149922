/*
 * Turns cell values into exported bytes through a layout script map, and tells which bytes a cell
 * reaches. The constructor checks the map, then builds its tables in a fixed order: a source per
 * byte, a block per byte offset of each whole group of 8 words, a run start per word, a plan per
 * group, and a cell-to-word-bit index. exportAll walks the groups and takes, for each, the fastest
 * path whose cells all lie below the cell count, falling back to per-byte sources. bytesFedBy and
 * placesFedBy read the index backwards from a cell.
 */
#include "core/ScriptExport.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "core/Errors.h"

namespace zandrel {

ScriptExportMap::ScriptExportMap(ScriptLayoutMap map, std::vector<int32_t> order)
    : map_(std::move(map)), order_(std::move(order)) {
    const int32_t wordBits = map_.wordBits;
    if (wordBits < 1 || wordBits > 64)
        throw Error("A layout script map needs words of 1 to 64 bits, not " + std::to_string(wordBits) + ".");
    if (map_.words < 0 ||
        map_.cellOfBit.size() != static_cast<size_t>(map_.words) * static_cast<size_t>(wordBits))
        throw Error("The layout script map's table does not hold one entry for each bit of its " +
                    std::to_string(map_.words) + " words.");
    if (order_.size() < static_cast<size_t>(wordBits))
        throw Error("The output bit order has " + std::to_string(order_.size()) + " entries; words of " +
                    std::to_string(wordBits) + " bits need that many.");
    // Entries past wordBits are dropped, so later loops over exported bits e < wordBits index
    // order_ directly.
    order_.resize(static_cast<size_t>(wordBits));
    for (const int32_t cell : map_.cellOfBit)
        if (cell < -1) throw Error("The layout script map names cell " + std::to_string(cell) + ".");
    // Example: wordBits 12 gives 2 bytes per word, so 100 words export 200 bytes; the product is
    // taken in 64 bits so that the INT32_MAX check cannot overflow itself.
    wordBytes_ = (wordBits + 7) / 8;
    const int64_t bytes = int64_t{map_.words} * wordBytes_;
    if (bytes > INT32_MAX)
        throw Error("The export of " + std::to_string(map_.words) + " words would pass 2^31 - 1 bytes.");
    byteCount_ = static_cast<int32_t>(bytes);
    // Each step reads what an earlier one built: buildBlocks reads sources_ through cellOf, and
    // buildPlans reads runStart_ and blocks_.
    try {
        buildSources();
        buildBlocks();
        buildRuns();
        buildPlans();
        buildFeedIndex();
    } catch (const std::bad_alloc&) {
        throw Error("The export of " + std::to_string(byteCount_) + " bytes does not fit in memory.");
    }
}

void ScriptExportMap::buildSources() {
    const int32_t wordBits = map_.wordBits;
    sources_.resize(static_cast<size_t>(byteCount_));
    for (int32_t word = 0; word < map_.words; ++word) {
        const int32_t* wordCells = map_.cellOfBit.data() + int64_t{word} * wordBits;
        for (int32_t k = 0; k < wordBytes_; ++k) {
            // Output byte k holds value bits 8m .. 8m + 7; big endian reverses which k gets which
            // m.
            const int32_t m = map_.bigEndian ? wordBytes_ - 1 - k : k;  // which 8 bits of the value
            int32_t cells[8];
            int32_t kind = 0;
            // kind ends as one past the highest fed bit of this byte; bits past wordBits in a last
            // partial byte read no cell.
            for (int32_t j = 0; j < 8; ++j) {
                const int32_t e = 8 * m + j;
                const int32_t b = e < wordBits ? order_[static_cast<size_t>(e)] : -1;
                cells[j] = b >= 0 && b < wordBits ? wordCells[b] : -1;
                if (cells[j] >= 0) kind = j + 1;
            }
            // Whole cell indexes, so the difference of two fits in 32 bits.
            const int32_t step = kind >= 2 ? cells[1] - cells[0] : 0;
            // Affine means every bit below kind has a cell on one arithmetic line. Example:
            // wordBits 12, little endian, identity order, cells 100 .. 111; byte 1 sees 108 .. 111
            // and then four -1, so it becomes {108, 1, 4}. An unfed bit below kind makes the
            // source explicit.
            bool affine = true;
            for (int32_t j = 0; j < kind && affine; ++j)
                affine = cells[j] >= 0 && int64_t{cells[j]} == int64_t{cells[0]} + int64_t{j} * step;
            ByteSource& source = sources_[static_cast<size_t>(int64_t{word} * wordBytes_ + k)];
            if (affine) {
                source = {kind > 0 ? cells[0] : 0, step, kind};
            } else {
                // first of an explicit source indexes a block of 8 entries in explicit_, -1
                // entries included.
                source = {static_cast<int32_t>(explicit_.size() / 8), 0, -1};
                explicit_.insert(explicit_.end(), cells, cells + 8);
            }
        }
    }
}

void ScriptExportMap::buildFeedIndex() {
    const int32_t wordBits = map_.wordBits;
    int32_t highestCell = -1;
    for (const int32_t cell : map_.cellOfBit) highestCell = std::max(highestCell, cell);
    // Sized to the highest cell + 1, so a map that names no cell gives an empty index and every
    // lookup returns early.
    wordBitOfCell_.assign(static_cast<size_t>(highestCell) + 1, -1);
    // bit is the global word bit, word * wordBits + b, which bytesFedBy and placesFedBy split
    // back.
    for (size_t bit = 0; bit < map_.cellOfBit.size(); ++bit) {
        const int32_t cell = map_.cellOfBit[bit];
        if (cell < 0) continue;
        int32_t& fed = wordBitOfCell_[static_cast<size_t>(cell)];
        // A map made by a script has one word bit per cell; one made by hand may have more.
        if (fed == -1) {
            fed = static_cast<int32_t>(bit);
            continue;
        }
        // On a cell's second feed both the first and the new bit go to extraFeeds_; after that, -2
        // makes each further feed be appended on its own.
        if (fed >= 0) extraFeeds_.emplace_back(cell, fed);
        extraFeeds_.emplace_back(cell, static_cast<int32_t>(bit));
        fed = -2;
    }
    // Sorting by cell lets equal_range find all of a cell's feeds.
    std::sort(extraFeeds_.begin(), extraFeeds_.end());

    // The byte offsets within a word that word bit b reaches through the order.
    offsetStart_.assign(static_cast<size_t>(wordBits) + 1, 0);
    for (int32_t b = 0; b < wordBits; ++b) {
        offsetStart_[static_cast<size_t>(b)] = static_cast<int32_t>(offsets_.size());
        for (int32_t k = 0; k < wordBytes_; ++k) {
            const int32_t m = map_.bigEndian ? wordBytes_ - 1 - k : k;
            // The break records each byte offset once per word bit, and the offsets come out
            // ascending in k.
            for (int32_t j = 0; j < 8 && 8 * m + j < wordBits; ++j)
                if (order_[static_cast<size_t>(8 * m + j)] == b) {
                    offsets_.push_back(k);
                    break;
                }
        }
    }
    offsetStart_[static_cast<size_t>(wordBits)] = static_cast<int32_t>(offsets_.size());

    // The exported bits of a word that each word bit reaches through the order.
    exportedStart_.assign(static_cast<size_t>(wordBits) + 1, 0);
    // A counting sort: count the entries per word bit, turn the counts into starts, then fill.
    // Example: wordBits 4 and order {1, 0, 1, 3} give starts 0, 1, 3, 3, 4 and exportedBits_ 1, 0,
    // 2, 3.
    for (int32_t e = 0; e < wordBits; ++e) {
        const int32_t b = order_[static_cast<size_t>(e)];
        if (b >= 0 && b < wordBits) ++exportedStart_[static_cast<size_t>(b) + 1];
    }
    for (int32_t b = 0; b < wordBits; ++b)
        exportedStart_[static_cast<size_t>(b) + 1] += exportedStart_[static_cast<size_t>(b)];
    exportedBits_.resize(static_cast<size_t>(exportedStart_.back()));
    std::vector<int32_t> next(exportedStart_.begin(), exportedStart_.end() - 1);
    for (int32_t e = 0; e < wordBits; ++e) {
        const int32_t b = order_[static_cast<size_t>(e)];
        if (b >= 0 && b < wordBits) exportedBits_[static_cast<size_t>(next[static_cast<size_t>(b)]++)] = e;
    }
}

int32_t ScriptExportMap::cellOf(const ByteSource& source, int32_t bit) const {
    // An explicit entry may be -1 for an unfed bit.
    if (source.kind < 0) return explicit_[static_cast<size_t>(source.first) * 8 + static_cast<size_t>(bit)];
    // An affine byte's cells are whole cells: first + bit * step stays within 32 bits.
    return bit < source.kind ? source.first + bit * source.step : -1;
}

void ScriptExportMap::buildBlocks() {
    // Only whole groups of 8 words get blocks; the last words % 8 words go byte by byte.
    const int32_t groups = map_.words / 8;
    blocks_.resize(static_cast<size_t>(groups) * static_cast<size_t>(wordBytes_));
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t k = 0; k < wordBytes_; ++k) {
            // sources[i][j] is the cell for bit j of byte k in word 8g + i, the table that
            // MakeBlock classifies.
            int32_t sources[8][8];
            for (int32_t i = 0; i < 8; ++i) {
                const ByteSource& source =
                    sources_[static_cast<size_t>((int64_t{g} * 8 + i) * wordBytes_ + k)];
                for (int32_t j = 0; j < 8; ++j) sources[i][j] = cellOf(source, j);
            }
            blocks_[static_cast<size_t>(g) * static_cast<size_t>(wordBytes_) + static_cast<size_t>(k)] =
                scriptexport::MakeBlock(sources);
        }
}

void ScriptExportMap::buildRuns() {
    const int32_t wordBits = map_.wordBits;
    runStart_.assign(static_cast<size_t>(map_.words), -1);
    for (int32_t word = 0; word < map_.words; ++word) {
        const int32_t* wordCells = map_.cellOfBit.data() + int64_t{word} * wordBits;
        // Runs are defined on exported bits, not bytes, so endianness plays no part here;
        // ExportRuns applies it when storing.
        auto cellOfExported = [&](int32_t e) {
            const int32_t b = order_[static_cast<size_t>(e)];
            return b >= 0 && b < wordBits ? wordCells[b] : -1;
        };
        const int32_t first = cellOfExported(0);
        bool run = first >= 0;
        // The comparison is made in 64 bits so first + e cannot overflow; an unfed exported bit
        // (-1) ends the run.
        for (int32_t e = 1; e < wordBits && run; ++e) run = int64_t{cellOfExported(e)} == int64_t{first} + e;
        if (run) runStart_[static_cast<size_t>(word)] = first;
    }
}

void ScriptExportMap::buildPlans() {
    const int32_t groups = map_.words / 8;
    plans_.resize(static_cast<size_t>(groups));
    for (int32_t g = 0; g < groups; ++g) {
        GroupPlan& plan = plans_[static_cast<size_t>(g)];
        // runHighest turns -1 as soon as any word is no run, which also stops the loop. Example:
        // wordBits 16 with starts 0, 16, .. 112 gives 127.
        int64_t runHighest = 0;
        for (int32_t i = 0; i < 8 && runHighest >= 0; ++i) {
            const int32_t start = runStart_[static_cast<size_t>(8 * g + i)];
            runHighest = start < 0 ? -1 : std::max<int64_t>(runHighest, int64_t{start} + map_.wordBits - 1);
        }
        // A run's cells are the word's own cells: its highest is a cell index.
        plan.runHighest = static_cast<int32_t>(runHighest);
        const scriptexport::Block* blocks = blocks_.data() + int64_t{g} * wordBytes_;
        plan.blockHighest = -1;
        // Once a Mixed block sets INT32_MAX, max keeps it, and no cell count lies above it, so the
        // group never takes the block path.
        for (int32_t k = 0; k < wordBytes_; ++k)
            plan.blockHighest = blocks[k].kind == scriptexport::BlockKind::Mixed
                                    ? INT32_MAX
                                    : std::max(plan.blockHighest, blocks[k].highest);
        // The last group has no partner; otherwise every byte offset must continue its
        // transposition into the next group.
        plan.pairedWithNext = g + 1 < groups;
        for (int32_t k = 0; k < wordBytes_ && plan.pairedWithNext; ++k)
            plan.pairedWithNext = scriptexport::ContinuesTransposition(blocks[k], blocks[wordBytes_ + k]);
    }
}

uint8_t ScriptExportMap::byteBitByBit(const ByteSource& source, const uint8_t* cells,
                                      int32_t cellCount) const {
    // Unfed bits and cells at or beyond the count stay 0 even when inverted; only the bits
    // actually read are flipped.
    const uint8_t flip = map_.invert ? 1 : 0;
    uint32_t value = 0;
    for (int32_t j = 0; j < 8; ++j) {
        const int32_t cell = cellOf(source, j);
        if (cell >= 0 && cell < cellCount) value |= static_cast<uint32_t>((cells[cell] ^ flip) & 1) << j;
    }
    return static_cast<uint8_t>(value);
}

template <bool Invert>
uint8_t ScriptExportMap::byteOf(const ByteSource& s, const uint8_t* cells, int32_t cellCount) const {
    uint32_t value;
    // Eight ascending cells first .. first + 7, all below the count.
    if (s.kind == 8 && s.step == 1 && s.first <= int64_t{cellCount} - 8) {
        value = static_cast<uint32_t>(scriptexport::gatherBits(LoadEightCells(cells + s.first)));
        if constexpr (Invert) value ^= 0xFF;
    } else if (s.kind == 8 && s.step == -1 && s.first < cellCount && s.first >= 7) {
        value = static_cast<uint32_t>(scriptexport::gatherBits(scriptexport::loadCellsDown(cells + s.first)));
        if constexpr (Invert) value ^= 0xFF;
    } else if (s.kind > 0 && int64_t{s.first} + int64_t{s.kind - 1} * std::max(s.step, 0) < cellCount) {
        // Every cell of an affine byte lies between first and its last cell.
        value = 0;
        // For a negative step the highest cell is first itself, hence max(step, 0); an affine
        // source holds only fed cells, so none is below 0.
        int64_t cell = s.first;
        for (int32_t j = 0; j < s.kind; ++j, cell += s.step)
            value |= static_cast<uint32_t>(cells[cell] & 1) << j;
        // Only the kind fed bits are flipped; the higher bits stay 0.
        if constexpr (Invert) value ^= (1u << s.kind) - 1;
    } else {
        // Explicit sources, and affine ones that reach past the count, take the checked path.
        value = byteBitByBit(s, cells, cellCount);
    }
    return static_cast<uint8_t>(value);
}

template <bool Invert>
void ScriptExportMap::exportRange(const uint8_t* cells, int32_t cellCount, uint8_t* out) const {
    const int32_t wordBytes = wordBytes_, groups = map_.words / 8;
    const ByteSource* sources = sources_.data();
    const GroupPlan* plans = plans_.data();
    // A group takes the run path only when every word is a run and its highest cell lies below the
    // count.
    auto runsFit = [&](int32_t g) { return plans[g].runHighest >= 0 && plans[g].runHighest < cellCount; };
    int32_t g = 0;
    while (g < groups) {
        uint8_t* groupOut = out + int64_t{g} * 8 * wordBytes;
        if (runsFit(g)) {
            // Consecutive run groups go to one ExportRuns call, which writes 8 * (end - g) words
            // contiguously.
            int32_t end = g + 1;
            while (end < groups && runsFit(end)) ++end;
            scriptexport::ExportRuns(cells, runStart_.data() + int64_t{g} * 8, 8 * (end - g), map_.wordBits,
                                     map_.bigEndian, Invert, groupOut);
            g = end;
            continue;
        }
        const scriptexport::Block* blocks = blocks_.data() + int64_t{g} * wordBytes;
        if (plans[g].blockHighest < cellCount) {
            // A pair needs the next group's blocks below the count as well, and it then consumes
            // both groups.
            if (plans[g].pairedWithNext && plans[g + 1].blockHighest < cellCount) {
                scriptexport::ExportTransposedPair(blocks, wordBytes, cells, Invert, groupOut);
                g += 2;
            } else {
                scriptexport::ExportBlocks(blocks, wordBytes, cells, Invert, groupOut);
                ++g;
            }
            continue;
        }
        // A block without a common pattern, or cells beyond the count: byte by byte.
        for (int64_t p = int64_t{g} * 8 * wordBytes; p < int64_t{g + 1} * 8 * wordBytes; ++p)
            out[p] = byteOf<Invert>(sources[p], cells, cellCount);
        ++g;
    }
    // The words past the last whole group have no blocks or plans.
    for (int64_t p = int64_t{groups} * 8 * wordBytes; p < byteCount_; ++p)
        out[p] = byteOf<Invert>(sources[p], cells, cellCount);
}

void ScriptExportMap::exportAll(const uint8_t* cells, int32_t cellCount, uint8_t* out) const {
    // A negative count acts as 0; choosing Invert once here keeps the flag test out of the
    // per-byte code.
    cellCount = std::max(cellCount, 0);
    if (map_.invert)
        exportRange<true>(cells, cellCount, out);
    else
        exportRange<false>(cells, cellCount, out);
}

uint8_t ScriptExportMap::exportByte(const uint8_t* cells, int32_t cellCount, int32_t index) const {
    // Always takes the checked bit-by-bit path on the byte's own source, without group plans.
    return byteBitByBit(sources_[static_cast<size_t>(index)], cells, std::max(cellCount, 0));
}

void ScriptExportMap::bytesFedBy(int32_t cell, std::vector<int32_t>& bytes) const {
    if (cell < 0 || static_cast<size_t>(cell) >= wordBitOfCell_.size()) return;
    const int32_t fed = wordBitOfCell_[static_cast<size_t>(cell)];
    if (fed == -1) return;
    const size_t start = bytes.size();
    // Splits a global word bit into its word and word bit, then appends the byte offsets that this
    // word bit reaches in that word.
    auto addBytesOf = [&](int32_t wordBit) {
        const int32_t word = wordBit / map_.wordBits, b = wordBit % map_.wordBits;
        for (int32_t i = offsetStart_[static_cast<size_t>(b)]; i < offsetStart_[static_cast<size_t>(b) + 1];
             ++i)
            bytes.push_back(word * wordBytes_ + offsets_[static_cast<size_t>(i)]);
    };
    // With one feed the offsets are already ascending and distinct, so no sort is needed.
    if (fed >= 0) {
        addBytesOf(fed);
        return;
    }
    // The comparator looks only at the cell, so the range covers all of this cell's pairs whatever
    // their bits.
    const auto [from, to] = std::equal_range(extraFeeds_.begin(), extraFeeds_.end(), std::make_pair(cell, 0),
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = from; it != to; ++it) addBytesOf(it->second);
    // Several feeds can reach one byte; sort and unique touch only the appended entries, leaving
    // what the caller already had in bytes.
    std::sort(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    bytes.erase(std::unique(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end()), bytes.end());
}

void ScriptExportMap::placesFedBy(int32_t cell, std::vector<ExportedBit>& places) const {
    if (cell < 0 || static_cast<size_t>(cell) >= wordBitOfCell_.size()) return;
    const int32_t fed = wordBitOfCell_[static_cast<size_t>(cell)];
    if (fed == -1) return;
    auto addPlacesOf = [&](int32_t wordBit) {
        const int32_t word = wordBit / map_.wordBits, b = wordBit % map_.wordBits;
        for (int32_t i = exportedStart_[static_cast<size_t>(b)];
             i < exportedStart_[static_cast<size_t>(b) + 1]; ++i) {
            const int32_t e = exportedBits_[static_cast<size_t>(i)];
            // e / 8 picks the 8-bit slice of the value, as in buildSources; the byte index and the
            // bit within it follow from it.
            const int32_t m = e / 8;  // which 8 bits of the value
            const int32_t k = map_.bigEndian ? wordBytes_ - 1 - m : m;
            places.push_back({word * wordBytes_ + k, e % 8, word, e});
        }
    };
    if (fed >= 0) {
        addPlacesOf(fed);
        return;
    }
    const auto [from, to] = std::equal_range(extraFeeds_.begin(), extraFeeds_.end(), std::make_pair(cell, 0),
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each exported bit has one order entry, so distinct feeds give distinct places and need no
    // deduplication.
    for (auto it = from; it != to; ++it) addPlacesOf(it->second);
}

}  // namespace zandrel

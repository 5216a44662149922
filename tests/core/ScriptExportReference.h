#pragma once

// The export through a layout script's map straight from its definition, one exported bit at a
// time: the oracle of the script export's tests and fuzz target.

#include <cstdint>
#include <set>
#include <vector>

#include "core/LayoutScript.h"

namespace zandrel::testing {

/// The bytes of the export of `cells` (exactly the cells that exist) through `map`, exported
/// bit e of a word being word bit order[e].
inline std::vector<uint8_t> ReferenceScriptExport(const ScriptLayoutMap& map,
                                                  const std::vector<int32_t>& order,
                                                  const std::vector<uint8_t>& cells) {
    const int32_t n = (map.wordBits + 7) / 8;
    std::vector<uint8_t> out(static_cast<size_t>(map.words) * static_cast<size_t>(n), 0);
    for (int32_t w = 0; w < map.words; ++w) {
        for (int32_t e = 0; e < map.wordBits; ++e) {
            const int32_t b = order[static_cast<size_t>(e)];
            if (b < 0 || b >= map.wordBits) continue;
            const int32_t cell = map.cellOfBit[static_cast<size_t>(w) * map.wordBits + b];
            if (cell < 0 || static_cast<size_t>(cell) >= cells.size()) continue;
            if (((cells[static_cast<size_t>(cell)] & 1) != 0) == map.invert) continue;
            const int32_t valueByte = e / 8;
            const int64_t position = int64_t{w} * n + (map.bigEndian ? n - 1 - valueByte : valueByte);
            out[static_cast<size_t>(position)] |= static_cast<uint8_t>(1u << (e % 8));
        }
    }
    return out;
}

/// For each cell 0 .. map.gridCells - 1, the bytes whose bits some exported bit takes from it,
/// ascending, whatever the cell count.
inline std::vector<std::vector<int32_t>> ReferenceScriptFeeds(const ScriptLayoutMap& map,
                                                              const std::vector<int32_t>& order) {
    std::vector<std::set<int32_t>> bytes(static_cast<size_t>(map.gridCells));
    const int32_t n = (map.wordBits + 7) / 8;
    for (int32_t w = 0; w < map.words; ++w)
        for (int32_t e = 0; e < map.wordBits; ++e) {
            const int32_t b = order[static_cast<size_t>(e)];
            if (b < 0 || b >= map.wordBits) continue;
            const int32_t cell = map.cellOfBit[static_cast<size_t>(w) * map.wordBits + b];
            if (cell >= 0)
                bytes[static_cast<size_t>(cell)].insert(w * n + (map.bigEndian ? n - 1 - e / 8 : e / 8));
        }
    std::vector<std::vector<int32_t>> feeds;
    feeds.reserve(bytes.size());
    for (const std::set<int32_t>& set : bytes) feeds.emplace_back(set.begin(), set.end());
    return feeds;
}

}  // namespace zandrel::testing

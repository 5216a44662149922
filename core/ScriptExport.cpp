#include "core/ScriptExport.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "core/Errors.h"

namespace zandrel {

namespace {

constexpr uint64_t kLowBitOfEachByte = 0x0101010101010101ull;

/// Eight neighbouring cells, cell j in byte j.
uint64_t loadCells(const uint8_t* cells) {
    uint64_t value;
    std::memcpy(&value, cells, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

/// The value bits of eight cells as one byte, cell j in bit j. The multiplication moves bit
/// 8j to bit 56 + j; its other products land on distinct lower bits, so nothing carries.
uint32_t gatherBits(uint64_t eightCells) {
    return static_cast<uint32_t>(((eightCells & kLowBitOfEachByte) * 0x0102040810204080ull) >> 56);
}

}  // namespace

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
    order_.resize(static_cast<size_t>(wordBits));
    for (const int32_t cell : map_.cellOfBit)
        if (cell < -1) throw Error("The layout script map names cell " + std::to_string(cell) + ".");
    wordBytes_ = (wordBits + 7) / 8;
    const int64_t bytes = int64_t{map_.words} * wordBytes_;
    if (bytes > INT32_MAX)
        throw Error("The export of " + std::to_string(map_.words) + " words would pass 2^31 - 1 bytes.");
    byteCount_ = static_cast<int32_t>(bytes);
    try {
        buildSources();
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
            const int32_t m = map_.bigEndian ? wordBytes_ - 1 - k : k;  // which 8 bits of the value
            int32_t cells[8];
            int32_t kind = 0;
            for (int32_t j = 0; j < 8; ++j) {
                const int32_t e = 8 * m + j;
                const int32_t b = e < wordBits ? order_[static_cast<size_t>(e)] : -1;
                cells[j] = b >= 0 && b < wordBits ? wordCells[b] : -1;
                if (cells[j] >= 0) kind = j + 1;
            }
            // Whole cell indexes, so the difference of two fits in 32 bits.
            const int32_t step = kind >= 2 ? cells[1] - cells[0] : 0;
            bool affine = true;
            for (int32_t j = 0; j < kind && affine; ++j)
                affine = cells[j] >= 0 && int64_t{cells[j]} == int64_t{cells[0]} + int64_t{j} * step;
            ByteSource& source = sources_[static_cast<size_t>(int64_t{word} * wordBytes_ + k)];
            if (affine) {
                source = {kind > 0 ? cells[0] : 0, step, kind};
            } else {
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
    wordBitOfCell_.assign(static_cast<size_t>(highestCell) + 1, -1);
    for (size_t bit = 0; bit < map_.cellOfBit.size(); ++bit) {
        const int32_t cell = map_.cellOfBit[bit];
        if (cell < 0) continue;
        int32_t& fed = wordBitOfCell_[static_cast<size_t>(cell)];
        // A map made by a script has one word bit per cell; one made by hand may have more.
        if (fed == -1) {
            fed = static_cast<int32_t>(bit);
            continue;
        }
        if (fed >= 0) extraFeeds_.emplace_back(cell, fed);
        extraFeeds_.emplace_back(cell, static_cast<int32_t>(bit));
        fed = -2;
    }
    std::sort(extraFeeds_.begin(), extraFeeds_.end());

    // The byte offsets within a word that word bit b reaches through the order.
    offsetStart_.assign(static_cast<size_t>(wordBits) + 1, 0);
    for (int32_t b = 0; b < wordBits; ++b) {
        offsetStart_[static_cast<size_t>(b)] = static_cast<int32_t>(offsets_.size());
        for (int32_t k = 0; k < wordBytes_; ++k) {
            const int32_t m = map_.bigEndian ? wordBytes_ - 1 - k : k;
            for (int32_t j = 0; j < 8 && 8 * m + j < wordBits; ++j)
                if (order_[static_cast<size_t>(8 * m + j)] == b) {
                    offsets_.push_back(k);
                    break;
                }
        }
    }
    offsetStart_[static_cast<size_t>(wordBits)] = static_cast<int32_t>(offsets_.size());
}

uint8_t ScriptExportMap::byteBitByBit(const ByteSource& source, const uint8_t* cells,
                                      int32_t cellCount) const {
    const uint8_t flip = map_.invert ? 1 : 0;
    uint32_t value = 0;
    for (int32_t j = 0; j < 8; ++j) {
        int64_t cell = -1;
        if (source.kind < 0)
            cell = explicit_[static_cast<size_t>(source.first) * 8 + static_cast<size_t>(j)];
        else if (j < source.kind)
            cell = int64_t{source.first} + int64_t{j} * source.step;
        if (cell >= 0 && cell < cellCount) value |= static_cast<uint32_t>((cells[cell] ^ flip) & 1) << j;
    }
    return static_cast<uint8_t>(value);
}

template <bool Invert>
void ScriptExportMap::exportRange(const uint8_t* cells, int32_t cellCount, uint8_t* out) const {
    const ByteSource* sources = sources_.data();
    const int64_t lastFullStart = int64_t{cellCount} - 8;
    for (int32_t p = 0; p < byteCount_; ++p) {
        const ByteSource s = sources[p];
        uint32_t value;
        if (s.kind == 8 && s.step == 1 && s.first <= lastFullStart) {
            value = gatherBits(loadCells(cells + s.first));
            if constexpr (Invert) value ^= 0xFF;
        } else if (s.kind == 8 && s.step == -1 && s.first < cellCount && s.first >= 7) {
            value = gatherBits(__builtin_bswap64(loadCells(cells + (s.first - 7))));
            if constexpr (Invert) value ^= 0xFF;
        } else if (s.kind > 0 && int64_t{s.first} + int64_t{s.kind - 1} * std::max(s.step, 0) < cellCount) {
            // Every cell of an affine byte lies between first and its last cell.
            value = 0;
            int64_t cell = s.first;
            for (int32_t j = 0; j < s.kind; ++j, cell += s.step)
                value |= static_cast<uint32_t>(cells[cell] & 1) << j;
            if constexpr (Invert) value ^= (1u << s.kind) - 1;
        } else {
            value = byteBitByBit(s, cells, cellCount);
        }
        out[p] = static_cast<uint8_t>(value);
    }
}

void ScriptExportMap::exportAll(const uint8_t* cells, int32_t cellCount, uint8_t* out) const {
    cellCount = std::max(cellCount, 0);
    if (map_.invert)
        exportRange<true>(cells, cellCount, out);
    else
        exportRange<false>(cells, cellCount, out);
}

uint8_t ScriptExportMap::exportByte(const uint8_t* cells, int32_t cellCount, int32_t index) const {
    return byteBitByBit(sources_[static_cast<size_t>(index)], cells, std::max(cellCount, 0));
}

void ScriptExportMap::bytesFedBy(int32_t cell, std::vector<int32_t>& bytes) const {
    if (cell < 0 || static_cast<size_t>(cell) >= wordBitOfCell_.size()) return;
    const int32_t fed = wordBitOfCell_[static_cast<size_t>(cell)];
    if (fed == -1) return;
    const size_t start = bytes.size();
    auto addBytesOf = [&](int32_t wordBit) {
        const int32_t word = wordBit / map_.wordBits, b = wordBit % map_.wordBits;
        for (int32_t i = offsetStart_[static_cast<size_t>(b)]; i < offsetStart_[static_cast<size_t>(b) + 1];
             ++i)
            bytes.push_back(word * wordBytes_ + offsets_[static_cast<size_t>(i)]);
    };
    if (fed >= 0) {
        addBytesOf(fed);
        return;
    }
    const auto [from, to] = std::equal_range(extraFeeds_.begin(), extraFeeds_.end(), std::make_pair(cell, 0),
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = from; it != to; ++it) addBytesOf(it->second);
    std::sort(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    bytes.erase(std::unique(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end()), bytes.end());
}

}  // namespace zandrel

#pragma once

// Cells eight at a time: one byte a cell in a 64-bit word, whatever the host's byte order.

#include <bit>
#include <cstdint>
#include <cstring>

namespace zandrel {

/// Bit 0 of each byte of a word: the value flags of eight cells.
inline constexpr uint64_t kCellValueLanes = 0x0101010101010101ULL;

/// Eight neighbouring cells as one word, the one at `cells` in the least significant byte.
inline uint64_t LoadEightCells(const uint8_t* cells) {
    uint64_t word;
    std::memcpy(&word, cells, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

}  // namespace zandrel

#pragma once

// A reading written in the forms the loaders read back: the bit text and raw binary.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zandrel {

/// The bit text of the cells' values: rows of `bitsPerRow` characters "0" and "1", each ended by a
/// line feed (the last row may be shorter), with a space between output groups of `bitsPerOutput`
/// when that is at least 1 and below `bitsPerRow`. The text loader reads back the same cells, the
/// row width (unless the cells fill less than one row) and the group width (unless they fill less
/// than one group). Throws Error for a `bitsPerRow` below 1.
std::string BitTextOfCells(std::span<const uint8_t> cells, int32_t bitsPerRow, int32_t bitsPerOutput);

/// The cells' values as raw binary, the inverse of its loader: eight cells per byte, least
/// significant bit first; a last byte of fewer than eight cells has 0 in its missing bits.
std::vector<uint8_t> BytesOfCells(std::span<const uint8_t> cells);

}  // namespace zandrel

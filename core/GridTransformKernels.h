#pragma once

// The inner loops of the grid transforms. Every buffer holds `count` (or rows * cols) bytes, and
// no output overlaps an input.

#include <cstddef>
#include <cstdint>

namespace zandrel::gridkernels {

/// to[k] = from[count - 1 - k] for every k below `count`.
void reverseCopy(const uint8_t* from, size_t count, uint8_t* to);

/// Reverses each run of eight bytes 8k .. 8k + 7; `count` is a multiple of 8.
void reverseEachEight(const uint8_t* from, size_t count, uint8_t* to);

/// Old cell (i, j) of the `rows` x `cols` grid `from` becomes cell (j', i') of the `cols` x `rows`
/// grid `to`, with i' = rows - 1 - i when `reverseRows` (else i) and j' = cols - 1 - j when
/// `reverseCols` (else j).
void turn(const uint8_t* from, size_t rows, size_t cols, bool reverseRows, bool reverseCols, uint8_t* to);

}  // namespace zandrel::gridkernels

#pragma once

// Several readings of one ROM (cells from several photos, people or thresholds) compared and
// merged cell by cell. A reading's value is bit 0 (CELL_VALUE) of each cell; the selection and any
// other flag are not part of it.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/CellWords.h"

namespace zandrel {

/// Calls `visit(index)` for each cell whose value differs between `a` and `b`, in rising order,
/// while it returns true. Cells beyond the shorter reading are not compared.
template <class Visit>
void ForEachDifferingCell(std::span<const uint8_t> a, std::span<const uint8_t> b, Visit&& visit) {
    const size_t count = std::min(a.size(), b.size());
    size_t i = 0;
    // Eight cells per comparison; most words of two readings of one ROM are equal.
    for (; i + 8 <= count; i += 8) {
        uint64_t differ = (LoadEightCells(a.data() + i) ^ LoadEightCells(b.data() + i)) & kCellValueLanes;
        while (differ != 0) {
            if (!visit(i + static_cast<size_t>(std::countr_zero(differ)) / 8)) return;
            differ &= differ - 1;
        }
    }
    for (; i < count; ++i)
        if (((a[i] ^ b[i]) & 1) != 0 && !visit(i)) return;
}

/// The number of cells whose value differs between two readings of one cell count.
/// Throws Error when the counts differ.
int64_t CountDifferingCells(std::span<const uint8_t> a, std::span<const uint8_t> b);

/// The indexes of the cells whose value differs between two readings of one cell count, rising,
/// at most `limit` of them. Throws Error when the counts differ or exceed what an int32_t indexes.
std::vector<int32_t> DifferingCells(std::span<const uint8_t> a, std::span<const uint8_t> b,
                                    size_t limit = SIZE_MAX);

/// The majority reading of several readings, cell by cell.
struct MergedReadings {
    /// One cell per cell of the readings: the majority value as CELL_VALUE (on a tie, the first
    /// reading's), and CELL_SELECTED where the readings do not all agree; no other flag.
    std::vector<uint8_t> cells;
    /// Cells where the readings do not all agree.
    int64_t disputed = 0;
    /// Cells where as many readings say 1 as say 0; a part of the disputed ones.
    int64_t ties = 0;
};

/// Merges `readings`, which must all have one cell count. Throws Error when there is no reading
/// or the counts differ.
MergedReadings MergeReadings(std::span<const std::span<const uint8_t>> readings);

}  // namespace zandrel

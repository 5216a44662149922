#pragma once

#include <cstdint>
#include <vector>

namespace zandrel {

/// Cells an operation touched: `count` cells from `first` on, `stride` apart (stride 1: a range).
/// A touched cell may already have had the flag's new state.
struct CellChange {
    int32_t first = 0;
    int32_t count = 0;
    int32_t stride = 1;

    bool empty() const { return count <= 0; }
    /// The k-th touched cell, 0 <= k < count.
    int32_t cell(int32_t k) const { return static_cast<int32_t>(first + static_cast<int64_t>(k) * stride); }

    static CellChange range(int32_t first, int32_t count) { return {first, count, 1}; }
    bool operator==(const CellChange&) const = default;
};

/// Several changes, for example those of a drag between two refreshes.
using CellChangeList = std::vector<CellChange>;

}  // namespace zandrel

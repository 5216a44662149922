#pragma once

// A transformed grid as a value, for comparing transforms with each other and with a reference.

#include <cstdint>
#include <span>
#include <vector>

#include "core/GridTransform.h"

namespace zandrel::testing {

struct TransformedGrid {
    std::vector<uint8_t> cells;
    int32_t bitsPerRow = 0;
};

inline TransformedGrid TransformGrid(std::span<const uint8_t> cells, int32_t bitsPerRow,
                                     GridTransform transform) {
    TransformedGrid result;
    result.bitsPerRow = TransformGridInto(cells, bitsPerRow, transform, result.cells);
    return result;
}

}  // namespace zandrel::testing

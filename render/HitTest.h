#pragma once

#include <cstdint>
#include <optional>

#include "core/CellOps.h"
#include "core/Layout.h"

namespace zandrel {

/// The cell a press or drag at the zoomed position (px, py) acts on: the first cell, in index
/// order, whose bands hold the pointer as `action` asks (Select Bit and Set Bit both bands,
/// Select Row the row band, Select Column the column band). The column band of a cell is
/// x1 * zx <= px <= x2 * zx with zx = zoomX * 0.01, the row band likewise, compared as doubles.
/// For Select Row the cell is the first of the row, for Select Column the column's cell in row 0.
/// The cells are `cellCount` cells laid out by `layout`. No cell for PointerAction::None or when
/// there are none. Throws DivisionByZero for a
/// BitsPerRow or BitsPerOutput of 0 with cells shown. Regular layouts at positive zoom take
/// constant time; other layouts try the cells in order.
std::optional<int32_t> HitTest(const Layout& layout, int32_t cellCount, PointerAction action, int32_t px,
                               int32_t py, double zoomX, double zoomY);

}  // namespace zandrel

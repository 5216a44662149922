#pragma once

// Cell operations of the pointer actions and the selection commands. Each takes the layout fields
// as the last ReadLayoutParams left them, applies one cells edit to the document that changes only
// its one flag, never touches a cell outside 0 .. ShownCellCount() - 1, and tells which cells it
// touched.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/CellChange.h"
#include "core/Document.h"

namespace zandrel {

/// The action chosen in the main window's action radio group, numbered as its ItemIndex.
enum class PointerAction : int32_t { None = -1, SelectBit = 0, SelectRow = 1, SelectColumn = 2, SetBit = 3 };

/// The action for a radio group ItemIndex; None for -1 and any index out of range.
PointerAction PointerActionFromItemIndex(int32_t itemIndex);

/// Applies `action` to the cell `hitCell` that the hit test found, for the button that
/// `dragMode` names: 1 (left) sets the flag, 2 (right) clears it, 3 (middle) and any other value
/// change nothing. "Select Row" reaches the hit cell's row up to ShownBitCount, "Select Column"
/// its column in every row that holds it. A hit cell outside the shown cells changes nothing.
/// Throws DivisionByZero for a BitsPerRow of 0 with a row or column action.
CellChange ApplyPointerAction(Document& doc, PointerAction action, int32_t hitCell, int32_t dragMode);

/// Select all: every shown cell gets CELL_SELECTED.
CellChange SelectAllCells(Document& doc);

/// Unselect all: every shown cell loses CELL_SELECTED.
CellChange UnselectAllCells(Document& doc);

/// Invert selected bits: every shown cell with CELL_SELECTED has CELL_VALUE flipped.
CellChange InvertSelectedCells(Document& doc);

/// Flips the value of every cell held (not only the shown ones), leaving the other flags alone.
CellChange InvertCellValues(Document& doc);

/// The pattern bit list of a pattern text: four bits per hexadecimal digit, most significant
/// first; every other character is skipped.
std::vector<uint8_t> PatternBits(std::string_view text);

/// Selects column j of every complete row where bit j % P of `bits` (P bits) is 1. Only adds
/// selections; a partial last row is left alone. Throws DivisionByZero, before any cell
/// changes, for an empty list with a BitsPerRow of 1 or more.
CellChange SelectPatternColumns(Document& doc, const std::vector<uint8_t>& bits);

}  // namespace zandrel

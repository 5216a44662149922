/*
 * Runs the pointer actions and selection commands as single cells edits. Each operation picks a
 * CellChange (a range or a strided column), computes each cell's new byte from its current byte,
 * and hands the whole CellsEdit to Document::apply. The CellChange returned is the region written,
 * or empty when no edit was applied.
 */
#include "core/CellOps.h"

#include <algorithm>

#include "core/Int32.h"

namespace zandrel {

namespace {

enum class FlagOp { Set, Clear, Flip };

// Flip leaves the switch and falls to the XOR below, which also catches any value outside the
// three.
uint8_t WithFlag(uint8_t cell, uint8_t flag, FlagOp op) {
    switch (op) {
        case FlagOp::Set:
            return static_cast<uint8_t>(cell | flag);
        case FlagOp::Clear:
            return static_cast<uint8_t>(cell & ~flag);
        case FlagOp::Flip:
            break;
    }
    return static_cast<uint8_t>(cell ^ flag);
}

/// Applies the edit that gives every cell of `where` the flags `newFlags` computes from its own.
template <class NewFlags>
CellChange ApplyToCells(Document& doc, CellChange where, NewFlags newFlags) {
    // Every new byte is computed from the cells before the edit is applied, so newFlags never sees
    // a cell it has already changed.
    if (where.empty()) return {};
    CellsEdit cells{where, std::vector<uint8_t>(static_cast<size_t>(where.count)), {}};
    const std::span<const uint8_t> held = doc.Cells();
    if (where.stride == 1) {
        const uint8_t* from = held.data() + where.first;
        for (int32_t k = 0; k < where.count; ++k) cells.after[static_cast<size_t>(k)] = newFlags(from[k]);
    } else {
        for (int32_t k = 0; k < where.count; ++k)
            cells.after[static_cast<size_t>(k)] = newFlags(held[static_cast<size_t>(where.cell(k))]);
    }
    doc.apply(DocumentEdit(std::move(cells)));
    return where;
}

// Clamps [first, end) to the shown cells: first -3 and end 10 with 8 shown cells become 0..8. An
// empty interval applies no edit.
CellChange ApplyToRange(Document& doc, int64_t first, int64_t end, uint8_t flag, FlagOp op) {
    first = std::max<int64_t>(first, 0);
    end = std::min<int64_t>(end, doc.ShownCellCount());
    if (first >= end) return {};
    const CellChange where =
        CellChange::range(static_cast<int32_t>(first), static_cast<int32_t>(end - first));
    return ApplyToCells(doc, where, [flag, op](uint8_t cell) { return WithFlag(cell, flag, op); });
}

// The cells c, c + BitsPerRow, c + 2 * BitsPerRow, ... below the shown count. A BitsPerRow below 1
// would step away from the cells, so only c itself is then in range.
CellChange ApplyToColumn(Document& doc, int32_t column, uint8_t flag, FlagOp op) {
    const int64_t shown = doc.ShownCellCount();
    if (column < 0 || column >= shown) return {};
    const int64_t stride = doc.BitsPerRow() >= 1 ? doc.BitsPerRow() : 1;
    // The count of cells column, column + stride, and so on up to shown - 1. With 100 shown cells
    // and 16 per row, column 5 gives (100 - 1 - 5) / 16 + 1 = 6 cells: 5, 21, 37, 53, 69 and 85.
    const int64_t count = doc.BitsPerRow() >= 1 ? (shown - 1 - column) / stride + 1 : 1;
    const CellChange where{column, static_cast<int32_t>(count), static_cast<int32_t>(stride)};
    return ApplyToCells(doc, where, [flag, op](uint8_t cell) { return WithFlag(cell, flag, op); });
}

}  // namespace

PointerAction PointerActionFromItemIndex(int32_t itemIndex) {
    // ItemIndex values 0 to 3 map straight onto the enum's values.
    if (itemIndex < 0 || itemIndex > 3) return PointerAction::None;
    return static_cast<PointerAction>(itemIndex);
}

CellChange ApplyPointerAction(Document& doc, PointerAction action, int32_t hitCell, int32_t dragMode) {
    if (action == PointerAction::None) return {};
    if (hitCell < 0 || hitCell >= doc.ShownCellCount()) return {};
    // The hit-cell and button checks come before BitsPerRow is read, so an ignored press changes
    // nothing.
    if (dragMode != 1 && dragMode != 2) return {};
    const FlagOp op = dragMode == 1 ? FlagOp::Set : FlagOp::Clear;
    // Only SetBit changes the value flag; the three select actions change the selection flag.
    const uint8_t flag = action == PointerAction::SetBit ? CELL_VALUE : CELL_SELECTED;

    switch (action) {
        case PointerAction::SelectBit:
        case PointerAction::SetBit:
            return ApplyToRange(doc, hitCell, int64_t{hitCell} + 1, flag, op);
        case PointerAction::SelectRow: {
            // With 16 cells per row, hitCell 37 is in row 2, which covers cells 32 to 47.
            // ApplyToRange then clips that to the shown count.
            const int64_t row = i32::div(hitCell, doc.BitsPerRow());
            return ApplyToRange(doc, row * doc.BitsPerRow(), (row + 1) * doc.BitsPerRow(), flag, op);
        }
        case PointerAction::SelectColumn:
            return ApplyToColumn(doc, i32::mod(hitCell, doc.BitsPerRow()), flag, op);
        case PointerAction::None:
            break;
    }
    return {};
}

CellChange SelectAllCells(Document& doc) {
    return ApplyToRange(doc, 0, doc.ShownCellCount(), CELL_SELECTED, FlagOp::Set);
}

CellChange UnselectAllCells(Document& doc) {
    return ApplyToRange(doc, 0, doc.ShownCellCount(), CELL_SELECTED, FlagOp::Clear);
}

CellChange InvertSelectedCells(Document& doc) {
    // Every shown cell is written, and unselected ones are written back unchanged, so the whole
    // range is reported as touched.
    const CellChange where = CellChange::range(0, doc.ShownCellCount());
    return ApplyToCells(doc, where, [](uint8_t cell) {
        return (cell & CELL_SELECTED) ? static_cast<uint8_t>(cell ^ CELL_VALUE) : cell;
    });
}

CellChange InvertCellValues(Document& doc) {
    // BinDataLen is used rather than ShownCellCount, so the cells beyond the shown count flip as
    // well.
    const CellChange where = CellChange::range(0, doc.BinDataLen());
    return ApplyToCells(doc, where, [](uint8_t cell) { return WithFlag(cell, CELL_VALUE, FlagOp::Flip); });
}

std::vector<uint8_t> PatternBits(std::string_view text) {
    std::vector<uint8_t> bits;
    for (char ch : text) {
        int digit = -1;
        // "A5" gives 1,0,1,0,0,1,0,1. Spaces, separators and letters past F are skipped without
        // error.
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        if (digit < 0) continue;
        for (int bit = 3; bit >= 0; --bit) bits.push_back(static_cast<uint8_t>((digit >> bit) & 1));
    }
    return bits;
}

CellChange SelectPatternColumns(Document& doc, const std::vector<uint8_t>& bits) {
    const int32_t perRow = doc.BitsPerRow();
    if (perRow < 1) return {};
    // This check comes before the edit is built, so an empty pattern with a usable row width
    // changes no cell.
    if (bits.empty()) throw DivisionByZero();  // the first column's j % P

    // Only whole rows count: 100 shown cells at 16 per row give 6 rows and 96 touched cells.
    const int32_t rows = doc.ShownCellCount() / perRow;
    const int64_t touched = int64_t{rows} * perRow;
    if (touched <= 0) return {};
    // Row by row rather than column by column: the same cells, in memory order.
    const std::span<const uint8_t> held = doc.Cells();
    // The edit starts as a copy of the current bytes, so cells whose pattern bit is 0 keep their
    // flags. The whole block is still reported as touched.
    CellsEdit cells{CellChange::range(0, static_cast<int32_t>(touched)),
                    std::vector<uint8_t>(held.begin(), held.begin() + touched),
                    {}};
    const size_t patternLength = bits.size();
    for (int32_t row = 0; row < rows; ++row) {
        uint8_t* line = cells.after.data() + static_cast<size_t>(row) * static_cast<size_t>(perRow);
        size_t bit = 0;
        for (int32_t column = 0; column < perRow; ++column) {
            if (bits[bit]) line[column] = static_cast<uint8_t>(line[column] | CELL_SELECTED);
            // The pattern restarts at the start of every row. With pattern 1,0,0 and 8 columns,
            // columns 0, 3 and 6 are selected in each row.
            if (++bit == patternLength) bit = 0;
        }
    }
    const CellChange where = cells.where;
    doc.apply(DocumentEdit(std::move(cells)));
    return where;
}

}  // namespace zandrel

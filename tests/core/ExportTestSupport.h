#pragma once

// A literal, bit-by-bit export to check the real one against, and small helpers that set up
// documents through the edits they take.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/Int32.h"

namespace zandrel::testing {

/// The export of `doc` computed one output bit at a time with the layout fields as they are.
inline std::vector<uint8_t> ReferenceExport(const Document& doc) {
    const int32_t n = doc.BinDataLen() / 8;
    std::vector<uint8_t> out(static_cast<size_t>(n), 0);
    const int32_t bpr = doc.BitsPerRow(), bpo = doc.BitsPerOutput(), opr = doc.OutputsPerRow();
    for (int32_t i = 0; i < 8 * n; ++i) {
        const int32_t row = i / bpr, col = i % bpr;
        int32_t k = col / opr;
        const int32_t b = col % opr;
        int32_t c = doc.OutputBitOrder()[static_cast<size_t>(b)];
        if (doc.ReverseOutputs() != 0) c = i32::sub(i32::sub(opr, 1), c);
        if (doc.ReverseWithinOutCol() != 0) k = i32::sub(i32::sub(bpo, 1), k);
        const int32_t s = i32::add(i32::add(i32::mul(row, bpr), i32::mul(c, bpo)), k);
        if (s >= 0 && s < doc.BinDataLen() && (doc.Cells()[static_cast<size_t>(s)] & CELL_VALUE) != 0)
            out[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(1u << (i % 8));
    }
    if (doc.EndianMode() == 1) {
        const int32_t g = (opr + 7) / 8;
        for (int32_t start = 0; start + g <= n; start += g)
            std::reverse(out.begin() + start, out.begin() + start + g);
    }
    return out;
}

/// The start layout with another row length and output width.
inline Layout RowLayout(int32_t bitsPerRow, int32_t bitsPerOutput) {
    Layout layout;
    layout.BitsPerRow = bitsPerRow;
    layout.BitsPerOutput = bitsPerOutput;
    return layout;
}

/// Applies one edit to `doc`.
inline void Apply(Document& doc, DocumentEdit edit) { doc.apply(edit); }

/// A document holding `cells` (their count is the bit count) with `options`; its layout fields are
/// still all 0.
inline Document DocumentWith(std::vector<uint8_t> cells, ExportOptions options = {}) {
    Document doc;
    Apply(doc, ReplaceEdit{std::move(cells), std::move(options)});
    return doc;
}

/// A document of `count` cells, all 0.
inline Document DocumentWithCells(int32_t count) {
    return DocumentWith(std::vector<uint8_t>(static_cast<size_t>(count), 0));
}

/// Replaces the cells of `doc` as a load does, keeping its options.
inline void ReplaceCells(Document& doc, std::vector<uint8_t> cells) {
    Apply(doc, ReplaceEdit{std::move(cells), doc.options()});
}

/// Gives the cells from `first` on the flags of `flags`, one per cell.
inline void SetCells(Document& doc, int32_t first, std::vector<uint8_t> flags) {
    const CellChange where = CellChange::range(first, static_cast<int32_t>(flags.size()));
    Apply(doc, CellsEdit{where, std::move(flags), {}});
}

inline void SetCell(Document& doc, int32_t cell, uint8_t flags) { SetCells(doc, cell, {flags}); }

/// Changes the export options of `doc` by `change`, a function that edits a copy of them.
template <class Change>
void ChangeOptions(Document& doc, Change change) {
    ExportOptions options = doc.options();
    change(options);
    Apply(doc, OptionsEdit{std::move(options), {}});
}

/// Sets the layout fields of `doc` exactly, without deriving anything from them.
inline void SetLayoutFields(Document& doc, LayoutFields fields) { Apply(doc, LayoutEdit{fields, {}}); }

/// The cells of `doc` as a vector, to compare whole.
inline std::vector<uint8_t> HeldCells(const Document& doc) {
    return std::vector<uint8_t>(doc.Cells().begin(), doc.Cells().end());
}

/// Everything a document's content is made of: two documents in the same state export, draw and
/// save alike.
struct DocumentState {
    std::vector<uint8_t> cells;
    LayoutFields layout;
    ExportOptions options;

    bool operator==(const DocumentState&) const = default;
};

inline DocumentState StateOf(const Document& doc) {
    return {HeldCells(doc), doc.layoutFields(), doc.options()};
}

inline void PrintTo(const DocumentState& state, std::ostream* out) {
    const Layout& l = state.layout.layout;
    *out << state.cells.size() << " cells";
    const size_t shown = std::min<size_t>(state.cells.size(), 24);
    for (size_t i = 0; i < shown; ++i) *out << (i == 0 ? " (" : " ") << int{state.cells[i]};
    *out << (shown < state.cells.size() ? " ...)" : shown > 0 ? ")" : "");
    *out << "; layout " << l.BitSizeX << "," << l.BitSizeY << "," << l.BitGap << "," << l.ColGap << ","
         << l.BitsPerRow << "," << l.BitsPerOutput << " outputs " << state.layout.OutputsPerRow << " shown "
         << state.layout.ShownBitCount << "; endian " << state.options.EndianMode << " reverse "
         << state.options.ReverseOutputs << "/" << state.options.ReverseWithinOutCol << " ROM layout "
         << int{state.options.ROMLayout};
}

}  // namespace zandrel::testing

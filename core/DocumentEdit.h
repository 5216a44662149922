#pragma once

// The changes a document takes. Each edit names what it changes and, once applied, carries what
// it replaced, so that putting those values back returns the document to where it was.

#include <cstdint>
#include <variant>
#include <vector>

#include "core/CellChange.h"
#include "core/ExportOptions.h"
#include "core/GridTransform.h"
#include "core/Layout.h"

namespace zandrel {

/// The layout fields: the six values as last read from the layout edits, and what was derived
/// from them then.
struct LayoutFields {
    Layout layout{0, 0, 0, 0, 0, 0};
    int32_t OutputsPerRow = 0;
    /// The cell count when the layout was last read in full.
    int32_t ShownBitCount = 0;

    bool operator==(const LayoutFields&) const = default;
};

/// New flags for the cells of `where`, one byte per touched cell in its order.
struct CellsEdit {
    CellChange where;
    std::vector<uint8_t> after;
    /// Filled in by the document: the flags the cells had.
    std::vector<uint8_t> before;
};

/// New layout fields.
struct LayoutEdit {
    LayoutFields after;
    LayoutFields before;  ///< filled in by the document
};

/// New export options.
struct OptionsEdit {
    ExportOptions after;
    ExportOptions before;  ///< filled in by the document
};

/// The whole document replaced, as a load does: new cells (their count is the bit count) and
/// export options. Applying swaps them with the document's, so the edit then holds the old ones.
struct ReplaceEdit {
    std::vector<uint8_t> cells;
    ExportOptions options;
};

/// The cells of the grid in rows of `bitsPerRow` turned, mirrored or reordered by `transform`
/// (values and flags move together; the cell count stays). The edit records no cells: the
/// inverse transform puts them back.
struct TransformEdit {
    GridTransform transform = GridTransform::Identity;
    int32_t bitsPerRow = 0;
    /// Filled in by the document: the row width of the transformed grid.
    int32_t newBitsPerRow = 0;
};

using DocumentEdit = std::variant<CellsEdit, LayoutEdit, OptionsEdit, ReplaceEdit, TransformEdit>;

/// What an applied edit changed, as the document tells its observers.
struct DocumentChange {
    enum class Kind { Cells, Layout, Options, Replaced };
    Kind kind = Kind::Cells;
    /// For Kind::Cells: the cells touched.
    CellChange cells;
    /// The document's revision after the change.
    uint64_t revision = 0;
};

}  // namespace zandrel

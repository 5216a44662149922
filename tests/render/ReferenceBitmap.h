#pragma once

// Straightforward reference versions of the drawing and the hit test, written from the
// formulas cell by cell, for the fast versions to be compared against.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "core/CellOps.h"
#include "core/Document.h"
#include "core/Int32.h"
#include "core/Layout.h"
#include "render/Colours.h"
#include "render/Raster.h"

namespace zandrel::testing {

/// A document that holds `count` cells (cell i holds cells[i] when given) and the layout fields
/// as ReadLayoutParams would set them for `layout`.
inline Document MakeDocument(const Layout& layout, int32_t count, const std::vector<uint8_t>& cells = {}) {
    std::vector<uint8_t> held(static_cast<size_t>(count), 0);
    std::copy_n(cells.begin(), std::min(cells.size(), held.size()), held.begin());
    Document doc;
    DocumentEdit replace = ReplaceEdit{std::move(held), ExportOptions{}};
    doc.apply(replace);
    LayoutFields fields;
    fields.layout = layout;
    fields.OutputsPerRow = layout.BitsPerOutput == 0 ? 0 : i32::div(layout.BitsPerRow, layout.BitsPerOutput);
    fields.ShownBitCount = count;
    DocumentEdit relayout = LayoutEdit{fields, {}};
    doc.apply(relayout);
    return doc;
}

struct RefRect {
    int32_t x1, y1, x2, y2;
};

inline RefRect ReferenceCellRect(const Layout& l, int32_t i) {
    using namespace i32;
    const int32_t r = div(i, l.BitsPerRow), c = mod(i, l.BitsPerRow), g = div(c, l.BitsPerOutput);
    RefRect rect;
    rect.x1 = add(add(mul(g, l.ColGap), mul(c, add(l.BitSizeX, l.BitGap))), 5);
    rect.y1 = add(mul(r, add(l.BitSizeY, l.BitGap)), 5);
    rect.x2 = add(rect.x1, l.BitSizeX);
    rect.y2 = add(rect.y1, l.BitSizeY);
    return rect;
}

inline int32_t ReferenceWidth(const Layout& l) {
    using namespace i32;
    const int32_t lastGroup = div(sub(l.BitsPerRow, 1), l.BitsPerOutput);
    return add(sub(add(mul(lastGroup, l.ColGap), mul(add(l.BitSizeX, l.BitGap), l.BitsPerRow)), l.BitGap),
               11);
}

/// The height of the picture of `count` cells.
inline int32_t ReferenceHeight(const Layout& l, int32_t count) {
    using namespace i32;
    const int32_t rows = div(sub(add(count, l.BitsPerRow), 1), l.BitsPerRow);
    return add(sub(mul(rows, add(l.BitSizeY, l.BitGap)), l.BitGap), 11);
}

inline int32_t CellCountOf(std::span<const uint8_t> cells) { return static_cast<int32_t>(cells.size()); }

inline int32_t ReferenceColour(uint8_t cell) {
    if (cell & CELL_SELECTED) return (cell & CELL_VALUE) ? 16711680 : 65535;
    return (cell & CELL_VALUE) ? 0 : 16777215;
}

/// The rectangle x0, y0, w x h of the whole drawing of `cells`: silver, then every cell's
/// rectangle filled in index order, each clipped to the picture and to the rectangle.
inline Raster ReferenceRect(const Layout& l, std::span<const uint8_t> cells, int32_t x0, int32_t y0,
                            int32_t w, int32_t h) {
    const int32_t count = CellCountOf(cells);
    const int64_t width = ReferenceWidth(l), height = ReferenceHeight(l, count);
    Raster out;
    out.Allocate(w, h);
    out.FillRect(0, 0, w, h, 12632256);
    for (int32_t i = 0; i < count; ++i) {
        const RefRect r = ReferenceCellRect(l, i);
        const int64_t x1 = std::max<int64_t>({r.x1, 0, x0}),
                      x2 = std::min<int64_t>({r.x2, width - 1, int64_t{x0} + w - 1});
        const int64_t y1 = std::max<int64_t>({r.y1, 0, y0}),
                      y2 = std::min<int64_t>({r.y2, height - 1, int64_t{y0} + h - 1});
        if (x1 > x2 || y1 > y2) continue;
        out.FillRect(static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0),
                     static_cast<int32_t>(x2 - x0), static_cast<int32_t>(y2 - y0),
                     ReferenceColour(cells[static_cast<size_t>(i)]));
    }
    return out;
}

/// The whole drawing of `cells`, exactly as the refresh makes it: Allocate, FillRect silver,
/// FillRect per cell.
inline Raster ReferenceWhole(const Layout& l, std::span<const uint8_t> cells) {
    const int32_t count = CellCountOf(cells);
    Raster out;
    if (!out.Allocate(ReferenceWidth(l), ReferenceHeight(l, count))) return out;
    out.FillRect(0, 0, out.width(), out.height(), 12632256);
    for (int32_t i = 0; i < count; ++i) {
        const RefRect r = ReferenceCellRect(l, i);
        out.FillRect(r.x1, r.y1, r.x2, r.y2, ReferenceColour(cells[static_cast<size_t>(i)]));
    }
    return out;
}

/// The hit test among `count` cells by trying every cell in index order.
inline std::optional<int32_t> ReferenceHit(const Layout& l, int32_t count, PointerAction action, int32_t px,
                                           int32_t py, double zoomX, double zoomY) {
    if (action == PointerAction::None) return std::nullopt;
    const double zx = zoomX * 0.01, zy = zoomY * 0.01;
    for (int32_t i = 0; i < count; ++i) {
        const RefRect r = ReferenceCellRect(l, i);
        const bool inColumn = r.x1 * zx <= px && px <= r.x2 * zx;
        const bool inRow = r.y1 * zy <= py && py <= r.y2 * zy;
        const bool hit = action == PointerAction::SelectRow      ? inRow
                         : action == PointerAction::SelectColumn ? inColumn
                                                                 : inColumn && inRow;
        if (hit) return i;
    }
    return std::nullopt;
}

inline bool SamePixels(const Raster& a, const Raster& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int32_t y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), a.stride()) != 0) return false;
    }
    return true;
}

/// Layout values for randomised tests: mostly small ones, some zero, negative and extreme.
inline int32_t RandomLayoutValue(std::mt19937& rng, int32_t low, int32_t high) {
    static constexpr int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, -1000000000,   -65536,
                                            65536,     1000000000,    INT32_MAX - 5, INT32_MAX};
    const int kind = static_cast<int>(rng() % 20);
    if (kind == 0) return kExtremes[rng() % std::size(kExtremes)];
    if (kind == 1) return 0;
    if (kind == 2) return -static_cast<int32_t>(rng() % 8);
    return low + static_cast<int32_t>(rng() % static_cast<uint32_t>(high - low + 1));
}

inline Layout RandomLayout(std::mt19937& rng) {
    Layout l;
    l.BitSizeX = RandomLayoutValue(rng, 0, 7);
    l.BitSizeY = RandomLayoutValue(rng, 0, 7);
    l.BitGap = RandomLayoutValue(rng, -2, 4);
    l.ColGap = RandomLayoutValue(rng, -3, 8);
    l.BitsPerRow = RandomLayoutValue(rng, 1, 60);
    l.BitsPerOutput = RandomLayoutValue(rng, 1, 20);
    return l;
}

inline std::vector<uint8_t> RandomCells(std::mt19937& rng, int32_t count) {
    std::vector<uint8_t> cells(static_cast<size_t>(count));
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 8);
    return cells;
}

}  // namespace zandrel::testing

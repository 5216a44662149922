#pragma once

// Whole pictures and rectangles of the bit map drawn through BitmapPainter into rasters of their
// own, for the tests to look at.

#include <cstdint>
#include <span>

#include "core/Layout.h"
#include "render/BitmapPainter.h"
#include "render/CellGeometry.h"
#include "render/Raster.h"

namespace zandrel::testing {

/// A region that covers all of `raster` and shows the bit map from (x0, y0) on.
inline RasterRegion RegionOf(Raster& raster, int32_t x0 = 0, int32_t y0 = 0) {
    return {raster.row(0), raster.stride(), x0, y0, raster.width(), raster.height()};
}

/// Makes `raster` the size of the whole picture of `cells` laid out by `layout` and paints it.
/// Throws DivisionByZero, with the raster untouched, as ImageSize does. Returns false, with the
/// raster empty, when a side is below 1 or the raster cannot be had (see kRasterMemoryCap).
inline bool PaintWholeBitmap(const Layout& layout, std::span<const uint8_t> cells, Raster& raster) {
    const BitmapSize size = ImageSize(layout, static_cast<int32_t>(cells.size()));
    const BitmapPainter painter(layout, cells);
    if (!raster.Allocate(size.width, size.height)) return false;
    painter.paint(RegionOf(raster));
    return true;
}

/// Makes `out` width x height pixels and paints into it the rectangle of the picture whose
/// top-left pixel is (x0, y0). Returns false, with `out` empty, when the rectangle has no pixels
/// or cannot be had.
inline bool PaintBitmapRect(const Layout& layout, std::span<const uint8_t> cells, Raster& out, int32_t x0,
                            int32_t y0, int32_t width, int32_t height) {
    const BitmapPainter painter(layout, cells);
    if (!out.Allocate(width, height)) return false;
    painter.paint(RegionOf(out, x0, y0));
    return true;
}

}  // namespace zandrel::testing

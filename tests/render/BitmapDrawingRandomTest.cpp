// Randomised comparison of the drawing against the cell-by-cell reference: any rectangle of the
// bit map and the whole bit map, both painted by BitmapPainter.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "PaintedBitmap.h"
#include "ReferenceBitmap.h"
#include "core/Document.h"
#include "core/DocumentEdit.h"
#include "core/Errors.h"
#include "render/BitmapPainter.h"
#include "render/CellGeometry.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// Whole pictures are compared only up to this many pixels; rectangles are compared at any size.
constexpr int64_t kSmallPicturePixels = 300000;

bool IsSmall(const Layout& layout, int32_t count) {
    const int64_t w = ReferenceWidth(layout), h = ReferenceHeight(layout, count);
    // Also rejects layouts whose picture is empty or has a negative size.
    return w >= 1 && h >= 1 && w * h <= kSmallPicturePixels;
}

// A rectangle near the picture: around its edges, inside it, or far outside.
std::array<int32_t, 4> RandomRect(std::mt19937& rng, int32_t width, int32_t height) {
    // An origin is just before the start (case 0), just before the far edge (case 1), near the
    // int32 limits (case 2), or otherwise anywhere in [-10, span + 9], with the span capped at
    // 20000.
    auto coordinate = [&](int32_t side) -> int32_t {
        const int64_t span = std::clamp<int64_t>(side, 0, 20000);
        const int32_t small = static_cast<int32_t>(rng() % 30);
        switch (rng() % 6) {
            case 0:
                return -small;
            case 1:
                // The subtraction is done in 64 bits and clamped, so a side near INT32_MIN cannot
                // wrap.
                return static_cast<int32_t>(std::max<int64_t>(int64_t{side} - 1 - small, INT32_MIN));
            case 2:
                // Rectangles at the int32 limits make the painter's coordinates reach past the
                // representable range.
                return rng() % 2 ? INT32_MIN + small : INT32_MAX - small;
            default:
                return static_cast<int32_t>(rng() % static_cast<uint32_t>(span + 20)) - 10;
        }
    };
    return {coordinate(width), coordinate(height), 1 + static_cast<int32_t>(rng() % 90),
            1 + static_cast<int32_t>(rng() % 90)};
}

}  // namespace

TEST(BitmapDrawingRandomTest, RectanglesAndWholePicturesEqualTheReference) {
    std::mt19937 rng(20240611);
    int compared = 0, whole = 0;
    for (int round = 0; round < 600; ++round) {
        const Layout layout = RandomLayout(rng);
        // One round in ten has no cells at all.
        const int32_t count = rng() % 10 == 0 ? 0 : static_cast<int32_t>(rng() % 2500);
        std::vector<uint8_t> held = RandomCells(rng, count);
        // The extra cells lie beyond `count`; only the first `count` cells are handed to the
        // painter through `cells`.
        if (rng() % 10 == 0) held.resize(held.size() + 37, CELL_VALUE);  // more cells held than drawn
        const std::span<const uint8_t> cells =
            std::span<const uint8_t>(held).first(static_cast<size_t>(count));

        int32_t width = 0, height = 0;
        try {
            width = ReferenceWidth(layout);
            height = ReferenceHeight(layout, count);
        } catch (const DivisionByZero&) {
            Raster out;
            EXPECT_THROW(PaintBitmapRect(layout, cells, out, 0, 0, 10, 10), DivisionByZero);
            EXPECT_THROW(PaintWholeBitmap(layout, cells, out), DivisionByZero);
            continue;
        }
        for (int k = 0; k < 6; ++k) {
            const auto [x0, y0, w, h] = RandomRect(rng, width, height);
            Raster out;
            // Painting a rectangle must succeed even when it lies far outside the picture.
            ASSERT_TRUE(PaintBitmapRect(layout, cells, out, x0, y0, w, h));
            ASSERT_TRUE(SamePixels(out, ReferenceRect(layout, cells, x0, y0, w, h)))
                << "round " << round << " rect " << x0 << "," << y0 << " " << w << "x" << h;
            ++compared;
        }
        if (IsSmall(layout, count)) {
            Raster out;
            ASSERT_TRUE(PaintWholeBitmap(layout, cells, out));
            ASSERT_TRUE(SamePixels(out, ReferenceWhole(layout, cells))) << "round " << round;
            ++whole;
        }
    }
    // At least 100 of the 600 rounds must be small enough for a whole-picture comparison.
    EXPECT_GT(whole, 100);  // the generator must keep producing drawable pictures
}

TEST(BitmapDrawingRandomTest, RectanglesOfAMegabitPictureEqualTheReference) {
    std::mt19937 rng(99);
    // A BitGap of 0 makes neighbouring cells share a pixel; -1 makes them overlap.
    for (const int32_t bitGap : {2, 0, -1}) {
        Layout layout;
        layout.BitGap = bitGap;
        // 2^20 − 333 cells leave 691 cells in the last row of 1024.
        const int32_t count = (1 << 20) - 333;  // a partial last row
        const std::vector<uint8_t> cells = RandomCells(rng, count);
        const BitmapSize size = ImageSize(layout, count);
        // One rectangle sits inside, one runs 540 pixels past the right edge and 155 past the
        // bottom, and one crosses the left edge halfway down.
        for (const auto& [x0, y0] : {std::pair{3000, 3000}, std::pair{size.width - 700, size.height - 100},
                                     std::pair{-20, size.height / 2}}) {
            Raster out;
            ASSERT_TRUE(PaintBitmapRect(layout, cells, out, x0, y0, 1240, 255));
            EXPECT_TRUE(SamePixels(out, ReferenceRect(layout, cells, x0, y0, 1240, 255)))
                << bitGap << " at " << x0 << "," << y0;
        }
    }
}

TEST(BitmapDrawingRandomTest, ShownBitCountBeyondTheCellsHeldDrawsOnlyTheCellsHeld) {
    // A broken invariant: the layout fields count 5000 cells, the document holds 10.
    Document doc = MakeDocument(Layout{}, 10, std::vector<uint8_t>(10, CELL_VALUE));
    LayoutFields fields = doc.layoutFields();
    fields.ShownBitCount = 5000;
    DocumentEdit edit = LayoutEdit{fields, {}};
    doc.apply(edit);
    // The document reports only the 10 cells it holds as shown, despite the field's 5000.
    ASSERT_EQ(doc.ShownCellCount(), 10);

    // The cells drawn are those held, as the window hands them over.
    const std::span<const uint8_t> shown = doc.Cells().first(static_cast<size_t>(doc.ShownCellCount()));
    Raster raster;
    ASSERT_TRUE(PaintWholeBitmap(doc.layout(), shown, raster));
    // One row: rows · (4 + BitGap) − BitGap + 11 = 6 − 2 + 11 = 15 pixels at the default BitGap of
    // 2.
    EXPECT_EQ(raster.height(), 1 * 6 - 2 + 11);
    // Cell 9 starts at x = 5 + 9 · 6 = 59 and is set, so it is black; the place of cell 10 stays
    // silver.
    EXPECT_EQ(raster.pixel(5 + 9 * 6, 5), (Rgb{0, 0, 0}));
    EXPECT_EQ(raster.pixel(5 + 10 * 6, 5), (Rgb{192, 192, 192}));

    // A picture sized for the 5000 cells the fields count still reads no cell past those held:
    // beyond them it is silver.
    const BitmapSize counted = ImageSize(doc.layout(), doc.ShownBitCount());
    // 5000 cells at 1024 per row need 5 rows.
    ASSERT_EQ(counted.height, 5 * 6 - 2 + 11);
    ASSERT_TRUE(raster.Allocate(counted.width, counted.height));
    BitmapPainter(doc.layout(), shown).paint(RegionOf(raster));
    EXPECT_EQ(raster.pixel(5 + 9 * 6, 5), (Rgb{0, 0, 0}));
    EXPECT_EQ(raster.pixel(5 + 10 * 6, 5), (Rgb{192, 192, 192}));
    // All of row 1, from y = 11, lies past the cells held.
    EXPECT_EQ(raster.pixel(5, 5 + 6), (Rgb{192, 192, 192}));
    EXPECT_EQ(raster.pixel(counted.width - 1, counted.height - 1), (Rgb{192, 192, 192}));
}

/*
 * Tests HitTest, which turns a pointer position in zoomed pixels into the cell that a pointer
 * action would act on. Each expectation is checked against ReferenceHit as well, so the
 * hand-worked cases pin both. The cases cover the default layout, zero divisors, and a long random
 * search aimed at cell edges where rounding decides. The last test feeds each hit into
 * ApplyPointerAction on one document, press after press.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "ReferenceBitmap.h"
#include "core/CellOps.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "render/HitTest.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// Short aliases keep the case tables on one line each.
constexpr auto kBit = PointerAction::SelectBit;
constexpr auto kRow = PointerAction::SelectRow;
constexpr auto kColumn = PointerAction::SelectColumn;
constexpr auto kSet = PointerAction::SetBit;

}  // namespace

// In the default layout at zoom 100, cell 0's top-left pixel is at 5,5 and cells lie 6 pixels
// apart, 1024 to a row. At x = 10 the pointer is in the gap: the bit action misses but the row
// action still finds row 0. Zoom scales the edges, so at zoom 50 the left edge 5 becomes 2.5 and
// pixel 2 misses while pixel 3 hits.
TEST(HitTestTest, DefaultGeometryCases) {
    Layout gapless;
    // With BitGap 0, neighbouring cells share an edge pixel, and the cases expect the lower index,
    // cell 0, to take it both across (x = 9) and down (y = 9).
    gapless.BitGap = 0;
    struct Case {
        const char* what;
        Layout layout;
        int32_t count;
        PointerAction action;
        int32_t px, py;
        double zoom;
        std::optional<int32_t> cell;
    } cases[] = {
        {"middle of cell 0", Layout{}, 8192, kBit, 7, 7, 100, 0},
        {"top left pixel of cell 0", Layout{}, 8192, kSet, 5, 5, 100, 0},
        {"between cells 0 and 1", Layout{}, 8192, kBit, 10, 7, 100, std::nullopt},
        {"between cells 0 and 1, row action", Layout{}, 8192, kRow, 10, 7, 100, 0},
        {"row 3 from far right", Layout{}, 8192, kRow, 90000, 3 * 6 + 5, 100, 3 * 1024},
        {"below the picture, column action", Layout{}, 8192, kColumn, 300, 80, 100, 48},
        {"below the picture, bit action", Layout{}, 8192, kBit, 300, 80, 100, std::nullopt},
        {"left of cell 0", Layout{}, 8192, kColumn, 4, 7, 100, std::nullopt},
        {"zoom 200, px 10", Layout{}, 8192, kBit, 10, 14, 200, 0},
        {"zoom 200, px 18", Layout{}, 8192, kBit, 18, 14, 200, 0},
        {"zoom 200, px 19", Layout{}, 8192, kBit, 19, 14, 200, std::nullopt},
        {"zoom 50, px 2 (2.5 <= px fails)", Layout{}, 8192, kBit, 2, 3, 50, std::nullopt},
        {"zoom 50, px 3", Layout{}, 8192, kBit, 3, 3, 50, 0},
        {"zoom 133.3, cell 1", Layout{}, 8192, kBit, 15, 8, 133.3, 1},
        {"shared pixel column at BitGap 0", gapless, 8192, kBit, 9, 7, 100, 0},
        {"shared pixel row at BitGap 0", gapless, 8192, kBit, 7, 9, 100, 0},
        {"partial last row: cell exists", Layout{}, 8200, kBit, 5 + 7 * 6, 5 + 8 * 6, 100, 8192 + 7},
        {"partial last row: no cell", Layout{}, 8200, kBit, 5 + 8 * 6, 5 + 8 * 6, 100, std::nullopt},
        {"partial last row: row action", Layout{}, 8200, kRow, 1, 5 + 8 * 6, 100, 8192},
        {"no action", Layout{}, 8192, PointerAction::None, 7, 7, 100, std::nullopt},
        {"no cells", Layout{}, 0, kBit, 7, 7, 100, std::nullopt},
    };
    // The same zoom is passed for both axes here; the random test below also mixes them.
    for (const Case& c : cases) {
        EXPECT_EQ(HitTest(c.layout, c.count, c.action, c.px, c.py, c.zoom, c.zoom), c.cell) << c.what;
        EXPECT_EQ(ReferenceHit(c.layout, c.count, c.action, c.px, c.py, c.zoom, c.zoom), c.cell)
            << c.what << " (reference)";
    }
}

// A zero BitsPerRow or BitsPerOutput raises DivisionByZero only when there is a cell to place;
// with a count of 0 the result is nullopt without any division.
TEST(HitTestTest, ZeroDivisorsRaiseWithCellsShown) {
    Layout noRow;
    noRow.BitsPerRow = 0;
    Layout noOutput;
    noOutput.BitsPerOutput = 0;
    for (const Layout& layout : {noRow, noOutput}) {
        EXPECT_THROW(HitTest(layout, 1, kBit, 7, 7, 100, 100), DivisionByZero);
        EXPECT_EQ(HitTest(layout, 0, kBit, 7, 7, 100, 100), std::nullopt);
    }
}

// The direct hit test against trying every cell, for random layouts (zero, negative and extreme
// values included), pointers on and around cell edges, every action and several zoom factors.
TEST(HitTestTest, DirectSearchEqualsTheIndexOrderScan) {
    // A fixed seed makes a failing round reproducible from the printed round number.
    std::mt19937 rng(31337);
    const double zooms[] = {100, 200, 50, 133.3};
    const PointerAction actions[] = {kBit, kRow, kColumn, kSet};
    int hits = 0, total = 0;
    for (int round = 0; round < 700; ++round) {
        const Layout layout = RandomLayout(rng);
        // About one round in twelve has no cells, which must always miss.
        const int32_t count = rng() % 12 == 0 ? 0 : static_cast<int32_t>(rng() % 3000);
        for (int k = 0; k < 12; ++k) {
            const double zoomX = zooms[rng() % 4];
            // One pointer in three uses a different zoom on each axis.
            const double zoomY = rng() % 3 == 0 ? zooms[rng() % 4] : zoomX;
            // Mostly right on a random cell's edges in zoomed pixels, give or take one.
            int64_t px = static_cast<int64_t>(rng() % 20000) - 100,
                    py = static_cast<int64_t>(rng() % 20000) - 100;
            // When a cell rectangle can be computed (cells exist and neither divisor is zero),
            // three pointers in four are put on a random cell's edge, scaled by zoom / 100 and
            // moved by −1, 0 or +1. For example, edge 11 at zoom 133.3 gives floor(14.663) = 14,
            // so pixels 13 to 15 are tried.
            if (count > 0 && layout.BitsPerRow != 0 && layout.BitsPerOutput != 0 && rng() % 4 != 0) {
                const RefRect r =
                    ReferenceCellRect(layout, static_cast<int32_t>(rng() % static_cast<uint32_t>(count)));
                const int32_t edgeX = rng() % 2 ? r.x1 : r.x2, edgeY = rng() % 2 ? r.y1 : r.y2;
                px = static_cast<int64_t>(std::floor(edgeX * zoomX * 0.01)) + static_cast<int>(rng() % 3) - 1;
                py = static_cast<int64_t>(std::floor(edgeY * zoomY * 0.01)) + static_cast<int>(rng() % 3) - 1;
            }
            // Extreme layouts can scale an edge past the int32 range, so the pointer is clamped to
            // what HitTest accepts.
            const int32_t x = static_cast<int32_t>(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX));
            const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX));
            for (const PointerAction action : actions) {
                std::optional<int32_t> expected;
                bool expectedThrow = false;
                // The reference decides whether a throw is expected; where it raises
                // DivisionByZero, HitTest must raise the same type, and no result is compared.
                try {
                    expected = ReferenceHit(layout, count, action, x, y, zoomX, zoomY);
                } catch (const DivisionByZero&) {
                    expectedThrow = true;
                }
                if (expectedThrow) {
                    EXPECT_THROW(HitTest(layout, count, action, x, y, zoomX, zoomY), DivisionByZero);
                    continue;
                }
                // ASSERT stops at the first mismatch, so one wrong rule does not flood the log
                // across thousands of pointers.
                ASSERT_EQ(HitTest(layout, count, action, x, y, zoomX, zoomY), expected)
                    << "round " << round << " action " << int(action) << " at " << x << "," << y << " zoom "
                    << zoomX << "/" << zoomY;
                hits += expected.has_value();
                ++total;
            }
        }
    }
    // This guards the test itself: if most pointers missed, the edge ties would go untested.
    EXPECT_GT(hits, total / 5);  // the pointers must mostly land on cells to test the ties
}

// A press as the main window handles it: the hit test on the document's shown cells, then the
// action applied to the cell it found, one press after the other.
TEST(HitTestTest, APressActsOnTheHitCellRowOrColumn) {
    // 8192 cells in the default layout make 8 full rows of 1024.
    Document doc = MakeDocument(Layout{}, 8192);
    struct Press {
        const char* what;
        PointerAction action;
        int32_t dragMode;
        int32_t px, py;
        std::optional<int32_t> hit;
        // A column change covers column 48 in all 8 rows, 1024 cells apart, which is why cell 7 ×
        // 1024 + 48 is checked.
        CellChange change;
        int32_t cell;  // a cell to look at afterwards, with the flags it must have
        uint8_t flags;
    } presses[] = {
        {"select cell 0", kBit, 1, 7, 7, 0, CellChange::range(0, 1), 0, CELL_SELECTED},
        {"between cells 0 and 1", kBit, 1, 10, 7, std::nullopt, {}, 1, 0},
        {"row 0 from between cells", kRow, 1, 10, 7, 0, CellChange::range(0, 1024), 1023, CELL_SELECTED},
        {"column below the picture", kColumn, 1, 300, 80, 48, CellChange{48, 8, 1024}, 7 * 1024 + 48,
         CELL_SELECTED},
        {"middle button: a hit, no change", kSet, 3, 7, 7, 0, CellChange{}, 0, CELL_SELECTED},
        {"left button sets the value", kSet, 1, 11, 7, 1, CellChange::range(1, 1), 1,
         CELL_SELECTED | CELL_VALUE},
        {"right button clears the value, keeps the selection", kSet, 2, 11, 7, 1, CellChange::range(1, 1), 1,
         CELL_SELECTED},
    };
    // All presses share one document, so order matters. The right-button case expects cell 1 to
    // keep its selection from the earlier row press after the left-button press set its value.
    // dragMode 1, 2 and 3 are the left, right and middle buttons, as the case names give.
    for (const Press& p : presses) {
        const std::optional<int32_t> hit =
            HitTest(doc.layout(), doc.ShownCellCount(), p.action, p.px, p.py, 100, 100);
        EXPECT_EQ(hit, p.hit) << p.what;
        // An action is applied only on a hit; the between-cells miss must leave cell 1 untouched.
        if (hit) {
            EXPECT_EQ(ApplyPointerAction(doc, p.action, *hit, p.dragMode), p.change) << p.what;
        }
        EXPECT_EQ(doc.Cells()[static_cast<size_t>(p.cell)], p.flags) << p.what;
    }
    // The column press touched column 48 of row 1, not cell 1024, the first cell of that row.
    EXPECT_EQ(doc.Cells()[1024], 0) << "row 1 untouched";
}

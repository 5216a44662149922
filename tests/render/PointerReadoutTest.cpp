/*
 * Checks ReadOut, which turns a pixel of the bit map into bit number, group, row and columns, and
 * the two axis conversions BitmapPosition and ZoomedPosition, on default, degenerate and extreme
 * layouts and on zooms that include 0 and NaN.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/Errors.h"
#include "core/Layout.h"
#include "render/PointerReadout.h"

using namespace zandrel;

TEST(PointerReadoutTest, DefaultGeometryPositions) {
    struct Case {
        const char* what;
        int32_t bx, by;
        PointerReadout expected;  // bit number, group, row, full column, column
    } cases[] = {
        {"top left pixel of cell 0", 5, 5, {0, 1, 0, 0, 32}},
        {"middle of cell 0", 7, 7, {1025, 1, 1, 1, 1}},
        {"middle of cell 31", 193, 7, {1056, 2, 1, 32, 32}},
        {"middle of cell 32", 203, 7, {1057, 2, 1, 33, 1}},
        {"left of the picture, x -7", -7, 7, {1023, 1, 1, -1, -1}},
        {"left of the picture, x -3", -3, 7, {1024, 1, 1, 0, 32}},
        {"far below the picture", 5, 6000, {1000 * 1024, 1, 1000, 0, 32}},
    };
    // In the expected values the bit number is row * 1024 + full column (1057 = 1 * 1024 + 33),
    // and the column counts within a group of 32. It shows 32 where the full column is 0 or 32 and
    // 1 where it is 1 or 33, and goes negative left of the picture.
    for (const Case& c : cases) {
        EXPECT_EQ(ReadOut(Layout{}, c.bx, c.by), c.expected) << c.what;
    }
}

TEST(PointerReadoutTest, ZeroSizesOrGroupWidthGiveNoReadOut) {
    // Each pass zeroes one field of a default layout (0 BitsPerOutput, 1 BitSizeX, 2 BitSizeY),
    // and each must give no readout rather than an exception.
    for (int field = 0; field < 3; ++field) {
        Layout layout;
        (field == 0 ? layout.BitsPerOutput : field == 1 ? layout.BitSizeX : layout.BitSizeY) = 0;
        EXPECT_EQ(ReadOut(layout, 7, 7), std::nullopt) << field;
    }
}

TEST(PointerReadoutTest, ZeroPitchesRaiseDivisionByZero) {
    Layout noColumnPitch;  // BitSizeX + BitGap = 0
    noColumnPitch.BitGap = -4;
    Layout noGroupPitch;  // 6 * 32 - 192 = 0
    noGroupPitch.ColGap = -192;
    // BitSizeX is raised to 5 so that the column pitch is not zero as well, leaving the row pitch
    // as the only divisor that fails.
    Layout noRowPitch;  // BitSizeY + BitGap = 0, BitSizeX + BitGap = 1
    noRowPitch.BitSizeX = 5;
    noRowPitch.BitGap = -4;
    for (const Layout& layout : {noColumnPitch, noGroupPitch, noRowPitch}) {
        EXPECT_THROW(ReadOut(layout, 7, 7), DivisionByZero);
    }
}

TEST(PointerReadoutTest, ExtremeLayoutValuesWrap) {
    Layout layout;
    layout.BitsPerRow = INT32_MAX;
    layout.BitsPerOutput = -1;
    layout.ColGap = INT32_MIN;
    const auto out = ReadOut(layout, INT32_MAX, INT32_MIN);
    ASSERT_TRUE(out.has_value());  // no overflow trap, whatever the numbers
}

TEST(PointerReadoutTest, ScreenToBitmapFollowsScrollOriginAndZoom) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int32_t client, origin, view;
        double zoom;
        int32_t expected;
    } cases[] = {
        {10, 3, 5, 100, 12}, {10, 3, 5, 200, 6}, {10, 3, 5, 133.3, 9},
        {0, 7, 0, 200, -3},  {0, 7, 0, 100, -7}, {10, 3, 5, 0, INT32_MAX},
        {3, 3, 0, 0, 0},     {10, 3, 5, nan, 0}, {INT32_MIN, 0, 0, 1, INT32_MIN},
    };
    // The expected values follow (client - origin + view) * 100 / zoom cut toward zero: (10 - 3 +
    // 5) * 100 / 200 = 6, -7 / 2 gives -3. Zoom 0 saturates at INT32_MAX, 0 / 0 and NaN give 0,
    // and INT32_MIN * 100 saturates at INT32_MIN.
    for (const Case& c : cases) {
        EXPECT_EQ(BitmapPosition(c.client, ViewAxis{c.origin, c.view, c.zoom}), c.expected)
            << c.client << " " << c.zoom;
    }
}

TEST(PointerReadoutTest, ZoomedPositionFollowsScrollAndOriginAndWraps) {
    struct Case {
        int32_t client, origin, view;
        double zoom;  // not part of the zoomed position
        int32_t expected;
    } cases[] = {
        {7, 3, 20, 100, 24},
        {7, 3, 20, 250, 24},
        {INT32_MAX, 0, 1, 100, INT32_MIN},
        {INT32_MIN, 1, 0, 100, INT32_MAX},
    };
    // The result is client - origin + view with no zoom, wrapping in 32 bits: 7 - 3 + 20 = 24 at
    // either zoom, and INT32_MAX + 1 becomes INT32_MIN.
    for (const Case& c : cases) {
        EXPECT_EQ(ZoomedPosition(c.client, ViewAxis{c.origin, c.view, c.zoom}), c.expected)
            << c.client << " " << c.origin << " " << c.view;
    }
}

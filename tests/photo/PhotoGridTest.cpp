/*
 * Tests the photo grid's geometry: the homography fitted to four corners, where a row or column
 * falls once group gaps are added, the text forms of group spacing and corners, which corner sets
 * a grid accepts, and cell centres and local pitch. In the upright grid the corners are the
 * centres of the corner cells, and the cells between them fall at their logical positions, gaps
 * included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/Errors.h"
#include "core/photo/PhotoGrid.h"

using namespace zandrel;
using namespace zandrel::photo;

namespace {

// 200 randomly jittered target quadrilaterals, each corner of which must be hit to within 1e-7.
TEST(HomographyTest, TakesEachCornerToItsTarget) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-40, 40);
    for (int trial = 0; trial < 200; ++trial) {
        const Corners from = {Point{0, 0}, Point{31, 0}, Point{31, 17.5}, Point{0, 17.5}};
        Corners to = {Point{100, 100}, Point{900, 100}, Point{900, 600}, Point{100, 600}};
        for (Point& p : to) p.x += jitter(random), p.y += jitter(random);
        const Homography h = Homography::fromCorners(from, to);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(h.apply(from[i]).x, to[i].x, 1e-7);
            EXPECT_NEAR(h.apply(from[i]).y, to[i].y, 1e-7);
        }
    }
}

// The targets form a parallelogram: x steps (2, 0.2) per unit and y steps (-0.2, 2). So (4, 2)
// goes to (3 + 8 - 0.4, 4 + 0.8 + 4) = (10.6, 8.8), with no perspective bending.
TEST(HomographyTest, OfAParallelogramIsAffine) {
    const Homography h = Homography::fromCorners({Point{0, 0}, Point{10, 0}, Point{10, 5}, Point{0, 5}},
                                                 {Point{3, 4}, Point{23, 6}, Point{22, 16}, Point{2, 14}});
    const Point p = h.apply({4, 2});  // 3 + 4*2 - 2*0.2 , 4 + 4*0.2 + 2*2
    EXPECT_NEAR(p.x, 3 + 4 * 2.0 + 2 * -0.2, 1e-9);
    EXPECT_NEAR(p.y, 4 + 4 * 0.2 + 2 * 2.0, 1e-9);
}

// Index i lands at i plus the gap times the number of whole groups before it. In groups of 8 with
// a gap of 1.5, 8 gives 9.5 and 16 gives 16 + 3 = 19. In groups of 1 with a gap of 0.25, 17 gives
// 17 + 17 * 0.25 = 21.25.
TEST(PhotoGridTest, LogicalPositionCountsTheGapsOfWholeGroups) {
    const std::optional<GroupSpacing> none;
    const std::optional<GroupSpacing> eights = GroupSpacing{8, 1.5};
    struct Case {
        int64_t index;
        std::optional<GroupSpacing> groups;
        double position;
    };
    const Case cases[] = {
        {0, none, 0},     {13, none, 13},     {0, eights, 0},   {7, eights, 7},
        {8, eights, 9.5}, {15, eights, 16.5}, {16, eights, 19}, {17, GroupSpacing{1, 0.25}, 21.25}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(LogicalPosition(c.index, c.groups), c.position) << c.index;
}

TEST(PhotoGridTest, GroupSpacingTextIsSizeColonGap) {
    EXPECT_EQ(ParseGroupSpacing("8:1.5").size, 8);
    EXPECT_DOUBLE_EQ(ParseGroupSpacing("8:1.5").gap, 1.5);
    EXPECT_DOUBLE_EQ(ParseGroupSpacing("1:0").gap, 0);
    // The size must be a positive whole number and the gap a finite number that is not negative. A
    // missing part or an extra one is refused.
    for (const char* bad :
         {"", "8", "0:1", "-2:1", "8:-1", "8:", ":1", "x:1", "8:y", "8:1:2", "2.5:1", "8:nan", "8:inf"})
        EXPECT_THROW(ParseGroupSpacing(bad), Error) << bad;
}

TEST(PhotoGridTest, CornersTextIsFourPoints) {
    // Spaces around numbers and exponents are accepted.
    const Corners c = ParseCorners("1,2;3.5,4; 5 ,6;7,8e1");
    EXPECT_DOUBLE_EQ(c[1].x, 3.5);
    EXPECT_DOUBLE_EQ(c[2].x, 5);
    EXPECT_DOUBLE_EQ(c[3].y, 80);
    // Anything other than exactly four finite x,y pairs throws, including a trailing ';'.
    for (const char* bad : {"", "1,2;3,4;5,6", "1,2;3,4;5,6;7,8;9,10", "1,2;3,4;5,6;7", "1,2;3,4;5,6;7,x",
                            "1,2;3,4;5,6;7,8;", "a,b;c,d;e,f;g,h", "1,2;3,4;5,6;7,nan"})
        EXPECT_THROW(ParseCorners(bad), Error) << bad;
}

// Corners may lie on the photo's edges, from 0 to width and 0 to height. They must form a convex
// quadrilateral, and either winding is accepted.
TEST(PhotoGridTest, RefusesCornersOutsideThePhotoAndQuadrilateralsThatAreNotConvex) {
    const GridShape shape{4, 3, {}, {}};
    struct Case {
        const char* corners;
        bool accepted;
    };
    const Case cases[] = {
        {"10,10;90,10;90,50;10,50", true},      {"0,0;100,0;100,60;0,60", true},  // on the photo's edges
        {"10,50;90,50;90,10;10,10", true},                                        // mirrored: a reflection
        {"90,10;10,10;10,50;90,50", true},                                        // mirrored the other way
        {"10,10;90,20;80,55;5,40", true},        // a general convex quadrilateral
        {"-0.1,10;90,10;90,50;10,50", false},    // left of the photo
        {"10,10;100.5,10;90,50;10,50", false},   // right of it
        {"10,10;90,10;90,60.01,;10,50", false},  // malformed is refused by the parser, not here
        {"10,10;90,10;10,50;90,50", false},      // a bow tie
        {"10,10;90,10;30,20;10,50", false},      // a dent
        {"10,10;50,10;90,10;10,50", false},      // three on a line
        {"10,10;10,10;90,50;10,50", false},      // two the same
    };
    for (const Case& c : cases) {
        Corners corners;
        try {
            corners = ParseCorners(c.corners);
        } catch (const Error&) {
            EXPECT_FALSE(c.accepted) << c.corners;
            continue;
        }
        if (c.accepted)
            EXPECT_NO_THROW(PhotoGrid(shape, corners, 100, 60)) << c.corners;
        else
            EXPECT_THROW(PhotoGrid(shape, corners, 100, 60), Error) << c.corners;
    }
    const Corners fine = ParseCorners("10,10;90,10;90,50;10,50");
    // A grid needs at least 2 columns and 2 rows.
    EXPECT_THROW(PhotoGrid(GridShape{1, 3, {}, {}}, fine, 100, 60), Error);
    EXPECT_THROW(PhotoGrid(GridShape{4, 1, {}, {}}, fine, 100, 60), Error);
}

TEST(PhotoGridTest, CellCentresAndLocalPitchOfAnUprightGridWithGroups) {
    // 10 columns in groups of 4 with a gap of 1 pitch: the last column is at logical 9 + 2 = 11.
    const GridShape shape{10, 3, GroupSpacing{4, 1}, {}};
    // The corners span logical 0 .. 11 across at 6 pixels each, and 2 row steps over 12 pixels.
    // Column 4 opens the second group at logical 5, so its x is 5 + 5 * 6 = 35.
    const PhotoGrid grid(shape, {Point{5, 5}, Point{5 + 11 * 6, 5}, Point{71, 17}, Point{5, 17}}, 80, 30);
    EXPECT_NEAR(grid.cellCentre(0, 4).x, 5 + 5 * 6, 1e-9);
    EXPECT_NEAR(grid.cellCentre(2, 9).x, 71, 1e-9);
    EXPECT_NEAR(grid.cellCentre(1, 3).y, 11, 1e-9);
    EXPECT_NEAR(grid.localPitch(1, 3), 6, 1e-9);  // rows and columns both 6 pixels apart
    // Columns are 40 / 4 = 10 pixels apart and rows are 8 / 4 = 2 pixels apart, and the pitch is
    // the smaller of the two.
    const PhotoGrid narrow(GridShape{5, 5, {}, {}}, {Point{0, 0}, Point{40, 0}, Point{40, 8}, Point{0, 8}},
                           50, 10);
    EXPECT_NEAR(narrow.localPitch(4, 4), 2, 1e-9);  // the smaller of 10 and 2
}

}  // namespace

/*
 * Checks how a cell index maps to its place (row, column, output group and place in that group)
 * under a layout, and the one-line status text built from a place, the cell's value and where the
 * cell lands in the export.
 */
#include <gtest/gtest.h>

#include "render/CellStatus.h"

using namespace zandrel;

TEST(CellStatusTest, PlaceCountsFromZero) {
    Layout layout;
    layout.BitsPerRow = 1024;
    layout.BitsPerOutput = 32;
    EXPECT_EQ(PlaceOfCell(layout, 0), (CellPlace{0, 0, 0, 0, 0}));
    EXPECT_EQ(PlaceOfCell(layout, 1025), (CellPlace{1025, 1, 1, 0, 1}));
    // Worked example: 1094 = 1 × 1024 + 70, so row 1, col 70; 70 = 2 × 32 + 6, so group 2, place
    // 6.
    EXPECT_EQ(PlaceOfCell(layout, 1024 + 70), (CellPlace{1094, 1, 70, 2, 6}));
    layout.BitsPerOutput = 0;  // a layout script needs no output groups
    // With BitsPerOutput 0 nothing is divided: the group stays 0 and the place equals the column.
    EXPECT_EQ(PlaceOfCell(layout, 1094), (CellPlace{1094, 1, 70, 0, 70}));
}

TEST(CellStatusTest, Texts) {
    const CellPlace place{1025, 1, 1, 0, 1};
    struct Case {
        bool value;
        CellDestinations destinations;
        const char* text;
    };
    const Case cases[] = {
        {true,
         {8, {{0x80, 1, 0x80, 1}}, true},
         "Cell 1025   row 1, col 1   group 0, place 1   value 1   ->  byte 0x80 bit 1"},
        {false,
         {32, {{0x83, 1, 0x20, 1}}, true},
         "Cell 1025   row 1, col 1   group 0, place 1   value 0   ->  byte 0x83 bit 1, word 0x20 bit 1"},
        {false,
         {8, {{4, 0, 4, 0}, {9, 7, 9, 7}}, true},
         "Cell 1025   row 1, col 1   group 0, place 1   value 0   ->  byte 0x4 bit 0 (+1 more)"},
        {false, {8, {}, true}, "Cell 1025   row 1, col 1   group 0, place 1   value 0   ->  not exported"},
        {false,
         {8, {}, false},
         "Cell 1025   row 1, col 1   group 0, place 1   value 0   ->  place in the export unknown"},
    };
    // Only the first destination is printed and any others are counted as "(+N more)". When the
    // first field is 32, the word address and bit follow the byte; at 8 only the byte is shown.
    // Hex has no padding, so 4 prints as 0x4. An empty list prints "not exported" when the last
    // flag is true and "place in the export unknown" when it is false.
    for (const Case& c : cases) EXPECT_EQ(CellStatusText(place, c.value, c.destinations), c.text);
}

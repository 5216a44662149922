/*
 * Tests a document's own state and the counts it derives. They cover the defaults of an empty
 * document and how reading a layout sets the six values with the counts that follow from them.
 * They also cover when a repeated read counts as a change, how outputs per row divide, what a zero
 * divisor leaves set, how the shown cell count is bounded, and that a copy keeps content and
 * revision but not observers.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ExportTestSupport.h"
#include "core/Document.h"
#include "core/Errors.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// Parses a layout whose row and output widths come from the two texts given, every other text as a
// default LayoutTexts holds it.
Layout layout(std::string bitsPerRow, std::string bitsPerOutput) {
    LayoutTexts edits;
    edits.BitsPerRowEdit = std::move(bitsPerRow);
    edits.BitsPerOutputEdit = std::move(bitsPerOutput);
    return ParseLayout(edits);
}

}  // namespace

TEST(DocumentTest, StartsEmptyWithBigEndianAndTheIdentityOrder) {
    Document doc;
    EXPECT_TRUE(doc.Cells().empty());
    EXPECT_EQ(doc.BinDataLen(), 0);
    EXPECT_EQ(doc.layoutFields(), (LayoutFields{Layout{0, 0, 0, 0, 0, 0}, 0, 0}));
    EXPECT_EQ(doc.BitsPerRow(), 0);
    EXPECT_EQ(doc.OutputsPerRow(), 0);
    EXPECT_EQ(doc.EndianMode(), 1);
    EXPECT_EQ(doc.ROMLayout(), 0);
    EXPECT_EQ(doc.OutputBitOrder()[0], 0);
    EXPECT_EQ(doc.OutputBitOrder()[1023], 1023);
    EXPECT_EQ(doc.revision(), 0u);
    EXPECT_TRUE(doc.ExportData().empty());
}

TEST(DocumentTest, ReadLayoutParamsTakesTheSixTexts) {
    Document doc = DocumentWithCells(16);
    // The default texts give 1024 bits per row and 32 per output, so 1024 / 32 = 32 outputs per
    // row; the shown bit count is the 16 cells held.
    doc.ReadLayoutParams(ParseLayout(LayoutTexts{}));
    EXPECT_EQ(doc.BitSizeX(), 4);
    EXPECT_EQ(doc.BitSizeY(), 4);
    EXPECT_EQ(doc.BitGap(), 2);
    EXPECT_EQ(doc.ColGap(), 4);
    EXPECT_EQ(doc.BitsPerRow(), 1024);
    EXPECT_EQ(doc.BitsPerOutput(), 32);
    EXPECT_EQ(doc.OutputsPerRow(), 32);
    EXPECT_EQ(doc.ShownBitCount(), 16);
    EXPECT_EQ(doc.layout(), Layout{});
}

TEST(DocumentTest, ReadLayoutParamsOfTheLayoutHeldChangesNothing) {
    Document doc = DocumentWithCells(16);
    doc.ReadLayoutParams(Layout{});
    const uint64_t revision = doc.revision();
    doc.ReadLayoutParams(Layout{});
    EXPECT_EQ(doc.revision(), revision);
    // The cell count is part of what is read: new cells make the same layout a change.
    ReplaceCells(doc, std::vector<uint8_t>(40, 0));
    doc.ReadLayoutParams(Layout{});
    EXPECT_EQ(doc.ShownBitCount(), 40);
    // Two changes: one for the cell replacement and one for the read, which now sees 40 cells
    // instead of 16.
    EXPECT_EQ(doc.revision(), revision + 2);
}

TEST(DocumentTest, OutputsPerRowTruncatesTowardZero) {
    Document doc;
    // Integer division truncates toward zero: 1000 / 32 = 31.25 gives 31 and -7 / 3 = -2.33 gives
    // -2; INT32_MIN / -1 has no 32-bit result and INT32_MIN is what is held.
    doc.ReadLayoutParams(layout("1000", "32"));
    EXPECT_EQ(doc.OutputsPerRow(), 31);
    doc.ReadLayoutParams(layout("-7", "3"));
    EXPECT_EQ(doc.OutputsPerRow(), -2);
    doc.ReadLayoutParams(layout("-2147483648", "-1"));
    EXPECT_EQ(doc.OutputsPerRow(), INT32_MIN);
}

TEST(DocumentTest, ZeroBitsPerOutputRaisesAfterTheSixFieldsAreSet) {
    Document doc = DocumentWithCells(8);
    doc.ReadLayoutParams(Layout{});
    ReplaceCells(doc, std::vector<uint8_t>(24, 0));
    Layout broken = layout("512", "0");
    broken.BitSizeX = 7;
    try {
        doc.ReadLayoutParams(broken);
        FAIL() << "expected a division by zero";
    } catch (const DivisionByZero& error) {
        EXPECT_STREQ(error.what(), "Division by zero");
    }
    // The six fields take the new values before the division raises, but the outputs per row and
    // the shown bit count keep what the earlier read set (32 and 8), though 24 cells are now held.
    EXPECT_EQ(doc.BitSizeX(), 7);
    EXPECT_EQ(doc.BitsPerRow(), 512);
    EXPECT_EQ(doc.BitsPerOutput(), 0);
    EXPECT_EQ(doc.OutputsPerRow(), 32);
    EXPECT_EQ(doc.ShownBitCount(), 8);
}

TEST(DocumentTest, ShownCellCountIsShownBitCountWithinTheCellsHeld) {
    Document doc = DocumentWithCells(10);
    for (const auto& [shown, expected] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 0}, {7, 7}, {10, 10}, {11, 10}, {-4, 0}, {INT32_MAX, 10}}) {
        // The shown bit count is bounded to 0 .. 10 cells: -4 gives 0, and 11 or INT32_MAX give
        // 10.
        SetLayoutFields(doc, LayoutFields{Layout{}, 32, shown});
        EXPECT_EQ(doc.ShownCellCount(), expected) << shown;
    }
}

TEST(DocumentTest, ACopyHasTheContentAndNoObservers) {
    Document doc = DocumentWith({1, 0, 5}, ExportOptions{.EndianMode = 0});
    doc.ReadLayoutParams(RowLayout(3, 1));
    int told = 0;
    doc.subscribe([&told](const DocumentChange&) { ++told; });
    Document copy = doc;
    EXPECT_EQ(StateOf(copy), StateOf(doc));
    EXPECT_EQ(copy.revision(), doc.revision());
    // The subscription stays with the original, so an edit of the copy tells no one.
    SetCell(copy, 1, CELL_VALUE);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(HeldCells(doc), (std::vector<uint8_t>{1, 0, 5}));
    SetCell(doc, 1, CELL_VALUE);
    EXPECT_EQ(told, 1);
}

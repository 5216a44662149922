/*
 * Tests the cell operations: pointer actions on one cell, a row or a column, whole-document
 * selection commands, hex pattern parsing and pattern column selection, and the mapping from menu
 * item index to action. Each test copies the document before it acts. It then checks the cells
 * that actually differ against the expected set, and against the cells named by the returned
 * CellChange. The helpers build documents where every third cell carries extra high bits. That
 * lets the tests show that operations touch only their own flag and leave other bits alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "ExportTestSupport.h"
#include "core/CellOps.h"
#include "core/Errors.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// Cells as the loaders leave them, with bits beyond the two flags in some, and the layout fields
// as ReadLayoutParams sets them for `shown` cells (all of them unless told).
Document MakeDocument(int32_t count, int32_t bitsPerRow = 1024, uint8_t fill = 0,
                      std::optional<int32_t> shown = std::nullopt) {
    std::vector<uint8_t> cells(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        cells[static_cast<size_t>(i)] = static_cast<uint8_t>(fill | (i % 3 == 0 ? 0xF0 : 0));
    Document doc = DocumentWith(std::move(cells));
    // The fifth Layout field is the bits per row used by the row and column actions, and the shown
    // cell count defaults to every cell held.
    SetLayoutFields(doc, LayoutFields{Layout{0, 0, 0, 0, bitsPerRow, 32}, 0, shown.value_or(count)});
    return doc;
}

// Indexes `before` by positions in `after`, so both must hold the same number of cells. That holds
// in every use here because `before` is copied from the same document.
std::set<int32_t> ChangedCells(const Document& before, const Document& after) {
    std::set<int32_t> changed;
    for (size_t i = 0; i < after.Cells().size(); ++i) {
        if (before.Cells()[i] != after.Cells()[i]) changed.insert(static_cast<int32_t>(i));
    }
    return changed;
}

// Expands a possibly strided change through cell(k), so {4, 10, 10} yields 4, 14, ..., 94; the set
// drops order and duplicates.
std::set<int32_t> CellsOf(const CellChange& change) {
    std::set<int32_t> cells;
    for (int32_t k = 0; k < change.count; ++k) cells.insert(change.cell(k));
    return cells;
}

// Half-open and stepped: Sequence(5, 8200, 1024) gives 5, 1029, ..., 8197, nine cells.
std::set<int32_t> Sequence(int32_t first, int32_t end, int32_t step) {
    std::set<int32_t> cells;
    for (int32_t i = first; i < end; i += step) cells.insert(i);
    return cells;
}

}  // namespace

// dragMode 1 sets the flag and 2 clears it, which is why the right-button cases start with the
// flag already set. Modes 0 and 3 change nothing. With 8200 cells the last row holds only
// 8192..8199, so column 5 reaches 8197 while column 100 stops at 7268.
TEST(CellOpsTest, PointerActionsChangeOnlyTheirFlagOnTheirCells) {
    struct Case {
        const char* what;
        int32_t count;
        uint8_t fill;
        PointerAction action;
        int32_t hit, dragMode;
        std::set<int32_t> changed;
        uint8_t flag;  // the flag that toggled on the changed cells
    } cases[] = {
        {"left Select Bit", 8192, 0, PointerAction::SelectBit, 5, 1, {5}, CELL_SELECTED},
        {"right Select Bit", 8192, CELL_SELECTED, PointerAction::SelectBit, 5, 2, {5}, CELL_SELECTED},
        {"left Set Bit", 8192, 0, PointerAction::SetBit, 77, 1, {77}, CELL_VALUE},
        {"right Set Bit", 8192, CELL_VALUE | CELL_SELECTED, PointerAction::SetBit, 77, 2, {77}, CELL_VALUE},
        {"middle button", 8192, 0, PointerAction::SelectRow, 77, 3, {}, 0},
        {"no drag", 8192, 0, PointerAction::SelectBit, 77, 0, {}, 0},
        {"left Select Row", 8192, 0, PointerAction::SelectRow, 2050, 1, Sequence(2048, 3072, 1),
         CELL_SELECTED},
        {"Select Row on a partial last row", 8200, 0, PointerAction::SelectRow, 8195, 1,
         Sequence(8192, 8200, 1), CELL_SELECTED},
        {"Select Column reaching the partial row", 8200, 0, PointerAction::SelectColumn, 1029, 1,
         Sequence(5, 8200, 1024), CELL_SELECTED},
        {"Select Column beyond the partial row", 8200, 0, PointerAction::SelectColumn, 100, 1,
         Sequence(100, 8192, 1024), CELL_SELECTED},
        {"right Select Column", 8192, CELL_SELECTED, PointerAction::SelectColumn, 3, 2,
         Sequence(3, 8192, 1024), CELL_SELECTED},
        {"a hit beyond the shown cells", 8192, 0, PointerAction::SelectBit, 8192, 1, {}, 0},
        {"a negative hit", 8192, 0, PointerAction::SelectRow, -1, 1, {}, 0},
        {"no action", 8192, 0, PointerAction::None, 5, 1, {}, 0},
    };
    for (const Case& c : cases) {
        Document doc = MakeDocument(c.count, 1024, c.fill);
        const Document before = doc;
        const CellChange change = ApplyPointerAction(doc, c.action, c.hit, c.dragMode);
        EXPECT_EQ(ChangedCells(before, doc), c.changed) << c.what;
        EXPECT_EQ(CellsOf(change), c.changed) << c.what << ": reported cells";
        for (int32_t i : c.changed) {
            // The XOR equal to the flag proves that only that flag toggled and the 0xF0 bits
            // survived.
            EXPECT_EQ(doc.Cells()[static_cast<size_t>(i)] ^ before.Cells()[static_cast<size_t>(i)], c.flag)
                << c.what;
        }
    }
}

TEST(CellOpsTest, RowAndColumnActionsWithOddBitsPerRowStayInsideTheCells) {
    Document doc = MakeDocument(20, -5);
    EXPECT_TRUE(ApplyPointerAction(doc, PointerAction::SelectRow, 7, 1).empty());  // rows 5 .. 0: none
    const Document before = doc;
    const CellChange column = ApplyPointerAction(doc, PointerAction::SelectColumn, 7, 1);
    EXPECT_EQ(ChangedCells(before, doc),
              (std::set<int32_t>{2}));  // 7 % -5 = 2; stepping by -5 leaves the cells
    EXPECT_EQ(CellsOf(column), (std::set<int32_t>{2}));

    // With zero bits per row, row and column actions divide by zero and throw, while SelectBit
    // needs no division and still changes its cell.
    Document zero = MakeDocument(20, 0);
    EXPECT_THROW(ApplyPointerAction(zero, PointerAction::SelectRow, 3, 1), DivisionByZero);
    EXPECT_THROW(ApplyPointerAction(zero, PointerAction::SelectColumn, 3, 1), DivisionByZero);
    EXPECT_FALSE(ApplyPointerAction(zero, PointerAction::SelectBit, 3, 1).empty());

    // Row 0 of this width runs far past the 20 cells, so all 20 change and nothing is written
    // beyond them.
    Document wide = MakeDocument(20, INT32_MAX);
    ApplyPointerAction(wide, PointerAction::SelectRow, 19, 1);
    EXPECT_EQ(ChangedCells(MakeDocument(20, INT32_MAX), wide), Sequence(0, 20, 1));
}

TEST(CellOpsTest, SelectionCommandsCoverTheShownCellsOnly) {
    struct Case {
        const char* what;
        std::function<CellChange(Document&)> command;
        uint8_t fill;
        uint8_t flipped;  // the bits that change on every affected cell
        int32_t reach;    // the cells affected, from the first on
    } cases[] = {
        {"Select all", SelectAllCells, 0, CELL_SELECTED, 8200},
        {"Unselect all", UnselectAllCells, CELL_SELECTED | CELL_VALUE, CELL_SELECTED, 8200},
        {"Invert selected", InvertSelectedCells, CELL_SELECTED, CELL_VALUE, 8200},
        {"Invert selected, none selected", InvertSelectedCells, CELL_VALUE, 0, 8200},
        // Inverting the values reaches every cell held, shown or not.
        {"Invert values", InvertCellValues, CELL_SELECTED, CELL_VALUE, 8300},
        {"Invert values, all set", InvertCellValues, CELL_VALUE, CELL_VALUE, 8300},
    };
    for (const Case& c : cases) {
        // 8200 shown cells, a partial last row of 8 of them, and cells held beyond the shown ones.
        Document doc = MakeDocument(8300, 1024, c.fill, 8200);
        const Document before = doc;
        const CellChange change = c.command(doc);
        // The reported change spans the whole reach even when no cell flips, as in the
        // none-selected case with `flipped` 0.
        EXPECT_EQ(change, CellChange::range(0, c.reach)) << c.what;
        for (size_t i = 0; i < doc.Cells().size(); ++i) {
            const uint8_t expected = i < static_cast<size_t>(c.reach)
                                         ? static_cast<uint8_t>(before.Cells()[i] ^ c.flipped)
                                         : before.Cells()[i];
            ASSERT_EQ(doc.Cells()[i], expected) << c.what << " cell " << i;
        }
    }
}

// The traces show that selected inversion toggles bit 0x01 only on cells carrying 0x04 (0x85 to
// 0x84, 0x04 to 0x05, 0x01 kept), value inversion toggles 0x01 on every cell, and 0x80 always
// survives.
TEST(CellOpsTest, InvertingTwiceRestoresAndKeepsOtherBits) {
    Document doc = MakeDocument(3);
    SetCells(doc, 0, {0x85, 0x04, 0x01});
    InvertSelectedCells(doc);
    EXPECT_EQ(HeldCells(doc), (std::vector<uint8_t>{0x84, 0x05, 0x01}));
    InvertSelectedCells(doc);
    EXPECT_EQ(HeldCells(doc), (std::vector<uint8_t>{0x85, 0x04, 0x01}));
    InvertCellValues(doc);
    EXPECT_EQ(HeldCells(doc), (std::vector<uint8_t>{0x84, 0x05, 0x00}));
    InvertCellValues(doc);
    EXPECT_EQ(HeldCells(doc), (std::vector<uint8_t>{0x85, 0x04, 0x01}));
}

// A shown count above the cells held is clamped to 10, a hit at 500 lies beyond them, and a
// negative shown count makes both commands empty.
TEST(CellOpsTest, ShownBitCountBeyondTheCellsHeldTouchesOnlyTheCellsHeld) {
    Document doc = MakeDocument(10, 1024, 0, 1000);
    EXPECT_EQ(doc.ShownCellCount(), 10);
    EXPECT_EQ(SelectAllCells(doc), CellChange::range(0, 10));
    EXPECT_TRUE(ApplyPointerAction(doc, PointerAction::SelectBit, 500, 1).empty());
    Document none = MakeDocument(10, 1024, CELL_SELECTED, -4);
    EXPECT_TRUE(UnselectAllCells(none).empty());
    EXPECT_TRUE(InvertSelectedCells(none).empty());
    EXPECT_EQ(HeldCells(none), HeldCells(MakeDocument(10, 1024, CELL_SELECTED)));
}

// Non-hex characters, including the x of "0x", are skipped, so "0x80" is the digits 0, 8, 0 and
// gives 12 bits.
TEST(CellOpsTest, PatternTextGivesFourBitsPerHexDigitMostSignificantFirst) {
    auto bits = [](const std::string& text) {
        std::string out;
        for (uint8_t bit : PatternBits(text)) out += static_cast<char>('0' + bit);
        return out;
    };
    EXPECT_EQ(bits("8"), "1000");
    EXPECT_EQ(bits("A"), "1010");
    EXPECT_EQ(bits("a"), "1010");
    EXPECT_EQ(bits("0x80"), "000010000000");
    EXPECT_EQ(bits("f0 F0"), bits("F0F0"));
    EXPECT_EQ(bits("1"), "0001");
    EXPECT_EQ(bits("xyz-G "), "");
    EXPECT_EQ(bits(""), "");
}

// Each pattern repeats along every row of 1024 columns from column 0. The 12-bit "0x80" has its
// one set bit at index 4, hence j % 12 == 4. Only the 8192 cells of complete rows are covered.
TEST(CellOpsTest, PatternSelectsColumnsOfCompleteRows) {
    struct Case {
        std::string text;
        std::function<bool(int32_t)> selected;  // by column
    } cases[] = {
        {"8", [](int32_t j) { return j % 4 == 0; }},
        {"80000000", [](int32_t j) { return j % 32 == 0; }},
        {"1", [](int32_t j) { return j % 4 == 3; }},
        {"0x80", [](int32_t j) { return j % 12 == 4; }},
        {"f0 F0", [](int32_t j) { return j % 16 < 4 || (j % 16 >= 8 && j % 16 < 12); }},
        // 2048 bits: only the first 1024 count, here the first 4 of every row.
        {"F" + std::string(511, '0'), [](int32_t j) { return j < 4; }},
    };
    for (const Case& c : cases) {
        Document doc = MakeDocument(8200);  // eight complete rows and eight cells more
        const Document before = doc;
        const CellChange change = SelectPatternColumns(doc, PatternBits(c.text));
        EXPECT_EQ(change, CellChange::range(0, 8192)) << c.text;
        for (int32_t i = 0; i < 8200; ++i) {
            // Cells 8192..8199 of the partial row are never selected by a pattern.
            const bool expected = i < 8192 && c.selected(i % 1024);
            const uint8_t cell = doc.Cells()[static_cast<size_t>(i)];
            ASSERT_EQ(cell, before.Cells()[static_cast<size_t>(i)] | (expected ? CELL_SELECTED : 0))
                << c.text << " cell " << i;
        }
    }
}

// Selection is only ORed in, so a fully selected document stays byte for byte the same.
TEST(CellOpsTest, PatternOnlyAddsSelections) {
    Document doc = MakeDocument(2048, 1024, CELL_SELECTED);
    const Document before = doc;
    SelectPatternColumns(doc, PatternBits("8"));
    EXPECT_EQ(HeldCells(doc), HeldCells(before));
}

// An empty pattern throws before any cell or the revision changes, even when no complete row
// exists.
TEST(CellOpsTest, PatternWithoutHexDigitsRaisesBeforeAnyChange) {
    Document doc = MakeDocument(8192);
    const Document before = doc;
    EXPECT_THROW(SelectPatternColumns(doc, PatternBits("xyz")), DivisionByZero);
    EXPECT_EQ(StateOf(doc), StateOf(before));
    EXPECT_EQ(doc.revision(), before.revision());

    Document fewer = MakeDocument(100);  // no complete row: still the first column's division
    EXPECT_THROW(SelectPatternColumns(fewer, {}), DivisionByZero);

    // With zero bits per row the empty pattern returns an empty change instead of throwing, and a
    // negative width changes nothing.
    Document noRows = MakeDocument(100, 0);
    EXPECT_TRUE(SelectPatternColumns(noRows, {}).empty());
    Document negative = MakeDocument(100, -4);
    EXPECT_TRUE(SelectPatternColumns(negative, PatternBits("F")).empty());
    EXPECT_EQ(HeldCells(negative), HeldCells(MakeDocument(100, -4)));
}

// Indices 0 to 3 name actions, 3 being SetBit; anything outside that range, negative or above,
// gives None.
TEST(CellOpsTest, ItemIndexNamesTheAction) {
    EXPECT_EQ(PointerActionFromItemIndex(-1), PointerAction::None);
    EXPECT_EQ(PointerActionFromItemIndex(0), PointerAction::SelectBit);
    EXPECT_EQ(PointerActionFromItemIndex(3), PointerAction::SetBit);
    EXPECT_EQ(PointerActionFromItemIndex(4), PointerAction::None);
}

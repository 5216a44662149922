// The bit view and the byte view linked, through the real windows: the byte under the pointer's
// cell, the cells of selected bytes, "Select the cells of these bytes", "Go to offset..." and the
// bytes an edit changed.

#include <QLineEdit>
#include <random>

#include "MainFormFixture.h"
#include "core/OffsetText.h"
#include "render/CellGeometry.h"
#include "ui/Text.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// Helpers that map between cells, points on the bit view and characters of the byte view's text,
// so each test acts on one view and checks the other.
class LinkedViewsTest : public MainFormTest {
protected:
    /// Opens `rows` rows of 64 random bits in 8 output groups, reversed and big endian, with the
    /// byte view shown.
    void openRandom(int32_t rows, uint32_t seed) {
        // One generator, seeded per test, draws both the bits and the shuffle below, so a failing
        // seed gives the same file and the same bit order again.
        std::mt19937 random(seed);
        start();
        std::string bits;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < 64; ++c) bits += (random() & 1) ? '1' : '0';
            bits += '\n';
        }
        writeFile("rom.txt", bits);
        main->BitsPerOutputEdit->setText("4");
        open("rom.txt");
        ExportOptions options = main->document().options();
        options.EndianMode = 1;
        options.ReverseOutputs = 1;
        // Only the first 16 entries of the order are shuffled, by the generator already advanced
        // past all the bits.
        std::shuffle(options.OutputBitOrder.begin(), options.OutputBitOrder.begin() + 16, random);
        main->setExportOptions(options);
        main->RefreshExport();  // as the export options window does after a change
        main->Byteviewhex1Click();
    }

    QPoint middleOf(int32_t cell) const {
        const CellRect r =
            CellGeometry(main->document().layout(), main->document().ShownCellCount()).rect(cell);
        // The midpoint of the cell's rectangle goes through clientOf to the point the mouse
        // handlers take; x1 = 10 and x2 = 15 give 12 by integer division.
        return clientOf((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }

    /// Selects the text from byte `first`'s high digit to byte `last`'s low digit.
    void selectBytes(int32_t first, int32_t last) {
        DumpView* view = hexForm->HexMemo;
        auto highDigit = [&](int32_t byte) {
            return view->lineStart(byte / 16) + view->addressWidth() + 2 + 3 * (byte % 16);
        };
        // Two past the high digit of `last` takes in its low digit as well.
        view->select(highDigit(first), highDigit(last) + 2);
    }

    /// The cells with a place in bytes first .. last, found by asking every cell.
    std::vector<int32_t> cellsLandingIn(int32_t first, int32_t last) const {
        std::vector<int32_t> cells;
        const Document& doc = main->document();
        // Every cell is asked in turn, so the result comes out in rising cell order, the order the
        // overlay is compared in.
        for (int32_t cell = 0; cell < doc.BinDataLen(); ++cell)
            for (const ExportedBit& place : doc.destinationsOf(cell).bits)
                if (place.byte >= first && place.byte <= last) {
                    cells.push_back(cell);
                    // A cell with several places inside the range is listed only once.
                    break;
                }
        return cells;
    }

    std::vector<int32_t> selectedCells() const {
        std::vector<int32_t> cells;
        const std::span<const uint8_t> all = main->document().Cells();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] & CELL_SELECTED) cells.push_back(static_cast<int32_t>(i));
        return cells;
    }
};

}  // namespace

// Forty random cells must each have exactly one destination. Hovering each one must mark that byte
// while the selection 5..9 made beforehand stays where it was.
TEST_F(LinkedViewsTest, PointerOverACellMarksItsByteWithoutMovingTheCaret) {
    openRandom(32, 1);
    std::mt19937 random(2);
    hexForm->HexMemo->select(5, 9);
    for (int probe = 0; probe < 40; ++probe) {
        const int32_t cell = static_cast<int32_t>(random() % main->document().BinDataLen());
        const QPoint p = middleOf(cell);
        main->BitImageEnView->OnMouseMove(p.x(), p.y());
        const CellDestinations destinations = main->document().destinationsOf(cell);
        ASSERT_EQ(destinations.bits.size(), 1u);
        EXPECT_EQ(hexForm->HexMemo->pointerByte(), destinations.bits[0].byte) << "cell " << cell;
    }
    EXPECT_EQ(hexForm->HexMemo->anchor(), 5);
    EXPECT_EQ(hexForm->HexMemo->caret(), 9);
    main->BitImageEnView->OnMouseMove(0, 0);
    EXPECT_EQ(hexForm->HexMemo->pointerByte(), -1) << "off the cells nothing is marked";
}

TEST_F(LinkedViewsTest, FollowPointerScrollsTheMarkedByteIntoSight) {
    openRandom(2048, 3);  // 16 KiB: far more lines than the byte view shows
    hexForm->resize(600, 300);
    hexForm->Followpointer1->setChecked(true);
    // Row 2000 of 2048, at 64 bits a row, lies far past the lines a 300-pixel-high byte view shows
    // at first.
    const int32_t cell = 2000 * 64 + 5;
    // The bit view is centred first so the cell's midpoint falls inside its viewport when the move
    // is sent.
    main->BitImageEnView->centreOnCell(cell);
    const QPoint p = middleOf(cell);
    main->BitImageEnView->OnMouseMove(p.x(), p.y());
    // At 16 bytes a line, the marked byte's line is its index divided by 16.
    const int32_t line = hexForm->HexMemo->pointerByte() / 16;
    EXPECT_GE(line, hexForm->HexMemo->firstVisibleLine());
    EXPECT_LT(line, hexForm->HexMemo->firstVisibleLine() + hexForm->HexMemo->visibleLineCount());
}

TEST_F(LinkedViewsTest, SelectedBytesOutlineTheirCellsAndSelectThemAsOneStep) {
    openRandom(32, 4);
    struct Case {
        int32_t first, last;
    };
    // The cases are the first byte, a run inside one line, a run across three lines (14..15,
    // 16..31, 32..33) and byte 255.
    for (const Case c : {Case{0, 0}, Case{5, 9}, Case{14, 33}, Case{255, 255}}) {
        // Taken afresh for each case, because each case ends with its selection redone.
        const std::vector<uint8_t> before = cellsNow();
        selectBytes(c.first, c.last);
        const std::vector<int32_t> expected = cellsLandingIn(c.first, c.last);
        EXPECT_EQ(main->BitImageEnView->overlayCells(), expected) << c.first << ".." << c.last;
        EXPECT_EQ(cellsNow(), before) << "the outline is no selection";

        // Selecting the cells is a single undoable step named in the Undo item, so one Undo must
        // bring back the snapshot and Redo the selection.
        hexForm->Selectcells1->trigger();
        EXPECT_EQ(selectedCells(), expected);
        EXPECT_EQ(ToStdString(main->Undo1->text()), "&Undo Select the cells of these bytes");
        main->Undo1->trigger();
        EXPECT_EQ(cellsNow(), before) << "one step takes it back";
        main->Redo1->trigger();
        EXPECT_EQ(selectedCells(), expected);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(LinkedViewsTest, GoToOffsetScrollsBothViewsAndOutlinesTheByte) {
    openRandom(2048, 5);
    hexForm->resize(600, 300);
    // The expected offset comes from ParseOffset on the same text, so the test adds no reading of
    // its own for each form.
    for (const char* text : {"0x3F00", "100", "$20"}) {
        dialogs.modalAnswers.push_back([text](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("OffsetEdit")->setText(text);
            return int(QDialog::Accepted);
        });
        hexForm->Gotooffset1->trigger();
        const int32_t offset = *ParseOffset(text);
        DumpView* view = hexForm->HexMemo;
        // The offset's line, offset / 16, must be among the lines in view after the 600 by 300
        // resize.
        EXPECT_GE(offset / 16, view->firstVisibleLine()) << text;
        EXPECT_LT(offset / 16, view->firstVisibleLine() + view->visibleLineCount()) << text;
        EXPECT_EQ(view->pointerByte(), offset);
        const std::vector<int32_t> cells = cellsLandingIn(offset, offset);
        EXPECT_EQ(main->BitImageEnView->overlayCells(), cells);
        // The byte's first cell is in the middle of the bit view.
        const QPoint p = middleOf(cells.front());
        EXPECT_TRUE(main->BitImageEnView->viewport()->rect().contains(p)) << text;
    }
    EXPECT_TRUE(dialogs.boxes.empty());

    // 0x10000 is 65536, past the 16384 bytes shown, so a single message box is expected.
    dialogs.modalAnswers.push_back([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("OffsetEdit")->setText("0x10000");
        return int(QDialog::Accepted);
    });
    hexForm->Gotooffset1->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "\"0x10000\" is no offset of the 16384 bytes shown: give it in decimal, or in hex after 0x.");
    EXPECT_EQ(hexForm->Gotooffset1->shortcut(), QKeySequence("Ctrl+G"));
}

TEST_F(LinkedViewsTest, AnEditMarksTheBytesItChangedUntilTheNext) {
    openRandom(32, 6);
    main->ActionRadioGroup->setItemIndex(3);  // Set Bit
    // Snapshots the exported bytes, presses and releases `button` on the cell's midpoint, and
    // returns the indexes of the bytes that differ, in rising order.
    auto pressOn = [&](int32_t cell, int button) {
        const std::vector<uint8_t> before = main->document().ExportData();
        const QPoint p = middleOf(cell);
        main->BitImageEnView->OnMouseDown(button, p.x(), p.y());
        main->BitImageEnView->OnMouseUp(button, p.x(), p.y());
        std::vector<int32_t> changed;
        const std::vector<uint8_t>& after = main->document().ExportData();
        for (size_t i = 0; i < after.size(); ++i)
            if (before[i] != after[i]) changed.push_back(static_cast<int32_t>(i));
        return changed;
    };
    // A cell set to 1 whose value was 0 changes its byte; a cell already 1 changes nothing.
    int32_t zero = 0;
    while (main->document().Cells()[static_cast<size_t>(zero)] & CELL_VALUE) ++zero;
    const std::vector<int32_t> changed = pressOn(zero, 0);
    // Setting one cell changes exactly one byte, and the byte view marks that index alone.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(hexForm->HexMemo->changedBytes(), changed);
    // The cell is now 1, so a second press changes no byte, and the marks of the first edit must
    // be gone.
    EXPECT_TRUE(pressOn(zero, 0).empty());
    EXPECT_TRUE(hexForm->HexMemo->changedBytes().empty()) << "the next edit starts afresh";
}

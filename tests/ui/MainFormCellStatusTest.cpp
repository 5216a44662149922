// The status bar under the bit view: the cell under the pointer and where its bit goes, checked
// against the export itself (flipping the cell changes exactly that bit).

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStatusBar>
#include <numeric>
#include <random>

#include "../core/ExportDifferences.h"
#include "MainFormFixture.h"
#include "render/CellGeometry.h"
#include "render/CellStatus.h"
#include "ui/Text.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

/// Where the export changes when `cell` flips, from a copy of the document: the oracle.
CellDestinations FlipOracle(const Document& doc, const Layout& layout, int32_t cell, int32_t wordBytes,
                            bool bigEndian) {
    // The flip works on a copy, so the form's document stays unchanged. The copy is exported
    // before and after flipping the one cell, and the two exports are compared in words of
    // wordBytes with the given byte order; each bit that changed is a destination of the cell.
    Document copy(doc);
    copy.ExportBin(layout);
    const std::vector<uint8_t> before = copy.ExportData();
    DocumentEdit flip =
        CellsEdit{CellChange::range(cell, 1),
                  {static_cast<uint8_t>(copy.Cells()[static_cast<size_t>(cell)] ^ CELL_VALUE)},
                  {}};
    copy.apply(flip);
    copy.ExportBin(layout);
    CellDestinations destinations;
    // The word size in bits: for example, 2 bytes give 16.
    destinations.wordBits = 8 * wordBytes;
    destinations.bits = zandrel::testing::ExportDifferences(before, copy.ExportData(), wordBytes, bigEndian);
    return destinations;
}

class CellStatusTest : public MainFormTest {
protected:
    /// Opens a ROM of `cellCount` random bits in rows of `rowBits` (the text's lines).
    void openRandom(int32_t rowBits, int32_t cellCount, std::mt19937& random) {
        // cellCount need not be a multiple of rowBits; for example 67 * 12 + 5 leaves a last row
        // of 5 bits.
        std::string bits;
        for (int32_t i = 0; i < cellCount; ++i) {
            bits += (random() & 1) ? '1' : '0';
            // A line break ends each full row, so the text's lines are the rows.
            if ((i + 1) % rowBits == 0) bits += '\n';
        }
        writeFile("rom.txt", bits + "\n");
        open("rom.txt");
    }

    /// Points at the middle of `cell` and returns the status bar's text.
    std::string pointAt(int32_t cell) {
        const CellRect r =
            CellGeometry(main->document().layout(), main->document().ShownCellCount()).rect(cell);
        // The mouse handler is called directly with client coordinates of the cell's middle, so no
        // window needs to be shown.
        const QPoint p = clientOf((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
        main->BitImageEnView->OnMouseMove(p.x(), p.y());
        return ToStdString(main->CellStatusLabel->text());
    }

    // The expected text comes from the same formatting function, fed with the cell's place, its
    // current value and the oracle's destinations.
    std::string expected(int32_t cell, const CellDestinations& destinations) {
        const Document& doc = main->document();
        return CellStatusText(PlaceOfCell(doc.layout(), cell),
                              (doc.Cells()[static_cast<size_t>(cell)] & CELL_VALUE) != 0, destinations);
    }
};

}  // namespace

TEST_F(CellStatusTest, TheBarSitsUnderTheBitView) {
    start();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    QStatusBar* bar = main->statusBar();
    EXPECT_TRUE(bar->isVisible());
    const QRect view = main->BitImageEnView->geometry();
    const QPoint viewBottom = main->BitImageEnView->mapTo(main, QPoint(0, view.height()));
    EXPECT_LE(viewBottom.y(), bar->geometry().top()) << "the bar takes its height from the view";
    // The bit view sits at a fixed offset in the main window.
    EXPECT_EQ(view.top(), 52);
    EXPECT_EQ(view.left(), 2);
}

TEST_F(CellStatusTest, StandardLayoutsWithReversalsAndBothEndians) {
    std::mt19937 random(15);
    start();
    struct Case {
        int32_t bitsPerRow;
        const char* bitsPerOutput;
    };
    // 8-, 16-, 32-bit and 12-bit words, and rows that are no whole number of words.
    const Case cases[] = {{64, "8"}, {64, "4"}, {96, "3"}, {48, "4"}, {67, "4"}};
    for (const Case& c : cases) {
        // The three option bits give all 8 combinations: bit 0 sets the byte order, bit 1 reverses
        // outputs and bit 2 reverses within an output column.
        for (int options = 0; options < 8; ++options) {
            main->BitsPerOutputEdit->setText(c.bitsPerOutput);
            // Twelve full rows plus a partial row of 5 cells.
            openRandom(c.bitsPerRow, c.bitsPerRow * 12 + 5, random);
            ExportOptions chosen = main->document().options();
            chosen.EndianMode = options & 1;
            chosen.ReverseOutputs = (options >> 1) & 1;
            chosen.ReverseWithinOutCol = (options >> 2) & 1;
            const int32_t outputs = main->document().OutputsPerRow();
            std::iota(chosen.OutputBitOrder.begin(), chosen.OutputBitOrder.begin() + outputs, 0);
            // Only the first `outputs` entries of the output order are set, to a random
            // permutation of 0..outputs-1.
            std::shuffle(chosen.OutputBitOrder.begin(), chosen.OutputBitOrder.begin() + outputs, random);
            main->setExportOptions(chosen);
            main->RefreshExport();  // as the export options window does after a change
            const Layout layout = main->readLayout();
            for (int probe = 0; probe < 6; ++probe) {
                const int32_t cell = static_cast<int32_t>(random() % main->document().ShownCellCount());
                const CellDestinations oracle =
                    FlipOracle(main->document(), layout, cell, (outputs + 7) / 8, chosen.EndianMode == 1);
                EXPECT_EQ(pointAt(cell), expected(cell, oracle))
                    << c.bitsPerRow << "/" << c.bitsPerOutput << ", options " << options;
            }
        }
    }
    // No message box may have been raised by any of these changes.
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(CellStatusTest, LayoutScript) {
    std::mt19937 random(16);
    start();
    writeFile("columns.lua", R"(
word_bits = 16
endian = "big"
function cell_to_bit(row, col)
  if row >= word_bits then return nil end
  return col, row
end
)");
    // 17 rows of 32 bits: 16 rows are mapped by the script and one is left over.
    openRandom(32, 32 * 17, random);
    main->UseLayoutScriptFile(path("columns.lua"));
    const Layout layout = main->readLayout();
    for (int probe = 0; probe < 20; ++probe) {
        const int32_t cell = static_cast<int32_t>(random() % main->document().ShownCellCount());
        // The oracle uses 2-byte big-endian words to match the script's word_bits and endian.
        EXPECT_EQ(pointAt(cell), expected(cell, FlipOracle(main->document(), layout, cell, 2, true)));
    }
    // The 17th row feeds no word.
    EXPECT_TRUE(pointAt(32 * 16 + 3).ends_with("not exported"));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(CellStatusTest, OffTheCellsTheBarIsEmptyAndItsMenuCopiesWhatItShows) {
    openDiagonal();
    const std::string shown = pointAt(9);
    EXPECT_TRUE(shown.starts_with("Cell 9   row 1, col 1"));
    auto* copy = main->CellStatusLabel->findChild<QAction*>("CopyStatusAction");
    ASSERT_NE(copy, nullptr);
    // The copy action must sit in the label's own actions, which is where its context menu comes
    // from.
    EXPECT_TRUE(main->CellStatusLabel->actions().contains(copy)) << "in its context menu";
    copy->trigger();
    EXPECT_EQ(ToStdString(QApplication::clipboard()->text()), shown);
    // Point (1, 1) lies in the margin, off every cell, so the label must be emptied.
    main->BitImageEnView->OnMouseMove(1, 1);  // the margin
    EXPECT_EQ(main->CellStatusLabel->text(), "");
}

// A pointer that stays where it is while the layout or the export changes: the bar follows the
// refresh, not only the next move.
TEST_F(CellStatusTest, TheBarFollowsARefreshUnderAStillPointer) {
    std::mt19937 random(16);
    start();
    main->BitsPerOutputEdit->setText("8");
    openRandom(64, 64 * 8, random);
    const std::string before = pointAt(9);
    const CellRect r = CellGeometry(main->document().layout(), main->document().ShownCellCount()).rect(9);
    const QPoint still = clientOf((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    main->BitsPerOutputEdit->setText("4");
    // Entering the new bits-per-output value refreshes the layout and the export, and the label
    // must change with no mouse move.
    enterIn(main->BitsPerOutputEdit);
    const std::string after = ToStdString(main->CellStatusLabel->text());
    EXPECT_NE(after, before);
    main->BitImageEnView->OnMouseMove(still.x(), still.y());
    // The refreshed text must equal what a move to the same point computes afresh.
    EXPECT_EQ(after, ToStdString(main->CellStatusLabel->text())) << "what a move to the same place shows";
}

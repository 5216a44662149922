// Undo and redo through the real window, the question before unsaved changes are closed, and
// the comparison with another reading.

#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <random>

#include "MainFormFixture.h"
#include "core/HexDump.h"
#include "render/CellGeometry.h"

using namespace zandrel;
using zandrel::testing::MainFormTest;

namespace {

/// What undo must put back: the document's content and the layout edits.
struct Shown {
    // Together with the layout edits' texts, these four fields are what undo and redo must
    // restore.
    std::vector<uint8_t> cells;
    LayoutFields layout;
    ExportOptions options;
    LayoutTexts edits;
    // The defaulted equality compares all four fields, so an assertion fails on any one of them.
    bool operator==(const Shown&) const = default;
};

// A copy of the cells, layout, options and edit texts as the window shows them now.
Shown shownBy(TMainForm& main) {
    const Document& doc = main.document();
    return {{doc.Cells().begin(), doc.Cells().end()}, doc.layoutFields(), doc.options(), main.layoutTexts()};
}

}  // namespace

// Random commands, undos and redos against the states seen after each step: every undo and redo
// gives back exactly the state of that moment, with the export and the byte view that follow.
TEST_F(MainFormTest, UndoAndRedoOfRandomStepsGiveBackEachState) {
    start();
    // A fixed seed, so a failing run repeats step for step.
    std::mt19937 random(20261212);
    std::string text;
    // 2560 bits, about a third of them set, in 40 lines of 64 bits with a space after the eighth
    // bit of each line.
    for (int i = 0; i < 2560; ++i) {
        text += random() % 3 == 0 ? '1' : '0';
        if (i % 64 == 7) text += ' ';
        if (i % 64 == 63) text += '\n';
    }
    writeFile("rom.txt", text);
    // The layout script that choice 8 loads when no script is in use.
    writeFile(
        "down.lua",
        "word_bits = 8\nfunction cell_to_bit(row, col)\n  return (row // 8) * cols + col, row % 8\nend\n");
    open("rom.txt");
    // Shows the byte view, whose copy of the export is checked after every step.
    main->Byteviewhex1Click();
    const Document& doc = main->document();
    EXPECT_FALSE(main->Undo1->isEnabled()) << "opening a file starts a new history";

    std::vector<Shown> states = {shownBy(*main)};
    // Undo moves at down, redo moves it up; states after at are the steps that could still be
    // redone.
    size_t at = 0;  // states[at] is what the document shows now
    for (int step = 0; step < 150; ++step) {
        // Read before the step, so the check below can tell whether the command changed anything.
        const uint64_t revision = doc.revision();
        // Choices 0 to 2 drag the mouse (3 in 12), 3 to 8 run one command each, 9 and 10 undo, 11
        // redoes.
        const int choice = static_cast<int>(random() % 12);
        if (choice < 3) {
            // One press, drag and release.
            main->ActionRadioGroup->setItemIndex(static_cast<int>(random() % 4));
            BitView* view = main->BitImageEnView;
            // A random pixel of the picture, turned into a view position by clientOf.
            auto point = [&] {
                return clientOf(static_cast<int>(random() % static_cast<unsigned>(view->pictureWidth())),
                                static_cast<int>(random() % static_cast<unsigned>(view->pictureHeight())));
            };
            QPoint p = point();
            view->OnMouseDown(0, p.x(), p.y());
            // Zero to three moves between the press and the release.
            for (int move = static_cast<int>(random() % 4); move > 0; --move) {
                p = point();
                view->OnMouseMove(p.x(), p.y());
            }
            view->OnMouseUp(0, p.x(), p.y());
        } else if (choice == 3) {
            main->SelectAll1->trigger();
        } else if (choice == 4) {
            main->InvertSelButton->click();
        } else if (choice == 5) {
            const int32_t width = main->readLayout().BitsPerRow;
            // Rotate and mirror are tried only when the cells fill whole rows; a width of 0 or a
            // length that is not a multiple of it skips the step.
            if (width > 0 && doc.BinDataLen() % width == 0)
                main->findChild<QAction*>(random() % 2 ? "Rotate90clockwise1" : "Mirrorlefttoright1")
                    ->trigger();
        } else if (choice == 6) {
            const char* widths[] = {"64", "32", "128"};
            main->BitsPerRowEdit->setText(widths[random() % 3]);
            enterIn(main->BitsPerRowEdit);
        } else if (choice == 7) {
            ExportOptions options = doc.options();
            options.ReverseOutputs = !options.ReverseOutputs;
            options.OutputBitOrder[0] = static_cast<int32_t>(random() % 2);
            // The two bit-order entries are always 0 and 1 in some order.
            options.OutputBitOrder[1] = 1 - options.OutputBitOrder[0];
            main->setExportOptions(options);
            main->RefreshExport();  // as the export options window does after each change
        } else if (choice == 8) {
            // Switches between the standard layout and the script, back and forth.
            if (doc.options().script) {
                main->Standardlayout1->trigger();
            } else {
                dialogs.fileAnswers.push_back(path("down.lua"));
                main->Layoutscript1->trigger();
            }
        } else if (choice == 9 || choice == 10) {
            // With nothing to undo, the step does nothing and adds no state.
            if (at > 0) {
                main->Undo1->trigger();
                --at;
                ASSERT_EQ(shownBy(*main), states[at]) << "undo at step " << step;
            }
        } else if (at + 1 < states.size()) {
            main->Redo1->trigger();
            ++at;
            ASSERT_EQ(shownBy(*main), states[at]) << "redo at step " << step;
        }
        // The streamed message is evaluated only on failure, so back() is never called on an empty
        // list.
        ASSERT_TRUE(dialogs.boxes.empty()) << "step " << step << ": " << dialogs.boxes.back().text;
        // Undo and redo are left out because they move along the kept states. A command that left
        // the revision as it was adds no step.
        if (choice < 9 && doc.revision() != revision) {
            // A command that changed something is one new step; what could be redone is gone.
            states.resize(at + 1);
            states.push_back(shownBy(*main));
            ++at;
        }
        EXPECT_EQ(main->Undo1->isEnabled(), at > 0) << "step " << step;
        EXPECT_EQ(main->Redo1->isEnabled(), at + 1 < states.size()) << "step " << step;
        // The same cells and options exported by a new document, which the incrementally refreshed
        // export must equal byte for byte.
        const std::vector<uint8_t> expected = zandrel::testing::FreshExport(doc, main->readLayout());
        ASSERT_EQ(doc.ExportData(), expected) << "step " << step;
        // The byte view must hold the same bytes as the export, with the same length.
        ASSERT_EQ(hexForm->ByteCopyLen(), static_cast<int32_t>(expected.size()));
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), hexForm->ByteCopy())) << "step " << step;
    }
}

TEST_F(MainFormTest, TheEditMenuNamesTheStepsAndGreysWhatCannotBeDone) {
    start();
    writeFile("rom.txt", "0101\n1010\n");
    main->BitsPerOutputEdit->setText("1");
    open("rom.txt");
    EXPECT_EQ(main->Undo1->text(), "&Undo");
    EXPECT_FALSE(main->Redo1->isEnabled());
    // Invert is the first step and the Set Bit click the second, so one undo brings the menu back
    // to naming Invert.
    main->InvertSelButton->click();
    main->ActionRadioGroup->setItemIndex(3);  // Set Bit
    const QPoint cell = clientOf(5 + 2, 5 + 2);
    main->BitImageEnView->OnMouseDown(0, cell.x(), cell.y());
    main->BitImageEnView->OnMouseUp(0, cell.x(), cell.y());
    EXPECT_EQ(main->Undo1->text(), "&Undo Set Bit");
    main->Undo1->trigger();
    EXPECT_EQ(main->Undo1->text(), "&Undo Invert selected bits");
    EXPECT_EQ(main->Redo1->text(), "&Redo Set Bit");
    EXPECT_EQ(main->Undo1->shortcut(), QKeySequence(QKeySequence::Undo));
    // Redo is given two shortcuts.
    EXPECT_EQ(main->Redo1->shortcuts().size(), 2);
}

// Closing: no question without changes; with changes Yes saves (and closes only when that
// worked), No closes, Cancel stays.
TEST_F(MainFormTest, ClosingWithUnsavedChangesAsksFirst) {
    start();
    // A closed window is shown again for the next case.
    auto closes = [this] {
        const bool closed = main->close();
        if (closed) main->show();
        return closed;
    };
    EXPECT_TRUE(closes()) << "nothing changed: no question";
    EXPECT_TRUE(dialogs.boxes.empty());

    // A project of 8 zero cells, 4 to a row, so the Yes answer below has a project file to save
    // to.
    writeFile("rom.bit", "BitsPerRow = 4\nBitsPerOutput = 1\nBinDataLen = 8\n\n" + std::string(8, '\0'));
    open("rom.bit");
    // Emptied so that the check after Yes sees whether the save showed a file dialog.
    dialogs.fileDialogs.clear();
    main->SelectAll1->trigger();
    // Cancel keeps the window open, after exactly one question.
    dialogs.yesNoCancelAnswers = {Dialogs::Answer::Cancel};
    EXPECT_FALSE(closes());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Save the changes to the project before closing?");

    // Yes saves to the project it came from, without a dialog, and closes.
    dialogs.yesNoCancelAnswers = {Dialogs::Answer::Yes};
    EXPECT_TRUE(closes());
    EXPECT_TRUE(dialogs.fileDialogs.empty());
    EXPECT_EQ(readFile(path("rom.bit")).back(), '\x04') << "the selection was saved";
    EXPECT_TRUE(closes()) << "saved: no more question";

    // A document from a text has no project yet: Yes asks where; a cancelled dialog or a save
    // that fails keeps the window open.
    writeFile("rom.txt", "0101\n");
    open("rom.txt");
    main->InvertSelButton->click();
    dialogs.boxes.clear();
    // Three closes use these answers in order: Yes with the dialog cancelled, Yes with a file in a
    // folder that does not exist, then No.
    dialogs.yesNoCancelAnswers = {Dialogs::Answer::Yes, Dialogs::Answer::Yes, Dialogs::Answer::No};
    dialogs.fileAnswers = {std::nullopt, path("no-such-folder/rom.bit")};
    EXPECT_FALSE(closes()) << "save dialog cancelled";
    EXPECT_FALSE(closes()) << "the save failed";
    EXPECT_TRUE(closes()) << "No closes without saving";
    // The failed save left no file behind.
    EXPECT_FALSE(std::filesystem::exists(path("no-such-folder/rom.bit")));
}

TEST_F(MainFormTest, CompareSelectsTheDifferencesAsOneStepAndF3ShowsThemInTurn) {
    start();
    // Two 64 by 64 readings that differ in exactly three cells.
    std::string a(64 * 64, '0'), b = a;
    for (const size_t cell : {5u, 700u, 4000u}) b[cell] = '1';
    auto rows = [](const std::string& bits) {
        std::string text;
        for (size_t k = 0; k < bits.size(); k += 64) text += bits.substr(k, 64) + "\n";
        return text;
    };
    writeFile("a.txt", rows(a));
    writeFile("b.txt", rows(b));
    // 128 bits against 4096: the compare must be refused and leave the cells as they were.
    writeFile("short.txt", rows(a.substr(0, 128)));
    open("a.txt");
    main->BitsPerOutputEdit->setText("8");
    enterIn(main->BitsPerOutputEdit);
    main->SelectAll1->trigger();
    const std::vector<uint8_t> before = cellsNow();

    dialogs.fileAnswers.push_back(path("short.txt"));
    main->Comparewith1->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("only readings of the same size can be compared"),
              std::string::npos);
    EXPECT_EQ(cellsNow(), before);

    dialogs.boxes.clear();
    dialogs.fileAnswers.push_back(path("b.txt"));
    main->Comparewith1->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "3 cells differ; they are selected. F3 shows the next one.");
    std::vector<size_t> selected;
    // Collects the indexes of the cells that carry the selected flag after the compare.
    for (size_t k = 0; k < cellsNow().size(); ++k)
        if (cellsNow()[k] & CELL_SELECTED) selected.push_back(k);
    EXPECT_EQ(selected, (std::vector<size_t>{5, 700, 4000}));
    EXPECT_EQ(main->Undo1->text(), "&Undo Compare");

    // At 800 percent the three cells lie far apart, so each F3 press must scroll the view to show
    // its cell.
    main->BitImageEnView->setZoom(800, QPoint(0, 0));
    // Four presses: after the last difference, the next one is the first again.
    for (const int32_t cell : {5, 700, 4000, 5}) {
        main->Nextdifference1->trigger();
        // The cell's middle in bitmap pixels, moved into viewport coordinates with the current
        // zoom and scroll.
        const CellRect rect = CellGeometry(main->readLayout(), 4096).rect(cell);
        BitView* view = main->BitImageEnView;
        const int x = static_cast<int>((rect.x1 + rect.x2) / 2 * view->ZoomX() / 100) - view->ViewX();
        const int y = static_cast<int>((rect.y1 + rect.y2) / 2 * view->ZoomY() / 100) - view->ViewY();
        EXPECT_TRUE(view->viewport()->rect().contains(x, y)) << "cell " << cell << " in sight";
    }

    // A single undo brings back the cells as they were before, so the compare was one step.
    main->Undo1->trigger();
    EXPECT_EQ(cellsNow(), before);
}

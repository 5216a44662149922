/*
 * Drives the main window end to end through the MainFormTest fixture, which starts the window,
 * writes files into a test folder, opens them and turns picture positions into viewport points.
 * Its `dialogs` record stands in for the user: tests queue answers in `fileAnswers` and
 * `modalAnswers` before running a command, then check `boxes` and `fileDialogs` afterwards. Each
 * test then checks the document's cells, the edits, labels and picture size, and the byte view
 * window. Together the tests cover how layout edits are applied on Enter and how files are chosen
 * by extension. They also cover the pointer read-out, mouse actions, selection commands, saving,
 * grid transforms and Lua layout scripts.
 */
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "MainFormFixture.h"
#include "core/HexDump.h"
#include "ui/ErrorReport.h"
#include "ui/LayoutScriptForm.h"

using namespace zandrel;
using zandrel::testing::MainFormTest;

namespace {

// Builds a byte string from integers, each cut to a char, so bytes such as 0x80 can be written
// without escapes; {0x01, 0x80} gives a two-byte string.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

}  // namespace

// The picture width follows 1024 cells of 6 pixels (size 4 plus gap 2) less the last gap, plus 31
// gaps of 4 between the 32 output columns, plus 11: 6142 + 124 + 11 = 6277. With no rows the
// height is 0 * 6 - 2 + 11 = 9.
TEST_F(MainFormTest, StartsWithTheFormsTextsAndAnEmptyGrid) {
    start();
    EXPECT_EQ(main->windowTitle().toStdString(), "Zandrel: The ROM bit manipulation tool");
    EXPECT_EQ(main->BitSizeXEdit->text(), "4");
    EXPECT_EQ(main->BitSizeYEdit->text(), "4");
    EXPECT_EQ(main->BitGapEdit->text(), "2");
    EXPECT_EQ(main->ColGapEdit->text(), "4");
    EXPECT_EQ(main->BitsPerRowEdit->text(), "1024");
    EXPECT_EQ(main->BitsPerOutputEdit->text(), "32");
    EXPECT_EQ(main->ActionRadioGroup->ItemIndex(), -1);
    const Document& doc = main->document();
    EXPECT_EQ(doc.OutputsPerRow(), 32);
    EXPECT_EQ(main->BitImageEnView->pictureWidth(), 6277);
    EXPECT_EQ(main->BitImageEnView->pictureHeight(), 9);
    EXPECT_EQ(hexForm->ByteCopyLen(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A layout edit takes effect only when Enter is pressed in it; plain setText leaves the document's
// row width as it was.
TEST_F(MainFormTest, EnterInALayoutEditRefreshesAndIsSwallowed) {
    start();
    writeFile("rom.bin", std::string(1024, '\x55'));
    open("rom.bin");
    main->BitsPerRowEdit->setText("100");
    EXPECT_EQ(main->document().BitsPerRow(), 1024) << "typing alone changes nothing";
    enterIn(main->BitsPerRowEdit);
    EXPECT_EQ(main->BitsPerRowEdit->text(), "100");
    EXPECT_EQ(main->document().BitsPerRow(), 100);
    // 100 bits per row in outputs of 32 make 4 output columns and 3 gaps: 100 * 6 - 2 + 3 * 4 + 11
    // = 621.
    EXPECT_EQ(main->BitImageEnView->pictureWidth(), 621);
}

// A zero in the bits-per-output edit fails the refresh; the message comes from the general error
// report with the application title as its caption.
TEST_F(MainFormTest, AZeroDivisorIsShownByTheGeneralErrorReportAndTheWindowGoesOn) {
    start();
    writeFile("rom.bin", std::string(16, '\x0F'));
    open("rom.bin");
    const int32_t width = main->BitImageEnView->pictureWidth();
    main->BitsPerOutputEdit->setText("0");
    enterIn(main->BitsPerOutputEdit);
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.boxes.back().text, "Division by zero.");
    EXPECT_EQ(dialogs.boxes.back().caption, kApplicationTitle);
    // The failed refresh leaves the previous picture in place.
    EXPECT_EQ(main->BitImageEnView->pictureWidth(), width);
    main->BitsPerOutputEdit->setText("32");
    enterIn(main->BitsPerOutputEdit);
    // The count stays at one: a valid value refreshes without reporting anything.
    EXPECT_EQ(dialogs.count("error"), 1u);
}

// Each case gives the file, its content, the expected bit count and the row width the edit should
// show. The ".TXT" file holds "01" yet loads 16 bits, so it goes to the binary loader: the suffix
// match is case-sensitive.
TEST_F(MainFormTest, TheOpenCommandChoosesTheLoaderByTheLastFourCharacters) {
    struct Case {
        const char* name;
        std::string content;
        int32_t bits;
        const char* bitsPerRow;
    };
    // "a.txt" has two lines of 8 digits, with spaces ignored, so the text loader gives 16 bits and
    // sets the row width to 8. The other two files load as two bytes and keep 1024.
    const Case cases[] = {
        {"a.txt", "0101 1100\n1111 0000\n", 16, "8"},
        {"b.TXT", "01", 16, "1024"},
        {"c.bin", bytes({0x01, 0x80}), 16, "1024"},
    };
    start();
    for (const Case& c : cases) {
        writeFile(c.name, c.content);
        // The row width is reset before each open so that the 8 set by the text loader does not
        // carry into the next case.
        main->BitsPerRowEdit->setText("1024");
        open(c.name);
        EXPECT_EQ(main->document().BinDataLen(), c.bits) << c.name;
        EXPECT_EQ(main->BitsPerRowEdit->text().toStdString(), c.bitsPerRow) << c.name;
        // The title shows the full path of the file opened.
        EXPECT_EQ(main->windowTitle().toStdString(), "Zandrel: " + path(c.name));
        EXPECT_EQ(main->document().ShownBitCount(), c.bits) << "the refresh followed";
    }
    // The working folder becomes the folder of the last file opened, with a trailing slash, and
    // the next file dialog starts there.
    EXPECT_EQ(main->WorkingDir(), dir.string() + "/");
    EXPECT_EQ(dialogs.fileDialogs.back().start.InitialDir, dir.string() + "/");
}

// A cancelled dialog and a file that cannot be opened both leave the loaded cells and the title as
// they were.
TEST_F(MainFormTest, ACancelledOrFailedOpenKeepsTheCells) {
    start();
    writeFile("rom.bin", bytes({0x01, 0x80}));
    open("rom.bin");
    const std::string caption = main->windowTitle().toStdString();
    // A nullopt answer acts as the user cancelling the file dialog.
    dialogs.fileAnswers.push_back(std::nullopt);
    main->OpenBinFileButtonClick();
    open("missing.bin");
    EXPECT_EQ(main->document().BinDataLen(), 16);
    EXPECT_EQ(main->windowTitle().toStdString(), caption);
    // Only the missing file shows a message; the cancel shows none.
    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_EQ(dialogs.boxes.back().text, "Unable to open input binary file. Aborting.");
    EXPECT_EQ(dialogs.boxes.back().caption, "Error");
}

// 1024 zero bytes make 8 rows of 1024 bits. In every case the bit number is row * 1024 + full
// column, e.g. 1 * 1024 + 32 = 1056. The group is 1-based, so full columns 32 and 33 fall in group
// 2.
TEST_F(MainFormTest, PointerReadOutFollowsTheBitmapPosition) {
    start();
    writeFile("rom.bin", std::string(1024, '\0'));
    open("rom.bin");
    struct Case {
        int x, y;
        const char *bit, *group, *row, *fullCol, *col;
    };
    // The column label counts within the 32-bit output group and shows a multiple of 32 as 32:
    // full columns 0, 1, 32 and 33 show 32, 1, 32 and 1.
    const Case cases[] = {{5, 5, "0", "1", "0", "0", "32"},
                          {7, 7, "1025", "1", "1", "1", "1"},
                          {193, 7, "1056", "2", "1", "32", "32"},
                          {203, 7, "1057", "2", "1", "33", "1"}};
    for (const Case& c : cases) {
        const QPoint p = clientOf(c.x, c.y);
        main->BitImageEnViewMouseMove(p.x(), p.y());
        EXPECT_EQ(main->BitNumberLabel->text(), c.bit) << c.x;
        EXPECT_EQ(main->GroupLabel->text(), c.group) << c.x;
        EXPECT_EQ(main->RowLabel->text(), c.row) << c.x;
        EXPECT_EQ(main->FullColLabel->text(), c.fullCol) << c.x;
        EXPECT_EQ(main->ColLabel->text(), c.col) << c.x;
    }
}

// Radio items used here: 0 is Select Bit, 1 is Select Row, 3 is Set Bit. The first argument of the
// mouse handlers is the button: 0 left, 1 right, 2 middle.
TEST_F(MainFormTest, PressDragAndReleaseActOnTheCellsUnderThePointer) {
    start();
    writeFile("rom.bin", std::string(1024, '\0'));
    open("rom.bin");
    const Document& doc = main->document();

    QPoint p = clientOf(7, 7);
    // With no action chosen (index -1) a press changes no cell and starts no drag.
    main->BitImageEnViewMouseDown(0, p.x(), p.y());
    EXPECT_EQ(doc.Cells()[0], 0) << "no action chosen";
    EXPECT_EQ(main->DragMode(), 0);

    main->ActionRadioGroup->setItemIndex(0);  // Select Bit
    main->BitImageEnViewMouseDown(0, p.x(), p.y());
    EXPECT_EQ(doc.Cells()[0], CELL_SELECTED);
    EXPECT_EQ(main->DragMode(), 1);
    // While the button is held, a move onto cell 1 applies the same action to it.
    p = clientOf(13, 7);
    main->BitImageEnViewMouseMove(p.x(), p.y());
    EXPECT_EQ(doc.Cells()[1], CELL_SELECTED) << "the drag goes on selecting";
    main->BitImageEnViewMouseUp(0, p.x(), p.y());
    EXPECT_EQ(main->DragMode(), 0);

    // A press in the gap between cells hits nothing, so no drag starts.
    p = clientOf(10, 7);  // between cells 0 and 1
    main->BitImageEnViewMouseDown(0, p.x(), p.y());
    EXPECT_EQ(main->DragMode(), 0);
    main->ActionRadioGroup->setItemIndex(1);  // Select Row
    // Select Row selects all 1024 cells of the row under the pointer and leaves the first cell of
    // the next row alone.
    main->BitImageEnViewMouseDown(0, p.x(), p.y());
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(doc.Cells()[static_cast<size_t>(i)], CELL_SELECTED) << i;
    EXPECT_EQ(doc.Cells()[1024], 0);

    main->ActionRadioGroup->setItemIndex(3);  // Set Bit
    p = clientOf(7, 7);
    // The middle button starts drag mode 3 but changes no cell.
    main->BitImageEnViewMouseDown(2, p.x(), p.y());
    EXPECT_EQ(main->DragMode(), 3) << "the middle button hits and changes nothing";
    EXPECT_EQ(doc.Cells()[0], CELL_SELECTED);
    main->BitImageEnViewMouseDown(0, p.x(), p.y());
    EXPECT_EQ(doc.Cells()[0], CELL_SELECTED | CELL_VALUE);
    // With Set Bit, the left button sets the value and the right button clears it; the selection
    // flag is kept both times.
    main->BitImageEnViewMouseDown(1, p.x(), p.y());
    EXPECT_EQ(doc.Cells()[0], CELL_SELECTED);
}

// At 200% the test turns picture pixels into viewport points by adding the image origin and
// subtracting the scroll offset. The hit test must undo both, so picture pixel 18 hits cell 0 and
// 19 misses it.
TEST_F(MainFormTest, HitsAtTwiceTheZoom) {
    start();
    writeFile("rom.bin", std::string(1024, '\0'));
    open("rom.bin");
    main->BitImageEnView->setZoom(200.0, QPoint(0, 0));
    main->ActionRadioGroup->setItemIndex(3);  // Set Bit
    BitView* view = main->BitImageEnView;
    const int y = 14 + view->ImageOriginY() - view->ViewY();
    main->BitImageEnViewMouseDown(0, 19 + view->ImageOriginX() - view->ViewX(), y);
    EXPECT_EQ(main->DragMode(), 0) << "px 19 misses cell 0";
    main->BitImageEnViewMouseDown(0, 18 + view->ImageOriginX() - view->ViewX(), y);
    EXPECT_EQ(main->document().Cells()[0], CELL_VALUE);
}

// Real Qt mouse events sent to the viewport reach the same handlers. The press starts drag mode 1
// and the release ends it.
TEST_F(MainFormTest, MouseEventsOfTheViewReachTheHandlers) {
    start();
    writeFile("rom.bin", std::string(1024, '\0'));
    open("rom.bin");
    main->ActionRadioGroup->setItemIndex(3);
    const QPoint p = clientOf(7, 7);
    QWidget* viewport = main->BitImageEnView->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(main->document().Cells()[0], CELL_VALUE);
    EXPECT_EQ(main->DragMode(), 1);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(main->DragMode(), 0);
    // The read-out labels change only on a move, so a bare press leaves them empty.
    EXPECT_EQ(main->BitNumberLabel->text(), "") << "no move yet";
}

// Opening the byte view copies the 1024 export bytes into the hex window, which then follows every
// change to the cells.
TEST_F(MainFormTest, SelectionCommandsChangeTheCellsAndTheByteViewFollows) {
    start();
    writeFile("rom.bin", std::string(1024, '\0'));
    open("rom.bin");
    main->Byteviewhex1Click();
    ASSERT_EQ(hexForm->ByteCopyLen(), 1024);
    EXPECT_TRUE(hexForm->isVisible());

    // 8192 cells in all; the last, 8191, is selected too.
    main->SelAllButton->click();
    EXPECT_EQ(main->document().Cells()[8191], CELL_SELECTED);
    EXPECT_EQ(hexForm->HexMemo->lineText(0), DumpLine(main->document().ExportData().data(), 1024, 0));
    // Invert flips the value of each selected cell, so the zeros become ones and the first
    // exported byte becomes 0xFF.
    main->InvertSelButton->click();
    EXPECT_EQ(main->document().Cells()[5], CELL_SELECTED | CELL_VALUE);
    EXPECT_EQ(hexForm->ByteCopy()[0], 0xFF) << "the byte view follows the inverted bits";
    // Clear selection drops only the selection flag; the inverted values stay.
    main->ClearSelButton->click();
    EXPECT_EQ(main->document().Cells()[5], CELL_VALUE);

    // Each queued modal answer receives the dialog as it is shown modally, fills it in and returns
    // its result code.
    dialogs.modalAnswers.push_back([](QDialog& window) {
        static_cast<TSelPatForm&>(window).PatEdit->setText("8");
        return TSelPatForm::kModalResultOK;
    });
    main->Selectpattern1->trigger();
    EXPECT_EQ(main->document().Cells()[4], CELL_SELECTED | CELL_VALUE);
    EXPECT_EQ(main->document().Cells()[5], CELL_VALUE);
    dialogs.modalAnswers.push_back([](QDialog& window) {
        static_cast<TSelPatForm&>(window).PatEdit->setText("xyz");
        return TSelPatForm::kModalResultOK;
    });
    // A pattern that is not a number ends in the same division-by-zero report as a zero divisor.
    main->Selectpattern1->trigger();
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.boxes.back().text, "Division by zero.");
    EXPECT_EQ(selPatForm->PatEdit->text(), "xyz") << "the window keeps the pattern typed last";
}

// Saving with no data shows a message and opens no file dialog.
TEST_F(MainFormTest, SaveBinWritesTheExportAndKeepsTheFolder) {
    start();
    main->SaveBinButtonClick();
    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_EQ(dialogs.boxes.back().text, "No data to export.");
    EXPECT_EQ(dialogs.boxes.back().caption, "ERROR");
    EXPECT_TRUE(dialogs.fileDialogs.empty());

    writeFile("rom.bin", bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    open("rom.bin");
    // The name is given without an extension; the dialog's default ".bin" is added, so the export
    // lands in out.bin.
    dialogs.fileAnswers.push_back(path("out"));
    main->SaveBinButtonClick();
    EXPECT_EQ(readFile(path("out.bin")),
              std::string(main->document().ExportData().begin(), main->document().ExportData().end()));
    EXPECT_EQ(dialogs.fileDialogs.back().settings.DefaultExt, ".bin");
    EXPECT_TRUE(dialogs.fileDialogs.back().settings.OverwritePrompt);

    // Writing into a folder that does not exist fails with a message, yet the working folder still
    // moves to the chosen folder.
    dialogs.fileAnswers.push_back(path("no-such-folder/out.bin"));
    main->SaveBinButtonClick();
    EXPECT_EQ(dialogs.boxes.back().text, "Unable to open .bin file to write!");
    EXPECT_EQ(main->WorkingDir(), path("no-such-folder/"));

    // A folder of the chosen name cannot be opened as a file either, and stays a folder.
    std::filesystem::create_directory(path("taken.bin"));
    dialogs.boxes.clear();
    dialogs.fileAnswers.push_back(path("taken.bin"));
    main->SaveBinButtonClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes.back().text, "Unable to open .bin file to write!");
    EXPECT_TRUE(std::filesystem::is_directory(path("taken.bin")));
}

// A project saved as "work" gets ".bit" added and becomes the title. Reopening it after another
// file brings back the 16 bits, the selection and bits per output.
TEST_F(MainFormTest, SaveProjectAndReopenIt) {
    start();
    writeFile("rom.txt", "0101 1100\n1111 0000\n");
    open("rom.txt");
    main->SelAllButton->click();
    dialogs.fileAnswers.push_back(path("work"));
    main->SaveBitProjButtonClick();
    EXPECT_EQ(main->windowTitle().toStdString(), "Zandrel: " + path("work.bit"));
    writeFile("other.bin", std::string(4, '\0'));
    open("other.bin");
    open("work.bit");
    EXPECT_EQ(main->document().BinDataLen(), 16);
    EXPECT_EQ(main->document().Cells()[1], CELL_VALUE | CELL_SELECTED);
    EXPECT_EQ(main->BitsPerOutputEdit->text(), "4");
}

// The format follows the file's extension. A name without one gets ".png", whose file signature
// carries "PNG" in bytes 1 to 3.
TEST_F(MainFormTest, SaveImageWritesThePictureByItsExtension) {
    start();
    writeFile("rom.bin", std::string(16, '\x5A'));
    open("rom.bin");
    dialogs.fileAnswers.push_back(path("grid"));
    main->SaveImageButtonClick();
    const std::string png = readFile(path("grid.png"));
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // An extension with no image writer is reported, and no file is created.
    dialogs.fileAnswers.push_back(path("grid.xyz"));
    main->SaveImageButton->click();
    EXPECT_EQ(dialogs.count("error"), 1u) << "an extension without a writer is reported";
    EXPECT_FALSE(std::filesystem::exists(path("grid.xyz")));
}

// The button and both menu items open the same export options window, and none of them opens a
// file dialog.
TEST_F(MainFormTest, ExportOptionsWindowOpensFromEveryBinding) {
    start();
    main->ExportOptsButton->click();
    EXPECT_TRUE(exportForm->isVisible());
    exportForm->hide();
    main->Exportbinary1->trigger();
    EXPECT_TRUE(exportForm->isVisible());
    exportForm->hide();
    main->Exportoptions1->trigger();
    EXPECT_TRUE(exportForm->isVisible());
    EXPECT_TRUE(dialogs.fileDialogs.empty());
}

// 256 digits in 8 lines of 32; a digit is 1 where i * 7 % 5 == 0 or i % 11 == 3, so the bytes
// differ between row widths.
TEST_F(MainFormTest, TheByteViewShowsTheExportThatSaveBinRan) {
    start();
    std::string bits;
    for (int i = 0; i < 256; ++i) {
        bits += (i * 7 % 5 == 0 || i % 11 == 3) ? '1' : '0';
        if (i % 32 == 31) bits += '\n';
    }
    writeFile("rom.txt", bits);
    open("rom.txt");
    // Outputs of 8 bits, applied with Enter, before the byte view is opened.
    main->BitsPerOutputEdit->setText("8");
    enterIn(main->BitsPerOutputEdit);
    main->Byteviewhex1Click();
    const std::vector<uint8_t> before(hexForm->ByteCopy(), hexForm->ByteCopy() + hexForm->ByteCopyLen());

    // A new row length typed without Enter: "Save .bin" exports with it, and the byte view shows
    // those bytes, before and after Enter redraws the picture.
    main->BitsPerRowEdit->setText("64");
    dialogs.fileAnswers.push_back(path("out.bin"));
    main->SaveBinButtonClick();
    const std::string saved = readFile(path("out.bin"));
    auto shown = [this] {
        return std::string(reinterpret_cast<const char*>(hexForm->ByteCopy()),
                           static_cast<size_t>(hexForm->ByteCopyLen()));
    };
    EXPECT_NE(saved, std::string(before.begin(), before.end()));
    EXPECT_EQ(shown(), saved);
    // Pressing Enter later redraws the picture but leaves the byte view on the same bytes.
    enterIn(main->BitsPerRowEdit);
    EXPECT_EQ(shown(), saved);
    EXPECT_EQ(hexForm->HexMemo->lineText(0), DumpLine(reinterpret_cast<const uint8_t*>(saved.data()),
                                                      static_cast<int32_t>(saved.size()), 0));
}

// Rows of 8 with 1 bit per output, so each bit is its own output column. Transposing 4 rows of 8
// gives 8 rows of 4.
TEST_F(MainFormTest, TransformItemsTurnTheGridAndTheRowWidthFollows) {
    start();
    // 4 rows of 8 bits: row r holds the byte 1 << r.
    writeFile("rom.bin", bytes({0x01, 0x02, 0x04, 0x08}));
    main->BitsPerRowEdit->setText("8");
    main->BitsPerOutputEdit->setText("1");
    open("rom.bin");
    main->Byteviewhex1Click();
    ASSERT_EQ(main->Transform1->title(), "&Transform");
    ASSERT_EQ(main->TransformItems.size(), 8u);
    main->SelAllButton->click();

    QAction* transpose = main->findChild<QAction*>("Transpose1");
    ASSERT_NE(transpose, nullptr);
    transpose->trigger();
    EXPECT_EQ(main->BitsPerRowEdit->text(), "4");
    // 4 columns of one bit each: 3 gaps of 4, plus 4 cells of 6 less the last gap, plus 11, which
    // is 45.
    EXPECT_EQ(main->BitImageEnView->pictureWidth(), 3 * 4 + 6 * 4 - 2 + 11) << "4 columns";
    EXPECT_EQ(main->BitImageEnView->pictureHeight(), 8 * 6 - 2 + 11) << "8 rows";
    // Old cell (r, r) is the set one; transposed, new cell (c, c) is: row c holds bit c.
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t col = 0; col < 4; ++col)
            EXPECT_EQ(main->document().Cells()[static_cast<size_t>(row * 4 + col)],
                      CELL_SELECTED | (row == col ? CELL_VALUE : 0))
                << row << ", " << col;
    // After the transpose the byte view holds the new 4-byte export.
    EXPECT_EQ(hexForm->ByteCopyLen(), 4);
    EXPECT_EQ(std::vector<uint8_t>(hexForm->ByteCopy(), hexForm->ByteCopy() + 4),
              main->document().ExportData());

    // A grid of partial rows is refused and stays as it was.
    const std::vector<uint8_t> before = cellsNow();
    main->BitsPerRowEdit->setText("5");
    main->findChild<QAction*>("Rotate90clockwise1")->trigger();
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_NE(dialogs.boxes.back().text.find("32 cells in rows of 5"), std::string::npos);
    EXPECT_EQ(cellsNow(), before);
}

// The script gives name and word_bits. Its cell_to_bit returns a word and a bit for each cell,
// with `rows` taken from the grid.
TEST_F(MainFormTest, ALayoutScriptTakesOverTheExportUntilTheStandardLayoutIsChosen) {
    openDiagonal();
    main->Byteviewhex1Click();
    const std::vector<uint8_t> standard = main->document().ExportData();
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Standard layout");

    // Word w is column w read from the bottom row up: the diagonal gives 128 >> w.
    writeFile("up.lua",
              "name = \"up the columns\"\nword_bits = 8\n"
              "function cell_to_bit(row, col) return col, rows - 1 - row end\n");
    dialogs.fileAnswers.push_back(path("up.lua"));
    main->Layoutscript1->trigger();
    // On failure the first box's text is printed to explain it.
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(dialogs.fileDialogs.back().settings.DefaultExt, ".lua");
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "up the columns");
    // On the diagonal, cell (w, w) goes to word w, bit 8 - 1 - w, so word 0 is 128 and word 7 is
    // 1.
    const std::vector<uint8_t> scripted{128, 64, 32, 16, 8, 4, 2, 1};
    EXPECT_EQ(main->document().ExportData(), scripted);
    EXPECT_EQ(std::vector<uint8_t>(hexForm->ByteCopy(), hexForm->ByteCopy() + hexForm->ByteCopyLen()),
              scripted);

    // An edit re-exports through the script.
    main->ActionRadioGroup->setItemIndex(3);              // Set Bit
    // Set Bit on cell (0, 1) puts 1 in bit 7 of word 1, which already held 64 from the diagonal:
    // 64 | 128.
    const QPoint cell1 = clientOf(5 + 4 + 6 + 2, 5 + 2);  // column 1 is in the second output group
    main->BitImageEnViewMouseDown(0, cell1.x(), cell1.y());
    EXPECT_EQ(hexForm->ByteCopy()[1], 64 | 128) << "cell (0, 1) is the top bit of word 1";

    // The export options window shows the script and greys what does not apply to it.
    exportForm->show();
    // With a script in force the endian and reverse-outputs choices are greyed, while the bit
    // order edit stays enabled.
    EXPECT_FALSE(exportForm->ReverseOutputsCheckbox->isEnabled());
    EXPECT_FALSE(exportForm->EndianRadioGroup->isEnabled());
    EXPECT_TRUE(exportForm->OutputBitOrderEdit->isEnabled());
    EXPECT_NE(exportForm->LayoutScriptLabel->text().toStdString().find("up.lua"), std::string::npos);
    exportForm->close();

    // A failing script is shown with its message and place; the script in force stays.
    writeFile("bad.lua", "word_bits = 8\nfunction cell_to_bit(row, col)\n  error(\"no such wiring\")\nend\n");
    dialogs.fileAnswers.push_back(path("bad.lua"));
    main->Layoutscript1->trigger();
    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_NE(dialogs.boxes.back().text.find("bad.lua"), std::string::npos) << dialogs.boxes.back().text;
    EXPECT_NE(dialogs.boxes.back().text.find("no such wiring"), std::string::npos)
        << dialogs.boxes.back().text;
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "up the columns");
    EXPECT_EQ(hexForm->ByteCopy()[1], 64 | 128);

    // Choosing the standard layout drops the script from the document's options.
    main->Standardlayout1->trigger();
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Standard layout");
    EXPECT_EQ(main->document().options().script, nullptr);
}

// Layout parameters stay greyed until a script is in force.
TEST_F(MainFormTest, LibraryScriptsParametersAndProjectsThatKeepTheScript) {
    openDiagonal();
    EXPECT_FALSE(main->Layoutparameters1->isEnabled()) << "no script, no parameters";

    // The library's down.lua, from the menu: word w is column w, bit b in row b.
    QAction* down = nullptr;
    // Library scripts appear in the menu under their file names without the extension; "down" is
    // looked up by that text.
    for (QAction* item : main->LayoutLibraryItems)
        if (item->text() == "down") down = item;
    ASSERT_NE(down, nullptr) << "the layout library is found beside the program";
    down->trigger();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Words down the columns");
    // Word w is column w, bit b in row b, so the diagonal gives 1 << w.
    EXPECT_EQ(main->document().ExportData(), (std::vector<uint8_t>{1, 2, 4, 8, 16, 32, 64, 128}));

    // The parameters window lists what the script declares; a value typed there rebuilds the map.
    ASSERT_TRUE(main->Layoutparameters1->isEnabled());
    // The parameters table lists each declared name, its suggested values and an editable value.
    // Setting direction to "up" rebuilds the map in reverse.
    dialogs.modalAnswers.push_back([](QDialog& dialog) {
        auto& form = dynamic_cast<TLayoutScriptForm&>(dialog);
        QTableWidget* table = form.ParamsTable;
        EXPECT_EQ(table->item(0, TLayoutScriptForm::kNameColumn)->text(), "direction");
        EXPECT_EQ(table->item(0, TLayoutScriptForm::kSuggestedColumn)->text(), "down, up");
        EXPECT_EQ(table->item(1, TLayoutScriptForm::kNameColumn)->text(), "word_bits");
        table->item(0, TLayoutScriptForm::kValueColumn)->setText("up");
        return static_cast<int>(QDialog::Accepted);
    });
    main->Layoutparameters1->trigger();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(main->document().ExportData(), (std::vector<uint8_t>{128, 64, 32, 16, 8, 4, 2, 1}));

    // A value that the script refuses is shown, and the parameters in force stay.
    dialogs.modalAnswers.push_back([](QDialog& dialog) {
        dynamic_cast<TLayoutScriptForm&>(dialog)
            .ParamsTable->item(0, TLayoutScriptForm::kValueColumn)
            ->setText("sideways");
        return static_cast<int>(QDialog::Accepted);
    });
    main->Layoutparameters1->trigger();
    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_NE(dialogs.boxes.back().text.find("sideways"), std::string::npos) << dialogs.boxes.back().text;
    EXPECT_EQ(main->document().options().script->params,
              (std::vector<std::pair<std::string, std::string>>{{"direction", "up"}}));
    dialogs.boxes.clear();

    // The project keeps the script and its parameters; opening it brings them back.
    dialogs.fileAnswers.push_back(path("rom.bit"));
    main->SaveBitProjButtonClick();
    main->Standardlayout1->trigger();
    open("rom.bit");
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Words down the columns");
    EXPECT_EQ(main->document().ExportData(), (std::vector<uint8_t>{128, 64, 32, 16, 8, 4, 2, 1}));

    // A kept script that fails on the grid it now meets is shown; the cells open on the
    // standard layout.
    std::string project = readFile(path("rom.bit"));
    // The saved text holds "direction=up", 12 characters, which are replaced by a value the script
    // refuses.
    const size_t where = project.find("direction=up");
    ASSERT_NE(where, std::string::npos);
    project.replace(where, 12, "direction=no");
    writeFile("broken.bit", project);
    // The cells still load, all 64 bits, while the script's failure is reported and the standard
    // layout takes its place.
    open("broken.bit");
    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_NE(dialogs.boxes.back().text.find("The standard layout is in force."), std::string::npos);
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Standard layout");
    EXPECT_EQ(main->document().BinDataLen(), 64);
}

// The script's top-level loop keeps the map build running until progress is stopped.
TEST_F(MainFormTest, StoppingTheBuildOfAScriptsMapKeepsTheLayoutInForce) {
    start();
    writeFile("rom.txt", std::string(64, '1') + "\n");
    open("rom.txt");
    writeFile("slow.lua",
              "word_bits = 8\nfor i = 1, 1e9 do end\nfunction cell_to_bit(r, c) return c, 0 end\n");
    // The progress task recorded by the open is cleared, so only the map build's task is left to
    // check.
    dialogs.progressTasks.clear();  // the open's own
    // stopProgressAfter makes the recorded progress dialog stop the task, as a user pressing Stop
    // would.
    dialogs.stopProgressAfter = 1;
    main->UseLayoutScriptFile(path("slow.lua"));
    EXPECT_EQ(dialogs.progressTasks,
              std::vector<std::string>{"Building the map of the layout script " + path("slow.lua")});
    EXPECT_TRUE(dialogs.boxes.empty()) << "a build the user stopped needs no message";
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Standard layout");
    EXPECT_EQ(main->document().options().script, nullptr);
}

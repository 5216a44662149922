/*
 * Tests the "Find layout" window: opening it from the Bits menu, how typed known bytes, anywhere
 * strings and chosen word widths and transforms reach the solver, how results, notes and previews
 * are shown, stopping a search by Cancel, by closing the window or by the program ending, and
 * applying a candidate to the document and byte view. They also cover refusals of malformed input,
 * of empty search spaces and of stale cells, and the rollback when an applied script fails. Most
 * tests swap in the fixture's scripted solvers (`answer` returns at once, `answerSlowly` steps
 * until stopped); the last test runs the real `SolveLayout`.
 */
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include "FindLayoutFixture.h"
#include "core/HexDump.h"
#include "ui/SolverResultText.h"

using namespace zandrel;
using zandrel::testing::FindLayoutTest;
using zandrel::testing::RowsOfEightBytes;
using zandrel::testing::Scored;

namespace {

// Column indices of `ResultsGrid` in display order, used by `resultText` to read one field of a
// result row.
enum Column { kScore, kExact, kFree, kDescription, kHex, kAscii };

/// 128 bytes, 1024 cells: a text, then bytes that count up.
std::string smallRom() {
    // The 16-character text fills the first 16 bytes, so rows of eight cells read as bytes show it
    // back in the ASCII column.
    std::string rom = "Hello, Zandrel!!";
    // Appends 0, 1, 2… until the size reaches 128, so the file holds 128 bytes, which is 1024
    // cells at 8 cells a byte.
    for (int i = 0; rom.size() < 128; ++i) rom.push_back(static_cast<char>(i));
    return rom;
}

/// The export a candidate gives over the cells of `main`, made apart from the window.
std::vector<uint8_t> exportOf(const TMainForm& main, const SolverCandidate& candidate) {
    // Builds the expected export without going through the window: realizes the candidate over the
    // document's cells, current layout and options, then exports it, so tests compare the window's
    // output to an independent result.
    return CandidateExport(
        RealizeCandidate(main.document().Cells(), candidate, main.readLayout(), main.document().options()));
}

// Renders the byte view's current copy with the same `DumpText` used for the expected preview, so
// the two strings can be compared whole.
std::string byteViewDump(const THexForm& hexForm) {
    return DumpText(hexForm.ByteCopy(), hexForm.ByteCopyLen());
}

}  // namespace

TEST_F(FindLayoutTest, TheBitsMenuOpensTheWindowBesideTheMainWindow) {
    openWindowOn(smallRom());
    EXPECT_EQ(main->Findlayout1->text(), "Find &layout...");
    EXPECT_TRUE(main->Bits1->actions().contains(main->Findlayout1));
    EXPECT_TRUE(form->isVisible());
    // The window must not be modal, so the main window stays usable while it is open.
    EXPECT_FALSE(form->isModal());
    for (QCheckBox* box : form->WordBitsBoxes) EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    ASSERT_EQ(form->TransformBoxes.size(), 8u);
    for (QCheckBox* box : form->TransformBoxes) EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    // Cancel only makes sense during a search and Apply only once a result is selected, so both
    // start disabled.
    EXPECT_FALSE(form->CancelButton->isEnabled());
    EXPECT_FALSE(form->ApplyButton->isEnabled());
    // Triggering the menu item again must reuse the open window rather than create a second one.
    main->Findlayout1->trigger();
    EXPECT_EQ(main->findChildren<TFindLayoutForm*>().size(), 1) << "the one window is shown again";
}

TEST_F(FindLayoutTest, SearchHandsTheSolverWhatWasEnteredAndACopyOfTheCells) {
    openWindowOn(smallRom());
    answer({});
    // Known-bytes columns are address, hex text and mask; row 1 is left blank and must be skipped,
    // giving three constraints from rows 0, 2 and 3.
    setCell(form->KnownBytesGrid, 0, 0, "0");
    // Spaces inside hex text are allowed: "48 65" becomes the two bytes 0x48 and 0x65.
    setCell(form->KnownBytesGrid, 0, 1, "48 65");
    // "$10" and, below, "0x20" are hex addresses, read as 16 and 32; a bare "0" is decimal zero.
    setCell(form->KnownBytesGrid, 2, 0, "$10");
    setCell(form->KnownBytesGrid, 2, 1, "5a");
    // The mask "F0" limits the byte 0x5A to its high four bits; rows without a mask get 0xFF for
    // each byte.
    setCell(form->KnownBytesGrid, 2, 2, "F0");
    setCell(form->KnownBytesGrid, 3, 0, "0x20");
    setCell(form->KnownBytesGrid, 3, 1, "00");
    // In the anywhere grid, column 0 holds plain text taken as its character bytes and column 1
    // holds hex text.
    setCell(form->AnywhereGrid, 0, 0, "Zandrel");
    setCell(form->AnywhereGrid, 1, 1, "2121");
    // Unchecking the 24- and 32-bit boxes leaves 4, 8, 12 and 16 as the word widths sent to the
    // solver.
    form->WordBitsBoxes[4]->setChecked(false);   // 24
    form->WordBitsBoxes[5]->setChecked(false);   // 32
    form->TransformBoxes[1]->setChecked(false);  // rot90
    form->MsbFirstBox->setChecked(true);
    // Copies the cells and revision before the search so the test can prove the solver got an
    // equal copy and the document stayed unchanged.
    const std::vector<uint8_t> cells(main->document().Cells().begin(), main->document().Cells().end());
    const uint64_t revision = main->document().revision();
    search();

    const auto call = lastCall();
    // The fixture's `record` stores the calling thread's id, so a differing id shows the solver
    // ran off the test's thread.
    EXPECT_NE(call.thread, std::this_thread::get_id()) << "the search runs on a worker";
    EXPECT_EQ(call.cells, cells);
    ASSERT_EQ(call.constraints.at.size(), 3u);
    EXPECT_EQ(call.constraints.at[0].address, 0);
    EXPECT_EQ(call.constraints.at[0].bytes, (std::vector<uint8_t>{0x48, 0x65}));
    EXPECT_EQ(call.constraints.at[0].mask, (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(call.constraints.at[1].address, 16);
    EXPECT_EQ(call.constraints.at[1].bytes, (std::vector<uint8_t>{0x5A}));
    EXPECT_EQ(call.constraints.at[1].mask, (std::vector<uint8_t>{0xF0}));
    EXPECT_EQ(call.constraints.at[2].address, 32);
    ASSERT_EQ(call.constraints.anywhere.size(), 2u);
    EXPECT_EQ(call.constraints.anywhere[0], (std::vector<uint8_t>{'Z', 'a', 'n', 'd', 'r', 'e', 'l'}));
    EXPECT_EQ(call.constraints.anywhere[1], (std::vector<uint8_t>{0x21, 0x21}));
    EXPECT_EQ(call.space.wordBits, (std::vector<int32_t>{4, 8, 12, 16}));
    // Eight transforms less the unchecked Rot90 leaves seven, and the next check proves Rot90 is
    // the one missing.
    EXPECT_EQ(call.space.transforms.size(), 7u);
    EXPECT_EQ(std::count(call.space.transforms.begin(), call.space.transforms.end(), GridTransform::Rot90),
              0);
    EXPECT_TRUE(call.space.alsoMsbFirst);
    EXPECT_TRUE(call.space.scripts.empty());
    // The document's own row width first, then the powers of two that divide its 1024 cells.
    EXPECT_EQ(call.space.rowWidths, (std::vector<int32_t>{1024, 16, 32, 64, 128, 256, 512}));
    EXPECT_EQ(call.top, TFindLayoutForm::kTop);

    EXPECT_EQ(main->document().revision(), revision) << "a search never touches the document";
    // An empty result is reported in the notes rather than by a dialog box.
    EXPECT_EQ(form->NotesLabel->text().toStdString(), "No layout was found.");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FindLayoutTest, TheLayoutLibraryIsSearchedWhenChosen) {
    openWindowOn(smallRom());
    answer({});
    // `openWindowOn` unchecks the library box, so this test turns it back on to have the library's
    // scripts included.
    form->LibraryBox->setChecked(true);
    search();
    // The scripts the "Layout library" menu lists, each read from its file.
    const std::vector<std::shared_ptr<const LayoutScript>>& scripts = lastCall().space.scripts;
    ASSERT_FALSE(scripts.empty()) << "the layout library is found beside the program";
    // The scripts must match the "Layout library" menu one for one and in the same order, each
    // file name equal to its item's tooltip.
    ASSERT_EQ(scripts.size(), main->LayoutLibraryItems.size());
    for (size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_EQ(scripts[i]->fileName, main->LayoutLibraryItems[i]->toolTip().toStdString());
        EXPECT_FALSE(scripts[i]->text.empty());
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FindLayoutTest, ResultsShowScoreExactnessFreeOutputsDescriptionAndFirstBytes) {
    openWindowOn(smallRom());
    SolverCandidate inverted = RowsOfEightBytes();
    inverted.invert = true;
    SolverCandidate loose = RowsOfEightBytes();
    loose.transform = GridTransform::FlipX;
    loose.freeOutputs = 2;
    SolverResult result;
    // Row 0 is the plain reading, row 1 the flipped candidate with two free outputs, row 2 the
    // inverted one that meets 14 of 16 known bits.
    result.candidates = {Scored(RowsOfEightBytes(), 16, 16), Scored(loose, 16, 16), Scored(inverted, 14, 16)};
    result.knownBits = 16;
    // `settledButDifferent` of 2 is what produces the note that two different exports meet every
    // known bit.
    result.settledButDifferent = 2;
    answer(result);
    setCell(form->KnownBytesGrid, 0, 0, "0");
    setCell(form->KnownBytesGrid, 0, 1, "4865");
    search();

    ASSERT_EQ(form->ResultsGrid->rowCount(), 3);
    const std::vector<uint8_t> plain = exportOf(*main, result.candidates[0]);
    const std::vector<uint8_t> negative = exportOf(*main, result.candidates[2]);
    struct Row {
        const char* score;
        const char* exact;
        const char* free;
        std::string description;
    };
    // Scores are matched over known bits as a percentage: 16/16 gives "100%", and 14/16 gives
    // "87.5%" with "no" in the exact column.
    const Row rows[] = {{"100%", "yes", "0", result.candidates[0].description()},
                        {"100%", "yes", "2", result.candidates[1].description()},
                        {"87.5%", "no", "0", result.candidates[2].description()}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(resultText(row, kScore), rows[row].score) << row;
        EXPECT_EQ(resultText(row, kExact), rows[row].exact) << row;
        EXPECT_EQ(resultText(row, kFree), rows[row].free) << row;
        EXPECT_EQ(resultText(row, kDescription), rows[row].description) << row;
    }
    EXPECT_EQ(resultText(0, kHex), HexHead(plain, 16));
    // The plain candidate reads the file's own bytes, so its first 16 bytes are the test text.
    EXPECT_EQ(resultText(0, kAscii), "Hello, Zandrel!!") << "rows of eight cells read as the file's bytes";
    EXPECT_EQ(resultText(2, kHex), HexHead(negative, 16));
    // Inversion flips every bit, so the inverted candidate's hex head must differ from the plain
    // one.
    EXPECT_NE(resultText(0, kHex), resultText(2, kHex));

    const std::string notes = form->NotesLabel->text().toStdString();
    EXPECT_NE(notes.find("2 different exports meet every known bit: more known bytes would settle it."),
              std::string::npos)
        << notes;
    // The free-outputs note follows only the best candidate in row 0, which has none, even though
    // row 1 has two.
    EXPECT_EQ(notes.find("outputs free"), std::string::npos) << "the best candidate has none: " << notes;
}

TEST_F(FindLayoutTest, ChoosingAResultPreviewsItsBytes) {
    openWindowOn(smallRom());
    SolverCandidate turned = RowsOfEightBytes();
    turned.transform = GridTransform::Rot180;
    SolverResult result;
    result.candidates = {Scored(RowsOfEightBytes(), 8, 8), Scored(turned, 3, 8)};
    answer(result);
    setCell(form->KnownBytesGrid, 0, 0, "0");
    setCell(form->KnownBytesGrid, 0, 1, "48");
    search();

    // Selecting row 1 and then row 0 checks that the preview follows every selection change, not
    // only the first one.
    for (int row : {1, 0}) {
        form->ResultsGrid->selectRow(row);
        const std::vector<uint8_t> bytes = exportOf(*main, result.candidates[static_cast<size_t>(row)]);
        EXPECT_EQ(form->PreviewMemo->toPlainText().toStdString(),
                  DumpText(bytes.data(), static_cast<int32_t>(bytes.size())))
            << row;
        EXPECT_TRUE(form->ApplyButton->isEnabled());
    }
    // 1024 cells read as 8-bit words give 128 bytes.
    EXPECT_EQ(form->PreviewNoteLabel->text().toStdString(), "128 bytes.");
}

TEST_F(FindLayoutTest, CancelStopsTheSearchPartWayAndKeepsWhatItFound) {
    openWindowOn(smallRom());
    SolverResult result;
    result.candidates = {Scored(RowsOfEightBytes(), 5, 8)};
    // The slow solver steps once a millisecond until its progress reports stop, so Cancel lands
    // part way through the run.
    answerSlowly(result);
    setCell(form->KnownBytesGrid, 0, 0, "0");
    setCell(form->KnownBytesGrid, 0, 1, "48");
    QTest::mouseClick(form->SearchButton, Qt::LeftButton);
    // No wait here: right after the click the search must already be running, with Search disabled
    // and Cancel enabled.
    ASSERT_TRUE(form->searching());
    EXPECT_FALSE(form->SearchButton->isEnabled());
    EXPECT_TRUE(form->CancelButton->isEnabled());
    // The window goes on handling events: the bar follows the worker.
    QTRY_VERIFY_WITH_TIMEOUT(form->SearchProgressBar->value() > 0, 5000);

    QTest::mouseClick(form->CancelButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->searching(); }, 5000));
    // Fewer than 10000 advances means the solver's loop ended on the stop answer rather than by
    // running to the end.
    EXPECT_LT(lastCall().advances, 10000) << "stopped part way";
    EXPECT_TRUE(form->SearchButton->isEnabled());
    EXPECT_FALSE(form->CancelButton->isEnabled());
    ASSERT_EQ(form->ResultsGrid->rowCount(), 1);
    // The partial result is still shown: 5 of 8 known bits gives "62.5%".
    EXPECT_EQ(resultText(0, kScore), "62.5%");
    const std::string notes = form->NotesLabel->text().toStdString();
    EXPECT_NE(notes.find("The search was stopped: these are the candidates found before."), std::string::npos)
        << notes;
    EXPECT_NE(notes.find("No candidate meets every known bit"), std::string::npos) << notes;
}

TEST_F(FindLayoutTest, ClosingTheWindowDuringASearchStopsItAndDropsItsAnswer) {
    openWindowOn(smallRom());
    SolverResult result;
    result.candidates = {Scored(RowsOfEightBytes(), 8, 8)};
    answerSlowly(result);
    QTest::mouseClick(form->SearchButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form->SearchProgressBar->value() > 0, 5000);
    // Closing must stop and join the worker before `close()` returns, which the next check relies
    // on without waiting.
    form->close();
    EXPECT_FALSE(form->searching()) << "the worker was stopped and joined";
    EXPECT_LT(lastCall().advances, 10000);
    // Gives any late answer a chance to be delivered; the grid must stay empty because a closed
    // window drops it.
    QTest::qWait(50);
    EXPECT_EQ(form->ResultsGrid->rowCount(), 0);
    EXPECT_TRUE(form->SearchButton->isEnabled());
}

TEST_F(FindLayoutTest, TheProgramEndingDuringASearchStopsTheWorker) {
    openWindowOn(smallRom());
    answerSlowly({});
    QTest::mouseClick(form->SearchButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form->SearchProgressBar->value() > 0, 5000);
    // Closing all windows ends the program; a worker still running would reach all 10000 advances
    // instead.
    closeWindows();
    EXPECT_LT(lastCall().advances, 10000);
}

TEST_F(FindLayoutTest, ApplyMakesTheLayoutTheDocumentsAndTheByteViewShowsThePreview) {
    openWindowOn(smallRom());
    // Rows of 8 cells transposed: rows of 128 cells, 16 columns for each of 8 outputs, order reversed.
    SolverCandidate transposed = RowsOfEightBytes();
    transposed.transform = GridTransform::Transpose;
    transposed.bitsPerOutput = 16;
    transposed.order = {7, 6, 5, 4, 3, 2, 1, 0};
    transposed.invert = true;
    SolverResult result;
    result.candidates = {Scored(RowsOfEightBytes(), 8, 8), Scored(transposed, 8, 8)};
    answer(result);
    setCell(form->KnownBytesGrid, 0, 0, "0");
    setCell(form->KnownBytesGrid, 0, 1, "48");
    search();
    // 1024 cells read as 8-bit words always export 128 bytes, whatever the transform and order.
    const std::vector<uint8_t> expected = exportOf(*main, transposed);
    ASSERT_EQ(expected.size(), 128u);

    // Selects the transposed candidate in row 1 and keeps its preview so the byte view can be
    // compared with it after Apply.
    form->ResultsGrid->selectRow(1);
    const std::string preview = form->PreviewMemo->toPlainText().toStdString();
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);

    EXPECT_TRUE(dialogs.boxes.empty());
    // Apply writes the candidate into the main window's edits and runs the full refresh, so the
    // document's row width, output bit order and export all change.
    EXPECT_EQ(main->BitsPerRowEdit->text(), "128");
    EXPECT_EQ(main->BitsPerOutputEdit->text(), "16");
    EXPECT_EQ(main->document().BitsPerRow(), 128) << "the full refresh ran";
    EXPECT_EQ(main->document().OutputBitOrder()[0], 7);
    EXPECT_EQ(main->document().ExportData(), expected);
    // After Apply, the byte view must show exactly what the preview showed for the selected row.
    EXPECT_EQ(byteViewDump(*hexForm), preview);
    EXPECT_EQ(std::vector<uint8_t>(hexForm->ByteCopy(), hexForm->ByteCopy() + hexForm->ByteCopyLen()),
              expected);
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Standard layout");
}

TEST_F(FindLayoutTest, ApplyOfAScriptCandidateShowsTheScriptAsTheLayout) {
    openWindowOn(smallRom());
    SolverCandidate scripted;
    scripted.bitsPerRow = 64;
    scripted.wordBits = 8;
    scripted.order = {0, 1, 2, 3, 4, 5, 6, 7};
    // A Lua script that maps each cell to byte `i // 8` and bit `7 - i % 8`; its `name` is what
    // the layout label must show after Apply.
    scripted.script = std::make_shared<const LayoutScript>(LayoutScript{
        "bytes.lua",
        "word_bits = 8\nname = \"Bytes along the rows\"\n"
        "function cell_to_bit(row, col)\n  local i = row * cols + col\n  return i // 8, 7 - i % 8\nend\n",
        {}});
    SolverResult result;
    result.candidates = {Scored(scripted, 8, 8)};
    answer(result);
    search();
    form->ResultsGrid->selectRow(0);
    const std::string preview = form->PreviewMemo->toPlainText().toStdString();
    ASSERT_FALSE(preview.empty());
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);

    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(main->BitsPerRowEdit->text(), "64");
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Bytes along the rows");
    EXPECT_EQ(byteViewDump(*hexForm), preview);
}

TEST_F(FindLayoutTest, ApplyAfterTheCellsChangedIsRefusedAndChangesNothing) {
    openWindowOn(smallRom());
    SolverResult result;
    result.candidates = {Scored(RowsOfEightBytes(), 8, 8)};
    answer(result);
    search();
    // Selecting all and inverting the selection changes the cells after the search, so the result
    // found no longer fits them.
    main->SelAllButtonClick();
    main->InvertSelButtonClick();
    // The revision is read after the change, so the check below proves that the refused Apply
    // changes nothing further.
    const uint64_t revision = main->document().revision();
    form->ResultsGrid->selectRow(0);
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_EQ(dialogs.boxes.back().text,
              "The cells changed after the search. Search again to find their layout.");
    EXPECT_EQ(main->document().revision(), revision);
    // The row width stays at the document's original 1024 rather than the candidate's 8.
    EXPECT_EQ(main->BitsPerRowEdit->text(), "1024");
}

TEST_F(FindLayoutTest, MalformedInputIsRefusedInTheProgramsWordsAndKeptAsTyped) {
    struct Case {
        const char* address;
        const char* hex;
        const char* mask;
        const char* anywhereHex;
        const char* message;
    };
    // Each case differs in one field; the last case leaves the known-bytes row empty so that only
    // the odd-length anywhere hex is refused.
    const Case cases[] = {
        {"zz", "01", "", "", "The address \"zz\" is not a number."},
        {"-1", "01", "", "", "The address \"-1\" is negative."},
        {"", "01", "", "", "The address \"\" is not a number."},
        {"4", "123", "", "", "The hex text \"123\" has an odd number of digits."},
        {"4", "0G", "", "", "The hex text \"0G\" holds \"G\", which is not a hex digit."},
        {"4", "0102", "FF", "", "The mask \"FF\" is not as long as the hex text \"0102\"."},
        {"4", "", "FF", "", "The known bytes at address \"4\" have no hex text."},
        {"", "", "", "ABC", "The hex text \"ABC\" has an odd number of digits."},
    };
    openWindowOn(smallRom());
    answer({});
    for (const Case& c : cases) {
        // Boxes are cleared each round so the count and text checked belong to this case alone.
        dialogs.boxes.clear();
        // Every case rewrites the same row 0 cells, replacing the previous case's input.
        setCell(form->KnownBytesGrid, 0, 0, c.address);
        setCell(form->KnownBytesGrid, 0, 1, c.hex);
        setCell(form->KnownBytesGrid, 0, 2, c.mask);
        setCell(form->AnywhereGrid, 0, 1, c.anywhereHex);
        QTest::mouseClick(form->SearchButton, Qt::LeftButton);
        EXPECT_FALSE(form->searching()) << c.message;
        ASSERT_EQ(dialogs.count("message"), 1u) << c.message;
        EXPECT_EQ(dialogs.boxes.back().text, c.message);
        // A refused search must keep the text as typed so it can be corrected in place.
        EXPECT_EQ(form->KnownBytesGrid->item(0, 1)->text().toStdString(), c.hex) << "the input stays";
    }
    // No case may reach the solver.
    EXPECT_EQ(calls(), 0);
}

TEST_F(FindLayoutTest, NothingToTryIsRefused) {
    struct Case {
        const char* what;
        std::function<void(TFindLayoutForm&)> choose;
        const char* message;
    };
    const Case cases[] = {
        {"no word width and no library",
         [](TFindLayoutForm& f) {
             for (QCheckBox* box : f.WordBitsBoxes) box->setChecked(false);
         },
         "Choose at least one word width to try, or the scripts of the layout library."},
        {"no transform",
         [](TFindLayoutForm& f) {
             for (QCheckBox* box : f.TransformBoxes) box->setChecked(false);
         },
         "Choose at least one transform to try."},
    };
    openWindowOn(smallRom());
    answer({});
    for (const Case& c : cases) {
        // All boxes are checked again before each case so one case's unchecking cannot leak into
        // the next.
        for (QCheckBox* box : form->WordBitsBoxes) box->setChecked(true);
        for (QCheckBox* box : form->TransformBoxes) box->setChecked(true);
        c.choose(*form);
        dialogs.boxes.clear();
        QTest::mouseClick(form->SearchButton, Qt::LeftButton);
        EXPECT_FALSE(form->searching()) << c.what;
        ASSERT_EQ(dialogs.count("message"), 1u) << c.what;
        EXPECT_EQ(dialogs.boxes.back().text, c.message) << c.what;
    }
    EXPECT_EQ(calls(), 0);
}

TEST_F(FindLayoutTest, ASearchThatFailsSaysWhyAndTheWindowGoesOn) {
    openWindowOn(smallRom());
    // A solver that throws `Error`: the worker's failure must reach the user as a message, and the
    // window must be ready for another search.
    form->setSolver([](std::span<const uint8_t>, const SolverConstraints&, const SolverSpace&, int32_t,
                       Progress*) -> SolverResult { throw Error("There is nothing to search."); });
    // `search()` still returns because the form ends its searching state after the solver fails.
    search();
    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_EQ(dialogs.boxes.back().text, "There is nothing to search.");
    EXPECT_TRUE(form->SearchButton->isEnabled());
    EXPECT_EQ(form->ResultsGrid->rowCount(), 0);
}

TEST_F(FindLayoutTest, WithoutConstraintsTheAnswerSaysItIsAWeakSignal) {
    openWindowOn(smallRom());
    SolverCandidate candidate = RowsOfEightBytes();
    candidate.asciiRun = 16;
    SolverResult result;
    result.candidates = {candidate};
    result.weakSignal = true;
    answer(result);
    search();
    // Neither grid was filled, so the solver receives empty constraints and ranks by printable
    // text.
    EXPECT_TRUE(lastCall().constraints.empty());
    // Without known bits, the score column shows the candidate's longest printable run, here 16
    // characters.
    EXPECT_EQ(resultText(0, kScore), "16 chars");
    EXPECT_EQ(
        form->NotesLabel->text().toStdString(),
        "No bytes are known, so the candidates are ranked by the longest printable text: a weak signal.");
}

TEST_F(FindLayoutTest, ALayoutWhoseExportFailsIsShownSoAndNotApplied) {
    openWindowOn(smallRom());
    SolverCandidate failing = RowsOfEightBytes();
    // The script raises a Lua error at level 0, so the message carries no position; exporting this
    // candidate fails.
    failing.script =
        std::make_shared<const LayoutScript>(LayoutScript{"broken.lua", "error('no map here', 0)", {}});
    SolverResult result;
    result.candidates = {Scored(failing, 8, 8)};
    answer(result);
    search();
    // A failing export is marked in the description instead of dropping the row.
    EXPECT_NE(resultText(0, kDescription).find("(its export fails: "), std::string::npos);
    form->ResultsGrid->selectRow(0);
    EXPECT_EQ(form->PreviewNoteLabel->text().toStdString(), "This layout's export fails.");
    const uint64_t revision = main->document().revision();
    // Apply on a failing candidate is refused with a message starting with the same phrase, and
    // the revision stays the same.
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_EQ(dialogs.boxes.back().text.rfind("This layout's export fails: ", 0), 0u)
        << dialogs.boxes.back().text;
    EXPECT_EQ(main->document().revision(), revision);
}

TEST_F(FindLayoutTest, AnAppliedLayoutWhoseScriptFailsPutsEverythingBack) {
    openWindowOn(smallRom());
    const std::vector<uint8_t> cells = cellsNow();
    const ExportOptions options = main->document().options();
    const std::vector<uint8_t> bytes(hexForm->ByteCopy(), hexForm->ByteCopy() + hexForm->ByteCopyLen());
    // Calls `applySolvedLayout` directly, with all-zero cells, a row width of 64 and a script that
    // fails, to reach the failure after Apply has begun changing the document.
    RealizedCandidate realized{std::vector<uint8_t>(cells.size(), 0), main->readLayout(), options};
    realized.layout.BitsPerRow = 64;
    realized.options.script =
        std::make_shared<const LayoutScript>(LayoutScript{"broken.lua", "error('no map here', 0)", {}});
    main->applySolvedLayout(realized);

    ASSERT_EQ(dialogs.count("message"), 1u);
    EXPECT_NE(dialogs.boxes.back().text.find("no map here"), std::string::npos) << dialogs.boxes.back().text;
    // The failure must restore the cells, options, row width edit, layout label and byte view
    // exactly as they were before the call.
    EXPECT_EQ(cellsNow(), cells);
    EXPECT_EQ(main->document().options(), options);
    EXPECT_EQ(main->BitsPerRowEdit->text(), "1024");
    EXPECT_EQ(main->LayoutLabel->accessibleName(), "Standard layout");
    EXPECT_EQ(std::vector<uint8_t>(hexForm->ByteCopy(), hexForm->ByteCopy() + hexForm->ByteCopyLen()), bytes);
}

// The real solver, end to end: a raw ROM read under a hidden layout, some of its bytes typed in;
// the best result, applied, makes the byte view show the hidden layout's export.
TEST_F(FindLayoutTest, TheSolverFindsAHiddenLayoutAndApplyShowsItsBytes) {
    // Builds 512 bytes from a fixed linear congruential sequence, each byte taken from bits 16 to
    // 23 of the state, so the file has no visible pattern and is the same on every run.
    std::string rom;
    for (uint32_t x = 7; rom.size() < 512; x = x * 1103515245u + 12345u)
        rom.push_back(static_cast<char>(x >> 16));
    openWindowOn(rom);
    form->setSolver(SolveLayout);
    SolverCandidate hidden = RowsOfEightBytes();
    // 512 bytes give 4096 cells; at 64 cells a row that is 64 rows.
    hidden.bitsPerRow = 64;
    hidden.transform = GridTransform::Rot90;
    hidden.bitsPerOutput = 8;  // 64 rows after the turn, 8-bit words
    hidden.order = {2, 0, 1, 3, 7, 5, 6, 4};
    hidden.invert = true;
    // The hidden layout's export, computed apart from the window, is both the source of the typed
    // bytes and the expected result.
    const std::vector<uint8_t> truth = exportOf(*main, hidden);
    std::string known;
    // Takes 12 bytes of the truth from byte 100 onward as 24 hex digits, which gives the solver 96
    // known bits.
    for (int k = 0; k < 12; ++k)
        known += QString::asprintf("%02x", truth[static_cast<size_t>(100 + k)]).toStdString();
    setCell(form->KnownBytesGrid, 0, 0, "100");
    setCell(form->KnownBytesGrid, 0, 1, QString::fromStdString(known));
    search();
    ASSERT_GT(form->ResultsGrid->rowCount(), 0);
    // The best result must meet every known bit.
    EXPECT_EQ(resultText(0, 0), "100%");

    form->ResultsGrid->selectRow(0);
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    // The applied top result must reproduce the hidden layout's whole export, not only the 12
    // typed bytes.
    EXPECT_EQ(main->document().ExportData(), truth);
    EXPECT_EQ(std::vector<uint8_t>(hexForm->ByteCopy(), hexForm->ByteCopy() + hexForm->ByteCopyLen()), truth);
}

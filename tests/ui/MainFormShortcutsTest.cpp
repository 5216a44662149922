// The usual keyboard shortcuts, pressed on the real window, and "Open recent" with its section
// of the settings file.

#include <QMenu>
#include <QMenuBar>

#include "MainFormFixture.h"
#include "ui/Text.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// Helpers that press keys on the real main window and read back the selection count and the Open
// recent menu.
class ShortcutsTest : public MainFormTest {
protected:
    /// Shows the window and makes it the active one, as shortcuts need.
    void showActive() {
        // Window shortcuts fire only in the active window, so the window is shown, activated and
        // waited for before any key is pressed.
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        // Away from the layout edits, which keep Ctrl+A for their own text.
        main->BitImageEnView->setFocus();
    }

    // QTest::keyClick takes the key and its modifiers separately, so the combination is split
    // here.
    void press(QKeyCombination key) { QTest::keyClick(main, key.key(), key.keyboardModifiers()); }

    int32_t selectedCells() const {
        int32_t count = 0;
        for (const uint8_t cell : main->document().Cells()) count += (cell & CELL_SELECTED) != 0;
        return count;
    }

    std::vector<std::string> recentItems() const {
        std::vector<std::string> texts;
        for (QAction* action : main->Openrecent1->actions()) texts.push_back(ToStdString(action->text()));
        return texts;
    }
};

}  // namespace

TEST_F(ShortcutsTest, ItemsKeepTheirTextsAndGainTheirKeys) {
    start();
    struct Case {
        QAction* action;
        const char* text;
        QKeySequence key;
    };
    // Undo is checked against the platform's first standard binding rather than a fixed key.
    const Case cases[] = {
        {main->Openfile1, "&Open file...", QKeySequence("Ctrl+O")},
        {main->SaveBin1, "&Save project...", QKeySequence("Ctrl+S")},
        {main->SelectAll1, "Select &all", QKeySequence("Ctrl+A")},
        {main->Unselect1, "U&nselect all", QKeySequence("Ctrl+Shift+A")},
        {main->Invertselectedbits1, "&Invert selected bits", QKeySequence("Ctrl+I")},
        {main->Byteviewhex1, "Byte view... (&hex)", QKeySequence("Ctrl+B")},
        {main->Exit1, "E&xit", QKeySequence("Ctrl+Q")},
        {main->Undo1, "&Undo", QKeySequence::keyBindings(QKeySequence::Undo).value(0)},
        {main->Nextdifference1, "&Next difference", QKeySequence("F3")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToStdString(c.action->text()), c.text);
        EXPECT_EQ(c.action->shortcut(), c.key) << c.text;
    }
}

TEST_F(ShortcutsTest, PressedKeysRunTheirCommands) {
    openDiagonal();
    showActive();
    // openDiagonal gives 64 cells, so Select all counts 64 and Unselect all counts 0.
    press(Qt::CTRL | Qt::Key_A);
    EXPECT_EQ(selectedCells(), 64);
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
    EXPECT_EQ(selectedCells(), 0);

    // Select all and then Invert: cell 0 of the diagonal goes from 1 to 0 and cell 1 from 0 to 1.
    press(Qt::CTRL | Qt::Key_A);
    press(Qt::CTRL | Qt::Key_I);
    EXPECT_EQ(main->document().Cells()[0] & CELL_VALUE, 0) << "the diagonal was inverted";
    EXPECT_EQ(main->document().Cells()[1] & CELL_VALUE, CELL_VALUE);

    press(Qt::CTRL | Qt::Key_B);
    EXPECT_TRUE(hexForm->isVisible());
    // The byte view window took the activation, so the main window is activated again before more
    // keys are pressed.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));

    // The three file commands each ask for their file; Cancel ends them.
    struct FileKey {
        QKeyCombination key;
        bool save;
        const char* defaultExtension;
    };
    // Open must ask with a load dialog, with no extension checked. Save project and Ctrl+E must
    // ask with save dialogs whose default extension holds "bit" and "bin". Each is cancelled by
    // the queued nullopt answer.
    for (const FileKey& c :
         {FileKey{Qt::CTRL | Qt::Key_O, false, nullptr}, FileKey{Qt::CTRL | Qt::Key_S, true, "bit"},
          FileKey{Qt::CTRL | Qt::Key_E, true, "bin"}}) {
        dialogs.fileDialogs.clear();
        dialogs.fileAnswers.push_back(std::nullopt);
        press(c.key);
        ASSERT_EQ(dialogs.fileDialogs.size(), 1u) << c.key.key();
        EXPECT_EQ(dialogs.fileDialogs[0].save, c.save);
        if (c.defaultExtension) {
            EXPECT_NE(dialogs.fileDialogs[0].settings.DefaultExt.find(c.defaultExtension), std::string::npos);
        }
    }

    press(Qt::CTRL | Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(main->BitImageEnView->ZoomX(), 125.0);
    press(Qt::CTRL | Qt::Key_Minus);
    press(Qt::CTRL | Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(main->BitImageEnView->ZoomX(), 80.0);
    press(Qt::CTRL | Qt::Key_0);
    EXPECT_DOUBLE_EQ(main->BitImageEnView->ZoomX(), 100.0);

    dialogs.yesNoCancelAnswers.push_back(Dialogs::Answer::No);  // the changes are not saved
    press(Qt::CTRL | Qt::Key_Q);
    EXPECT_FALSE(main->isVisible());
}

TEST_F(ShortcutsTest, OpenRecentListsTheLastEightLatestFirst) {
    start();
    EXPECT_FALSE(main->Openrecent1->isEnabled());
    EXPECT_EQ(main->File1->actions().at(1), main->Openrecent1->menuAction()) << "right under Open file";
    for (int i = 0; i < 10; ++i) {
        writeFile("rom" + std::to_string(i) + ".txt", "0101\n");
        open("rom" + std::to_string(i) + ".txt");
    }
    // Opened again, rom4 moves to the front instead of being listed twice. The list keeps eight,
    // so rom1 and rom0, the oldest, drop off.
    open("rom4.txt");
    std::vector<std::string> expected = {"&1 " + path("rom4.txt")};
    // Each item is numbered &1 to &8 by its place; expected.size() + 1 is the next place.
    for (int i : {9, 8, 7, 6, 5, 3, 2})
        expected.push_back("&" + std::to_string(expected.size() + 1) + " " +
                           path("rom" + std::to_string(i) + ".txt"));
    EXPECT_EQ(recentItems(), expected);

    // An item opens its file as the open command does.
    main->Openrecent1->actions().at(3)->trigger();
    EXPECT_EQ(main->document().BinDataLen(), 4);
    EXPECT_EQ(recentItems().front(), "&1 " + path("rom7.txt"));
    EXPECT_TRUE(dialogs.boxes.empty());

    // A project saved joins them.
    dialogs.fileAnswers.push_back(path("saved.bit"));
    main->SaveBitProjButtonClick();
    // The saved project goes to the front while the list stays at eight.
    EXPECT_EQ(recentItems().front(), "&1 " + path("saved.bit"));
    EXPECT_EQ(recentItems().size(), 8u);
}

TEST_F(ShortcutsTest, RecentFilesHaveASectionAfterTheWindowsKeys) {
    start();
    main->move(0, 0);
    writeFile("a.txt", "0101\n");
    writeFile("b.txt", "0011\n");
    open("a.txt");
    open("b.txt");
    closeWindows();
    const std::string text = readFile(settingsPath);
    // The section follows the [Export] keys and writes all eight File keys, leaving empty those
    // without a file.
    const size_t recent = text.find("[RecentFiles]\n");
    ASSERT_NE(recent, std::string::npos);
    EXPECT_NE(text.find("OutputBitOrder="), std::string::npos);
    EXPECT_LT(text.find("OutputBitOrder="), recent) << "after the window's keys";
    EXPECT_EQ(text.substr(recent), "[RecentFiles]\nFile1=" + path("b.txt") + "\nFile2=" + path("a.txt") +
                                       "\nFile3=\nFile4=\nFile5=\nFile6=\nFile7=\nFile8=\n");
    // The next start reads them back, in order.
    start();
    // Only the two keys that name a file become items.
    ASSERT_EQ(main->Openrecent1->actions().size(), 2);
    EXPECT_EQ(ToStdString(main->Openrecent1->actions().at(0)->text()), "&1 " + path("b.txt"));
}

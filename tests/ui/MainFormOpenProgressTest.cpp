// Opening a file tells a progress window how far the read has come; Cancel there leaves the
// document, the layout fields, the byte view, the history, the folder of the file dialogs and the
// recent files as they were, and shows no message, not even the file's own warnings.

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "MainFormFixture.h"
#include "ShownState.h"
#include "ui/Text.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

class MainFormOpenProgressTest : public MainFormTest {
protected:
    /// Everything a stopped open must leave as it was.
    std::string everything() const {
        std::string state = ShownState(*main, *hexForm, dialogs);
        state += "\nrevision: " + std::to_string(main->document().revision());
        state += "\nundo: " + ToStdString(main->Undo1->text()) + (main->Undo1->isEnabled() ? " on" : " off");
        state += "\ncompare dialog file: " + main->CompareDialog.FileName;
        state += "\nrecent:";
        for (QAction* action : main->Openrecent1->actions()) state += ' ' + ToStdString(action->text());
        return state;
    }

    /// 16 rows of 16 bits in groups of 4 with a "?" (a warning when it loads), in a folder of its own.
    std::string otherReading() {
        std::filesystem::create_directories(dir / "other");
        std::string text = "0?";
        for (int row = 0; row < 16; ++row) text += "1010 0101 1100 0011\n";
        writeFile("other/rom.txt", text);
        return path("other/rom.txt");
    }
};

}  // namespace

TEST_F(MainFormOpenProgressTest, CancellingAnOpenLeavesEverythingAsItWas) {
    openDiagonal();
    main->Byteviewhex1Click();
    main->InvertSelButton->click();  // a history to keep
    const std::string other = otherReading();
    // The open dialog starts afresh whatever is chosen in it: Cancel in the progress window must
    // leave what Cancel in the file dialog leaves.
    dialogs.fileAnswers.push_back(std::nullopt);
    main->OpenBinFileButtonClick();
    const std::string before = everything();
    ASSERT_NE(hexForm->HexMemo->textLength(), 0);

    dialogs.stopProgressAfter = 1;
    dialogs.fileAnswers.push_back(other);
    main->OpenBinFileButtonClick();
    EXPECT_EQ(dialogs.progressTasks.back(), "Opening " + other);
    EXPECT_EQ(everything(), before);

    // Not stopped, the same open goes through, with the file's warning and in the new folder.
    dialogs.stopProgressAfter = -1;
    dialogs.fileAnswers.push_back(other);
    main->OpenBinFileButtonClick();
    EXPECT_EQ(main->document().BinDataLen(), 16 * 16 + 1);
    EXPECT_EQ(main->BitsPerOutputEdit->text(), "5");
    EXPECT_EQ(main->WorkingDir(), path("other/"));
    EXPECT_EQ(dialogs.count("message"), 1u);
}

TEST_F(MainFormOpenProgressTest, CancellingTheReadOfAReadingToCompareChangesNothing) {
    openDiagonal();
    const std::string other = otherReading();
    dialogs.fileAnswers.push_back(std::nullopt);
    main->Comparewith1Click();
    const std::string before = everything();
    dialogs.stopProgressAfter = 1;
    dialogs.fileAnswers.push_back(other);
    main->Comparewith1Click();
    EXPECT_EQ(dialogs.progressTasks.back(), "Opening " + other);
    EXPECT_EQ(everything(), before);
}

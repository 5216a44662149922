// A file named on the command line opens at start exactly as the open command opens a file chosen
// in its dialog; without one the start is as before.

#include <QPushButton>

#include "MainFormFixture.h"
#include "ShownState.h"

using namespace zandrel;
using zandrel::testing::MainFormTest;

namespace {

/// A file to open, and what its content is.
struct FileCase {
    const char* name;
    std::string content;  ///< nothing is written when empty
};

const std::string kZeroOutputsProject = std::string("BitsPerOutput = 0\nBinDataLen = 1\n\n") + '\x01';

const FileCase kFiles[] = {
    {"rom.txt", "0101 1100\n1111 0000\n"},
    {"ROM.TXT", "01"},
    {"rom.bin", std::string("\x01\x80\xff", 3)},
    {"rom.bit", std::string("BitsPerRow = 8\nBitsPerOutput = 2\nReverseOutputs = 1\nBinDataLen = 4\n\n") +
                    std::string("\x01\x05\x00\x04", 4)},
    {"short.bit", "BinDataLen = 9\n\n\x01"},  // cut short: the loader's message, nothing changes
    {"zero.bit", kZeroOutputsProject},        // loads, but its layout cannot be shown
    {"missing.bin", ""},                      // does not exist: the loader's message
};

}  // namespace

class MainFormOpenAtStartTest : public MainFormTest {
protected:
    std::string shownState() const { return zandrel::testing::ShownState(*main, *hexForm, dialogs); }
};

TEST_F(MainFormOpenAtStartTest, AFileGivenAtStartOpensAsTheOpenCommandOpensIt) {
    for (const FileCase& file : kFiles)
        if (!file.content.empty()) writeFile(file.name, file.content);
    for (const FileCase& file : kFiles) {
        start();
        // Through the button, as the user gives the command: an error goes to the general report.
        dialogs.fileAnswers.push_back(path(file.name));
        main->OpenBinFileButton->click();
        const std::string byOpenCommand = shownState();
        closeWindows();
        dialogs.boxes.clear();

        dialogs.fileDialogs.clear();
        start(path(file.name));
        EXPECT_EQ(shownState(), byOpenCommand) << file.name;
        EXPECT_TRUE(dialogs.fileDialogs.empty()) << file.name;
        closeWindows();
        dialogs.boxes.clear();
    }
}

TEST_F(MainFormOpenAtStartTest, TheFolderOfTheFileGivenAtStartIsKeptInTheSettings) {
    writeFile("rom.bin", "\x01");
    start(path("rom.bin"));
    closeWindows();
    EXPECT_NE(readFile(settingsPath).find("WorkingDir=" + dir.string() + "/\n"), std::string::npos);
}

TEST_F(MainFormOpenAtStartTest, AFileThatFailsToShowAtStartIsReportedAndTheProgramGoesOn) {
    // The project's layout cannot be shown: the refresh after the open fails as after the open
    // command, with the general error report, and the windows stay.
    writeFile("zero.bit", kZeroOutputsProject);
    start(path("zero.bit"));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.boxes.back().text, "Division by zero.");
    EXPECT_EQ(main->windowTitle().toStdString(), "Zandrel: " + path("zero.bit"));
}

TEST_F(MainFormOpenAtStartTest, WithoutAFileTheStartIsUnchanged) {
    start();
    EXPECT_EQ(main->windowTitle().toStdString(), kApplicationTitle);
    EXPECT_EQ(main->document().BinDataLen(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(dialogs.fileDialogs.empty());
}

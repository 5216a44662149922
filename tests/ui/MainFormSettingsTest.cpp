/*
 * Checks the settings file across starts. The first exit writes every key in a fixed order, and a
 * start reads each value by its own rule, falling back where it cannot. A later exit rewrites an
 * existing file in place, keeping unknown keys and comments. A layout that cannot be shown is not
 * saved at exit, and a start that fails with DivisionByZero leaves the file untouched.
 */
#include "MainFormFixture.h"
#include "core/Errors.h"

using namespace zandrel;
using zandrel::testing::MainFormTest;

namespace {

// Space-separated 0 up to outputs - 1, so identity(3) gives "0 1 2"; the first-run file holds
// identity(32) as its bit order.
std::string identity(int outputs) {
    std::string text;
    for (int i = 0; i < outputs; ++i) text += (i ? " " : "") + std::to_string(i);
    return text;
}

}  // namespace

TEST_F(MainFormTest, FirstRunWritesAllFifteenKeysInOrder) {
    start();
    // Placing the window at 0,0 fixes the Top and Left values the expected text holds.
    main->move(0, 0);
    chooseFolder("/roms/");
    closeWindows();
    EXPECT_EQ(readFile(settingsPath),
              "[ZandrelForm]\nTop=0\nLeft=0\nWidth=1260\nHeight=368\nBitSizeX=4\nBitSizeY=4\nBitGap=2\n"
              "ColGap=4\nBitsPerRow=1024\nBitsPerOutput=32\nWorkingDir=/roms/\n[Export]\nReverseOutputs=0\n"
              "ReverseWithinOutCol=0\nROMLayout=0\nOutputBitOrder=" +
                  identity(32) + "\n");
}

// BitSizeX given in hex reads as 16, a non-number BitsPerRow keeps 1024, and a negative BitGap is
// kept. ROMLayout=257 reads as 1, and the eight listed order entries fill the first eight places
// while entry 8 keeps its own index.
TEST_F(MainFormTest, SettingsAreReadByTheirRules) {
    writeFile("zandrel.ini",
              "[ZandrelForm]\nWidth=900\nHeight=300\nBitSizeX=0x10\nBitsPerRow=abc\nBitGap=-1\n"
              "WorkingDir=/data/roms/\n[Export]\nROMLayout=257\nReverseOutputs=1\nOutputBitOrder=7 6 5 4 3 2 "
              "1 0\n");
    start();
    EXPECT_EQ(main->BitSizeXEdit->text(), "16");
    EXPECT_EQ(main->BitsPerRowEdit->text(), "1024");
    EXPECT_EQ(main->BitGapEdit->text(), "-1");
    EXPECT_EQ(main->width(), 900 - 16);
    const Document& doc = main->document();
    EXPECT_EQ(main->WorkingDir(), "/data/roms/");
    EXPECT_EQ(doc.ROMLayout(), 1);
    EXPECT_EQ(doc.ReverseOutputs(), 1);
    EXPECT_EQ(doc.ReverseWithinOutCol(), 0);
    EXPECT_EQ(doc.OutputBitOrder()[0], 7);
    EXPECT_EQ(doc.OutputBitOrder()[7], 0);
    EXPECT_EQ(doc.OutputBitOrder()[8], 8);
    EXPECT_EQ(doc.EndianMode(), 1) << "no file holds the endianness";
}

TEST_F(MainFormTest, LaterRunsUpdateTheFileInPlace) {
    // The sections are in the other order, with a comment and an unknown key; the rewrite must
    // keep them and add the missing keys after each section's own.
    writeFile("zandrel.ini", "[Export]\nROMLayout=1\n; mine\n[ZandrelForm]\nBitsPerRow=64\nExtra=kept\n");
    start();
    main->BitSizeXEdit->setText("not a number");
    closeWindows();
    const std::string text = readFile(settingsPath);
    // rfind from position 0 checks that the file starts with this text.
    EXPECT_EQ(
        text.rfind("[Export]\nROMLayout=1\n; mine\nReverseOutputs=0\nReverseWithinOutCol=0\nOutputBitOrder=",
                   0),
        0u)
        << text;
    EXPECT_NE(text.find("[ZandrelForm]\nBitsPerRow=64\nExtra=kept\nTop="), std::string::npos) << text;
    EXPECT_NE(text.find("BitSizeX=4\n"), std::string::npos) << "an unreadable edit saves its fallback";
}

TEST_F(MainFormTest, ALayoutThatCannotBeShownIsNotSavedAndTheNextStartOpens) {
    start();
    chooseFolder("/kept/");
    main->BitsPerRowEdit->setText("64");
    enterIn(main->BitsPerRowEdit);  // the last layout that worked: 64 bits in 2 outputs
    main->BitsPerRowEdit->setText("128");
    main->BitsPerOutputEdit->setText("0");  // typed, no Enter
    closeWindows();
    const std::string text = readFile(settingsPath);
    // Only the layout confirmed with Enter is saved: 64 bits per row in 32-bit outputs gives the
    // two-entry order "0 1", and the typed 128 and 0 are dropped.
    EXPECT_NE(text.find("BitsPerRow=64\nBitsPerOutput=32\n"), std::string::npos) << text;
    EXPECT_NE(text.find("WorkingDir=/kept/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OutputBitOrder=0 1\n"), std::string::npos) << text;

    // The next start opens with that layout, and an exit writes the same file again.
    start();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(main->BitsPerOutputEdit->text(), "32");
    closeWindows();
    EXPECT_EQ(readFile(settingsPath), text);
}

TEST_F(MainFormTest, AFailedStartLeavesTheSettingsFileAsItWas) {
    const std::string settings = "[ZandrelForm]\nBitsPerOutput=0\n[Export]\nOutputBitOrder=3 2 1 0\n";
    writeFile("zandrel.ini", settings);
    // The failed start must leave the file byte for byte as written above.
    EXPECT_THROW(start(), DivisionByZero);
    EXPECT_EQ(readFile(settingsPath), settings);
}

TEST_F(MainFormTest, AStartUpLayoutThatDividesByZeroIsAStartUpError) {
    writeFile("zandrel.ini", "[ZandrelForm]\nBitsPerOutput=0\n");
    EXPECT_THROW(start(), DivisionByZero);
}

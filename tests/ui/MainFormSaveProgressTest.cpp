// "Save image" tells a progress window of every row it writes; Cancel there leaves the earlier
// file as it was and shows nothing more.

#include "MainFormFixture.h"

using namespace zandrel;
using namespace zandrel::testing;

TEST_F(MainFormTest, CancellingAPictureSaveLeavesTheEarlierFile) {
    openDiagonal();
    const std::string picture = path("rom.bmp");
    dialogs.fileAnswers.push_back(picture);
    main->SaveImageButtonClick();
    const std::string earlier = readFile(picture);
    ASSERT_FALSE(earlier.empty());
    ASSERT_FALSE(dialogs.progressTasks.empty());
    EXPECT_EQ(dialogs.progressTasks.back(), "Saving the picture");

    // Another picture, stopped after a few rows.
    main->BitSizeXEdit->setText("9");
    enterIn(main->BitSizeXEdit);
    dialogs.stopProgressAfter = 3;
    dialogs.fileAnswers.push_back(picture);
    main->SaveImageButtonClick();
    EXPECT_EQ(readFile(picture), earlier);
    EXPECT_TRUE(dialogs.boxes.empty()) << "a cancelled save is no error";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files += entry.path().extension() != ".ini";
    EXPECT_EQ(files, 2u) << "rom.txt and rom.bmp, and no unfinished file";

    // Not stopped, the save replaces it.
    dialogs.stopProgressAfter = -1;
    dialogs.fileAnswers.push_back(picture);
    main->SaveImageButtonClick();
    EXPECT_NE(readFile(picture), earlier);
}

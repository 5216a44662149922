// The settings of a program whose folder cannot be written go to the user's settings file, and the
// next start reads them from there; in a writable folder they stay beside the program.

#include "MainFormFixture.h"
#include "app/SettingsPlace.h"

using namespace zandrel;
using zandrel::testing::MainFormTest;

class MainFormSettingsPlaceTest : public MainFormTest {
protected:
    /// Runs the program once as installed in `bin/`, whose folder is writable or not: the windows
    /// are made with the settings at the place chosen for it, `change` runs, and the windows close.
    void runOnce(bool folderWritable, const std::function<void()>& change) {
        const SettingsPlace place = ChooseSettingsPlace(beside(), folderWritable, user());
        windows = std::make_unique<ProgramWindows>(dialogs, [place] { return OpenSettings(place); });
        main = &windows->main();
        change();
        closeWindows();
    }

    std::string beside() const { return path("bin/zandrel.ini"); }
    std::string user() const { return path("config/zandrel/zandrel.ini"); }
};

TEST_F(MainFormSettingsPlaceTest, SettingsSurviveInTheirPlaceFromOneRunToTheNext) {
    struct Case {
        const char* name;
        bool folderWritable;
        std::string writtenTo;
        std::string untouched;
    };
    const Case cases[] = {
        {"writable folder", true, beside(), user()},
        {"read-only folder", false, user(), beside()},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "bin");
        runOnce(c.folderWritable, [&] {
            main->move(0, 0);
            main->BitsPerRowEdit->setText("64");
            chooseFolder("/roms/");
        });
        EXPECT_EQ(readFile(c.writtenTo),
                  "[ZandrelForm]\nTop=0\nLeft=0\nWidth=1260\nHeight=368\nBitSizeX=4\nBitSizeY=4\nBitGap=2\n"
                  "ColGap=4\nBitsPerRow=64\nBitsPerOutput=32\nWorkingDir=/roms/\n[Export]\nReverseOutputs=0\n"
                  "ReverseWithinOutCol=0\nROMLayout=0\nOutputBitOrder=0 1\n")
            << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.untouched)) << c.name;

        runOnce(c.folderWritable, [&] {
            EXPECT_EQ(main->BitsPerRowEdit->text(), "64") << c.name;
            EXPECT_EQ(main->WorkingDir(), "/roms/") << c.name;
        });
        EXPECT_TRUE(dialogs.boxes.empty()) << c.name;
    }
}

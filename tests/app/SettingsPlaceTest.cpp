/*
 * Tests where the settings file lives and how it is used. The cases cover the name beside the
 * executable, the user's fallback name from XDG_CONFIG_HOME or HOME, and the folder-writability
 * check. They also cover ChooseSettingsPlace's pick of a file to read and a file to write, and a
 * SettingsStore that reads one file and flushes to the other. The fixture gives each test a fresh
 * temporary tree named by process id and test name. The tree has a bin folder for the file beside
 * the executable and a config path that tests create only when a case needs the user file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SettingsPlace.h"
#include "core/Errors.h"

using namespace zandrel;
namespace fs = std::filesystem;

namespace {

class SettingsPlaceTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps tests apart; remove_all
        // clears what an earlier interrupted run left.
        dir_ = fs::temp_directory_path() / ("zandrel-place-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        beside_ = (dir_ / "bin" / "zandrel.ini").string();
        user_ = (dir_ / "config" / "zandrel" / "zandrel.ini").string();
    }
    void TearDown() override {
        std::error_code ignored;
        // One test takes write permission from bin, so it is given back before removal. The
        // error_code overloads keep cleanup from throwing.
        fs::permissions(dir_ / "bin", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    static void writeFile(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path dir_;
    std::string beside_;
    std::string user_;
};

}  // namespace

// Only the file name's own extension is replaced; a dot in a folder name, as in z.app, is not
// taken for one, and a bare name gains .ini.
TEST(SettingsFileNameTest, TheExtensionOfTheExecutableBecomesIni) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/zandrel", "/usr/bin/zandrel.ini"},
        {"/opt/z.app/zandrel", "/opt/z.app/zandrel.ini"},
        {"/home/u/build/zandrel.bin", "/home/u/build/zandrel.ini"},
        {"C:\\tools.d\\zandrel.exe", "C:\\tools.d\\zandrel.ini"},
    };
    for (const auto& [executable, settings] : cases) EXPECT_EQ(SettingsFileName(executable), settings);
}

// XDG_CONFIG_HOME is used only when set, non-empty and absolute; otherwise HOME/.config is used.
// An unset or empty HOME gives an empty name, meaning there is no user file.
TEST(UserSettingsFileNameTest, FollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        std::string file;
    };
    const Case cases[] = {
        {"/x/cfg", "/home/u", "/x/cfg/zandrel/zandrel.ini"},
        {"/x/cfg", nullptr, "/x/cfg/zandrel/zandrel.ini"},
        {nullptr, "/home/u", "/home/u/.config/zandrel/zandrel.ini"},
        {"", "/home/u", "/home/u/.config/zandrel/zandrel.ini"},
        {"relative/cfg", "/home/u", "/home/u/.config/zandrel/zandrel.ini"},  // only absolute paths count
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
    };
    // A null char* cannot be streamed, so unset values are shown as "(unset)".
    for (const Case& c : cases)
        EXPECT_EQ(UserSettingsFileName(c.xdgConfigHome, c.home), c.file)
            << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
}

TEST_F(SettingsPlaceTest, AFolderIsWritableWhenFilesCanBeMadeThere) {
    EXPECT_TRUE(FolderOfFileIsWritable(beside_));
    // A missing folder counts as not writable; the check does not create folders.
    EXPECT_FALSE(FolderOfFileIsWritable((dir_ / "missing" / "zandrel.ini").string()));
    // The superuser ignores permission bits, so the read-only check would fail; it is skipped
    // after the two checks above.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    fs::permissions(dir_ / "bin", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(FolderOfFileIsWritable(beside_));
}

// A SettingsPlace pairs the file to read with the file to write. A writable folder keeps both
// beside the executable, even when a user file exists. A read-only folder reads beside and writes
// the user file until that file exists, then uses it for both. With no user name, both stay
// beside.
TEST_F(SettingsPlaceTest, TheUserFileTakesOverOnlyWhenTheExecutablesFolderCannotBeWritten) {
    struct Case {
        const char* name;
        bool folderWritable;
        bool userFileExists;
        bool userFileKnown;
        SettingsPlace place;
    };
    const Case cases[] = {
        {"writable", true, false, true, {beside_, beside_}},
        {"writable, a user file from elsewhere", true, true, true, {beside_, beside_}},
        {"first run in a read-only folder", false, false, true, {beside_, user_}},
        {"later runs", false, true, true, {user_, user_}},
        {"no home to go to", false, false, false, {beside_, beside_}},
    };
    for (const Case& c : cases) {
        // The user file is recreated per case, so its existence is only what the case states;
        // ChooseSettingsPlace checks the disk for it itself.
        fs::remove_all(dir_ / "config");
        if (c.userFileExists) writeFile(user_, "[ZandrelForm]\n");
        EXPECT_EQ(ChooseSettingsPlace(beside_, c.folderWritable, c.userFileKnown ? user_ : ""), c.place)
            << c.name;
    }
}

// The flush writes the whole file that was read plus the changes. Top is updated in place, and the
// new WorkingDir key goes at the end of its section, before [Export].
TEST_F(SettingsPlaceTest, SettingsMovedToTheUserFileKeepTheirFormatAndComeBackFromThere) {
    const std::string brought = "[ZandrelForm]\nTop=5\nBitsPerRow=64\n[Export]\nROMLayout=1\n";
    writeFile(beside_, brought);

    // The first run where the folder cannot be written reads what came with the program...
    std::unique_ptr<SettingsStore> first = OpenSettings(ChooseSettingsPlace(beside_, false, user_));
    EXPECT_EQ(first->ReadInteger("ZandrelForm", "BitsPerRow", 1024), 64);
    first->WriteInteger("ZandrelForm", "Top", 7);
    first->WriteString("ZandrelForm", "WorkingDir", "/roms/");
    first->Flush();
    // ...and writes to the user's file, in a folder made for it, leaving the old file alone.
    EXPECT_EQ(readFile(user_),
              "[ZandrelForm]\nTop=7\nBitsPerRow=64\nWorkingDir=/roms/\n[Export]\nROMLayout=1\n");
    EXPECT_EQ(readFile(beside_), brought);

    // The next run reads the user's file.
    std::unique_ptr<SettingsStore> next = OpenSettings(ChooseSettingsPlace(beside_, false, user_));
    EXPECT_EQ(next->ReadInteger("ZandrelForm", "Top", 0), 7);
    EXPECT_EQ(next->ReadString("ZandrelForm", "WorkingDir", ""), "/roms/");
}

TEST_F(SettingsPlaceTest, AWritableFolderKeepsTheFileBesideTheExecutable) {
    std::unique_ptr<SettingsStore> settings = OpenSettings(ChooseSettingsPlace(beside_, true, user_));
    settings->WriteInteger("ZandrelForm", "Top", 3);
    settings->Flush();
    EXPECT_EQ(readFile(beside_), "[ZandrelForm]\nTop=3\n");
    // Writing beside the executable never creates the user's config folder.
    EXPECT_FALSE(fs::exists(dir_ / "config"));
}

TEST_F(SettingsPlaceTest, AUserFolderThatCannotBeMadeIsAWriteError) {
    // A plain file named config blocks creating config/zandrel. Opening and writing succeed, and
    // the failure appears only at Flush, naming the user file.
    writeFile((dir_ / "config").string(), "a file where the folder should be");
    std::unique_ptr<SettingsStore> settings = OpenSettings(ChooseSettingsPlace(beside_, false, user_));
    settings->WriteInteger("ZandrelForm", "Top", 3);
    try {
        settings->Flush();
        FAIL() << "expected the write to fail";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + user_);
    }
}

/*
 * Tests the command-line handling that runs before any window. ParseStartupArguments turns an
 * argument list into an action, an optional absolute file path and an error text.
 * AnswerWithoutWindow prints the version, help or a usage error and returns an exit status. It
 * returns no status when the program should go on to run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/StartupArguments.h"

using zandrel::AnswerWithoutWindow;
using zandrel::ParseStartupArguments;
using zandrel::StartupRequest;
using Action = StartupRequest::Action;

namespace {

// A relative file is made absolute against the working directory, so expected paths are built the
// same way.
std::string inCurrentFolder(const std::string& name) {
    return (std::filesystem::current_path() / name).string();
}

}  // namespace

TEST(StartupArgumentsTest, ReadsAFileOrAnOption) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::optional<std::string> file;
    };
    // Paths are normalised, so ".." collapses. "--" ends options, so a dash-led name is a file.
    // --version or --help wins over a file or a later bad option. Only one file is taken, an empty
    // argument is refused, and "-platform" is refused because Qt has already removed its own.
    const Case cases[] = {
        {{}, Action::Run, std::nullopt},
        {{"rom.bin"}, Action::Run, inCurrentFolder("rom.bin")},
        {{"./roms/../rom.txt"}, Action::Run, inCurrentFolder("rom.txt")},
        {{"/data/roms/../chip.bit"}, Action::Run, "/data/chip.bit"},
        {{"--", "-odd name.bin"}, Action::Run, inCurrentFolder("-odd name.bin")},
        {{"--version"}, Action::PrintVersion, std::nullopt},
        {{"rom.bin", "--version"}, Action::PrintVersion, std::nullopt},
        {{"-h"}, Action::PrintHelp, std::nullopt},
        {{"--help", "--bogus"}, Action::PrintHelp, std::nullopt},
        {{"--bogus"}, Action::UsageError, std::nullopt},
        {{"-platform", "offscreen"}, Action::UsageError, std::nullopt},  // Qt takes its own first
        {{"a.bin", "b.bin"}, Action::UsageError, std::nullopt},
        {{""}, Action::UsageError, std::nullopt},
    };
    for (const Case& c : cases) {
        const StartupRequest request = ParseStartupArguments(c.arguments);
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(request.action, c.action) << shown;
        EXPECT_EQ(request.file, c.file) << shown;
        // An error text is set exactly when the action is UsageError.
        EXPECT_EQ(request.error.empty(), c.action != Action::UsageError) << shown;
    }
}

TEST(StartupArgumentsTest, AnswersWhatNeedsNoWindow) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> status;
        std::string out;    ///< the start of what goes to the standard output
        std::string error;  ///< the start of what goes to the standard error
    };
    const Case cases[] = {
        {{"--version"}, 0, std::string("zandrel ") + ZANDREL_VERSION + "\n", ""},
        {{"--help"}, 0, "Usage: zandrel [FILE]\n", ""},
        {{"-x"}, 1, "", "zandrel: unknown option '-x'\nUsage: zandrel [FILE]\n"},
        {{"rom.bin"}, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out, error;
        EXPECT_EQ(AnswerWithoutWindow(ParseStartupArguments(c.arguments), out, error), c.status);
        // Output must start with the expected text and be empty exactly when that is empty. So the
        // plain run case prints nothing and returns no status.
        EXPECT_EQ(out.str().substr(0, c.out.size()), c.out);
        EXPECT_EQ(out.str().empty(), c.out.empty());
        EXPECT_EQ(error.str().substr(0, c.error.size()), c.error);
        EXPECT_EQ(error.str().empty(), c.error.empty());
    }
}

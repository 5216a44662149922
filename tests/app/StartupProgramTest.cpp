// The program's own answers to its command line, from the built executable.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifdef ZANDREL_APP

namespace {

// A status of -1 means the program did not exit normally.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string error;
};

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the program with `arguments` (shell words) under `environment` (env's words).
ProgramRun runProgram(const std::string& environment, const std::string& arguments) {
    // One folder per process, reused by each call and removed before returning.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zandrel-program-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // env applies its words, such as -u to unset a variable, before running the program. Arguments
    // and environment go in unquoted, so the shell splits them into words. Standard input comes
    // from /dev/null so the program cannot wait on it.
    const std::string command = "env " + environment + " '" + ZANDREL_APP + "' " + arguments + " >'" +
                                (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    ProgramRun run;
    // A program killed by a signal gives -1 rather than a status.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readWhole(dir / "out");
    run.error = readWhole(dir / "err");
    std::filesystem::remove_all(dir);
    return run;
}

}  // namespace

TEST(StartupProgramTest, VersionAndHelpNeedNoDisplay) {
    // With every display variable unset, these runs succeed only if they are answered before a
    // display is needed.
    const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    const ProgramRun version = runProgram(noDisplay, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zandrel ") + ZANDREL_VERSION + "\n");
    EXPECT_EQ(version.error, "");

    const ProgramRun help = runProgram(noDisplay, "--help");
    EXPECT_EQ(help.status, 0);
    // rfind at position 0 checks that the help text starts with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: zandrel [FILE]\n", 0), 0u) << help.out;
}

TEST(StartupProgramTest, AnUnknownOptionIsAUsageErrorAfterQtHasTakenItsOwn) {
    // The offscreen platform lets Qt start without a display; Qt consumes "-platform offscreen",
    // leaving only --bogus for the program.
    const ProgramRun run = runProgram("QT_QPA_PLATFORM=offscreen", "-platform offscreen --bogus");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Qt may warn first (about its runtime folder, say).
    EXPECT_NE(run.error.find("zandrel: unknown option '--bogus'\nUsage: zandrel [FILE]\n"), std::string::npos)
        << run.error;
}

#endif

/*
 * Turns the command line into a StartupRequest and answers the requests that need no window.
 * ParseStartupArguments walks the arguments once. The first option other than "--" ends the parse:
 * --version and -h/--help with their own action, anything else as a usage error. Plain words are
 * gathered as files and checked after the loop. AnswerWithoutWindow prints the version, the help
 * or the error and gives the exit status, or returns nothing so the caller goes on to show the
 * windows.
 */
#include "app/StartupArguments.h"

#include <filesystem>
#include <ostream>

namespace zandrel {

namespace {

constexpr const char* kUsageLine = "Usage: zandrel [FILE]";

StartupRequest usageError(std::string error) {
    return {StartupRequest::Action::UsageError, std::nullopt, std::move(error)};
}

/// The file as a full path without "." and ".." steps, as the open dialog gives it.
std::string fullPath(const std::string& file) {
    std::error_code ignored;
    // On failure absolute gives an empty path, and the name is then kept as given.
    // lexically_normal folds "a/./b/../c" into "a/c" without touching the disk, so symbolic links
    // are not followed.
    std::filesystem::path path = std::filesystem::absolute(file, ignored);
    if (path.empty()) path = file;
    return path.lexically_normal().string();
}

}  // namespace

StartupRequest ParseStartupArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // An empty argument and a lone "-" count as file names, and after "--" every argument
        // does, so "-- -x" opens a file named "-x".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--version") {
            return {StartupRequest::Action::PrintVersion, std::nullopt, ""};
        } else if (argument == "-h" || argument == "--help") {
            return {StartupRequest::Action::PrintHelp, std::nullopt, ""};
        } else {
            return usageError("unknown option '" + argument + "'");
        }
    }
    // Checked only after the loop, so "a b --version" prints the version instead of this error.
    if (files.size() > 1) return usageError("only one file can be opened at start");
    if (files.size() == 1 && files[0].empty()) return usageError("the file name is empty");
    StartupRequest request;
    if (!files.empty()) request.file = fullPath(files[0]);
    return request;
}

std::string VersionText() { return std::string("zandrel ") + ZANDREL_VERSION; }

std::string UsageText() {
    return std::string(kUsageLine) +
           "\n"
           "Zandrel: The ROM bit manipulation tool. Shows the bits of a mask ROM as a grid of cells,\n"
           "lets you fix them and exports them as the ROM's bytes.\n"
           "\n"
           "FILE is opened at start as the Open file command opens it: a .bit project, a .txt\n"
           "text of 0 and 1 characters, any other name as raw binary.\n"
           "\n"
           "Options:\n"
           "  -h, --help     print this help and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "The settings are kept in the file beside the program (zandrel.ini); when that folder\n"
           "cannot be written, in $XDG_CONFIG_HOME/zandrel/zandrel.ini (~/.config/zandrel/zandrel.ini\n"
           "when XDG_CONFIG_HOME is not set).\n";
}

std::optional<int> AnswerWithoutWindow(const StartupRequest& request, std::ostream& out,
                                       std::ostream& error) {
    switch (request.action) {
        case StartupRequest::Action::Run:
            return std::nullopt;
        case StartupRequest::Action::PrintVersion:
            out << VersionText() << '\n';
            return 0;
        case StartupRequest::Action::PrintHelp:
            out << UsageText();
            return 0;
        case StartupRequest::Action::UsageError:
            error << "zandrel: " << request.error << '\n'
                  << kUsageLine << "\nTry 'zandrel --help' for more.\n";
            return 1;
    }
    // Reached only for a value outside the four actions.
    return 1;
}

}  // namespace zandrel

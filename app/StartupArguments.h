#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zandrel {

/// What the program was asked to do by its command line.
struct StartupRequest {
    enum class Action {
        Run,           ///< show the windows (and open `file` when there is one)
        PrintVersion,  ///< print VersionText and end
        PrintHelp,     ///< print UsageText and end
        UsageError,    ///< print `error` and the usage line, and end with status 1
    };
    Action action = Action::Run;
    /// The file to open at start, as a full path.
    std::optional<std::string> file;
    /// Why the arguments were not understood, in the program's words.
    std::string error;
};

/// Reads the arguments after the program name: nothing, one file ("--" lets a file name start
/// with "-"), "--version", or "-h" / "--help". A relative file name is taken from the current
/// folder, as a file dialog would give it.
StartupRequest ParseStartupArguments(const std::vector<std::string>& arguments);

/// "zandrel" and the project's version.
std::string VersionText();

/// The help: usage, what FILE does, the options and where the settings are kept.
std::string UsageText();

/// Answers a request that needs no window: the version or the help on `out`, a usage error on
/// `error`. Returns the exit status, or nothing for a request to run.
std::optional<int> AnswerWithoutWindow(const StartupRequest& request, std::ostream& out, std::ostream& error);

}  // namespace zandrel

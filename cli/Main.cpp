// zandrel-cli: the document's loaders, export and project writer for scripts and batch work.

#include <exception>
#include <new>
#include <string>

#include "cli/CliFailure.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/StderrFeedback.h"
#include "core/ErrorText.h"
#include "core/Errors.h"

using namespace zandrel::cli;

namespace {

// Dispatches on the parsed command. Every command except layouts receives the options and the
// shared stderr feedback.
int runCommand(const CliOptions& options, StderrFeedback& feedback) {
    switch (options.command) {
        case Command::Export:
            return runExport(options, feedback);
        case Command::Dump:
            return runDump(options, feedback);
        case Command::SaveProject:
            return runSaveProject(options, feedback);
        case Command::Info:
            return runInfo(options, feedback);
        case Command::Render:
            return runRender(options, feedback);
        case Command::Layouts:
            return runLayouts();
        case Command::Solve:
            return runSolve(options, feedback);
        case Command::Diff:
            return runDiff(options, feedback);
        case Command::Merge:
            return runMerge(options, feedback);
        case Command::ReadPhoto:
            return runReadPhoto(options, feedback);
    }
    // Reached only for a Command value outside the listed enumerators; it gives the usage exit
    // status.
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    ParseResult parsed = parseCommandLine(argc, argv);
    // No options means parsing already ended the run, for example by showing help or reporting a
    // usage error, and its status is returned as it is.
    if (!parsed.options) return parsed.exitStatus;
    StderrFeedback feedback;
    try {
        return runCommand(*parsed.options, feedback);
    } catch (const CliFailure& failure) {
        // An empty message marks a failure that was already reported, for example in the loader's
        // own words, so only its status is returned.
        if (*failure.what() != '\0') reportToStderr(failure.caption(), failure.what());
        return failure.status();
    } catch (const zandrel::Error& error) {
        // Core errors and standard exceptions print their text ending in a full stop, then fall
        // through to the data exit status below.
        reportToStderr("Error", zandrel::WithFullStop(error.what()));
    } catch (const std::bad_alloc&) {
        reportToStderr("Error", "Out of memory.");
    } catch (const std::exception& error) {
        reportToStderr("Error", zandrel::WithFullStop(error.what()));
    }
    return kExitData;
}

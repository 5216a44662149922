#pragma once

#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/StderrFeedback.h"
#include "core/Loaders.h"

namespace zandrel::cli {

/// "bin", "txt" or "bit".
std::string_view inputFormatName(InputFormat format);

/// Loads `path` with the loader of `format`, the options starting at the program's start values.
/// Throws CliFailure (exit status 2) when the loader reported an error.
LoadedDocument loadInput(const std::string& path, InputFormat format, StderrFeedback& feedback);

}  // namespace zandrel::cli

#pragma once

#include "cli/CommandLine.h"
#include "core/ExportOptions.h"

namespace zandrel::cli {

/// The export options given on the command line over `options`, what the input brought.
ExportOptions WithExportOverrides(ExportOptions options, const ExportOverrides& overrides);

}  // namespace zandrel::cli

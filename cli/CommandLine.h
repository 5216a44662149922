#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/SolveOptions.h"
#include "core/GridTransform.h"
#include "core/Layout.h"
#include "core/Loaders.h"

namespace zandrel::cli {

enum class Command { Export, Dump, SaveProject, Info, Render, Layouts, Solve, Diff, Merge, ReadPhoto };

/// Which loader reads the input: raw binary, bit text or bit project.
using InputFormat = FileKind;

/// Export options given on the command line; each replaces what the input brought.
struct ExportOverrides {
    bool reverseOutputs = false;
    bool reverseWithinOutCol = false;
    std::optional<int32_t> endianMode;
    std::optional<std::string> bitOrder;
};

/// A layout script given on the command line, with its parameters.
struct ScriptOption {
    std::string path;
    std::vector<std::pair<std::string, std::string>> params;
};

/// What read-photo was asked; the texts are checked by the parser and read by the command.
struct PhotoOptions {
    std::string corners;
    int64_t cols = 0;
    int64_t rows = 0;
    std::string colGroups;
    std::string rowGroups;
    std::string channel = "luma";
    std::optional<double> sampleRadius;
    std::string threshold = "auto";
    bool darkIsOne = false;
    std::optional<double> ambiguity;
    bool refine = false;
};

/// Everything one run of zandrel-cli was asked to do.
struct CliOptions {
    Command command = Command::Info;
    std::string input;
    std::string output;  ///< "-" stands for stdout
    std::optional<InputFormat> inputFormat;
    /// Layout values given on the command line; each replaces what the input brought.
    LayoutUpdate layout;
    ExportOverrides exportOptions;
    bool allowInvalidOrder = false;
    bool invert = false;
    /// Grid transforms applied to the cells after loading and --invert, left to right.
    std::vector<GridTransform> transforms;
    /// The layout script to export through instead of the standard export: a file, or a name
    /// of the layout library.
    std::optional<ScriptOption> layoutScript;
    /// Drops a layout script the input (a project) keeps.
    bool standardLayout = false;
    /// What solve was asked.
    SolveOptions solve;
    /// The readings of one ROM that diff and merge compare, in the order given (they take these
    /// instead of `input`); the layout is the first one's.
    std::vector<std::string> readings;
    /// How many differing cells diff lists.
    int64_t maxLines = 100;
    /// What read-photo was asked; it reads the photo `input`.
    PhotoOptions photo;
};

/// The parsed options, or the exit status when parsing ended the run (help shown, usage error).
struct ParseResult {
    std::optional<CliOptions> options;
    int exitStatus = 0;
};

/// Reads the arguments; usage errors are reported on stderr and give exit status 1.
ParseResult parseCommandLine(int argc, char** argv);

}  // namespace zandrel::cli

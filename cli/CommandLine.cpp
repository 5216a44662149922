/*
 * Builds the zandrel-cli command line with CLI11 and turns it into CliOptions. Every subcommand
 * binds its options into one shared ParserState. Values that need reading, such as layout numbers,
 * transforms, solve lists and script parameters, stay as typed text during the parse, and
 * validators only check that they can be read. After a successful parse, finishOptions reads those
 * texts again into typed fields, so it must run after parse and may take the validators' checks as
 * given. Each subcommand's callback records which command was chosen.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <map>

#include "cli/CliFailure.h"
#include "core/Errors.h"
#include "core/StrToInt.h"
#include "core/photo/PhotoGrid.h"
#include "core/photo/PhotoPlane.h"
#include "core/photo/PhotoSampling.h"

namespace zandrel::cli {

namespace {

/// The texts of the layout options as typed; they are read by the layout edits' own rule.
struct LayoutTextOptions {
    // Each field stays nullopt when its option is not given, and layoutValue passes that on, so an
    // unset layout field differs from one set to any number.
    std::optional<std::string> bitSizeX, bitSizeY, bitGap, colGap, bitsPerRow, bitsPerOutput;
};

// One instance serves every subcommand, so several subcommands bind the same fields (input,
// output, inputFormat); require_subcommand(1) keeps the bindings from meeting in one parse.
struct ParserState {
    // Options whose type needs no further reading are written here directly by CLI11;
    // finishOptions fills in the rest.
    CliOptions options;
    LayoutTextOptions layoutTexts;
    // The text of --transform, read into options.transforms by finishOptions.
    std::string transforms;
    std::string layoutScript;
    // Each entry is a NAME=VALUE text, split at its first '=' in finishOptions.
    std::vector<std::string> layoutParams;
    // Empty when --input-format is not given; otherwise one of bin, txt or bit, as IsMember
    // allows.
    std::string inputFormat;
    // Empty, "big" or "little"; finishOptions maps it to endianMode only when it is not empty.
    std::string endian;
};

/// A validator that reads the text with `parse`, whose Error is the usage error.
template <class Parse>
CLI::Validator readBy(Parse parse) {
    // CLI11 takes an empty returned string as acceptance and any other string as the error
    // message. The parse result is thrown away here and the text is read again later. Only
    // zandrel's Error is turned into a message; any other exception leaves the validator.
    return CLI::Validator(
        [parse](std::string& text) {
            try {
                parse(text);
            } catch (const Error& error) {
                return std::string(error.what());
            }
            return std::string();
        },
        "");
}

// Built once and shared by every layout number option. The empty description adds nothing to the
// help text.
const CLI::Validator& layoutNumber() {
    static const CLI::Validator validator(
        [](std::string& text) {
            // An empty result from StrToInt marks the text as unreadable. The message lists the
            // number forms the check accepts.
            return StrToInt(text) ? std::string()
                                  : "not a number: '" + text + "' (decimal, or hexadecimal after $, x or 0x)";
        },
        "");  // the option's type name says N already
    return validator;
}

// Called for each command that reads files. Each call adds a separate option to that command, but
// all of them write the one inputFormat field.
void addInputFormatOption(CLI::App& command, ParserState& state) {
    command
        .add_option("--input-format", state.inputFormat, "Loader to use instead of the one the name chooses")
        ->check(CLI::IsMember({"bin", "txt", "bit"}));
}

void addInputOptions(CLI::App& command, ParserState& state) {
    // The positional INPUT is required, so a command without it fails in parse before any callback
    // runs.
    command
        .add_option("INPUT", state.options.input, "ROM bits: raw binary, bit text (.txt) or project (.bit)")
        ->required();
    addInputFormatOption(command, state);
}

// Kept apart from the other layout options because diff takes only this one.
void addBitsPerRowOption(CLI::App& command, ParserState& state) {
    command.add_option("--bits-per-row", state.layoutTexts.bitsPerRow, "Bits in one row")
        ->check(layoutNumber())
        ->type_name("N");
}

// These options stay text until layoutValue reads them, so an unset option stays distinguishable
// from any value.
void addLayoutOptions(CLI::App& command, ParserState& state) {
    LayoutTextOptions& texts = state.layoutTexts;
    command.add_option("--bit-size-x", texts.bitSizeX, "Width of one bit in pixels")
        ->check(layoutNumber())
        ->type_name("N");
    command.add_option("--bit-size-y", texts.bitSizeY, "Height of one bit in pixels")
        ->check(layoutNumber())
        ->type_name("N");
    command.add_option("--bit-gap", texts.bitGap, "Gap between bits in pixels")
        ->check(layoutNumber())
        ->type_name("N");
    command.add_option("--col-gap", texts.colGap, "Extra gap between output groups")
        ->check(layoutNumber())
        ->type_name("N");
    addBitsPerRowOption(command, state);
    command.add_option("--bits-per-output", texts.bitsPerOutput, "Bit columns in one output group")
        ->check(layoutNumber())
        ->type_name("N");
}

void addExportOptions(CLI::App& command, ParserState& state) {
    ExportOverrides& exportOptions = state.options.exportOptions;
    // The flags write straight into exportOptions; only --endian goes through text in the state.
    command.add_flag("--reverse-outputs", exportOptions.reverseOutputs, "Mirror the output group numbers");
    command.add_flag("--reverse-within-col", exportOptions.reverseWithinOutCol,
                     "Take the columns of each output group from the right");
    command.add_option("--endian", state.endian, "Byte order of the exported words")
        ->check(CLI::IsMember({"big", "little"}));
    // No check is attached here: the text goes into exportOptions as typed.
    command.add_option("--bit-order", exportOptions.bitOrder, "Output bit order, e.g. \"3 2 1 0\"");
    command.add_flag("--allow-invalid-order", state.options.allowInvalidOrder,
                     "Export even when the output bit order is not a permutation");
    command.add_flag("--invert", state.options.invert, "Flip every bit's value after loading");
    command
        .add_option("--transform", state.transforms,
                    "Grid transforms after loading, left to right: rot90, rot180, rot270, flipx, flipy, "
                    "transpose, antitranspose, msbfirst (e.g. msbfirst,rot90); --bits-per-row is the "
                    "width before them")
        ->check(readBy([](const std::string& t) { ParseGridTransforms(t); }))
        ->type_name("LIST");
}

// Must be called after addExportOptions, because get_option below looks up the export options by
// name on the same command.
void addScriptOptions(CLI::App& command, ParserState& state) {
    CLI::Option* script =
        command
            .add_option("--layout", state.layoutScript,
                        "Export through this layout script: a .lua file, or the name of a script of the "
                        "layout library (see the layouts command)")
            ->type_name("FILE.lua|NAME");
    // needs(script) makes CLI11 reject --layout-param given without --layout.
    command.add_option("--layout-param", state.layoutParams, "A parameter of the layout script (repeatable)")
        ->type_name("NAME=VALUE")
        ->check(CLI::Validator(
            [](std::string& text) {
                // Rejects texts with no '=' and texts that start with it: "=3" fails, while
                // "rows=" passes with an empty value.
                const size_t equals = text.find('=');
                return equals == std::string::npos || equals == 0 ? "not NAME=VALUE: '" + text + "'"
                                                                  : std::string();
            },
            ""))
        ->needs(script);
    // A script decides the byte order and which cell feeds which bit: the standard export's
    // reversals and endianness have no meaning beside it.
    for (const char* name : {"--reverse-outputs", "--reverse-within-col", "--endian"})
        script->excludes(command.get_option(name));
    // A project's own script and the standard layout cannot both be chosen, so this flag excludes
    // --layout.
    command
        .add_flag("--standard-layout", state.options.standardLayout,
                  "Export through the standard layout, not the layout script a project keeps")
        ->excludes(script);
}

// Solve keeps its lists as text in SolveOptions, and finishSolveOptions reads them. Its
// --bits-per-row is a list of widths, not the single layout number the other commands take.
void addSolveCommand(CLI::App& app, ParserState& state) {
    CLI::App* sub = app.add_subcommand(
        "solve", "Find the layouts under which the export holds the bytes you know, best first");
    addInputOptions(*sub, state);
    SolveOptions& solve = state.options.solve;
    sub->add_option("--known", solve.known, "The export holds bytes HEX at byte offset ADDR (repeatable)")
        ->type_name("ADDR:HEX[:MASK]")
        ->check(readBy([](const std::string& t) { ParseKnownAt(t); }));
    sub->add_option("--known-string", solve.knownStrings,
                    "These characters appear somewhere in the export (repeatable)")
        ->type_name("TEXT");
    sub->add_option("--known-hex", solve.knownHex, "These bytes appear somewhere in the export (repeatable)")
        ->type_name("HEX")
        ->check(readBy([](const std::string& t) { ParseHexBytes(t); }));
    sub->add_option("--bits-per-row", solve.bitsPerRow,
                    "Row widths to try, before the transform (default: the input's own; for raw binary the "
                    "powers of two from 16 to 4096 that divide the bit count)")
        ->type_name("LIST")
        ->check(readBy([](const std::string& t) { ParseNumberList(t, 1); }));
    sub->add_option("--transforms", solve.transforms,
                    "Transforms to try (default: all eight, identity included)")
        ->type_name("LIST")
        ->check(readBy([](const std::string& t) { ParseGridTransforms(t); }));
    sub->add_option("--word-bits", solve.wordBits,
                    "Word widths of the standard export to try (default 4,8,12,16,24,32)")
        ->type_name("LIST")
        ->check(readBy([](const std::string& t) {
            // Each width must be read as a number list and then come to at most 64: "8,72" fails
            // on 72.
            for (const int32_t w : ParseNumberList(t, 1))
                if (w > 64) throw Error("a word has at most 64 bits, not " + std::to_string(w));
        }));
    sub->add_option("--layouts", solve.layoutDirs, "Also try the layout scripts of this folder (repeatable)")
        ->type_name("DIR");
    sub->add_flag("--no-library", solve.noLibrary, "Leave the layout library's scripts out");
    // CLI::Range bounds the count to 1 through 100000, inclusive.
    sub->add_option("--top", solve.top, "How many candidates to show (default 10)")
        ->check(CLI::Range(1, 100000));
    sub->add_flag("--json", solve.json, "Answer as one JSON array");
    sub->add_option("-o,--output", solve.output, "Write the best candidate's export to this file")
        ->type_name("OUT.bin");
    sub->add_option("--save-project", solve.saveProject, "Write the best candidate as a project")
        ->type_name("OUT.bit");
    sub->callback([&state] { state.options.command = Command::Solve; });
}

// Shared builder for export, dump, save-project, info and render. An empty outputHelp means the
// command gets no -o option at all, not an optional one. Export options are added before script
// options so that addScriptOptions can find them.
CLI::App* addCommand(CLI::App& app, ParserState& state, const std::string& name,
                     const std::string& description, Command command, const std::string& outputHelp) {
    CLI::App* sub = app.add_subcommand(name, description);
    addInputOptions(*sub, state);
    if (!outputHelp.empty()) sub->add_option("-o,--output", state.options.output, outputHelp)->required();
    addLayoutOptions(*sub, state);
    addExportOptions(*sub, state);
    addScriptOptions(*sub, state);
    sub->callback([&state, command] { state.options.command = command; });
    return sub;
}

/// diff and merge: several readings of one ROM, each read by its own name's loader (or all by
/// --input-format), the layout taken from the first.
void addReadingsCommands(CLI::App& app, ParserState& state) {
    // Appended to both commands' READINGS help.
    const std::string kinds = ": raw binary, bit text (.txt) or project (.bit)";
    CLI::App* diff = app.add_subcommand(
        "diff", "List the cells whose values differ between two readings; exit status 3 when any do");
    // expected(2) takes exactly two readings, no more and no fewer.
    diff->add_option("READINGS", state.options.readings, "The two readings" + kinds)->expected(2)->required();
    addInputFormatOption(*diff, state);
    addBitsPerRowOption(*diff, state);
    diff->add_option("--max-lines", state.options.maxLines, "How many differing cells to list (default 100)")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N");
    diff->callback([&state] { state.options.command = Command::Diff; });

    CLI::App* merge = app.add_subcommand(
        "merge", "Write the majority value of each cell of two or more readings; ties keep the first's");
    // A minimum of two and CLI11's largest vector size as the maximum: any count from two up.
    merge->add_option("READINGS", state.options.readings, "Two or more readings" + kinds)
        ->expected(2, CLI::detail::expected_max_vector_size)
        ->required();
    merge
        ->add_option("-o,--output", state.options.output,
                     "Output: a project (.bit) whose disputed cells are selected, bit text (.txt) or "
                     "raw binary; - writes raw binary to stdout")
        ->required();
    addInputFormatOption(*merge, state);
    // Merge takes the layout options but none of the export or script options.
    addLayoutOptions(*merge, state);
    merge->callback([&state] { state.options.command = Command::Merge; });
}

// The photo's path goes into options.input and the output into options.output, the same fields the
// other commands use, while the photo settings go into options.photo.
void addReadPhotoCommand(CLI::App& app, ParserState& state) {
    PhotoOptions& photo = state.options.photo;
    CLI::App* sub = app.add_subcommand(
        "read-photo",
        "Read the bits of a ROM array from a photo of the die, by the centres of its four corner cells");
    sub->add_option("PHOTO", state.options.input,
                    "The photo: PNG, JPEG or TIFF, grey or colour, 8 or 16 bits")
        ->required();
    sub->add_option(
           "--corners", photo.corners,
           "Centres of the corner cells in photo pixels: top-left, top-right, bottom-right, bottom-left")
        ->type_name("\"X0,Y0;X1,Y1;X2,Y2;X3,Y3\"")
        ->required()
        ->check(readBy([](const std::string& t) { photo::ParseCorners(t); }));
    sub->add_option("--cols", photo.cols, "Columns of the array")->type_name("N")->required();
    sub->add_option("--rows", photo.rows, "Rows of the array")->type_name("M")->required();
    sub->add_option("--col-groups", photo.colGroups,
                    "Columns come in groups of SIZE with GAP extra column pitches between groups")
        ->type_name("SIZE:GAP")
        ->check(readBy([](const std::string& t) { photo::ParseGroupSpacing(t); }));
    sub->add_option("--row-groups", photo.rowGroups, "Rows come in groups of SIZE with GAP extra row pitches")
        ->type_name("SIZE:GAP")
        ->check(readBy([](const std::string& t) { photo::ParseGroupSpacing(t); }));
    sub->add_option("--channel", photo.channel,
                    "The value sampled (default luma = 0.299 R + 0.587 G + 0.114 B)")
        ->check(CLI::IsMember({"luma", "red", "green", "blue"}));
    sub->add_option("--sample-radius", photo.sampleRadius,
                    "Pixels around each cell centre that are averaged (default a quarter of the local pitch, "
                    "at least 0.75)")
        ->type_name("R")
        ->check(readBy([](const std::string& t) {
            // end stays 0 when stod throws, so non-numbers fail the end check: "abc" ends at 0 of
            // 3. Trailing text fails too: "1.5x" ends at 3 of 4.
            std::size_t end = 0;
            double r = -1;
            try {
                r = std::stod(t, &end);
            } catch (const std::exception&) {
            }
            // For empty text, stod throws and end 0 equals the size 0, so r keeps its -1 and goes
            // on to CheckSampleRadius.
            if (end != t.size()) throw Error("not a number: '" + t + "'");
            photo::CheckSampleRadius(r);
        }));
    sub->add_option(
           "--threshold", photo.threshold,
           "Samples above it are 1s: auto (Otsu's split of the samples, the default) or a level from 0 to 1")
        ->type_name("auto|V")
        ->check(readBy([](const std::string& t) {
            // "auto" is accepted as it stands.
            if (t == "auto") return;
            std::size_t end = 0;
            // Starting at NAN, a failed stod (empty text included) fails isfinite. "inf" parses
            // fully but is rejected as not finite, while "0.5" passes.
            double v = NAN;
            try {
                v = std::stod(t, &end);
            } catch (const std::exception&) {
            }
            if (end != t.size() || !std::isfinite(v))
                throw Error("the threshold is auto or a number, not '" + t + "'");
        }));
    sub->add_flag("--dark-is-one", photo.darkIsOne, "Dark cells are the 1s");
    sub->add_option("--ambiguity", photo.ambiguity,
                    "Cells whose sample is this close to the threshold are doubtful (default a tenth of the "
                    "distance between the two classes' means)")
        ->type_name("M")
        ->check(CLI::Range(0.0, 1.0));
    sub->add_flag("--refine", photo.refine,
                  "Move each corner up to half a pitch to where the cells read most clearly, then read");
    sub->add_option(
           "-o,--output", state.options.output,
           "Output: bit text (.txt), a project (.bit) with the doubtful cells selected, or raw binary")
        ->required();
    sub->callback([&state] { state.options.command = Command::ReadPhoto; });
}

// Gives nullopt when the option was absent. Otherwise the text passed layoutNumber, so StrToInt
// yields a number.
std::optional<int32_t> layoutValue(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return StrToInt(*text);  // already validated
}

/// Reads the texts of the solve options, which their validators have checked.
void finishSolveOptions(SolveOptions& solve) {
    // Every text here already passed ParseKnownAt in its validator, so reading it again is
    // expected to succeed.
    for (const std::string& known : solve.known) solve.constraints.at.push_back(ParseKnownAt(known));
    // An empty --known-string adds nothing. Otherwise its characters become the bytes of one
    // constraint.
    for (const std::string& text : solve.knownStrings)
        if (!text.empty()) solve.constraints.anywhere.emplace_back(text.begin(), text.end());
    for (const std::string& hex : solve.knownHex) solve.constraints.anywhere.push_back(ParseHexBytes(hex));
    // Each list overwrites its default only when the option was given; otherwise the SolveOptions
    // defaults stay.
    if (!solve.bitsPerRow.empty()) solve.rowWidths = ParseNumberList(solve.bitsPerRow, 1);
    if (!solve.transforms.empty()) solve.geometric = ParseGridTransforms(solve.transforms);
    if (!solve.wordBits.empty()) solve.wordWidths = ParseNumberList(solve.wordBits, 1);
}

void finishOptions(ParserState& state) {
    CliOptions& options = state.options;
    const LayoutTextOptions& texts = state.layoutTexts;
    options.layout.BitSizeX = layoutValue(texts.bitSizeX);
    options.layout.BitSizeY = layoutValue(texts.bitSizeY);
    options.layout.BitGap = layoutValue(texts.bitGap);
    options.layout.ColGap = layoutValue(texts.colGap);
    options.layout.BitsPerRow = layoutValue(texts.bitsPerRow);
    options.layout.BitsPerOutput = layoutValue(texts.bitsPerOutput);

    // formats.at cannot miss, since IsMember allowed only these three keys.
    static const std::map<std::string, InputFormat> formats = {
        {"bin", FileKind::Binary}, {"txt", FileKind::BitText}, {"bit", FileKind::Project}};
    if (!state.inputFormat.empty()) options.inputFormat = formats.at(state.inputFormat);
    // "big" sets 1 and "little" sets 0; without --endian, endianMode keeps its default.
    if (!state.endian.empty()) options.exportOptions.endianMode = state.endian == "big" ? 1 : 0;
    options.transforms = ParseGridTransforms(state.transforms);  // already validated
    finishSolveOptions(options.solve);
    // Parameters are only read with a script, and needs() has already refused parameters without
    // one.
    if (!state.layoutScript.empty()) {
        ScriptOption script{state.layoutScript, {}};
        for (const std::string& param : state.layoutParams) {
            // The split is at the first '=': "a=b=c" gives the name "a" and the value "b=c".
            const size_t equals = param.find('=');  // already validated
            script.params.emplace_back(param.substr(0, equals), param.substr(equals + 1));
        }
        options.layoutScript = std::move(script);
    }
}

}  // namespace

// Returns options only after a successful parse. Help, version and errors return no options, with
// the exit status the caller should use.
ParseResult parseCommandLine(int argc, char** argv) {
    CLI::App app{"zandrel-cli: the ROM bit manipulation tool on the command line"};
    app.name("zandrel-cli");
    app.set_version_flag("--version", std::string("zandrel-cli ") + ZANDREL_VERSION,
                         "Print the version and exit");
    // Exactly one subcommand: none, or two, is a parse error.
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success, 1 usage error, 2 input or data error, 3 readings that differ (diff) or "
        "no layout that meets every known bit (solve). Messages and warnings go to stderr.");
    ParserState state;
    addCommand(app, state, "export", "Write the exported ROM bytes", Command::Export,
               "Output .bin file; - writes to stdout");
    addCommand(app, state, "dump", "Print the hex dump of the exported bytes", Command::Dump, "");
    addCommand(app, state, "save-project", "Write a .bit project file", Command::SaveProject,
               "Output .bit file; - writes to stdout");
    addCommand(app, state, "info", "Print a summary of bits, layout, options and bytes", Command::Info, "");
    addCommand(app, state, "render", "Save the bit map as an image", Command::Render,
               "Image file: .png, .tif, .jpg or .bmp by its extension");
    addSolveCommand(app, state);
    addReadingsCommands(app, state);
    addReadPhotoCommand(app, state);
    // Layouts takes no options, only setting the command.
    app.add_subcommand("layouts", "List the scripts of the layout library: name and file, one a line")
        ->callback([&state] { state.options.command = Command::Layouts; });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, version or error message and returns its code. Help and
        // version give 0, which becomes success without options so the caller stops; any other
        // code becomes a usage error.
        int status = app.exit(error);
        return ParseResult{std::nullopt, status == 0 ? kExitSuccess : kExitUsage};
    }
    // Runs only after a successful parse, so every validator has already accepted the texts it
    // reads.
    finishOptions(state);
    return ParseResult{state.options, kExitSuccess};
}

}  // namespace zandrel::cli

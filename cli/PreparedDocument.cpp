/*
 * Turns the command line into a ready document. prepareDocument picks the format from the option
 * or the input path, loads the input, layers the layout and export options, and resolves any
 * layout script. It then inverts and transforms the cells, reads the layout into the document and
 * runs the script. requireValidOrder is called after an export, and it refuses an order that is
 * not a permutation using the first two paragraphs of the shared warning.
 */
#include <cstdio>
#include <memory>
#include <string_view>

#include "cli/CliFailure.h"
#include "cli/Commands.h"
#include "cli/InputLoading.h"
#include "cli/OptionApplication.h"
#include "core/CellOps.h"
#include "core/Errors.h"
#include "core/LayoutLibrary.h"
#include "core/OutputBitOrder.h"

namespace zandrel::cli {

namespace {

/// Runs the layout script over the prepared cells; what it printed goes to stderr, never to
/// stdout, which may carry the bytes.
void runLayoutScript(Document& doc) {
    try {
        // scriptLayoutMap can throw LayoutScriptError; whatever the script printed still reaches
        // stderr before the error is rethrown.
        if (const ScriptLayoutMap* map = doc.scriptLayoutMap()) std::fputs(map->printed.c_str(), stderr);
    } catch (const LayoutScriptError& error) {
        std::fputs(error.printed().c_str(), stderr);
        throw;
    }
}

}  // namespace

PreparedDocument prepareDocument(const CliOptions& options, StderrFeedback& feedback) {
    PreparedDocument prepared;
    prepared.format = options.inputFormat.value_or(FileKindOfPath(options.input));
    LoadedDocument loaded = loadInput(options.input, prepared.format, feedback);
    // Layering goes from the defaults, to the loader's layout, to the command line; each later
    // layer wins.
    prepared.layout = Updated(Updated(Layout{}, loaded.layout), options.layout);
    ExportOptions exportOptions = WithExportOverrides(loaded.options, options.exportOptions);
    // This only drops the input's script; an explicit layout script set just below still takes
    // effect.
    if (options.standardLayout) exportOptions.script = nullptr;
    if (options.layoutScript) {
        const std::string& name = options.layoutScript->path;
        const std::string path =
            FindLayoutScript(name, LayoutLibraryFolders(RunningExecutablePath())).value_or(name);
        exportOptions.script =
            std::make_shared<const LayoutScript>(ReadLayoutScriptFile(path, options.layoutScript->params));
    }
    DocumentEdit replace = ReplaceEdit{std::move(loaded.cells), std::move(exportOptions)};
    prepared.doc.apply(replace);
    if (options.invert) InvertCellValues(prepared.doc);
    for (const GridTransform transform : options.transforms) {
        DocumentEdit transformed = TransformEdit{transform, prepared.layout.BitsPerRow};
        prepared.doc.apply(transformed);
        // A transform can change the row width, so each following transform and the final layout
        // reading use the width the previous one left.
        prepared.layout.BitsPerRow = std::get<TransformEdit>(transformed).newBitsPerRow;
    }
    // This runs after the transforms, so the document's layout matches the cells as they now
    // stand.
    prepared.doc.ReadLayoutParams(prepared.layout);
    runLayoutScript(prepared.doc);
    return prepared;
}

void requireValidOrder(const CliOptions& options, const Document& doc) {
    if (options.allowInvalidOrder || doc.OutputBitOrderIsPermutation()) return;
    // The window asks whether to go on; here the first two paragraphs of that warning explain the
    // refusal and the option says how to go on anyway.
    const std::string warning = OutputBitOrderWarning(doc.orderEntries());
    std::string refusal;
    size_t begin = 0;
    // For example, a warning "A\n\nB\n\nC" yields "A\nB". Once begin passes the end of the text,
    // the loop stops early.
    for (int paragraph = 0; paragraph < 2 && begin < warning.size(); ++paragraph) {
        size_t end = warning.find("\n\n", begin);
        if (end == std::string::npos) end = warning.size();
        if (!refusal.empty()) refusal.push_back('\n');
        refusal.append(warning, begin, end - begin);
        begin = end + 2;
    }
    refusal += "\n(--allow-invalid-order exports it anyway)";
    throw CliFailure(kExitData, "ERROR", refusal);
}

}  // namespace zandrel::cli

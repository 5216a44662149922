/*
 * Merges the loaded readings of one ROM into a single reading and writes it in the format the
 * output path's extension picks: a bit project, bit text laid out by the first reading's layout,
 * or raw bytes. Output to stdout always takes the raw bytes. A summary of the cell, disputed and
 * tie counts then goes to stdout, or to stderr when stdout already carries the merged reading.
 */
#include <cstdio>
#include <string>

#include "cli/CliFailure.h"
#include "cli/Commands.h"
#include "cli/OutputFile.h"
#include "cli/ReadingsInput.h"
#include "core/Loaders.h"
#include "core/Readings.h"
#include "core/ReadingsOutput.h"

namespace zandrel::cli {

namespace {

const CannotCreate kCannotCreate{"ERROR", "Unable to open the merged reading's file to write!"};

/// A project of the merged cells with the first reading's layout and options; the disputed cells
/// are the selection.
void writeProject(const std::string& target, MergedReadings&& merged, LoadedReadings& readings,
                  StderrFeedback& feedback) {
    Document doc;
    // The merged cells are moved into the edit, so `merged` must not be read afterwards.
    DocumentEdit replace = ReplaceEdit{std::move(merged.cells), readings.documents.front().options};
    doc.apply(replace);
    // The project writer creates no file for an empty document and says nothing.
    if (doc.BinDataLen() == 0) throw CliFailure(kExitData, "ERROR", "No data to save.");
    writeOutputThroughFile(
        target,
        [&](const std::string& path) { return SaveBitProject(doc, readings.layout, path, feedback) > 0; },
        kCannotCreate);
}

void writeBytes(const std::string& target, const uint8_t* data, size_t size) {
    writeOutput(target, data, size, kCannotCreate);
}

}  // namespace

int runMerge(const CliOptions& options, StderrFeedback& feedback) {
    LoadedReadings readings = loadReadings(options, feedback);
    MergedReadings merged = MergeReadings(readings.cells());
    const std::string summary = "Cells: " + std::to_string(merged.cells.size()) +
                                "\nDisputed: " + std::to_string(merged.disputed) +
                                "\nTies: " + std::to_string(merged.ties) + "\n";

    // The stdout name overrides the extension, so a pipe always gets raw bytes, never text or a
    // project.
    const bool toStdout = options.output == kStdoutName;
    switch (toStdout ? FileKind::Binary : FileKindOfPath(options.output)) {
        case FileKind::Project:
            writeProject(options.output, std::move(merged), readings, feedback);
            break;
        case FileKind::BitText: {
            const std::string text =
                BitTextOfCells(merged.cells, readings.layout.BitsPerRow, readings.layout.BitsPerOutput);
            writeBytes(options.output, reinterpret_cast<const uint8_t*>(text.data()), text.size());
            break;
        }
        case FileKind::Binary: {
            const std::vector<uint8_t> bytes = BytesOfCells(merged.cells);
            writeBytes(options.output, bytes.data(), bytes.size());
            break;
        }
    }
    // Stdout may carry the merged reading itself; the summary then goes beside the messages.
    if (toStdout)
        std::fputs(summary.c_str(), stderr);
    else
        writeBytes(kStdoutName, reinterpret_cast<const uint8_t*>(summary.data()), summary.size());
    return kExitSuccess;
}

}  // namespace zandrel::cli

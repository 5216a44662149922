/*
 * Compares the first two loaded readings cell by cell and prints a header with the cell count and
 * the number of differing cells, then one line per differing cell: index, row, column, first value
 * and second value. The number of listed lines is capped by the max-lines option. Text is built up
 * in one string and written to stdout whenever it reaches kWriteBlock, with a last write for the
 * rest. Differences beyond the cap are reported in a note on stderr, and the exit status says
 * whether the readings differ at all.
 */
#include <algorithm>
#include <string>

#include "cli/CliFailure.h"
#include "cli/Commands.h"
#include "cli/OutputFile.h"
#include "cli/ReadingsInput.h"
#include "core/Readings.h"

namespace zandrel::cli {

namespace {

constexpr int kExitReadingsDiffer = 3;

/// Text gathered before each write to stdout, so that a long list costs few writes and little memory.
constexpr size_t kWriteBlock = 64 * 1024;

void writeToStdout(const std::string& text) {
    writeOutput(kStdoutName, reinterpret_cast<const uint8_t*>(text.data()), text.size(), {});
}

}  // namespace

int runDiff(const CliOptions& options, StderrFeedback& feedback) {
    const LoadedReadings readings = loadReadings(options, feedback);
    const std::span<const uint8_t> a = readings.documents.at(0).cells;
    const std::span<const uint8_t> b = readings.documents.at(1).cells;
    const int64_t differing = CountDifferingCells(a, b);
    // For example, 250 differing cells with maxLines 100 list 100 lines and note the other 150.
    const int64_t listed = std::min(differing, options.maxLines);
    const int32_t bitsPerRow = readings.layout.BitsPerRow;
    // Refused before anything is written, so that the output is whole or nothing.
    if (listed > 0 && bitsPerRow < 1)
        throw CliFailure(kExitData, "ERROR",
                         "BitsPerRow is " + std::to_string(bitsPerRow) +
                             ": rows and columns need at least 1 bit per row (--bits-per-row sets it).");

    std::string text =
        "Cells: " + std::to_string(a.size()) + "\nDiffering: " + std::to_string(differing) + "\n";
    // The fallback to 1 is only reached when nothing is listed, because the check above throws
    // otherwise; the division below therefore never meets zero. For example, with 16 bits per row,
    // index 37 is row 2, column 5.
    const size_t rowWidth = bitsPerRow >= 1 ? static_cast<size_t>(bitsPerRow) : 1;
    // Only the CELL_VALUE bit of a cell is printed, as 1 or 0.
    auto valueText = [](uint8_t cell) { return (cell & CELL_VALUE) ? '1' : '0'; };
    int64_t left = listed;
    if (listed > 0)
        ForEachDifferingCell(a, b, [&](size_t index) {
            text += std::to_string(index) + ' ' + std::to_string(index / rowWidth) + ' ' +
                    std::to_string(index % rowWidth) + ' ' + valueText(a[index]) + ' ' + valueText(b[index]) +
                    '\n';
            if (text.size() >= kWriteBlock) {
                writeToStdout(text);
                text.clear();
            }
            // The callback returns whether more lines remain to be listed; left falls to 0 after
            // exactly `listed` lines.
            return --left > 0;
        });
    // This write always happens, so the header goes out even when no cell differs.
    writeToStdout(text);
    if (const int64_t unlisted = differing - listed; unlisted > 0)
        reportToStderr("NOTE", std::to_string(unlisted) +
                                   (unlisted == 1 ? " more differing cell is" : " more differing cells are") +
                                   " not listed (--max-lines sets how many are).");
    // 0 when the readings match, 3 when any cell differs, even if none was listed.
    return differing == 0 ? kExitSuccess : kExitReadingsDiffer;
}

}  // namespace zandrel::cli

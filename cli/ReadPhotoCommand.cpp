/*
 * Reads a photographed grid of bits. The grid shape and read settings come from the read-photo
 * options, the photo is loaded as a single channel plane, and the four given corners, optionally
 * refined, place the grid on that plane. ReadPhoto classifies each cell, and the cells are then
 * written as a project with the fit recorded, as bit text, or as raw bytes, depending on the
 * output path's extension. A summary of the cell count, threshold, means, doubtful cells and any
 * corner moves goes to stdout, or to stderr when stdout carries the reading.
 */
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "cli/CliFailure.h"
#include "cli/Commands.h"
#include "cli/OutputFile.h"
#include "core/Errors.h"
#include "core/Loaders.h"
#include "core/ReadingsOutput.h"
#include "core/photo/PhotoFitSection.h"
#include "core/photo/PhotoReading.h"
#include "core/photo/PhotoRefine.h"

namespace zandrel::cli {

namespace {

const CannotCreate kCannotCreate{"ERROR", "Unable to open the photo reading's file to write!"};

// Always six decimals; for example, 0.5 becomes "0.500000".
std::string level(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

photo::GridShape shapeOf(const PhotoOptions& options) {
    // An empty group text leaves that direction without groups.
    photo::GridShape shape{options.cols, options.rows, {}, {}};
    if (!options.colGroups.empty()) shape.colGroups = photo::ParseGroupSpacing(options.colGroups);
    if (!options.rowGroups.empty()) shape.rowGroups = photo::ParseGroupSpacing(options.rowGroups);
    return shape;
}

photo::ReadSettings settingsOf(const PhotoOptions& options) {
    photo::ReadSettings settings;
    settings.sampleRadius = options.sampleRadius;
    // Any text other than "auto" is parsed as a number; the command-line parser has already
    // checked it.
    if (options.threshold != "auto") settings.threshold = std::stod(options.threshold);  // already checked
    settings.darkIsOne = options.darkIsOne;
    settings.ambiguity = options.ambiguity;
    return settings;
}

/// The project of the reading: rows of `cols` cells, output groups of the column groups, the
/// doubtful cells selected, the photo and fit kept after the cells.
void writeProject(const std::string& target, photo::PhotoReading&& reading, const photo::PhotoFitRecord& fit,
                  StderrFeedback& feedback) {
    // The project's cell count must fit in int32_t, so larger readings are refused before anything
    // is written.
    if (reading.cells.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw CliFailure(kExitData, "ERROR", "A project holds at most 2147483647 cells.");
    Layout layout;
    layout.BitsPerRow = static_cast<int32_t>(fit.shape.cols);
    // One output per column group, capped at the row width. For example, 16 columns with groups of
    // 8 give 8; with no groups, the whole row is one output.
    layout.BitsPerOutput = static_cast<int32_t>(
        fit.shape.colGroups ? std::min(fit.shape.colGroups->size, fit.shape.cols) : fit.shape.cols);
    Document doc;
    DocumentEdit replace = ReplaceEdit{std::move(reading.cells), ExportOptions{}};
    doc.apply(replace);
    const std::string section = photo::PhotoFitSection(fit, target);
    writeOutputThroughFile(
        target,
        [&](const std::string& path) { return SaveBitProject(doc, layout, path, feedback, section) > 0; },
        kCannotCreate);
}

}  // namespace

int runReadPhoto(const CliOptions& options, StderrFeedback& feedback) {
    const PhotoOptions& asked = options.photo;
    const photo::GridShape shape = shapeOf(asked);
    // Fewer than 2 columns or 2 rows are refused before the photo is loaded.
    if (shape.cols < 2 || shape.rows < 2)
        throw CliFailure(kExitData, "Error",
                         "The grid needs at least 2 columns and 2 rows, not " + std::to_string(shape.cols) +
                             " x " + std::to_string(shape.rows) + ".");
    const photo::PhotoPlane plane = photo::LoadPhotoPlane(options.input, photo::ParseChannel(asked.channel));
    photo::PhotoGrid grid(shape, photo::ParseCorners(asked.corners), plane.width, plane.height);

    std::string summary;
    if (asked.refine) {
        // Refinement starts from the given corners, and the grid is rebuilt on the refined ones
        // before any cell is read.
        const photo::RefinedFit fit = photo::RefineCorners(plane, grid, asked.sampleRadius);
        grid = photo::PhotoGrid(shape, fit.corners, plane.width, plane.height);
        // Labels for fit.corners and fit.moves, in index order 0 to 3.
        static const char* const kNames[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
        for (size_t i = 0; i < 4; ++i)
            summary += std::string("Corner ") + kNames[i] + ": " + level(fit.corners[i].x) + "," +
                       level(fit.corners[i].y) + " moved " + level(fit.moves[i]) + "\n";
    }
    const photo::ReadSettings settings = settingsOf(asked);
    photo::PhotoReading reading = photo::ReadPhoto(plane, grid, settings);
    auto mean = [](const std::optional<double>& m) { return m ? level(*m) : std::string("none"); };
    // The reading's lines come first, and any corner lines gathered above follow them.
    summary = "Cells: " + std::to_string(reading.cells.size()) + "\nThreshold: " + level(reading.threshold) +
              "\nDark mean: " + mean(reading.darkMean) + "\nBright mean: " + mean(reading.brightMean) +
              "\nDoubtful: " + std::to_string(reading.doubtful) + "\n" + summary;

    // This uses the same group-size rule as the project layout, so bit text and projects group
    // columns alike.
    const int64_t groupSize = shape.colGroups ? std::min(shape.colGroups->size, shape.cols) : shape.cols;
    switch (FileKindOfPath(options.output)) {
        case FileKind::Project: {
            // The record keeps the threshold and ambiguity that were used, together with whether
            // each was given on the command line or found by the reading.
            const photo::PhotoFitRecord fit{options.input,
                                            shape,
                                            grid.corners(),
                                            asked.channel,
                                            asked.sampleRadius,
                                            reading.threshold,
                                            asked.darkIsOne,
                                            reading.ambiguity,
                                            asked.threshold != "auto",
                                            asked.ambiguity.has_value()};
            writeProject(options.output, std::move(reading), fit, feedback);
            break;
        }
        case FileKind::BitText: {
            const std::string text = BitTextOfCells(reading.cells, static_cast<int32_t>(shape.cols),
                                                    static_cast<int32_t>(groupSize));
            writeOutput(options.output, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                        kCannotCreate);
            break;
        }
        case FileKind::Binary: {
            const std::vector<uint8_t> bytes = BytesOfCells(reading.cells);
            writeOutput(options.output, bytes.data(), bytes.size(), kCannotCreate);
            break;
        }
    }
    // Stdout may carry the reading itself; the summary then goes beside the messages.
    std::fputs(summary.c_str(), options.output == kStdoutName ? stderr : stdout);
    return kExitSuccess;
}

}  // namespace zandrel::cli

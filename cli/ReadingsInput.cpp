/*
 * Loads each path in options.readings through loadInput, using the format the options force or
 * else the one the path's name implies. A loader failure is thrown again with a message that names
 * the path. Every reading must have the first one's cell count. The layout is built only after all
 * readings load, from the first reading's layout with the command line's values over it.
 */
#include "cli/ReadingsInput.h"

#include <string>

#include "cli/CliFailure.h"
#include "cli/InputLoading.h"

namespace zandrel::cli {

// Each span views one document's cells without copying them.
std::vector<std::span<const uint8_t>> LoadedReadings::cells() const {
    std::vector<std::span<const uint8_t>> all;
    for (const LoadedDocument& document : documents) all.emplace_back(document.cells);
    return all;
}

LoadedReadings loadReadings(const CliOptions& options, StderrFeedback& feedback) {
    if (options.readings.empty()) throw CliFailure(kExitUsage, "ERROR", "No reading was given.");
    LoadedReadings readings;
    for (const std::string& path : options.readings) {
        try {
            readings.documents.push_back(
                loadInput(path, options.inputFormat.value_or(FileKindOfPath(path)), feedback));
        } catch (const CliFailure&) {
            // The loader's message does not say which of the readings it was about.
            throw CliFailure(kExitData, "ERROR", "Cannot read the reading " + path + ".");
        }
    }
    // The empty check at the top makes front() valid. Each later reading is compared with the
    // first: counts 4096, 4096, 2048 fail on the third, and the message names the first and third
    // paths.
    const size_t count = readings.documents.front().cells.size();
    for (size_t i = 1; i < readings.documents.size(); ++i) {
        const size_t other = readings.documents[i].cells.size();
        if (other != count)
            throw CliFailure(kExitData, "ERROR",
                             "The readings have different cell counts: " + options.readings.front() +
                                 " has " + std::to_string(count) + ", " + options.readings[i] + " has " +
                                 std::to_string(other) + ". Readings of one ROM have one cell count.");
    }
    readings.layout = Updated(Updated(Layout{}, readings.documents.front().layout), options.layout);
    return readings;
}

}  // namespace zandrel::cli

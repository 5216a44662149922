#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/StderrFeedback.h"
#include "core/Layout.h"
#include "core/Loaders.h"

namespace zandrel::cli {

/// The readings that diff and merge take, all of one cell count.
struct LoadedReadings {
    /// In the order given.
    std::vector<LoadedDocument> documents;
    /// The first reading's layout with the command line's values over it.
    Layout layout;

    /// The cells of each reading, in the order given.
    std::vector<std::span<const uint8_t>> cells() const;
};

/// Loads every reading of `options.readings`, each by the loader its name chooses unless the
/// options name one. Throws CliFailure (exit status 2) when one cannot be read or the cell
/// counts differ.
LoadedReadings loadReadings(const CliOptions& options, StderrFeedback& feedback);

}  // namespace zandrel::cli

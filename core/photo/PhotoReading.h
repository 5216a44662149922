#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/photo/PhotoGrid.h"
#include "core/photo/PhotoPlane.h"

namespace zandrel::photo {

/// How the samples become bits.
struct ReadSettings {
    /// Pixels; by default a quarter of each cell's local pitch, at least 0.75.
    std::optional<double> sampleRadius;
    /// By default Otsu's split of the samples.
    std::optional<double> threshold;
    /// Dark cells (at or below the threshold) are the 1s.
    bool darkIsOne = false;
    /// By default 10 % of the distance between the class means, 0.02 when a class is empty.
    std::optional<double> ambiguity;
};

/// The bits read from the samples, and how sure they are.
struct PhotoReading {
    /// One per cell, row by row, on the photo's scale from 0 to 1.
    std::vector<float> samples;
    double threshold = 0;
    /// The means of the samples at or below the threshold and above it; none for an empty class.
    std::optional<double> darkMean, brightMean;
    double ambiguity = 0;
    /// One per cell: CELL_VALUE for a 1, CELL_SELECTED for a doubtful cell (sample within the
    /// ambiguity of the threshold).
    std::vector<uint8_t> cells;
    int64_t doubtful = 0;
};

/// Reads the bits from samples already taken. Throws Error ("no contrast") when all are equal.
PhotoReading ClassifySamples(std::vector<float> samples, const ReadSettings& settings);

/// Samples every cell of `grid` on `plane` and reads the bits.
PhotoReading ReadPhoto(const PhotoPlane& plane, const PhotoGrid& grid, const ReadSettings& settings);

}  // namespace zandrel::photo

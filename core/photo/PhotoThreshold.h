#pragma once

#include <span>

namespace zandrel::photo {

/// Otsu's split of a set of samples.
struct OtsuSplit {
    /// Halfway between the largest sample below the split and the smallest above it.
    double threshold = 0;
    /// The between-class variance w0 * w1 * (mean0 - mean1)^2 of the split.
    double betweenVariance = 0;
};

/// The split between two neighbouring distinct values of the sorted samples that maximises the
/// between-class variance (the lowest such split on a tie). Throws Error ("no contrast") when all
/// samples are equal or there are none.
OtsuSplit OtsuThreshold(std::span<const float> samples);

/// The between-class variance of Otsu's split, or 0 when all samples are equal: what the grid
/// refinement maximises.
double OtsuBetweenVariance(std::span<const float> samples);

}  // namespace zandrel::photo

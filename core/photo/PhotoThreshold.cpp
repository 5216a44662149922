/*
 * Finds Otsu's split of a set of samples. It sorts a copy, then sweeps each split between distinct
 * neighbours with a running sum and keeps the highest between-class variance. OtsuThreshold throws
 * when no split exists; OtsuBetweenVariance reports 0 instead.
 */
#include "core/photo/PhotoThreshold.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/Errors.h"

namespace zandrel::photo {

namespace {

std::optional<OtsuSplit> bestSplit(std::span<const float> samples) {
    std::vector<float> sorted(samples.begin(), samples.end());
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    double total = 0;
    for (const float s : sorted) total += s;
    std::optional<OtsuSplit> best;
    double below = 0;
    for (size_t k = 1; k < n; ++k) {
        below += sorted[k - 1];
        // A split between equal values would separate nothing, but their sum still enters `below`.
        if (!(sorted[k - 1] < sorted[k])) continue;
        const double n0 = static_cast<double>(k), n1 = static_cast<double>(n - k);
        const double mean0 = below / n0, mean1 = (total - below) / n1;
        const double w0 = n0 / static_cast<double>(n), w1 = n1 / static_cast<double>(n);
        const double variance = w0 * w1 * (mean1 - mean0) * (mean1 - mean0);
        // Strict > keeps the lowest split on a tie. For example, {0, 0, 1, 1} at k = 2 gives means
        // 0 and 1 with weights 0.5 each, so a variance of 0.25 and a threshold of 0.5.
        if (!best || variance > best->betweenVariance)
            best = OtsuSplit{(static_cast<double>(sorted[k - 1]) + static_cast<double>(sorted[k])) / 2,
                             variance};
    }
    // Empty when there are fewer than two samples or all are equal.
    return best;
}

}  // namespace

OtsuSplit OtsuThreshold(std::span<const float> samples) {
    const std::optional<OtsuSplit> split = bestSplit(samples);
    if (!split) throw Error("The photo shows no contrast: every cell's sample is the same.");
    return *split;
}

double OtsuBetweenVariance(std::span<const float> samples) {
    const std::optional<OtsuSplit> split = bestSplit(samples);
    return split ? split->betweenVariance : 0;
}

}  // namespace zandrel::photo

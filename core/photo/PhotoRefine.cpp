#include "core/photo/PhotoRefine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Errors.h"
#include "core/photo/PhotoSampling.h"
#include "core/photo/PhotoThreshold.h"

namespace zandrel::photo {

namespace {

constexpr int64_t kMaxSearchLines = 128;

/// Up to kMaxSearchLines indices spread evenly over [0, count), first and last included.
std::vector<int64_t> spreadIndices(int64_t count) {
    std::vector<int64_t> indices;
    const int64_t n = std::min(count, kMaxSearchLines);
    for (int64_t i = 0; i < n; ++i) indices.push_back(n > 1 ? i * (count - 1) / (n - 1) : 0);
    return indices;
}

/// The between-class variance of the samples that the given corners read, or none when those
/// corners make no valid grid.
class FitScore {
public:
    FitScore(const PhotoPlane& plane, const GridShape& shape, std::optional<double> radius)
        : plane_(plane),
          shape_(shape),
          radius_(radius),
          rows_(spreadIndices(shape.rows)),
          cols_(spreadIndices(shape.cols)) {}

    std::optional<double> operator()(const Corners& corners) const {
        try {
            const PhotoGrid grid(shape_, corners, plane_.width, plane_.height);
            return OtsuBetweenVariance(SampleCells(plane_, grid, rows_, cols_, radius_));
        } catch (const Error&) {
            return std::nullopt;
        }
    }

private:
    const PhotoPlane& plane_;
    GridShape shape_;
    std::optional<double> radius_;
    std::vector<int64_t> rows_, cols_;
};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

RefinedFit RefineCorners(const PhotoPlane& plane, const PhotoGrid& grid, std::optional<double> sampleRadius,
                         Progress* progress) {
    const GridShape& shape = grid.shape();
    const Corners given = grid.corners();
    const int64_t lastRow = shape.rows - 1, lastCol = shape.cols - 1;
    const std::array<double, 4> reach = {0.5 * grid.localPitch(0, 0), 0.5 * grid.localPitch(0, lastCol),
                                         0.5 * grid.localPitch(lastRow, lastCol),
                                         0.5 * grid.localPitch(lastRow, 0)};
    const FitScore score(plane, shape, sampleRadius);
    auto withinReach = [&](const Corners& c) {
        for (size_t i = 0; i < 4; ++i)
            if (distance(c[i], given[i]) > reach[i]) return false;
        return true;
    };

    const FitScore* current = &score;
    Corners best = given;
    double bestScore = (*current)(given).value_or(0);
    // About how many fits the search tries, for the progress bar only.
    constexpr int64_t kUsualTries = 3500;
    ProgressTask task(progress, "Refining the fit");
    int64_t tries = 0;
    bool stopped = false;
    auto tryCorners = [&](const Corners& candidate) {
        // Once stopped, the loops below run out without scoring anything.
        if (stopped || !withinReach(candidate)) return false;
        ++tries;
        if (!task.advance(tries, std::max(tries + 1, kUsualTries))) {
            stopped = true;
            return false;
        }
        const std::optional<double> s = (*current)(candidate);
        if (!s || *s <= bestScore) return false;
        best = candidate;
        bestScore = *s;
        return true;
    };

    // Coarse: the whole grid shifted together, in eighths of each corner's reach, catches a fit
    // that is off by the same amount everywhere.
    constexpr int kShiftSteps = 4;
    for (int sy = -kShiftSteps; sy <= kShiftSteps; ++sy)
        for (int sx = -kShiftSteps; sx <= kShiftSteps; ++sx) {
            Corners shifted = given;
            for (size_t i = 0; i < 4; ++i) {
                shifted[i].x += reach[i] * sx / kShiftSteps;
                shifted[i].y += reach[i] * sy / kShiftSteps;
            }
            tryCorners(shifted);
        }

    // Then each side (two neighbouring corners shifted together) and each corner alone over its
    // whole reach, a few rounds, as moving one changes the best place of the others.
    static constexpr std::array<std::array<bool, 4>, 8> kMovers = {{{true, true, false, false},
                                                                    {false, true, true, false},
                                                                    {false, false, true, true},
                                                                    {true, false, false, true},
                                                                    {true, false, false, false},
                                                                    {false, true, false, false},
                                                                    {false, false, true, false},
                                                                    {false, false, false, true}}};
    for (int round = 0; round < 4; ++round) {
        bool improved = false;
        for (const auto& moves : kMovers) {
            const Corners start = best;
            for (int sy = -kShiftSteps; sy <= kShiftSteps; ++sy)
                for (int sx = -kShiftSteps; sx <= kShiftSteps; ++sx) {
                    Corners candidate = start;
                    for (size_t i = 0; i < 4; ++i)
                        if (moves[i])
                            candidate[i] = {given[i].x + reach[i] * sx / kShiftSteps,
                                            given[i].y + reach[i] * sy / kShiftSteps};
                    improved |= tryCorners(candidate);
                }
        }
        if (!improved) break;
    }

    // Fine: each corner alone, to its best of eight neighbours, the step halved when none helps.
    static constexpr int kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                              {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    double fraction = 0.25;
    for (;;) {
        for (int pass = 0; pass < 16; ++pass) {
            bool improved = false;
            for (size_t i = 0; i < 4; ++i) {
                const double step = std::max(reach[i] * fraction, kRefineFinestStep);
                const Corners start = best;
                for (const auto& d : kDirections) {
                    Corners candidate = start;
                    candidate[i].x += step * d[0];
                    candidate[i].y += step * d[1];
                    improved |= tryCorners(candidate);
                }
            }
            if (!improved) break;
        }
        const double largestStep = std::max({reach[0], reach[1], reach[2], reach[3]}) * fraction;
        if (largestStep <= kRefineFinestStep) break;
        fraction /= 2;
    }

    RefinedFit fit{best, {}, stopped};
    for (size_t i = 0; i < 4; ++i) fit.moves[i] = distance(best[i], given[i]);
    return fit;
}

}  // namespace zandrel::photo

#include "core/photo/PhotoRefine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Errors.h"
#include "core/photo/PhotoSampling.h"
#include "core/photo/PhotoThreshold.h"

namespace zandrel::photo {

namespace {

/// The rows and columns the polish reads at most: enough cells to place the corners to a
/// twentieth of a pixel, few enough that a fit of a million cells is scored quickly.
constexpr int64_t kMaxSearchLines = 64;
/// The rows and columns next to a corner that place it on its own.
constexpr int64_t kLocalLines = 8;
/// Rounds of placing each corner on its own: each round takes away most of what the other
/// corners' errors moved its cells by.
constexpr int kLocalRounds = 3;

/// Up to kMaxSearchLines indices spread evenly over [0, count), first and last included.
std::vector<int64_t> spreadIndices(int64_t count) {
    std::vector<int64_t> indices;
    const int64_t n = std::min(count, kMaxSearchLines);
    for (int64_t i = 0; i < n; ++i) indices.push_back(n > 1 ? i * (count - 1) / (n - 1) : 0);
    return indices;
}

/// The kLocalLines indices at the start of [0, count), or at its end.
std::vector<int64_t> endIndices(int64_t count, bool atEnd) {
    std::vector<int64_t> indices;
    const int64_t n = std::min(count, kLocalLines);
    for (int64_t i = 0; i < n; ++i) indices.push_back(atEnd ? count - n + i : i);
    return indices;
}

/// The between-class variance of the samples that the given corners read at the chosen rows and
/// columns, or none when those corners make no valid grid.
class FitScore {
public:
    FitScore(const PhotoPlane& plane, const GridShape& shape, std::optional<double> radius,
             std::vector<int64_t> rows, std::vector<int64_t> cols)
        : plane_(plane), shape_(shape), radius_(radius), rows_(std::move(rows)), cols_(std::move(cols)) {}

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

/// The search's state: the best corners so far under the score in use, the bounds on each
/// corner, and the progress that may stop it.
class CornerSearch {
public:
    CornerSearch(const Corners& given, const std::array<double, 4>& reach, Progress* progress)
        : given_(given), reach_(reach), best_(given), task_(progress, "Refining the fit") {}

    /// Scores the best corners with `score` from now on.
    void scoreWith(const FitScore& score) {
        score_ = &score;
        bestScore_ = stopped_ ? 0 : score(best_).value_or(0);
    }

    /// Takes `candidate` when it stays within reach and scores better than the best.
    bool tryCorners(const Corners& candidate) {
        // Once stopped, the stages run out without scoring anything.
        if (stopped_) return false;
        for (size_t i = 0; i < 4; ++i)
            if (distance(candidate[i], given_[i]) > reach_[i]) return false;
        ++tries_;
        if (!task_.advance(tries_, std::max(tries_ + 1, kUsualTries))) {
            stopped_ = true;
            return false;
        }
        const std::optional<double> s = (*score_)(candidate);
        if (!s || *s <= bestScore_) return false;
        best_ = candidate;
        bestScore_ = *s;
        return true;
    }

    /// Corner `i` to its best place on a lattice of steps of `fraction` of its reach, over the
    /// whole reach about where it was given.
    void sweepCorner(size_t i, int steps) {
        const Corners start = best_;
        for (int sy = -steps; sy <= steps; ++sy)
            for (int sx = -steps; sx <= steps; ++sx) {
                Corners candidate = start;
                candidate[i] = {given_[i].x + reach_[i] * sx / steps, given_[i].y + reach_[i] * sy / steps};
                tryCorners(candidate);
            }
    }

    /// The corners in `moving`, each to its best of eight neighbours, the step halved from
    /// `fraction` of its reach when none helps, down to `finest` pixels.
    void climb(const std::vector<size_t>& moving, double fraction, double finest) {
        static constexpr int kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                                  {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (;;) {
            for (int pass = 0; pass < 16; ++pass) {
                bool improved = false;
                for (const size_t i : moving) {
                    const double step = std::max(reach_[i] * fraction, finest);
                    const Corners start = best_;
                    for (const auto& d : kDirections) {
                        Corners candidate = start;
                        candidate[i].x += step * d[0];
                        candidate[i].y += step * d[1];
                        improved |= tryCorners(candidate);
                    }
                }
                if (!improved) break;
            }
            double largestStep = 0;
            for (const size_t i : moving) largestStep = std::max(largestStep, reach_[i] * fraction);
            if (largestStep <= finest) break;
            fraction /= 2;
        }
    }

    const Corners& best() const { return best_; }
    bool stopped() const { return stopped_; }

private:
    /// About how many fits the search tries, for the progress bar only.
    static constexpr int64_t kUsualTries = 2000;

    Corners given_;
    std::array<double, 4> reach_;
    Corners best_;
    const FitScore* score_ = nullptr;
    double bestScore_ = 0;
    ProgressTask task_;
    int64_t tries_ = 0;
    bool stopped_ = false;
};

}  // namespace

RefinedFit RefineCorners(const PhotoPlane& plane, const PhotoGrid& grid, std::optional<double> sampleRadius,
                         Progress* progress) {
    const GridShape& shape = grid.shape();
    const Corners given = grid.corners();
    const int64_t lastRow = shape.rows - 1, lastCol = shape.cols - 1;
    const std::array<double, 4> reach = {0.5 * grid.localPitch(0, 0), 0.5 * grid.localPitch(0, lastCol),
                                         0.5 * grid.localPitch(lastRow, lastCol),
                                         0.5 * grid.localPitch(lastRow, 0)};
    CornerSearch search(given, reach, progress);

    // Each corner on its own first, scored by the cells next to it, which follow that corner far
    // more than the others: corners that are off each in its own direction do not pull the
    // search to a compromise that suits none of them.
    std::array<FitScore, 4> local = {
        FitScore(plane, shape, sampleRadius, endIndices(shape.rows, false), endIndices(shape.cols, false)),
        FitScore(plane, shape, sampleRadius, endIndices(shape.rows, false), endIndices(shape.cols, true)),
        FitScore(plane, shape, sampleRadius, endIndices(shape.rows, true), endIndices(shape.cols, true)),
        FitScore(plane, shape, sampleRadius, endIndices(shape.rows, true), endIndices(shape.cols, false))};
    constexpr int kSweepSteps = 4;
    for (int round = 0; round < kLocalRounds; ++round)
        for (size_t i = 0; i < 4; ++i) {
            search.scoreWith(local[i]);
            // The first round looks over the corner's whole reach, the later ones near where it is.
            if (round == 0) search.sweepCorner(i, kSweepSteps);
            search.climb({i}, round == 0 ? 0.5 / kSweepSteps : 1.0 / 16, 4 * kRefineFinestStep);
        }

    // Then all four together, scored by rows and columns spread over the whole array, to the
    // finest step.
    const FitScore whole(plane, shape, sampleRadius, spreadIndices(shape.rows), spreadIndices(shape.cols));
    search.scoreWith(whole);
    search.climb({0, 1, 2, 3}, 1.0 / 16, kRefineFinestStep);

    RefinedFit fit{search.best(), {}, search.stopped()};
    for (size_t i = 0; i < 4; ++i) fit.moves[i] = distance(fit.corners[i], given[i]);
    return fit;
}

}  // namespace zandrel::photo

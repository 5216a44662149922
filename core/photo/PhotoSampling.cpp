/*
 * Samples a photo plane at the cell centres of a grid. Each cell's value is the mean of the pixels
 * in a disc, whose radius is either given or taken from the cell's local pitch. SampleGrid covers
 * every cell and SampleCells only the chosen rows and columns. Both hand their rows to forEachRow,
 * and each row writes only its own slots of the result.
 */
#include "core/photo/PhotoSampling.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/Errors.h"

namespace zandrel::photo {

namespace {

int64_t clampIndex(double v, int64_t size) {
    if (!(v > 0)) return 0;  // NaN too
    // Everything from size - 1 up maps to the last index; for example, with size 100, both 99.0
    // and 250.0 give 99.
    if (v >= static_cast<double>(size - 1)) return size - 1;
    return static_cast<int64_t>(v);
}

/// Runs body(row) for every row in [0, rows), split over the machine's cores.
template <class Body>
void forEachRow(int64_t rows, int64_t cellsPerRow, Body body) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Capped by cores, rows and one worker per 65536 cells plus one; for example, 100 rows of 1000
    // cells give 1 + 100000 / 65536 = 2 workers.
    const int64_t workers =
        std::min<int64_t>({static_cast<int64_t>(cores), rows, 1 + rows * cellsPerRow / 65536});
    if (workers <= 1) {
        for (int64_t r = 0; r < rows; ++r) body(r);
        return;
    }
    std::vector<std::thread> threads;
    for (int64_t w = 1; w < workers; ++w)
        threads.emplace_back([&, w] {
            // Rows are interleaved: worker w takes w, w + workers and so on, while the calling
            // thread takes 0, workers and so on. The joins below keep the captured references
            // alive while the workers run.
            for (int64_t r = w; r < rows; r += workers) body(r);
        });
    for (int64_t r = 0; r < rows; r += workers) body(r);
    for (std::thread& t : threads) t.join();
}

}  // namespace

void CheckSampleRadius(double radius) {
    // The negated form rejects NaN as well.
    if (!(radius >= 0 && radius <= kMaxSampleRadius))
        throw Error("the sample radius must be a number of pixels from 0 to " +
                    std::to_string(static_cast<int>(kMaxSampleRadius)));
}

float SampleDisc(const PhotoPlane& plane, Point centre, double radius) {
    const double r2 = radius * radius;
    // Pixel i's centre is i + 0.5; the candidates are one wider than the disc on each side, and the
    // distance test decides.
    const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre.x - radius - 0.5)));
    // For example, centre x 10.0 with radius 1 gives candidates 8 to 11, and only pixels 9 and 10
    // (centres 0.5 away) pass the distance test.
    const int64_t x1 =
        std::min<int64_t>(plane.width - 1, static_cast<int64_t>(std::ceil(centre.x + radius - 0.5)));
    const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre.y - radius - 0.5)));
    const int64_t y1 =
        std::min<int64_t>(plane.height - 1, static_cast<int64_t>(std::ceil(centre.y + radius - 0.5)));
    double sum = 0;
    int64_t count = 0;
    for (int64_t y = y0; y <= y1; ++y) {
        const double dy = static_cast<double>(y) + 0.5 - centre.y;
        const float* row = plane.values.data() + y * plane.width;
        for (int64_t x = x0; x <= x1; ++x) {
            const double dx = static_cast<double>(x) + 0.5 - centre.x;
            if (dx * dx + dy * dy <= r2) {
                sum += row[x];
                ++count;
            }
        }
    }
    if (count > 0) return static_cast<float>(sum / static_cast<double>(count));
    // Reached, for example, with radius 0 and a centre of 10.0, where no pixel centre lies at
    // distance 0; pixel 10 is then used.
    return plane.at(clampIndex(std::floor(centre.x), plane.width),
                    clampIndex(std::floor(centre.y), plane.height));
}

double SampleRadiusOf(const PhotoGrid& grid, int64_t row, int64_t col, std::optional<double> radius) {
    if (radius) return *radius;
    // A pitch of 8 gives 2; a pitch of 2 gives 0.5, which is raised to 0.75.
    return std::min(kMaxSampleRadius, std::max(0.25 * grid.localPitch(row, col), 0.75));
}

std::vector<float> SampleGrid(const PhotoPlane& plane, const PhotoGrid& grid, std::optional<double> radius) {
    const GridShape& shape = grid.shape();
    std::vector<float> samples(static_cast<size_t>(shape.rows * shape.cols));
    forEachRow(shape.rows, shape.cols, [&](int64_t r) {
        for (int64_t c = 0; c < shape.cols; ++c)
            samples[static_cast<size_t>(r * shape.cols + c)] =
                SampleDisc(plane, grid.cellCentre(r, c), SampleRadiusOf(grid, r, c, radius));
    });
    return samples;
}

std::vector<float> SampleCells(const PhotoPlane& plane, const PhotoGrid& grid,
                               const std::vector<int64_t>& rows, const std::vector<int64_t>& cols,
                               std::optional<double> radius) {
    // Indexed by position in the two lists, not by grid row and column.
    std::vector<float> samples(rows.size() * cols.size());
    const int64_t width = static_cast<int64_t>(cols.size());
    forEachRow(static_cast<int64_t>(rows.size()), width, [&](int64_t i) {
        const int64_t r = rows[static_cast<size_t>(i)];
        for (int64_t j = 0; j < width; ++j) {
            const int64_t c = cols[static_cast<size_t>(j)];
            samples[static_cast<size_t>(i * width + j)] =
                SampleDisc(plane, grid.cellCentre(r, c), SampleRadiusOf(grid, r, c, radius));
        }
    });
    return samples;
}

}  // namespace zandrel::photo

// Reading 1 Mbit of cells (1024 x 1024) from a synthetic 100-megapixel die photo, refining its fit,
// and reading the bits again from the samples under another threshold, beside a memcpy of the
// photo's samples in the same run.

#include <benchmark/benchmark.h>

#include <cstring>

#include "SyntheticPhoto.h"
#include "core/photo/PhotoReading.h"
#include "core/photo/PhotoRefine.h"

namespace {

using namespace zandrel;

// Built once, on the first call, and shared by every benchmark, so drawing the photo happens in
// setup and is never inside a timing loop.
const testing::SyntheticPhoto& bigPhoto() {
    static const testing::SyntheticPhoto photo = [] {
        testing::SyntheticDie die;
        die.cols = 1024, die.rows = 1024, die.pitch = 9.8, die.rotationDegrees = 1, die.tilt = 0.02;
        die.colGroups = photo::GroupSpacing{32, 0.5};
        return testing::DrawSyntheticPhoto(die);
    }();
    return photo;
}

// Must match the die drawn in bigPhoto (1024 x 1024 cells, GroupSpacing{32, 0.5}); otherwise the
// grid would not lie over the drawn cells.
photo::GridShape bigShape() { return {1024, 1024, photo::GroupSpacing{32, 0.5}, {}}; }

void BM_MemcpyPhotoPlane(benchmark::State& state) {
    const auto& values = bigPhoto().plane.values;
    std::vector<float> copy(values.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), values.data(), values.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
    }
    // Counts the same bytes per iteration as the read benchmark, so their byte rates can be
    // compared directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(values.size() * sizeof(float)));
}

void BM_ReadOneMbitFrom100Megapixels(benchmark::State& state) {
    const auto& p = bigPhoto();
    const photo::PhotoGrid grid(bigShape(), p.corners, p.plane.width, p.plane.height);
    for (auto _ : state) benchmark::DoNotOptimize(photo::ReadPhoto(p.plane, grid, {}).doubtful);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.plane.values.size() * sizeof(float)));
    // Plane size in millions of samples; for example, 100,000,000 floats report 100.
    state.counters["megapixels"] = static_cast<double>(p.plane.values.size()) / 1e6;
}

void BM_RefineOneMbitFit(benchmark::State& state) {
    const auto& p = bigPhoto();
    photo::Corners off = p.corners;
    // Moves every corner by (+3, -2), so the refinement starts from a fit that is off and has
    // something to correct.
    for (auto& c : off) c.x += 3, c.y -= 2;
    const photo::PhotoGrid grid(bigShape(), off, p.plane.width, p.plane.height);
    for (auto _ : state) benchmark::DoNotOptimize(photo::RefineCorners(p.plane, grid, {}).moves[0]);
}

/// A threshold dragged by hand, or found again: the bits read again from the samples taken.
void BM_ClassifyOneMbit(benchmark::State& state) {
    const auto& p = bigPhoto();
    const photo::PhotoGrid grid(bigShape(), p.corners, p.plane.width, p.plane.height);
    // Sampling is done once, before the loop, so only classification of the stored samples is
    // timed.
    const std::vector<float> samples = photo::ReadPhoto(p.plane, grid, {}).samples;
    photo::ReadSettings settings;
    // Arg(1) sets the threshold to 0.45; Arg(0) keeps the default ReadSettings, which the label
    // calls the automatic threshold.
    if (state.range(0) != 0) settings.threshold = 0.45;
    for (auto _ : state) benchmark::DoNotOptimize(photo::ClassifySamples(samples, settings).doubtful);
    state.SetLabel(state.range(0) != 0 ? "threshold by hand" : "automatic threshold");
}

BENCHMARK(BM_MemcpyPhotoPlane)->Unit(benchmark::kMillisecond);
// A fixed, small number of iterations, since each read covers the whole photo.
BENCHMARK(BM_ReadOneMbitFrom100Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefineOneMbitFit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClassifyOneMbit)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();

// Speed of the bit map: whole drawing against a memset of the same raster, rectangles of large
// ROMs, the hit test and saving a PNG.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/CellOps.h"
#include "core/Layout.h"
#include "render/BitmapPainter.h"
#include "render/CellGeometry.h"
#include "render/HitTest.h"
#include "render/Raster.h"
#include "render/SaveImage.h"

using namespace zandrel;

namespace {

constexpr int32_t kMegabit = 1 << 20;

// A ROM's cells and the layout they are drawn by.
struct Rom {
    Layout layout;
    std::vector<uint8_t> cells;
    int32_t count() const { return static_cast<int32_t>(cells.size()); }
};

// A ROM of `bits` random cells at the default geometry, some of them selected.
const Rom& RandomRom(int32_t bits) {
    static std::map<int32_t, Rom> roms;
    auto found = roms.find(bits);
    if (found != roms.end()) return found->second;
    Rom rom;
    rom.cells.resize(static_cast<size_t>(bits));
    std::mt19937 rng(bits);
    for (uint8_t& cell : rom.cells) cell = static_cast<uint8_t>(rng() % 8 == 0 ? 5 : rng() % 2);
    return roms.emplace(bits, std::move(rom)).first->second;
}

// The region of `raster` that shows the bit map from (x0, y0) on.
RasterRegion RegionOf(Raster& raster, int32_t x0 = 0, int32_t y0 = 0) {
    return {raster.row(0), raster.stride(), x0, y0, raster.width(), raster.height()};
}

// CPU time of this thread: on a machine shared with other work it varies less than wall time.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Each iteration times a memset of the same raster and then the drawing, both in CPU time, so the
// ratio compares them under the same conditions.
void BM_WholeBitmap(benchmark::State& state) {
    const Rom& rom = RandomRom(static_cast<int32_t>(state.range(0)));
    const BitmapPainter painter(rom.layout, rom.cells);
    Raster raster;
    if (!raster.Allocate(painter.pictureSize().width, painter.pictureSize().height)) {
        state.SkipWithError("no raster for the picture");
        return;
    }
    painter.paint(RegionOf(raster));  // the raster's memory is in use before the timing
    double memset = 0, drawing = 0;
    int fill = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        std::memset(raster.row(0), ++fill, raster.byteSize());
        benchmark::ClobberMemory();
        memset += ThreadSeconds() - start;
        start = ThreadSeconds();
        painter.paint(RegionOf(raster));
        benchmark::ClobberMemory();
        drawing += ThreadSeconds() - start;
    }
    const double iterations = double(state.iterations());
    state.counters["vs_memset"] = drawing / memset;
    state.counters["memset_ms"] = memset / iterations * 1e3;
    state.counters["draw_ms"] = drawing / iterations * 1e3;
    state.counters["MB"] = double(raster.byteSize()) / 1e6;
}
BENCHMARK(BM_WholeBitmap)->Arg(kMegabit)->Unit(benchmark::kMillisecond);

// A view's worth of the picture at a random place, as a scroll of the bit view paints it.
void BM_ViewRectangle(benchmark::State& state) {
    const Rom& rom = RandomRom(static_cast<int32_t>(state.range(0)));
    const BitmapPainter painter(rom.layout, rom.cells);
    const BitmapSize size = painter.pictureSize();
    std::mt19937 rng(1);
    Raster out;
    out.Allocate(1240, 255);
    for (auto _ : state) {
        const int32_t x0 = static_cast<int32_t>(rng() % static_cast<uint32_t>(size.width - 1240));
        const int32_t y0 = static_cast<int32_t>(rng() % static_cast<uint32_t>(size.height - 255));
        painter.paint(RegionOf(out, x0, y0));
        benchmark::DoNotOptimize(out.row(0));
    }
}
BENCHMARK(BM_ViewRectangle)->Arg(kMegabit)->Arg(16 * kMegabit)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
    const Rom& rom = RandomRom(static_cast<int32_t>(state.range(0)));
    const auto action = static_cast<PointerAction>(state.range(1));
    const BitmapSize size = ImageSize(rom.layout, rom.count());
    std::mt19937 rng(2);
    int hits = 0;
    for (auto _ : state) {
        const int32_t px = static_cast<int32_t>(rng() % static_cast<uint32_t>(size.width));
        const int32_t py = static_cast<int32_t>(rng() % static_cast<uint32_t>(size.height));
        const auto hit = HitTest(rom.layout, rom.count(), action, px, py, 133.3, 133.3);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_HitTest)
    ->ArgsProduct({{kMegabit, 16 * kMegabit},
                   {int(PointerAction::SelectBit), int(PointerAction::SelectRow),
                    int(PointerAction::SelectColumn)}});

// Resident memory in kB from /proc/self/status for a field such as "VmHWM:".
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

void BM_SavePng(benchmark::State& state) {
    const Rom& rom = RandomRom(kMegabit);
    const BitmapSize size = ImageSize(rom.layout, rom.count());
    const std::string path = "/tmp/zandrel-render-bench-" + std::to_string(::getpid()) + ".png";
    long peakKb = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak at the current size
        const long baseKb = StatusKb("VmRSS:");
        SaveBitmapImage(rom.layout, rom.cells, path);
        peakKb = std::max(peakKb, StatusKb("VmHWM:") - baseKb);
    }
    const double rasterBytes = 3.0 * size.width * size.height;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    state.counters["file_MB"] = double(file.tellg()) / 1e6;
    state.counters["peak_MB"] = double(peakKb) * 1024 / 1e6;
    state.counters["peak_vs_raster"] = double(peakKb) * 1024 / rasterBytes;
    std::remove(path.c_str());
}
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

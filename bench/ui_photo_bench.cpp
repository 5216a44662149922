// The photo window at 400 megapixels (a 20000 x 20000 grey PNG written once into the temporary
// folder, removed at the end): decoding it and showing it whole, then pan and zoom steps of the
// view, each painted into a 1600 x 900 picture as the window paints itself. A step's time is that
// of the step and the first paint after it; "sharp" adds the paints after it that make the tiles
// the first left unmade. Times are set beside a memcpy measured in the same run: of the photo's
// samples for the opening, of the painted picture for a step (counter "x_memcpy"). The first
// argument is the photo's side; ctest runs none of these.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "WindowBenchmarkMain.h"
#include "ui/LayoutSearch.h"
#include "ui/PhotoView.h"
#include "ui/PhotoWork.h"

using namespace zandrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kViewWidth = 1600, kViewHeight = 900;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

/// Seconds of one memcpy of `bytes` bytes between buffers already in use: the best of a few.
double memcpySeconds(size_t bytes) {
    std::vector<char> from(bytes, 1), to(bytes, 2);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, seconds(Clock::now() - start));
    }
    return best;
}

/// A grey PNG of `side` x `side` pixels: cells of a die's array, bright or dark by a hash, over
/// a slow gradient. Written once, with the fastest compression; removed when the program ends.
class PhotoFile {
public:
    explicit PhotoFile(int side)
        : path_((std::filesystem::temp_directory_path() /
                 ("zandrel-bench-photo-" + std::to_string(side) + ".png"))
                    .string()) {
        cv::Mat image(side, side, CV_8U);
        for (int y = 0; y < side; ++y) {
            uint8_t* row = image.ptr<uint8_t>(y);
            for (int x = 0; x < side; ++x) {
                const uint32_t cell =
                    (static_cast<uint32_t>(x / 10) * 2654435761u) ^ (static_cast<uint32_t>(y / 10) * 40503u);
                const bool inSpot = x % 10 > 2 && x % 10 < 8 && y % 10 > 2 && y % 10 < 8;
                const int base = 40 + (x + y) / (side / 40 + 1);
                row[x] = static_cast<uint8_t>(std::min(255, base + (inSpot && ((cell >> 7) & 1) ? 120 : 0)));
            }
        }
        if (!cv::imwrite(path_, image, {cv::IMWRITE_PNG_COMPRESSION, 1}))
            std::fprintf(stderr, "could not write %s\n", path_.c_str());
    }
    ~PhotoFile() { std::filesystem::remove(path_); }
    PhotoFile(const PhotoFile&) = delete;
    PhotoFile& operator=(const PhotoFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// The one photo file of this run, made on first use.
const PhotoFile& photoFile(int side) {
    static std::unique_ptr<PhotoFile> file;
    if (!file || file->path().find("-" + std::to_string(side) + ".png") == std::string::npos) {
        file.reset();
        file = std::make_unique<PhotoFile>(side);
    }
    return *file;
}

PhotoOutcome openPhoto(int side) {
    AtomicProgress progress;
    return LoadPhotoWork(photoFile(side).path(), photo::Channel::Luma, progress);
}

/// The view as the photo window shows it, at the screen size of the figures.
struct ShownPhoto {
    PhotoView view;
    QImage screen{kViewWidth, kViewHeight, QImage::Format_RGB32};

    explicit ShownPhoto(const PhotoOutcome& opened) {
        view.resize(kViewWidth, kViewHeight);
        view.show();
        QApplication::processEvents();
        view.setPicture(opened.picture);
    }
    void paint() { view.render(&screen); }
    /// Paints again until the picture stops changing, as the window does while tiles in sight
    /// remain to be made; the seconds of the paints that changed it.
    double paintUntilSharp() {
        double took = 0;
        for (;;) {
            const QImage before = screen.copy();
            const auto start = Clock::now();
            paint();
            const double paintTime = seconds(Clock::now() - start);
            if (screen == before) break;
            took += paintTime;
        }
        // The repaints the view asked for, on the window's own surface.
        QApplication::processEvents();
        return took;
    }
    void drag(QPointF from, QPointF to) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
};

/// The photo opened once for the step benchmarks, which share it.
const PhotoOutcome& openedPhoto(int side) {
    static std::unique_ptr<PhotoOutcome> opened;
    static int openedSide = 0;
    if (!opened || openedSide != side) {
        opened.reset();
        opened = std::make_unique<PhotoOutcome>(openPhoto(side));
        openedSide = side;
    }
    return *opened;
}

/// Seconds of processor time of this program, all its threads (Qt blends large pictures on several):
/// with other programs busy on the machine, a step's wall time counts their turns as well.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Times each step with the first paint after it, in wall and processor time, and (not in the
/// benchmark's time) the paints after it until the picture is sharp.
class StepTimes {
public:
    template <class Step>
    void time(benchmark::State& state, ShownPhoto& shown, Step step) {
        const double processorStart = processorSeconds();
        const auto start = Clock::now();
        step();
        shown.paint();
        const double took = seconds(Clock::now() - start);
        processor_.push_back(processorSeconds() - processorStart);
        state.SetIterationTime(took);
        wall_.push_back(took);
        sharp_.push_back(took + shown.paintUntilSharp());
    }

    void report(benchmark::State& state) {
        if (wall_.empty()) return;
        for (auto* times : {&wall_, &processor_, &sharp_}) std::sort(times->begin(), times->end());
        const auto median = [](const std::vector<double>& times) { return times[times.size() / 2] * 1e3; };
        state.counters["median_ms"] = median(wall_);
        state.counters["p95_ms"] = wall_[wall_.size() * 95 / 100] * 1e3;
        state.counters["max_ms"] = wall_.back() * 1e3;
        state.counters["cpu_median_ms"] = median(processor_);
        state.counters["cpu_max_ms"] = processor_.back() * 1e3;
        state.counters["sharp_median_ms"] = median(sharp_);
        state.counters["sharp_max_ms"] = sharp_.back() * 1e3;
        const double copy = memcpySeconds(size_t{kViewWidth} * kViewHeight * 4);
        state.counters["memcpy_us"] = copy * 1e6;
        state.counters["x_memcpy"] = wall_[wall_.size() / 2] / copy;
    }

private:
    std::vector<double> wall_, processor_, sharp_;
};

/// A line of /proc/self/status in megabytes ("VmRSS": resident now, "VmHWM": the most resident so
/// far); 0 where there is none.
double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024;
    return 0;
}

/// Decoding the PNG (OpenCV), the channel's plane and the picture's levels, then the first paint
/// of the whole photo in the window.
void BM_OpenAndShowPhoto(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    photoFile(side);
    double load = 0, firstPaint = 0, sharp = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const PhotoOutcome opened = openPhoto(side);
        const auto loaded = Clock::now();
        if (!opened.error.empty()) {
            state.SkipWithError(opened.error.c_str());
            break;
        }
        ShownPhoto shown(opened);
        shown.paint();
        const auto painted = Clock::now();
        load += seconds(loaded - start);
        firstPaint += seconds(painted - loaded);
        sharp += seconds(painted - loaded) + shown.paintUntilSharp();
        state.SetIterationTime(seconds(painted - start));
        // Before the memcpy below, whose two buffers would be the peak.
        state.counters["resident_mb"] = statusMegabytes("VmRSS");
        state.counters["peak_resident_mb"] = statusMegabytes("VmHWM");
    }
    const double iterations = static_cast<double>(state.iterations());
    const double copy = memcpySeconds(static_cast<size_t>(side) * static_cast<size_t>(side) * sizeof(float));
    state.counters["megapixels"] = static_cast<double>(side) * side / 1e6;
    state.counters["load_s"] = load / iterations;
    state.counters["first_paint_ms"] = firstPaint / iterations * 1e3;
    state.counters["first_sharp_ms"] = sharp / iterations * 1e3;
    state.counters["memcpy_ms"] = copy * 1e3;
    state.counters["x_memcpy"] = (load + firstPaint) / iterations / copy;
}
BENCHMARK(BM_OpenAndShowPhoto)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

/// Drags of (37, 23) screen pixels at (second argument) hundredths of a screen pixel a photo pixel,
/// turning back before the photo's edge; each step is the drag and the paint after it. At one
/// screen pixel a photo pixel the tiles are copied, below two they are smoothed, above drawn
/// enlarged.
void BM_PanStep(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    ShownPhoto shown(openedPhoto(side));
    const double scale = static_cast<double>(state.range(1)) / 100;
    shown.view.zoomBy(scale / shown.view.scale(), QPointF(kViewWidth / 2.0, kViewHeight / 2.0));
    shown.paint();
    shown.paintUntilSharp();
    StepTimes times;
    double direction = 1;
    for (auto _ : state) {
        const photo::Point centre = shown.view.photoOf(QPointF(kViewWidth / 2.0, kViewHeight / 2.0));
        if (centre.x > side - kViewWidth / scale || centre.y > side - kViewHeight / scale) direction = -1;
        if (centre.x < kViewWidth / scale || centre.y < kViewHeight / scale) direction = 1;
        const QPointF from(800, 450);
        times.time(state, shown, [&] { shown.drag(from, from - direction * QPointF(37, 23)); });
    }
    times.report(state);
}
BENCHMARK(BM_PanStep)
    ->Args({20000, 100})
    ->Args({20000, 70})
    ->Args({20000, 300})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

/// Wheel steps of 1.25 about a point off the centre, in from the whole photo to four screen pixels
/// a photo pixel and out again; each step is the zoom and the paint after it.
void BM_ZoomStep(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    ShownPhoto shown(openedPhoto(side));
    const double whole = shown.view.scale();
    shown.paint();
    StepTimes times;
    double factor = 1.25;
    const QPointF at(kViewWidth * 0.4, kViewHeight * 0.6);
    for (auto _ : state) {
        if (shown.view.scale() > 4) factor = 1 / 1.25;
        if (shown.view.scale() < whole) factor = 1.25;
        times.time(state, shown, [&] { shown.view.zoomBy(factor, at); });
    }
    times.report(state);
}
BENCHMARK(BM_ZoomStep)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

/// The worst zoom step: from just coarse enough for the first halving to just fine enough for the
/// photo's own pixels, none of whose tiles is made yet (the view is given the photo afresh, outside
/// the time).
void BM_ZoomStepIntoUnmadeLevel(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const PhotoOutcome& opened = openedPhoto(side);
    ShownPhoto shown(opened);
    const QPointF centre(kViewWidth / 2.0, kViewHeight / 2.0);
    StepTimes times;
    for (auto _ : state) {
        shown.view.setPicture(opened.picture);
        shown.view.zoomBy(0.5 / shown.view.scale(), centre);
        shown.paint();
        shown.paintUntilSharp();
        times.time(state, shown, [&] { shown.view.zoomBy(1.01, centre); });
    }
    times.report(state);
}
BENCHMARK(BM_ZoomStepIntoUnmadeLevel)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }

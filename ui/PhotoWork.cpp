/*
 * Runs the photo window's long tasks off the window's thread and brings their results back. Each
 * of the three task functions turns any exception into PhotoOutcome.error, giving running out of
 * memory its own message. PhotoWorker runs one work at a time on a std::thread and posts the
 * outcome back through a queued workerDone signal. onWorkerDone then joins that thread and
 * re-emits the outcome as ended. A generation counter, raised on each start and each stopAndWait,
 * makes it drop outcomes of work that was stopped or replaced.
 */
#include "ui/PhotoWork.h"

#include <algorithm>
#include <exception>

#include "core/Errors.h"
#include "core/photo/PhotoRefine.h"

namespace zandrel {

namespace {

/// The plane's values as 8-bit grey, and its halvings.
std::shared_ptr<const PhotoPicture> greyPicture(const photo::PhotoPlane& plane) {
    auto picture = std::make_shared<PhotoPicture>();
    // Each value is clamped to 0..1 and scaled to 0..255 with rounding, so 0.5 becomes 128.
    QImage image(static_cast<int>(plane.width), static_cast<int>(plane.height), QImage::Format_Grayscale8);
    // A null image means QImage could not allocate it; it is thrown as bad_alloc so the caller
    // gives its out-of-memory message.
    if (image.isNull()) throw std::bad_alloc();
    for (int64_t y = 0; y < plane.height; ++y) {
        uchar* line = image.scanLine(static_cast<int>(y));
        // The plane holds its values row by row, `width` values to a row.
        const float* values = plane.values.data() + y * plane.width;
        for (int64_t x = 0; x < plane.width; ++x)
            line[x] = static_cast<uchar>(std::clamp(values[x], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    picture->levels.push_back(std::move(image));
    for (;;) {
        const QImage& last = picture->levels.back();
        // Halves until the longest side is at most kSmallestLevelSide: 5000x3000 gives 2500x1500,
        // then 1250x750, then 625x375, and stops there.
        if (std::max(last.width(), last.height()) <= PhotoPicture::kSmallestLevelSide) break;
        // max(1, ...) keeps a photo one pixel wide or high from halving to an empty image.
        QImage half = last.scaled(std::max(1, last.width() / 2), std::max(1, last.height() / 2),
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (half.isNull()) throw std::bad_alloc();
        picture->levels.push_back(std::move(half));
    }
    return picture;
}

/// QImage counts pixels in int, and its scan lines in int bytes.
constexpr int64_t kMaxDrawnSide = 1 << 30;

}  // namespace

PhotoOutcome LoadPhotoWork(const std::string& path, photo::Channel channel, Progress&) {
    PhotoOutcome outcome;
    outcome.photoPath = path;
    try {
        auto plane = std::make_shared<photo::PhotoPlane>(photo::LoadPhotoPlane(path, channel));
        if (plane->width > kMaxDrawnSide || plane->height > kMaxDrawnSide)
            throw Error("The photo " + path + " is too large to show.");
        outcome.picture = greyPicture(*plane);
        // The plane goes into the outcome only after its picture is made, so a failure in
        // greyPicture leaves both fields empty.
        outcome.plane = std::move(plane);
    } catch (const std::bad_alloc&) {
        outcome.error = "There is not enough memory to open the photo " + path + ".";
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    return outcome;
}

PhotoOutcome ClassifyPhotoWork(std::vector<float> samples, const photo::ReadSettings& settings) {
    PhotoOutcome outcome;
    try {
        outcome.reading = photo::ClassifySamples(std::move(samples), settings);
    } catch (const std::bad_alloc&) {
        outcome.error = "There is not enough memory to read this many cells.";
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    return outcome;
}

PhotoOutcome ReadPhotoWork(const PhotoReadRequest& request, Progress& progress) {
    PhotoOutcome outcome;
    try {
        const photo::PhotoPlane& plane = *request.plane;
        photo::PhotoGrid grid(request.shape, request.corners, plane.width, plane.height);
        if (request.refine) {
            const photo::RefinedFit fit =
                photo::RefineCorners(plane, grid, request.settings.sampleRadius, &progress);
            // A stop during refinement returns with only `stopped` set and skips the reading.
            if (fit.stopped) {
                outcome.stopped = true;
                return outcome;
            }
            outcome.refinedCorners = fit.corners;
            outcome.moves = fit.moves;
            // The reading uses the refined corners, and readCorners records the corners the grid
            // actually used, refined or not.
            grid = photo::PhotoGrid(request.shape, fit.corners, plane.width, plane.height);
        }
        outcome.readCorners = grid.corners();
        outcome.reading = photo::ReadPhoto(plane, grid, request.settings);
    } catch (const std::bad_alloc&) {
        outcome.error = "There is not enough memory to read this many cells.";
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    return outcome;
}

PhotoWorker::PhotoWorker(QObject* parent) : QObject(parent) {
    // The connection is queued, so onWorkerDone runs on this object's thread even though the
    // worker thread emits the signal.
    connect(this, &PhotoWorker::workerDone, this, &PhotoWorker::onWorkerDone, Qt::QueuedConnection);
}

PhotoWorker::~PhotoWorker() { stopAndWait(); }

void PhotoWorker::start(Work work) {
    if (running()) throw Error("The photo is busy already.");
    progress_ = std::make_unique<AtomicProgress>();
    // The worker's outcome carries this generation back, so onWorkerDone can tell it apart from
    // work that was stopped since.
    const quint64 generation = ++generation_;
    // The worker owns its work; it shares only the progress atomics and the signal with this
    // thread, and both outlive it (the destructor waits for it).
    thread_ = std::thread([this, generation, progress = progress_.get(), work = std::move(work)] {
        auto outcome = std::make_shared<const PhotoOutcome>(work(*progress));
        emit workerDone(outcome, generation);
    });
}

void PhotoWorker::stop() {
    if (progress_) progress_->requestStop();
}

void PhotoWorker::stopAndWait() {
    if (!running()) return;
    stop();
    thread_.join();
    // Raised after the join, so a workerDone that the joined thread has already queued is ignored
    // when it arrives.
    ++generation_;
}

void PhotoWorker::onWorkerDone(const std::shared_ptr<const PhotoOutcome>& outcome, quint64 generation) {
    // Drops an outcome whose generation has since been stopped or replaced.
    if (generation != generation_) return;
    // Joining here makes running() false before ended is emitted, so a handler of ended can start
    // new work without start throwing.
    if (thread_.joinable()) thread_.join();
    emit ended(outcome);
}

}  // namespace zandrel

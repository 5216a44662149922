#include "ui/PhotoWork.h"

#include <algorithm>
#include <exception>

#include "core/Errors.h"
#include "core/photo/PhotoRefine.h"

namespace zandrel {

namespace {

/// One step of a piece of work: its reports fill steps [from, to) of the whole's kWholeSteps.
class ProgressStep : public Progress {
public:
    static constexpr int64_t kWholeSteps = 1000;

    ProgressStep(Progress& whole, int64_t from, int64_t to) : whole_(whole), from_(from), to_(to) {}
    void begin(std::string_view) override {}
    bool advance(int64_t done, int64_t total) override {
        const int64_t share = total > 0 ? (to_ - from_) * std::clamp<int64_t>(done, 0, total) / total : 0;
        return whole_.advance(from_ + share, kWholeSteps);
    }
    void end() override {}

private:
    Progress& whole_;
    int64_t from_, to_;
};

/// The steps of the whole a decoding takes; the picture's levels take the rest.
constexpr int64_t kDecodingSteps = 850;

/// QImage counts pixels in int, and its scan lines in int bytes.
constexpr int64_t kMaxDrawnSide = 1 << 30;

}  // namespace

PhotoOutcome LoadPhotoWork(const std::string& path, photo::Channel channel, Progress& progress) {
    PhotoOutcome outcome;
    outcome.photoPath = path;
    try {
        ProgressStep decoding(progress, 0, kDecodingSteps);
        std::optional<photo::PhotoPlane> decoded = photo::LoadPhotoPlane(path, channel, decoding);
        if (!decoded) {
            outcome.stopped = true;
            return outcome;
        }
        auto plane = std::make_shared<const photo::PhotoPlane>(std::move(*decoded));
        if (plane->width > kMaxDrawnSide || plane->height > kMaxDrawnSide)
            throw Error("The photo " + path + " is too large to show.");
        ProgressStep levels(progress, kDecodingSteps, ProgressStep::kWholeSteps);
        outcome.picture = MakePhotoPicture(plane, levels);
        if (!outcome.picture) {
            outcome.stopped = true;
            return outcome;
        }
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
            if (fit.stopped) {
                outcome.stopped = true;
                return outcome;
            }
            outcome.refinedCorners = fit.corners;
            outcome.moves = fit.moves;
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
    connect(this, &PhotoWorker::workerDone, this, &PhotoWorker::onWorkerDone, Qt::QueuedConnection);
}

PhotoWorker::~PhotoWorker() { stopAndWait(); }

void PhotoWorker::start(Work work) {
    if (running()) throw Error("The photo is busy already.");
    progress_ = std::make_unique<AtomicProgress>();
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
    ++generation_;
}

void PhotoWorker::onWorkerDone(const std::shared_ptr<const PhotoOutcome>& outcome, quint64 generation) {
    if (generation != generation_) return;
    if (thread_.joinable()) thread_.join();
    emit ended(outcome);
}

}  // namespace zandrel

#pragma once

// The photo window's long work (decoding a photo, refining a fit, sampling every cell) run on a
// worker thread: the window hands it copies of what it reads and receives what it made through a
// queued signal on the window's thread. The worker never sees the document or a widget.

#include <QImage>
#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/photo/PhotoGrid.h"
#include "core/photo/PhotoPlane.h"
#include "core/photo/PhotoReading.h"
#include "ui/LayoutSearch.h"

namespace zandrel {

/// A photo as the window draws it: grey pictures at halving scales, the first the photo's own
/// size, down to one no side of which exceeds kSmallestLevelSide, so that a far view never draws
/// from the whole photo.
struct PhotoPicture {
    static constexpr int kSmallestLevelSide = 1024;
    std::vector<QImage> levels;
};

/// What one piece of photo work ended with; the fields it did not make stay empty.
struct PhotoOutcome {
    /// A decoded photo: the chosen channel, and what the window draws.
    std::shared_ptr<const photo::PhotoPlane> plane;
    std::shared_ptr<const PhotoPicture> picture;
    std::string photoPath;
    /// The fit after a refinement, with how far each corner moved.
    std::optional<photo::Corners> refinedCorners;
    std::array<double, 4> moves{};
    /// The reading and the corners it was read with.
    std::optional<photo::PhotoReading> reading;
    photo::Corners readCorners{};
    /// In the program's words; empty when the work ran.
    std::string error;
    /// The user stopped the work; nothing else is set.
    bool stopped = false;
};

/// Everything a reading needs, copied when it starts. The plane is shared read-only: nobody
/// changes a decoded photo.
struct PhotoReadRequest {
    std::shared_ptr<const photo::PhotoPlane> plane;
    photo::GridShape shape;
    photo::Corners corners{};
    photo::ReadSettings settings;
    bool refine = false;
};

/// Decodes the photo at `path` for its `channel` and makes its grey picture. Never throws.
PhotoOutcome LoadPhotoWork(const std::string& path, photo::Channel channel, Progress& progress);

/// Reads the bits again from samples already taken, under other settings. Never throws.
PhotoOutcome ClassifyPhotoWork(std::vector<float> samples, const photo::ReadSettings& settings);

/// Refines the fit when asked, then samples every cell and reads the bits. Never throws.
PhotoOutcome ReadPhotoWork(const PhotoReadRequest& request, Progress& progress);

/// One piece of photo work at a time on its own thread. Destroying it stops running work and
/// waits for its thread, so no worker outlives the window.
class PhotoWorker : public QObject {
    Q_OBJECT

public:
    using Work = std::function<PhotoOutcome(Progress&)>;

    explicit PhotoWorker(QObject* parent = nullptr);
    ~PhotoWorker() override;

    /// Starts `work` on a new thread; `running()` must be false.
    void start(Work work);
    bool running() const { return thread_.joinable(); }
    /// Asks the running work to stop at its next step.
    void stop();
    /// Stops the running work, if any, and waits for it; its outcome is dropped.
    void stopAndWait();
    /// The share of the running work done, 0 .. 1.
    double fraction() const { return progress_ ? progress_->fraction() : 0.0; }

signals:
    /// The work ended; emitted on this object's thread after its worker was joined.
    void ended(std::shared_ptr<const zandrel::PhotoOutcome> outcome);
    /// The worker's last act, queued to this object's thread; for PhotoWorker alone.
    void workerDone(std::shared_ptr<const zandrel::PhotoOutcome> outcome, quint64 generation);

private:
    void onWorkerDone(const std::shared_ptr<const PhotoOutcome>& outcome, quint64 generation);

    std::unique_ptr<AtomicProgress> progress_;
    std::thread thread_;
    quint64 generation_ = 0;
};

}  // namespace zandrel

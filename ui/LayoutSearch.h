#pragma once

// The layout solver run on a worker thread over a copy of the cells, for the "Find layout"
// window: the window starts it, polls its progress, may stop it, and receives what it found
// through a queued signal on the window's thread.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/Layout.h"
#include "core/LayoutSolver.h"
#include "core/Progress.h"

namespace zandrel {

/// The search itself; SolveLayout unless a test gives another.
using LayoutSolverFunction = std::function<SolverResult(std::span<const uint8_t>, const SolverConstraints&,
                                                        const SolverSpace&, int32_t, Progress*)>;

/// Everything a search reads, copied from the document when it starts.
struct LayoutSearchRequest {
    std::vector<uint8_t> cells;
    /// The layout and the export options the candidates are realized over.
    Layout layout;
    ExportOptions options;
    SolverConstraints constraints;
    SolverSpace space;
    int32_t top = 50;
};

/// A candidate with the start of its export, made on the worker so that the window only shows.
struct FoundLayout {
    SolverCandidate candidate;
    /// The first bytes of the export (at most LayoutSearch::kKeptExportBytes).
    std::vector<uint8_t> exportHead;
    /// The length of the whole export.
    int64_t exportLength = 0;
    /// Why the export could not be made (a layout script that fails); empty when it was.
    std::string exportError;
};

/// What a search ended with.
struct LayoutSearchOutcome {
    /// The solver's answer; its candidates are those of `found`, in the same order.
    SolverResult result;
    std::vector<FoundLayout> found;
    /// The error that ended the search, in the program's words; empty when it ran.
    std::string error;
};

/// Progress a worker reports and the window's thread reads: plain atomics, no locks.
class AtomicProgress : public Progress {
public:
    void begin(std::string_view) override {}
    bool advance(int64_t done, int64_t total) override;
    void end() override {}

    /// Asks the task to stop at its next advance.
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }
    /// The share done, 0 .. 1 (0 before the first advance).
    double fraction() const;

private:
    std::atomic<int64_t> done_{0};
    std::atomic<int64_t> total_{0};
    std::atomic<bool> stop_{false};
};

/// One search at a time on its own thread. Destroying a running search stops it and waits for
/// its thread, so no worker outlives the window.
class LayoutSearch : public QObject {
    Q_OBJECT

public:
    /// The bytes of each export kept for the preview and the list.
    static constexpr int64_t kKeptExportBytes = 64 * 1024;

    explicit LayoutSearch(QObject* parent = nullptr);
    ~LayoutSearch() override;

    /// Starts `request` on a new thread; `running()` must be false.
    void start(LayoutSearchRequest request, LayoutSolverFunction solve);
    bool running() const { return thread_.joinable(); }
    /// Asks the running search to stop; it still ends with what it found so far.
    void stop();
    /// Stops the running search, if any, and waits for its thread; its outcome is dropped.
    void stopAndWait();
    /// The share of the running search done, 0 .. 1.
    double fraction() const { return progress_ ? progress_->fraction() : 0.0; }

signals:
    /// The search ended; emitted on this object's thread after its worker was joined.
    void ended(std::shared_ptr<const zandrel::LayoutSearchOutcome> outcome);
    /// The worker's last act, queued to this object's thread; for LayoutSearch alone.
    void workerDone(std::shared_ptr<const zandrel::LayoutSearchOutcome> outcome, quint64 generation);

private:
    void onWorkerDone(const std::shared_ptr<const LayoutSearchOutcome>& outcome, quint64 generation);

    std::unique_ptr<AtomicProgress> progress_;
    std::thread thread_;
    /// Counts the searches started; an outcome of an earlier one (stopped and waited for) is dropped.
    quint64 generation_ = 0;
};

/// Runs the search of `request` and makes the listed candidates' exports: the worker's whole job,
/// kept apart from the thread so that it reads as one step. Never throws.
LayoutSearchOutcome RunLayoutSearch(const LayoutSearchRequest& request, const LayoutSolverFunction& solve,
                                    Progress& progress);

}  // namespace zandrel

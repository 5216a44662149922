#include "ui/LayoutSearch.h"

#include <algorithm>
#include <exception>

#include "core/Errors.h"

namespace zandrel {

bool AtomicProgress::advance(int64_t done, int64_t total) {
    total_ = total;
    done_ = done;
    return !stop_;
}

double AtomicProgress::fraction() const {
    const int64_t total = total_;
    if (total <= 0) return 0.0;
    return std::clamp(static_cast<double>(done_) / static_cast<double>(total), 0.0, 1.0);
}

namespace {

FoundLayout withExport(const SolverCandidate& candidate, const LayoutSearchRequest& request) {
    FoundLayout found{candidate, {}, 0, {}};
    try {
        const std::vector<uint8_t> bytes =
            CandidateExport(RealizeCandidate(request.cells, candidate, request.layout, request.options));
        found.exportLength = static_cast<int64_t>(bytes.size());
        const auto kept = std::min<int64_t>(found.exportLength, LayoutSearch::kKeptExportBytes);
        found.exportHead.assign(bytes.begin(), bytes.begin() + kept);
    } catch (const std::exception& error) {
        found.exportError = error.what();
    }
    return found;
}

}  // namespace

LayoutSearchOutcome RunLayoutSearch(const LayoutSearchRequest& request, const LayoutSolverFunction& solve,
                                    Progress& progress) {
    LayoutSearchOutcome outcome;
    try {
        outcome.result = solve(request.cells, request.constraints, request.space, request.top, &progress);
        // One export at a time, so no more than one whole export is held at once.
        for (const SolverCandidate& candidate : outcome.result.candidates)
            outcome.found.push_back(withExport(candidate, request));
    } catch (const std::exception& error) {
        outcome.error = error.what();
    } catch (...) {
        outcome.error = "The search failed.";
    }
    return outcome;
}

LayoutSearch::LayoutSearch(QObject* parent) : QObject(parent) {
    connect(this, &LayoutSearch::workerDone, this, &LayoutSearch::onWorkerDone, Qt::QueuedConnection);
}

LayoutSearch::~LayoutSearch() { stopAndWait(); }

void LayoutSearch::start(LayoutSearchRequest request, LayoutSolverFunction solve) {
    if (running()) throw Error("A search is running already.");
    progress_ = std::make_unique<AtomicProgress>();
    const quint64 generation = ++generation_;
    // The worker owns its request and the solver; it shares only the progress atomics and the
    // signal with this thread, and both outlive it (the destructor waits for it).
    thread_ = std::thread([this, generation, progress = progress_.get(), request = std::move(request),
                           solve = std::move(solve)] {
        auto outcome =
            std::make_shared<const LayoutSearchOutcome>(RunLayoutSearch(request, solve, *progress));
        emit workerDone(outcome, generation);
    });
}

void LayoutSearch::stop() {
    if (progress_) progress_->requestStop();
}

void LayoutSearch::stopAndWait() {
    if (!running()) return;
    stop();
    thread_.join();
    // The outcome it may have queued belongs to a search the window gave up.
    ++generation_;
}

void LayoutSearch::onWorkerDone(const std::shared_ptr<const LayoutSearchOutcome>& outcome,
                                quint64 generation) {
    if (generation != generation_) return;
    if (thread_.joinable()) thread_.join();
    emit ended(outcome);
}

}  // namespace zandrel

#pragma once

// The "Find layout" window, opened from the main window's menu, with a stand-in for the solver:
// the solver of this tree may not find what a test needs, and a test must control how long a
// search takes.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "MainFormFixture.h"
#include "ui/FindLayoutForm.h"

namespace zandrel::testing {

/// The standard candidate of 8-bit words in rows of 8 cells, one column an output, in the order
/// as wired: the plain reading of a grid as bytes.
inline SolverCandidate RowsOfEightBytes() {
    SolverCandidate candidate;
    candidate.bitsPerRow = 8;
    candidate.wordBits = 8;
    candidate.bitsPerOutput = 1;
    candidate.order = {0, 1, 2, 3, 4, 5, 6, 7};
    return candidate;
}

/// A candidate with `matched` of `known` bits met.
inline SolverCandidate Scored(SolverCandidate candidate, int64_t matched, int64_t known) {
    candidate.matchedBits = matched;
    candidate.knownBits = known;
    candidate.exact = matched == known;
    return candidate;
}

/// What the stand-in solver was asked, as the worker saw it.
struct SolverCall {
    std::vector<uint8_t> cells;
    SolverConstraints constraints;
    SolverSpace space;
    int32_t top = 0;
    std::thread::id thread;
    int64_t advances = 0;
};

class FindLayoutTest : public MainFormTest {
protected:
    /// Opens `content` as rom.bin and the window through the "Bits" menu.
    void openWindowOn(const std::string& content) {
        start();
        writeFile("rom.bin", content);
        open("rom.bin");
        main->Findlayout1->trigger();
        form = main->findChild<TFindLayoutForm*>("FindLayoutForm");
        ASSERT_NE(form, nullptr);
        // The layout library of the machine running the tests is not the tests' business.
        form->LibraryBox->setChecked(false);
    }

    /// A solver that answers `result` at once.
    void answer(SolverResult result) {
        form->setSolver([this, result](std::span<const uint8_t> cells, const SolverConstraints& constraints,
                                       const SolverSpace& space, int32_t top, Progress*) {
            record(cells, constraints, space, top, 0);
            return result;
        });
    }

    /// A solver that advances one step a millisecond until it is told to stop (or ten seconds
    /// passed, so that a broken stop fails the test instead of hanging it), then answers
    /// `result` marked as stopped.
    void answerSlowly(SolverResult result) {
        form->setSolver([this, result](std::span<const uint8_t> cells, const SolverConstraints& constraints,
                                       const SolverSpace& space, int32_t top, Progress* progress) {
            constexpr int64_t kSteps = 10000;
            int64_t step = 0;
            while (step < kSteps && progress->advance(step, kSteps)) {
                ++step;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            record(cells, constraints, space, top, step);
            SolverResult stopped = result;
            stopped.stopped = step < kSteps;
            return stopped;
        });
    }

    /// Clicks Search and waits for the answer.
    void search() {
        QTest::mouseClick(form->SearchButton, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->searching(); }, 10000));
    }

    void setCell(QTableWidget* grid, int row, int column, const QString& text) {
        grid->setItem(row, column, new QTableWidgetItem(text));
    }

    std::string resultText(int row, int column) const {
        const QTableWidgetItem* item = form->ResultsGrid->item(row, column);
        return item ? item->text().toStdString() : "";
    }

    /// What the stand-in was asked last; read once the search ended (the worker was joined).
    SolverCall lastCall() {
        std::lock_guard lock(callMutex_);
        return call_;
    }
    int calls() {
        std::lock_guard lock(callMutex_);
        return callCount_;
    }

    TFindLayoutForm* form = nullptr;

private:
    void record(std::span<const uint8_t> cells, const SolverConstraints& constraints,
                const SolverSpace& space, int32_t top, int64_t advances) {
        std::lock_guard lock(callMutex_);
        call_ = {{cells.begin(), cells.end()}, constraints, space, top, std::this_thread::get_id(), advances};
        ++callCount_;
    }

    std::mutex callMutex_;
    SolverCall call_;
    int callCount_ = 0;
};

}  // namespace zandrel::testing

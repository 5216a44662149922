/*
 * Implements the Progress calls over a QProgressDialog. begin stores the task text, restarts the
 * timer and drops any old window. advance creates the window lazily and moves its bar. end
 * destroys the window.
 */
#include "ui/ProgressWindow.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include "ui/Text.h"

namespace zandrel {

namespace {

constexpr int kBarSteps = 1000;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : parent_(parent) {}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::begin(std::string_view what) {
    what_ = std::string(what);
    started_.start();
    window_.reset();
}

bool ProgressWindow::advance(int64_t done, int64_t total) {
    if (!window_) {
        // Before the delay no window exists, so advance returns true and the task cannot be
        // cancelled yet.
        if (started_.elapsed() < kShowAfterMs) return true;
        window_ =
            std::make_unique<QProgressDialog>(ToQString(what_ + "..."), "Cancel", 0, kBarSteps, parent_);
        window_->setObjectName("ProgressWindow");
        window_->setWindowTitle("Zandrel");
        window_->setWindowModality(Qt::ApplicationModal);
        window_->setMinimumDuration(0);
        // With auto reset and close off, reaching the maximum neither hides nor resets the window,
        // so wasCanceled stays readable.
        window_->setAutoReset(false);
        window_->setAutoClose(false);
        window_->show();
    }
    // Maps done/total onto kBarSteps. For example, done 3 of total 8 gives 3000/8 = 375; a total
    // of 0 or less shows 0.
    const int64_t step = total > 0 ? std::clamp<int64_t>(done * kBarSteps / total, 0, kBarSteps) : 0;
    window_->setValue(static_cast<int>(step));
    QCoreApplication::processEvents();
    return !window_->wasCanceled();
}

void ProgressWindow::end() { window_.reset(); }

}  // namespace zandrel

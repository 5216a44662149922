#pragma once

#include <QElapsedTimer>
#include <memory>
#include <string>

#include "core/Progress.h"

class QProgressDialog;
class QWidget;

namespace zandrel {

/// Progress of a long task in a modal window with a bar and a Cancel button. The window appears
/// only once the task has run for kShowAfterMs, so quick tasks show nothing; while it is up,
/// events are handled between steps, and the modality keeps the user out of the other windows.
class ProgressWindow : public Progress {
public:
    explicit ProgressWindow(QWidget* parent);
    ~ProgressWindow() override;

    void begin(std::string_view what) override;
    bool advance(int64_t done, int64_t total) override;
    void end() override;

    static constexpr int kShowAfterMs = 500;

private:
    QWidget* parent_;
    std::string what_;
    QElapsedTimer started_;
    std::unique_ptr<QProgressDialog> window_;
};

}  // namespace zandrel

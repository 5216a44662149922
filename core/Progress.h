#pragma once

// Progress of a long task, for a window with a bar and a Cancel button (or nothing at all).

#include <cstdint>
#include <string_view>

namespace zandrel {

class Progress {
public:
    virtual ~Progress() = default;

    /// A task begins; `what` says what it does, in the program's words.
    virtual void begin(std::string_view what) = 0;

    /// `done` of `total` steps are done. False when the user asked to stop the task.
    virtual bool advance(int64_t done, int64_t total) = 0;

    /// The task ended, finished or stopped.
    virtual void end() = 0;
};

/// begin() now and end() when this goes away, however the task ends.
class ProgressTask {
public:
    ProgressTask(Progress* progress, std::string_view what) : progress_(progress) {
        if (progress_) progress_->begin(what);
    }
    ~ProgressTask() {
        if (progress_) progress_->end();
    }
    ProgressTask(const ProgressTask&) = delete;
    ProgressTask& operator=(const ProgressTask&) = delete;

    bool advance(int64_t done, int64_t total) { return !progress_ || progress_->advance(done, total); }

private:
    Progress* progress_;
};

/// Passes a task's progress on to another progress (or none) and remembers whether the user asked
/// there to stop, for a caller that must tell a stopped task from one that failed.
class StopAwareProgress : public Progress {
public:
    explicit StopAwareProgress(Progress* progress) : progress_(progress) {}

    void begin(std::string_view what) override {
        if (progress_) progress_->begin(what);
    }
    bool advance(int64_t done, int64_t total) override {
        if (progress_ && !progress_->advance(done, total)) stopped_ = true;
        return !stopped_;
    }
    void end() override {
        if (progress_) progress_->end();
    }

    bool stopped() const { return stopped_; }

private:
    Progress* progress_;
    bool stopped_ = false;
};

}  // namespace zandrel

#pragma once

// One run of a document loader: the progress over the file, and the loader's messages held back
// until the run ends, so that a load the user stops shows nothing and changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/HeldMessages.h"
#include "core/Loaders.h"
#include "core/Progress.h"

namespace zandrel {

class LoadRun {
public:
    LoadRun(UserFeedback& feedback, Progress* progress, const std::string& path)
        : held_(feedback), task_(std::in_place, progress, "Opening " + path) {}

    /// Where the loader's messages go.
    UserFeedback& feedback() { return held_; }

    /// `done` of `total` units of the file are read (cells, or characters of a text). The
    /// progress hears of it about once per kStep units, few enough that a window that handles
    /// the events in between costs little, often enough that Cancel answers at once. False, from
    /// then on, once the user asked to stop.
    bool goOn(int64_t done, int64_t total) {
        if (stopped_) return false;
        if (done < nextLook_) return true;
        nextLook_ = done + kStep;
        stopped_ = !task_->advance(done, total);
        return !stopped_;
    }

    /// What the loader's caller gets: nothing after a stop, whatever the loader made of the file
    /// otherwise; the messages show after the progress has gone, and only when not stopped.
    std::optional<LoadedDocument> finish(std::optional<LoadedDocument> loaded) {
        task_.reset();
        if (stopped_) {
            held_.drop();
            return std::nullopt;
        }
        held_.release();
        return loaded;
    }

    static constexpr int64_t kStep = int64_t{1} << 20;

private:
    HeldMessages held_;
    std::optional<ProgressTask> task_;
    int64_t nextLook_ = 0;
    bool stopped_ = false;
};

}  // namespace zandrel

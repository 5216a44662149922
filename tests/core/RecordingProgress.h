#pragma once

// A progress that records what a task tells it and asks to stop at a chosen advance.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Progress.h"

namespace zandrel::testing {

/// Asks to stop at its `stopAt`-th advance (1 for the first), never when 0.
class RecordingProgress : public Progress {
public:
    explicit RecordingProgress(int stopAt) : stopAt_(stopAt) {}

    void begin(std::string_view what) override { tasks.emplace_back(what); }
    bool advance(int64_t done, int64_t total) override {
        steps.push_back({done, total});
        return stopAt_ == 0 || static_cast<int>(steps.size()) < stopAt_;
    }
    void end() override { ++ends; }

    struct Step {
        int64_t done, total;
    };
    std::vector<std::string> tasks;
    std::vector<Step> steps;
    int ends = 0;

private:
    int stopAt_;
};

}  // namespace zandrel::testing

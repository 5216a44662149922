#pragma once

// A progress whose user asks to stop at its first chance.

#include "core/Progress.h"

namespace zandrel::testing {

class StopAtOnce : public Progress {
public:
    void begin(std::string_view) override {}
    bool advance(int64_t, int64_t) override { return false; }
    void end() override {}
};

}  // namespace zandrel::testing

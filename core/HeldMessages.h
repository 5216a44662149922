#pragma once

// The messages of a task the user may stop, held back until it ends: a task that runs to its end
// (however it ends) shows them all, in order; a stopped task shows none.

#include <string>
#include <string_view>
#include <vector>

#include "core/UserFeedback.h"

namespace zandrel {

class HeldMessages : public UserFeedback {
public:
    explicit HeldMessages(UserFeedback& feedback) : feedback_(feedback) {}
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    /// Held until release(). A message repeated many times (one per "?" of a bit text, say)
    /// takes the room of one.
    void message(std::string_view text, std::string_view caption) override;

    /// A question or a caption cannot wait: the messages held so far go first, then it.
    bool askYesNo(std::string_view text, std::string_view caption) override;
    void setCaption(std::string_view caption) override;

    /// Shows the messages held, in the order they came; none are held afterwards.
    void release();

    /// Forgets the messages held: the task was stopped.
    void drop() { held_.clear(); }

private:
    struct Held {
        std::string text;
        std::string caption;
        size_t repeats;
    };

    UserFeedback& feedback_;
    std::vector<Held> held_;
};

}  // namespace zandrel

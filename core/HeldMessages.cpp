/*
 * Keeps plain messages in held_, folding a message equal to the last one into its repeat count,
 * and passes them on to the wrapped feedback on release() or just before a question or caption
 * change.
 */
#include "core/HeldMessages.h"

namespace zandrel {

void HeldMessages::message(std::string_view text, std::string_view caption) {
    // Only the last entry is compared, so A, B, A keeps three entries while A, A, A keeps one with
    // 3 repeats.
    if (!held_.empty() && held_.back().text == text && held_.back().caption == caption) {
        ++held_.back().repeats;
        return;
    }
    held_.push_back({std::string(text), std::string(caption), 1});
}

bool HeldMessages::askYesNo(std::string_view text, std::string_view caption) {
    release();
    return feedback_.askYesNo(text, caption);
}

void HeldMessages::setCaption(std::string_view caption) {
    release();
    feedback_.setCaption(caption);
}

void HeldMessages::release() {
    // Taken out first: a message box that runs events cannot see a half-shown list.
    std::vector<Held> shown = std::move(held_);
    held_.clear();
    for (const Held& held : shown)
        for (size_t i = 0; i < held.repeats; ++i) feedback_.message(held.text, held.caption);
}

}  // namespace zandrel

/*
 * Keeps the applied steps in a deque, oldest first, and the undone steps in a vector used as a
 * stack. undo and redo move one step between the two, reverting or reapplying its edits on the
 * Document. bytes_ sums the estimated size of the steps in both containers, and trim drops the
 * oldest applied steps once it passes limit_. Each recorded step takes a new id from nextId_,
 * which is what mark() reports.
 */
#include "core/History.h"

namespace zandrel {

namespace {

// Counts the buffers' capacity rather than their size, and gives any other kind of edit only its
// own object size.
size_t bytesOf(const DocumentEdit& edit) {
    return std::visit(
        [](const auto& e) -> size_t {
            using Edit = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Edit, CellsEdit>)
                return sizeof(CellsEdit) + e.after.capacity() + e.before.capacity();
            else if constexpr (std::is_same_v<Edit, ReplaceEdit>)
                return sizeof(ReplaceEdit) + e.cells.capacity();
            else
                return sizeof(Edit);
        },
        edit);
}

}  // namespace

void History::record(std::string name, std::vector<DocumentEdit> edits) {
    if (edits.empty()) return;
    // Undone steps leave the total before they are cleared, so bytes_ keeps covering exactly the
    // two containers.
    for (const Step& step : undone_) bytes_ -= step.bytes;
    undone_.clear();
    // Ids only grow, so a step recorded after an undo gets a mark different from the step it
    // replaced.
    Step step{std::move(name), std::move(edits), 0, nextId_++};
    for (const DocumentEdit& edit : step.edits) step.bytes += bytesOf(edit);
    bytes_ += step.bytes;
    done_.push_back(std::move(step));
    trim();
}

const std::string& History::undoName() const {
    static const std::string none;
    return done_.empty() ? none : done_.back().name;
}

const std::string& History::redoName() const {
    static const std::string none;
    return undone_.empty() ? none : undone_.back().name;
}

bool History::holdsLayout(const Step& step) {
    for (const DocumentEdit& edit : step.edits)
        if (std::holds_alternative<LayoutEdit>(edit)) return true;
    return false;
}

bool History::undo(Document& doc) {
    if (done_.empty()) return false;
    Step step = std::move(done_.back());
    done_.pop_back();
    for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit) doc.revert(*edit);
    const bool layout = holdsLayout(step);
    undone_.push_back(std::move(step));
    return layout;
}

bool History::redo(Document& doc) {
    if (undone_.empty()) return false;
    Step step = std::move(undone_.back());
    undone_.pop_back();
    for (DocumentEdit& edit : step.edits) doc.apply(edit);
    const bool layout = holdsLayout(step);
    done_.push_back(std::move(step));
    return layout;
}

void History::clear() {
    done_.clear();
    undone_.clear();
    bytes_ = 0;
}

void History::trim() {
    // The newest step stays whatever its size: the command just done can always be undone.
    while (bytes_ > limit_ && done_.size() > 1) {
        bytes_ -= done_.front().bytes;
        done_.pop_front();
    }
}

}  // namespace zandrel

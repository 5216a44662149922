/*
 * Follows one document's change notices from construction to destruction. Cell edits pile up as
 * CellChange entries, while any other kind of change collapses the log to everything until clear()
 * starts a fresh cell list.
 */
#include "core/ChangeLog.h"

namespace zandrel {

ChangeLog::ChangeLog(Document& doc) : doc_(doc) {
    handle_ = doc_.subscribe([this](const DocumentChange& change) { take(change); });
}

ChangeLog::~ChangeLog() { doc_.unsubscribe(handle_); }

void ChangeLog::clear() {
    everything_ = false;
    cells_.clear();
    cellCount_ = 0;
}

void ChangeLog::take(const DocumentChange& change) {
    if (everything_) return;
    if (change.kind != DocumentChange::Kind::Cells) {
        everything_ = true;
        cells_.clear();
        cellCount_ = 0;
        return;
    }
    if (change.cells.empty()) return;
    cells_.push_back(change.cells);
    cellCount_ += change.cells.count;
}

}  // namespace zandrel

#pragma once

// The history of a document's changes, for undo and redo. A step is the edits one command
// applied, as applied: each carries what it replaced, so a step costs what it changed (a drag over
// 50 cells, about 50 cells), not a copy of the document.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/Document.h"

namespace zandrel {

class History {
public:
    /// Memory the steps may hold in all before the oldest go.
    static constexpr size_t kDefaultLimit = size_t{256} << 20;

    explicit History(size_t limit = kDefaultLimit) : limit_(limit) {}

    /// Records the edits of one command, named as its menu item reads ("Set Bit"). Nothing for a
    /// command that changed nothing. Forgets what could be redone.
    void record(std::string name, std::vector<DocumentEdit> edits);

    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    const std::string& undoName() const;
    const std::string& redoName() const;

    /// Reverts the last step's edits, last first. Returns what the step changed, for the
    /// refresh: whether it held layout edits.
    bool undo(Document& doc);
    /// Applies the last undone step's edits again, first first; as undo.
    bool redo(Document& doc);

    /// Forgets every step, as opening a file does.
    void clear();

    /// A mark for the document as it stands: equal marks, equal documents (as far as the
    /// history knows). The mark of the empty history is 0.
    uint64_t mark() const { return done_.empty() ? 0 : done_.back().id; }

    /// Bytes the steps hold, as counted for the limit.
    size_t bytes() const { return bytes_; }
    size_t steps() const { return done_.size() + undone_.size(); }

private:
    struct Step {
        std::string name;
        std::vector<DocumentEdit> edits;
        size_t bytes = 0;
        uint64_t id = 0;
    };
    static bool holdsLayout(const Step& step);
    void trim();

    size_t limit_;
    std::deque<Step> done_;
    std::vector<Step> undone_;
    size_t bytes_ = 0;
    uint64_t nextId_ = 1;
};

}  // namespace zandrel

#pragma once

#include "core/CellChange.h"
#include "core/Document.h"

namespace zandrel {

/// What changed in a document since the log was last cleared, as its change notices told it:
/// the cells that edits touched, or everything (a replacement, a layout or an option change).
/// What follows the document (the picture, the export cache) keeps one and redoes only that.
class ChangeLog {
public:
    /// Starts with everything changed. The document must outlive the log.
    explicit ChangeLog(Document& doc);
    ~ChangeLog();
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    bool everything() const { return everything_; }
    /// The cells touched since the last clear; empty when everything changed.
    const CellChangeList& cells() const { return cells_; }
    /// How many cells the changes touched, counting a cell touched twice twice.
    int64_t cellCount() const { return cellCount_; }

    void clear();

private:
    void take(const DocumentChange& change);

    Document& doc_;
    int handle_ = 0;
    bool everything_ = true;
    CellChangeList cells_;
    int64_t cellCount_ = 0;
};

}  // namespace zandrel

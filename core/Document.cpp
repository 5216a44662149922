#include "core/Document.h"

#include <algorithm>

#include "core/Errors.h"

namespace zandrel {

OutputBitOrderArray IdentityOutputBitOrder() {
    OutputBitOrderArray order{};
    for (int32_t i = 0; i < kOutputBitOrderSize; ++i) order[static_cast<size_t>(i)] = i;
    return order;
}

// A copy is a new document with the same content; it has no observers of its own.
Document::Document(const Document& other)
    : cells_(other.cells_),
      layout_(other.layout_),
      options_(other.options_),
      revision_(other.revision_),
      exportData_(other.exportData_),
      exportMap_(other.exportMap_),
      exportInSync_(other.exportInSync_),
      exportRevision_(other.exportRevision_) {}

int32_t Document::ShownCellCount() const {
    return std::clamp<int32_t>(layout_.ShownBitCount, 0, BinDataLen());
}

// --- Edits -------------------------------------------------------------------------------------

// The journal keeps the edits that changed something: an edit of no cells is no step.
void Document::apply(DocumentEdit& edit) {
    const uint64_t before = revision_;
    std::visit([this](auto& e) { applyOne(e); }, edit);
    if (journalOpen_ && revision_ != before) journal_.push_back(edit);
}

void Document::apply(DocumentEdit&& edit) {
    const uint64_t before = revision_;
    std::visit([this](auto& e) { applyOne(e); }, edit);
    if (journalOpen_ && revision_ != before) journal_.push_back(std::move(edit));
}

void Document::openJournal() {
    journal_.clear();
    journalOpen_ = true;
}

std::vector<DocumentEdit> Document::closeJournal() {
    journalOpen_ = false;
    return std::move(journal_);
}

void Document::revert(DocumentEdit& edit) {
    std::visit(
        [this](auto& e) {
            using Edit = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Edit, ReplaceEdit>) {
                // A replacement holds what it replaced: applying it again swaps that back.
                applyOne(e);
            } else if constexpr (std::is_same_v<Edit, TransformEdit>) {
                TransformEdit inverse{InverseGridTransform(e.transform), e.newBitsPerRow, 0};
                applyOne(inverse);
            } else {
                // Applying the old values records the new ones as replaced; swapping back leaves
                // the edit as it was before it was first applied, ready to be applied again.
                std::swap(e.before, e.after);
                applyOne(e);
                std::swap(e.before, e.after);
            }
        },
        edit);
}

void Document::applyOne(CellsEdit& edit) {
    const CellChange& where = edit.where;
    if (where.empty()) return;
    const int64_t last = where.first + int64_t{where.count - 1} * where.stride;
    const bool inside = where.first >= 0 && where.first < BinDataLen() && last >= 0 && last < BinDataLen();
    // A region that names a cell twice could not say what that cell held before.
    const bool distinct = where.stride != 0 || where.count == 1;
    if (!inside || !distinct || edit.after.size() != static_cast<size_t>(where.count))
        throw Error("A cell change lies outside the cells");
    edit.before.resize(edit.after.size());
    uint8_t* cells = cells_.data();
    if (where.stride == 1) {
        std::copy_n(cells + where.first, where.count, edit.before.data());
        std::copy_n(edit.after.data(), where.count, cells + where.first);
    } else {
        for (int32_t k = 0; k < where.count; ++k) {
            uint8_t& cell = cells[static_cast<size_t>(where.cell(k))];
            edit.before[static_cast<size_t>(k)] = cell;
            cell = edit.after[static_cast<size_t>(k)];
        }
    }
    notify(DocumentChange::Kind::Cells, where);
}

void Document::applyOne(LayoutEdit& edit) {
    edit.before = layout_;
    layout_ = edit.after;
    notify(DocumentChange::Kind::Layout);
}

void Document::applyOne(OptionsEdit& edit) {
    edit.before = options_;
    options_ = edit.after;
    notify(DocumentChange::Kind::Options);
}

void Document::applyOne(ReplaceEdit& edit) {
    if (edit.cells.size() > static_cast<size_t>(INT32_MAX)) throw Error("Too many cells");
    cells_.swap(edit.cells);
    std::swap(options_, edit.options);
    exportInSync_ = false;
    // The spare buffer of transforms was as large as the cells that went.
    spareCells_ = {};
    notify(DocumentChange::Kind::Replaced);
}

void Document::applyOne(TransformEdit& edit) {
    // The cells go into the spare buffer, which then takes their place: a grid turned again and
    // again costs no new memory.
    edit.newBitsPerRow = TransformGridInto(cells_, edit.bitsPerRow, edit.transform, spareCells_);
    cells_.swap(spareCells_);
    exportInSync_ = false;
    notify(DocumentChange::Kind::Replaced);
}

void Document::notify(DocumentChange::Kind kind, CellChange cells) {
    ++revision_;
    const DocumentChange change{kind, cells, revision_};
    // A copy, so that an observer may subscribe or unsubscribe while it is told.
    const std::vector<Subscription> observers = observers_;
    for (const Subscription& s : observers) s.observer(change);
}

int Document::subscribe(Observer observer) {
    observers_.push_back({nextHandle_, std::move(observer)});
    return nextHandle_++;
}

void Document::unsubscribe(int handle) {
    std::erase_if(observers_, [handle](const Subscription& s) { return s.handle == handle; });
}

// --- The layout --------------------------------------------------------------------------------

void Document::ReadLayoutParams(const Layout& layout) {
    LayoutFields fields = layout_;
    fields.layout = layout;
    try {
        fields.OutputsPerRow = OutputsPerRowOf(layout);
    } catch (const DivisionByZero&) {
        if (!(fields == layout_)) {
            DocumentEdit edit = LayoutEdit{fields, {}};
            apply(edit);
        }
        // A layout script reads only the row width: output groups that divide by zero stop nothing.
        if (options_.script) return;
        throw;
    }
    fields.ShownBitCount = BinDataLen();
    if (fields == layout_) return;
    DocumentEdit edit = LayoutEdit{fields, {}};
    apply(edit);
}

}  // namespace zandrel

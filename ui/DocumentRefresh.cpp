#include "ui/DocumentRefresh.h"

#include <algorithm>
#include <vector>

#include "ui/BitView.h"
#include "ui/Hexfrm.h"

namespace zandrel {

namespace {

/// Beyond this many changed cells a whole export costs less than finding their bytes.
constexpr int64_t kMostCellsReexported = 1 << 16;

}  // namespace

DocumentRefresh::DocumentRefresh(Document& doc, BitView& view)
    : doc_(doc), view_(view), pictureLog_(doc), exportLog_(doc) {
    // The picture reads the document's cells: when a load replaces them, it reads the new ones.
    replacedHandle_ = doc_.subscribe([this](const DocumentChange& change) {
        if (change.kind == DocumentChange::Kind::Replaced) view_.cellsReplaced(doc_.Cells());
    });
}

DocumentRefresh::~DocumentRefresh() { doc_.unsubscribe(replacedHandle_); }

void DocumentRefresh::refresh(const Layout& layout) {
    doc_.ReadLayoutParams(layout);
    if (pictureLog_.everything()) {
        // The picture's size divides by the layout: an error here leaves the picture as it was.
        const int32_t count = doc_.ShownCellCount();
        view_.showPicture(doc_.layout(), doc_.Cells().first(static_cast<size_t>(count)));
        shownLayout_ = doc_.layout();
        shownCount_ = count;
    } else {
        view_.cellsChanged(pictureLog_.cells());
    }
    pictureLog_.clear();

    ExportChange bytesChanged;
    exportChangedCells(layout, bytesChanged);
    showNewExport(&bytesChanged);
    workingLayout_ = doc_.layout();
}

void DocumentRefresh::refreshExport(const Layout& layout) {
    doc_.ExportBin(layout);
    exportFollowsCells();
    showNewExport();
}

void DocumentRefresh::showWholeExport(const Layout& layout) {
    doc_.ExportBin(layout);
    exportFollowsCells();
    showExport();
}

Layout DocumentRefresh::shownLayout() const { return shownLayout_.value_or(doc_.layout()); }

std::span<const uint8_t> DocumentRefresh::shownCells() const {
    const int32_t count = shownLayout_ ? std::min(shownCount_, doc_.BinDataLen()) : doc_.ShownCellCount();
    return doc_.Cells().first(static_cast<size_t>(count));
}

void DocumentRefresh::exportChangedCells(const Layout& layout, ExportChange& bytesChanged) {
    if (exportLog_.everything() || exportLog_.cellCount() > kMostCellsReexported) {
        bytesChanged.whole = true;
        doc_.ExportBin(layout);
    } else {
        std::vector<int32_t> cells;
        cells.reserve(static_cast<size_t>(exportLog_.cellCount()));
        for (const CellChange& change : exportLog_.cells())
            for (int32_t k = 0; k < change.count; ++k) cells.push_back(change.cell(k));
        doc_.ExportBinChanged(layout, cells, bytesChanged);
    }
    exportFollowsCells();
}

void DocumentRefresh::exportFollowsCells() {
    // Too few cells leave the cache as it was, so it does not follow them yet.
    if (doc_.BinDataLen() >= 8) exportLog_.clear();
}

void DocumentRefresh::showNewExport(const ExportChange* change) {
    if (!byteView_ || byteViewRevision_ == doc_.exportRevision()) return;
    const bool onlyChangedBytes = change && !change->whole && byteViewRevision_ + 1 == doc_.exportRevision();
    if (!onlyChangedBytes) {
        showExport();
        return;
    }
    byteView_->ShowChangedBytes(doc_.ExportData().data(), doc_.ExportLen(), change->bytes);
    byteViewRevision_ = doc_.exportRevision();
}

void DocumentRefresh::showExport() {
    if (!byteView_) return;
    byteView_->ShowBytes(doc_.ExportData().data(), doc_.ExportLen());
    byteViewRevision_ = doc_.exportRevision();
}

}  // namespace zandrel

#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/ChangeLog.h"
#include "core/Document.h"
#include "core/Layout.h"

namespace zandrel {

class BitView;
class THexForm;

/// Keeps what shows a document, the bit view and the byte view, in step with it.
///
/// A command changes the document through its edits; the document's change notices land in two
/// change logs, one for the picture and one for the export cache. The refresh then redraws and
/// re-exports only what they name (the changed cells, or everything after a load, a layout or an
/// option change) and hands the byte view only the bytes that changed, so that what the user sees
/// is always what a full rebuild would give.
class DocumentRefresh {
public:
    /// The document and the view must outlive the refresh.
    DocumentRefresh(Document& doc, BitView& view);
    ~DocumentRefresh();
    DocumentRefresh(const DocumentRefresh&) = delete;
    DocumentRefresh& operator=(const DocumentRefresh&) = delete;

    /// The byte view the exports go to; none at first.
    void setByteView(THexForm* byteView) { byteView_ = byteView; }

    /// The full refresh with `layout` read from the layout edits: the layout fields, the picture,
    /// the export and the byte view. Errors (a zero divisor, a layout the export refuses) pass to
    /// the caller; what was done before them stays done.
    void refresh(const Layout& layout);

    /// Exports everything with `layout` and shows the bytes when they are new to the byte view.
    void refreshExport(const Layout& layout);

    /// Exports everything with `layout` and shows the bytes in the byte view, new or not.
    void showWholeExport(const Layout& layout);

    /// The layout and the cells of the picture last drawn (the cells as they are now).
    Layout shownLayout() const;
    std::span<const uint8_t> shownCells() const;

    /// The layout of the last refresh that ran to its end; none before one did.
    const std::optional<Layout>& workingLayout() const { return workingLayout_; }

private:
    /// ExportBin, over only the cells changed since the last export when nothing else changed.
    void exportChangedCells(const Layout& layout, ExportChange& bytesChanged);
    /// A whole export ran: the cache follows the cells, unless there were too few to export.
    void exportFollowsCells();
    /// Brings the byte view to the export cache when the cache holds bytes it has not shown;
    /// with `change`, only its bytes are new when the view showed the export before it.
    void showNewExport(const ExportChange* change = nullptr);
    void showExport();

    Document& doc_;
    BitView& view_;
    THexForm* byteView_ = nullptr;
    ChangeLog pictureLog_;
    ChangeLog exportLog_;
    int replacedHandle_ = 0;
    std::optional<Layout> shownLayout_;
    int32_t shownCount_ = 0;
    std::optional<Layout> workingLayout_;
    /// The export revision the byte view shows.
    uint64_t byteViewRevision_ = 0;
};

}  // namespace zandrel

// Comparing the document with another reading of the same ROM: the cells where they differ become
// the selection, and F3 walks from one to the next.

#include <QScrollBar>

#include "core/Loaders.h"
#include "core/Readings.h"
#include "render/CellGeometry.h"
#include "ui/BitView.h"
#include "ui/DocumentRefresh.h"
#include "ui/Mainfrm.h"

namespace zandrel {

void TMainForm::Comparewith1Click() {
    PrepareOpenDialog(CompareDialog, workingDir_);
    const std::optional<std::string> path = dialogs_.openFile(OpenDialogSettings(), CompareDialog);
    if (!path) return;

    // The other reading is read aside; only the selection of the document changes. A read
    // stopped in the progress window changes nothing, as the open command's does not.
    StopAwareProgress progress(mapProgress_.get());
    const std::optional<LoadedDocument> other =
        LoadDocumentFile(FileKindOfPath(*path), *path, doc_.options(), feedback_, &progress);
    if (progress.stopped()) return;
    CompareDialog.FileName = *path;
    workingDir_ = DirectoryPart(*path);
    if (!other) return;
    const std::span<const uint8_t> cells = doc_.Cells();
    if (other->cells.size() != cells.size()) {
        dialogs_.message("The reading " + *path + " has " + std::to_string(other->cells.size()) +
                             " cells and the document " + std::to_string(cells.size()) +
                             ": only readings of the same size can be compared.",
                         "Compare");
        return;
    }
    const std::vector<int32_t> differing = DifferingCells(cells, other->cells);
    CellsEdit selection{
        CellChange::range(0, static_cast<int32_t>(cells.size())), {cells.begin(), cells.end()}, {}};
    for (uint8_t& cell : selection.after) cell &= static_cast<uint8_t>(~CELL_SELECTED);
    for (const int32_t cell : differing) selection.after[static_cast<size_t>(cell)] |= CELL_SELECTED;
    if (!cells.empty()) doc_.apply(DocumentEdit(std::move(selection)));
    DrawBitsButtonClick();
    lastDifferenceShown_ = -1;
    dialogs_.message(differing.empty() ? std::string("The readings are the same.")
                                       : std::to_string(differing.size()) +
                                             (differing.size() == 1 ? " cell differs" : " cells differ") +
                                             "; they are selected. F3 shows the next one.",
                     "Compare");
}

void TMainForm::Nextdifference1Click() {
    const std::span<const uint8_t> cells = refresh_->shownCells();
    const int32_t count = static_cast<int32_t>(cells.size());
    if (count == 0) return;
    // The next selected cell after the one shown last, from the start again after the end.
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t cell = static_cast<int32_t>((int64_t{lastDifferenceShown_} + step + count) % count);
        if ((cells[static_cast<size_t>(cell)] & CELL_SELECTED) == 0) continue;
        lastDifferenceShown_ = cell;
        const CellRect rect = CellGeometry(refresh_->shownLayout(), count).rect(cell);
        BitImageEnView->centreOn((rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2);
        showCellOnPhoto(cell, true);
        return;
    }
}

}  // namespace zandrel

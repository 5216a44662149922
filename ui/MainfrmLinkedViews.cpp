// The bit view and the byte view linked: the byte under the pointer's cell, the cells of the
// selected bytes, "Go to offset..." and the bytes an edit changed.

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/OffsetText.h"
#include "ui/BitView.h"
#include "ui/ErrorReport.h"
#include "ui/Hexfrm.h"
#include "ui/Mainfrm.h"
#include "ui/Text.h"

namespace zandrel {

// Without the byte view there is nothing to link; selecting bytes and going to an offset only show
// cells and run as plain commands, while selecting the cells of the bytes changes the document and
// so is a step of the history.
void TMainForm::linkByteView() {
    if (!hexForm_) return;
    hexForm_->HexMemo->OnSelectionChange = [this] { RunCommand([this] { showCellsOfSelectedBytes(); }); };
    hexForm_->SelectCellsCommand = [this] {
        runStep("Select the cells of these bytes", [this] { selectCellsOfSelectedBytes(); });
    };
    hexForm_->GoToOffsetCommand = [this] { RunCommand([this] { goToOffset(); }); };
}

void TMainForm::markPointerByte(const CellDestinations& destinations) {
    if (!hexForm_) return;
    // The byte of the cell's first destination is marked, or -1 clears the mark when the cell goes
    // nowhere in the export.
    hexForm_->markPointerByte(destinations.bits.empty() ? -1 : destinations.bits.front().byte);
}

std::vector<int32_t> TMainForm::cellsOfSelectedBytes() const {
    if (!hexForm_) return {};
    const auto [first, count] = hexForm_->HexMemo->selectedByteRange();
    return doc_.cellsOfBytes(first, count);
}

// Only an overlay over the bit view: the document's selection stays as it is.
void TMainForm::showCellsOfSelectedBytes() { BitImageEnView->setOverlayCells(cellsOfSelectedBytes()); }

// The list of cells is walked in step with the cell index, so it must be ascending and without
// duplicates. Example: cells 2 and 5 selected and the bytes giving {5, 7} differ at 2 and 7, so
// the one edit covers the six cells 2 to 7, cell 5 among them unchanged.
void TMainForm::selectCellsOfSelectedBytes() {
    const std::vector<int32_t> cells = cellsOfSelectedBytes();
    // One edit over the cells from the first to the last that the selection changes.
    const std::span<const uint8_t> now = doc_.Cells();
    int32_t first = -1, last = -1;
    size_t next = 0;
    for (int32_t i = 0; i < doc_.BinDataLen(); ++i) {
        const bool wanted = next < cells.size() && cells[next] == i;
        if (wanted) ++next;
        if (((now[static_cast<size_t>(i)] & CELL_SELECTED) != 0) != wanted) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // When the selection already matches there is no edit and no redraw.
    if (first < 0) return;
    std::vector<uint8_t> flags(now.begin() + first, now.begin() + last + 1);
    // The walk starts again at the first wanted cell not below first; the wanted cells before it
    // are already selected.
    next = static_cast<size_t>(std::lower_bound(cells.begin(), cells.end(), first) - cells.begin());
    for (int32_t i = first; i <= last; ++i) {
        const bool wanted = next < cells.size() && cells[next] == i;
        if (wanted) ++next;
        uint8_t& flag = flags[static_cast<size_t>(i - first)];
        flag = static_cast<uint8_t>(wanted ? (flag | CELL_SELECTED) : (flag & ~CELL_SELECTED));
    }
    doc_.apply(DocumentEdit(CellsEdit{CellChange::range(first, last - first + 1), std::move(flags), {}}));
    DrawBitsButtonClick();
}

std::optional<std::string> TMainForm::askOffset() {
    // The dialog belongs to the byte view when there is one, so it opens over that window.
    QDialog dialog(hexForm_ ? static_cast<QWidget*>(hexForm_) : this);
    dialog.setObjectName("GoToOffsetForm");
    dialog.setWindowTitle("Go to offset");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Offset of the byte (decimal, or hex after 0x):", &dialog));
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("OffsetEdit");
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialogs_.showModal(dialog) != QDialog::Accepted) return std::nullopt;
    return ToStdString(edit->text());
}

void TMainForm::goToOffset() {
    if (!hexForm_) return;
    const std::optional<std::string> text = askOffset();
    if (!text) return;
    const std::optional<int32_t> offset = ParseOffset(*text);
    const int32_t length = hexForm_->ByteCopyLen();
    // Only offsets below the number of bytes shown are taken: with 256 bytes, 0xFF is the last one
    // and 0x100 is refused.
    if (!offset || *offset >= length) {
        dialogs_.message("\"" + *text + "\" is no offset of the " + std::to_string(length) +
                             " bytes shown: give it in decimal, or in hex after 0x.",
                         kApplicationTitle);
        return;
    }
    DumpView* view = hexForm_->HexMemo;
    view->scrollToByte(*offset);
    view->setPointerByte(*offset);
    // A byte that no cell goes to still scrolls the byte view, but the overlay is cleared and the
    // bit view does not move.
    const std::vector<int32_t> cells = doc_.cellsOfBytes(*offset, 1);
    BitImageEnView->setOverlayCells(cells);
    if (!cells.empty()) BitImageEnView->centreOnCell(cells.front());
}

}  // namespace zandrel

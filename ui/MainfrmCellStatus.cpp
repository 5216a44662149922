// The status bar under the bit view: the cell under the pointer, counted from 0, and where its bit
// goes in the export under the layout in force.

#include <QStatusBar>

#include "render/CellStatus.h"
#include "render/HitTest.h"
#include "ui/BitView.h"
#include "ui/Mainfrm.h"
#include "ui/Text.h"

namespace zandrel {

void TMainForm::buildStatusBar() {
    CellStatusLabel = new StatusText(statusBar());
    CellStatusLabel->setObjectName("CellStatusLabel");
    statusBar()->setObjectName("CellStatusBar");
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(CellStatusLabel, 1);
}

std::optional<int32_t> TMainForm::cellUnderPointer(int x, int y) const {
    // Without the divisors the grid is not shown, and there is no cell to point at.
    if (!LayoutCanBeShown(doc_.layout())) return std::nullopt;
    const int32_t px = ZoomedPosition(x, BitImageEnView->axisX());
    const int32_t py = ZoomedPosition(y, BitImageEnView->axisY());
    return HitTest(doc_.layout(), doc_.ShownCellCount(), PointerAction::SelectBit, px, py,
                   BitImageEnView->ZoomX(), BitImageEnView->ZoomY());
}

void TMainForm::updateCellStatus() {
    // A refresh may have changed the layout or the export under a pointer that has not moved.
    if (!lastPointer_ || CellStatusLabel->text().isEmpty()) return;
    showCellStatus(cellUnderPointer(lastPointer_->x(), lastPointer_->y()));
}

void TMainForm::showCellStatus(std::optional<int32_t> cell) {
    if (!cell) {
        CellStatusLabel->clear();
        markPointerByte({});
        return;
    }
    const bool value = (doc_.Cells()[static_cast<size_t>(*cell)] & CELL_VALUE) != 0;
    const CellDestinations destinations = doc_.destinationsOf(*cell);
    markPointerByte(destinations);
    CellStatusLabel->setText(
        ToQString(CellStatusText(PlaceOfCell(doc_.layout(), *cell), value, destinations)));
}

}  // namespace zandrel

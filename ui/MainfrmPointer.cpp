// The pointer over the bit view: the read-out, presses and drags that act on cells.

#include <QLabel>

#include "render/HitTest.h"
#include "render/PointerReadout.h"
#include "ui/BitView.h"
#include "ui/Hexfrm.h"
#include "ui/Mainfrm.h"

namespace zandrel {

bool TMainForm::actOnPointer(int x, int y, int32_t dragMode) {
    const PointerAction action = PointerActionFromItemIndex(ActionRadioGroup->ItemIndex());
    const int32_t px = ZoomedPosition(x, BitImageEnView->axisX());
    const int32_t py = ZoomedPosition(y, BitImageEnView->axisY());
    const std::optional<int32_t> hit = HitTest(doc_.layout(), doc_.ShownCellCount(), action, px, py,
                                               BitImageEnView->ZoomX(), BitImageEnView->ZoomY());
    if (!hit) return false;
    ApplyPointerAction(doc_, action, *hit, dragMode);
    DrawBitsButtonClick();
    return true;
}

void TMainForm::BitImageEnViewMouseDown(int button, int x, int y) {
    const int32_t dragMode = button + 1;
    // A new edit: the byte view marks the bytes it changes, no longer those of the last one.
    if (hexForm_) hexForm_->HexMemo->setChangedBytes({});
    dragMode_ = actOnPointer(x, y, dragMode) ? dragMode : 0;
}

void TMainForm::BitImageEnViewMouseMove(int x, int y) {
    const int32_t bx = BitmapPosition(x, BitImageEnView->axisX());
    const int32_t by = BitmapPosition(y, BitImageEnView->axisY());
    // No read-out and no dragging while a size or the output width is 0.
    const std::optional<PointerReadout> readout = ReadOut(doc_.layout(), bx, by);
    if (!readout) return;
    showReadout(*readout);
    if (dragMode_ != 0) actOnPointer(x, y, dragMode_);
    lastPointer_ = QPoint(x, y);
    const std::optional<int32_t> cell = cellUnderPointer(x, y);
    showCellStatus(cell);
    showCellOnPhoto(cell, false);
}

void TMainForm::BitImageEnViewMouseUp(int, int, int) { dragMode_ = 0; }

void TMainForm::showReadout(const PointerReadout& readout) {
    BitNumberLabel->setText(QString::number(readout.BitNumber));
    RowLabel->setText(QString::number(readout.Row));
    GroupLabel->setText(QString::number(readout.Group));
    ColLabel->setText(QString::number(readout.Col));
    FullColLabel->setText(QString::number(readout.FullCol));
    for (QLabel* label : {BitNumberLabel, RowLabel, GroupLabel, ColLabel, FullColLabel}) label->adjustSize();
}

}  // namespace zandrel

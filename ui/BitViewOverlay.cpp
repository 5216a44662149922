// The outlines the bit view draws above its cells: the cells of the bytes selected in the byte
// view. They are no cell flags, so they change neither the cells nor the history.

#include <QPainter>
#include <algorithm>

#include "render/CellGeometry.h"
#include "ui/BitView.h"

namespace zandrel {

namespace {

const QColor kOverlayColour(255, 0, 200);  // magenta: apart from the cell colours

}  // namespace

void BitView::setOverlayCells(std::vector<int32_t> cells) {
    if (cells == overlayCells_) return;
    overlayCells_ = std::move(cells);
    viewport()->update();
}

void BitView::centreOnCell(int32_t cell) {
    if (!painter_ || cell < 0 || cell >= painter_->geometry().cellCount()) return;
    const CellRect r = painter_->geometry().rect(cell);
    centreOn(static_cast<int32_t>((int64_t{r.x1} + r.x2) / 2),
             static_cast<int32_t>((int64_t{r.y1} + r.y2) / 2));
}

void BitView::paintOverlay(QPainter& screen, const QRect& area) const {
    if (!painter_ || overlayCells_.empty()) return;
    const CellGeometry& geometry = painter_->geometry();
    screen.setPen(QPen(kOverlayColour, 2));
    screen.setBrush(Qt::NoBrush);
    screen.setClipRect(area);
    for (const int32_t cell : overlayCells_) {
        if (cell < 0 || cell >= geometry.cellCount()) continue;
        const CellRect r = geometry.rect(cell);
        const QRect client = clientRectOf(r.x1, r.y1, r.x2, r.y2);
        if (client.intersects(area)) screen.drawRect(client.adjusted(1, 1, -1, -1));
    }
}

}  // namespace zandrel

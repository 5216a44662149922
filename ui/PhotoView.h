#pragma once

#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/photo/PhotoGrid.h"
#include "ui/PhotoWork.h"

namespace zandrel {

/// The die photo with the grid over it: the array's outline, the four corner handles to drag
/// and, once the cells are far enough apart on the screen, every cell centre marked in the colour
/// of its bit (doubtful cells ringed). The wheel zooms about the pointer; the middle or right
/// button, or the left one away from a handle, pans; a left click on a cell names it.
class PhotoView : public QWidget {
    Q_OBJECT

public:
    explicit PhotoView(QWidget* parent = nullptr);

    void setPicture(std::shared_ptr<const PhotoPicture> picture);
    /// The array's shape and the corner cells' centres; the outline and markers follow them.
    void setFit(const photo::GridShape& shape, const photo::Corners& corners);
    /// The reading's cells (CELL_VALUE, CELL_SELECTED for doubtful), row by row; empty for none.
    void setCells(std::vector<uint8_t> cells);
    /// Marks the cell and centres the view on it, zooming in when the cells are too close to see.
    void showCell(int64_t row, int64_t col);
    /// Marks the cell where it is, without moving the view.
    void markCell(int64_t row, int64_t col);
    /// The whole photo in the window.
    void fitPhoto();
    /// Zooms by `factor` keeping the photo point under widget position `at` in place.
    void zoomBy(double factor, QPointF at);

    /// Screen pixels per photo pixel.
    double scale() const { return scale_; }
    QPointF widgetOf(photo::Point point) const;
    photo::Point photoOf(QPointF at) const;
    /// The rows and columns of the cells in sight, while they are far enough apart on the screen
    /// to be marked one by one; both empty otherwise.
    struct CellsInSight {
        std::vector<int64_t> rows, cols;
    };
    CellsInSight cellsInSight() const;
    /// The cell whose centre is nearest to the photo point, when it lies within half a pitch.
    std::optional<std::pair<int64_t, int64_t>> cellAt(photo::Point point) const;

    /// How near (screen pixels) the pointer must be to take a handle.
    static constexpr double kHandleReach = 10;

signals:
    /// A corner handle is being dragged to (x, y) in photo coordinates.
    void cornerDragged(int index, double x, double y);
    /// The drag of a handle ended.
    void cornerDropped();
    void cellClicked(qint64 row, qint64 col);
    /// Another cell is marked: clicked, shown or marked from outside.
    void cellMarked(qint64 row, qint64 col);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawPhoto(QPainter& painter) const;
    void drawGrid(QPainter& painter) const;
    void drawCellMarks(QPainter& painter, const photo::PhotoGrid& grid) const;
    void drawHandles(QPainter& painter) const;
    /// The grid of the current fit, when its corners make one.
    std::optional<photo::PhotoGrid> grid() const;
    int handleAt(QPointF at) const;
    void mark(std::pair<int64_t, int64_t> cell);
    photo::Point photoSize() const;

    std::shared_ptr<const PhotoPicture> picture_;
    photo::GridShape shape_;
    photo::Corners corners_{};
    bool hasFit_ = false;
    std::vector<uint8_t> cells_;
    std::optional<std::pair<int64_t, int64_t>> shownCell_;

    double scale_ = 1;
    /// The photo point at the widget's top left corner.
    photo::Point origin_;
    /// Until the user zooms or pans, the whole photo stays in the window as it is resized.
    bool followsWindow_ = true;

    int draggedHandle_ = -1;
    bool panning_ = false;
    QPointF pressAt_, lastAt_;
};

}  // namespace zandrel

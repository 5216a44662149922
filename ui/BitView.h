#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/CellChange.h"
#include "core/Layout.h"
#include "render/BitmapPainter.h"
#include "render/PointerReadout.h"

class QPainter;

namespace zandrel {

/// The scrollable, zoomable view of the bit map.
///
/// It holds no picture of its own: every paint draws the visible part straight from the cells
/// through the bit map painter, at any zoom, so a picture of any size costs only what is on
/// screen. A picture smaller than the view is centred, the area around it is silver, and the
/// mouse wheel zooms about the pointer. Positions follow the scroll, zoom and centring state
/// (ViewX, ViewY, ZoomX, ZoomY, ImageOriginX, ImageOriginY) that the pointer handlers read.
class BitView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit BitView(QWidget* parent = nullptr);
    ~BitView() override;

    /// Shows the bit map of `cells` laid out by `layout`, replacing the picture whole; a picture
    /// with a side below 1 shows nothing. The cells must stay valid until they are replaced
    /// (cellsReplaced) or another picture is shown. Throws DivisionByZero as ImageSize does,
    /// with the picture unchanged.
    void showPicture(const Layout& layout, std::span<const uint8_t> cells);

    /// Repaints the parts of the picture where the cells of `changes` lie, the layout being the
    /// one last shown.
    void cellsChanged(const CellChangeList& changes);

    /// The cells the picture reads were replaced by `cells`: the picture reads those from now on,
    /// or is dropped when they are fewer than it draws; the next showPicture brings it back.
    void cellsReplaced(std::span<const uint8_t> cells);

    int32_t pictureWidth() const { return pictureWidth_; }
    int32_t pictureHeight() const { return pictureHeight_; }

    /// Scroll position in zoomed pixels; 0 along a side where the picture fits.
    int32_t ViewX() const;
    int32_t ViewY() const;
    /// Zoom in percent.
    double ZoomX() const { return zoom_; }
    double ZoomY() const { return zoom_; }
    /// Client position of the picture's left and top edge: half the free space when it is
    /// smaller than the view, else 0.
    int32_t ImageOriginX() const;
    int32_t ImageOriginY() const;

    /// How each axis maps client positions to the bit map, as the pointer handlers use it.
    ViewAxis axisX() const { return {ImageOriginX(), ViewX(), ZoomX()}; }
    ViewAxis axisY() const { return {ImageOriginY(), ViewY(), ZoomY()}; }

    /// Scrolls so that bitmap pixel (x, y) is in the middle of the view, as near as the
    /// picture's edges allow.
    void centreOn(int32_t x, int32_t y);

    /// Sets the zoom, keeping the bitmap point under client position `anchor` in place.
    void setZoom(double percent, QPoint anchor);

    /// Outlines `cells` (in rising order) above the picture, leaving their flags alone: the cells
    /// that feed the bytes selected in the byte view (ui/BitViewOverlay.cpp).
    void setOverlayCells(std::vector<int32_t> cells);
    const std::vector<int32_t>& overlayCells() const { return overlayCells_; }
    /// Scrolls so that `cell` is in the middle of the view.
    void centreOnCell(int32_t cell);

    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 6400.0;

    /// Pointer events in client coordinates; buttons numbered left 0, right 1, middle 2.
    std::function<void(int button, int x, int y)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void(int button, int x, int y)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int64_t zoomedWidth() const;
    int64_t zoomedHeight() const;
    void updateScrollBars();
    /// The client rectangle showing bitmap pixels x1..x2, y1..y2 (inclusive).
    QRect clientRectOf(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;
    void paintOverlay(QPainter& screen, const QRect& area) const;

    std::unique_ptr<BitmapPainter> painter_;
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
    double zoom_ = 100.0;
    std::vector<int32_t> overlayCells_;
};

}  // namespace zandrel

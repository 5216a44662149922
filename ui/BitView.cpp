/*
 * Shows a bitmap drawn by a BitmapPainter inside a scroll area at a zoom given in percent,
 * centring the picture when it is smaller than the viewport and scrolling it when larger.
 * showPicture builds the painter and sets the scroll ranges; cellsReplaced and cellsChanged
 * schedule a repaint of everything or of the changed cells' client rectangles. paintEvent maps
 * each client pixel of the exposed area to a bitmap pixel, asks the painter only for the bitmap
 * block those pixels cover and copies pixels out. Zoom changes keep the bitmap point under the
 * anchor in place, and mouse events go to the On* callbacks as button numbers and client
 * coordinates.
 */
#include "ui/BitView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "render/Colours.h"

namespace zandrel {

namespace {

const Rgb kSilver = RgbOf(kColourSilver);

// Left, right and middle map to 0, 1 and 2; any other button gives -1, which the press and release
// handlers drop.
int buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 0;
        case Qt::RightButton:
            return 1;
        case Qt::MiddleButton:
            return 2;
        default:
            return -1;
    }
}

/// The bitmap pixel shown at each client position along one axis of a painted area (-1 outside the
/// picture), and the first and last of them.
struct AxisPixels {
    std::vector<int32_t> pixel;
    // first starts above any pixel and last below, so when no client position falls on the picture
    // last stays -1, which paintEvent tests.
    int32_t first = INT32_MAX;
    int32_t last = -1;
};

/// Computed as the pointer's bitmap position is, so that a pixel and the pointer over it agree.
AxisPixels axisPixels(int start, int count, int64_t offset, int64_t zoomedSize, int32_t size, double zoom) {
    AxisPixels axis;
    axis.pixel.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int64_t zoomed = start + k + offset;
        int32_t b = -1;
        if (zoomed >= 0 && zoomed < zoomedSize) {
            // Truncation picks the bitmap pixel: at zoom 250, zoomed position 7 gives 7 * 100 /
            // 250 = 2.8, pixel 2; the min caps a floating-point result at the last pixel.
            const auto exact = static_cast<int64_t>(static_cast<double>(zoomed) * 100.0 / zoom);
            b = static_cast<int32_t>(std::min<int64_t>(exact, size - 1));
            axis.first = std::min(axis.first, b);
            axis.last = std::max(axis.last, b);
        }
        axis.pixel[static_cast<size_t>(k)] = b;
    }
    return axis;
}

}  // namespace

BitView::BitView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ArrowCursor);
    // With auto fill off and an opaque paint event, paintEvent covers its whole area itself,
    // filling silver wherever there is no picture.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor(kSilver.r, kSilver.g, kSilver.b));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(false);
}

BitView::~BitView() = default;

void BitView::showPicture(const Layout& layout, std::span<const uint8_t> cells) {
    // An empty picture leaves painter_ null, so the viewport shows only silver, while its width
    // and height are still recorded for the scroll ranges.
    auto painter = std::make_unique<BitmapPainter>(layout, cells);
    const BitmapSize size = painter->pictureSize();
    pictureWidth_ = size.width;
    pictureHeight_ = size.height;
    painter_.reset();
    if (!size.empty()) painter_ = std::move(painter);
    updateScrollBars();
    viewport()->update();
}

void BitView::cellsReplaced(std::span<const uint8_t> cells) {
    if (!painter_) return;
    // The painter is given only as many cells as its geometry draws; if the new cells are fewer,
    // it is dropped and only background is painted until showPicture runs again.
    const size_t drawn = static_cast<size_t>(painter_->geometry().cellCount());
    if (drawn <= cells.size()) {
        painter_->setCells(cells.first(drawn));
    } else {
        painter_.reset();
    }
    viewport()->update();
}

void BitView::cellsChanged(const CellChangeList& changes) {
    if (!painter_) return;
    const CellGeometry& geometry = painter_->geometry();
    for (const CellChange& change : changes) {
        if (change.empty()) continue;
        // The repaint covers the bounding box of the first and last changed cells' rectangles.
        CellRect first = geometry.rect(change.cell(0));
        CellRect last = geometry.rect(change.cell(change.count - 1));
        int64_t x1 = std::min(first.x1, last.x1), x2 = std::max(first.x2, last.x2);
        int64_t y1 = std::min(first.y1, last.y1), y2 = std::max(first.y2, last.y2);
        if (change.count > 1 && change.stride == 1 && first.y1 != last.y1) {
            // A range over several rows covers whole rows between its ends.
            x1 = 0;
            x2 = pictureWidth_ - 1;
        }
        viewport()->update(clientRectOf(x1, y1, x2, y2));
    }
}

int64_t BitView::zoomedWidth() const {
    // Floored: a 333-pixel-wide picture at 150% is 499 zoomed pixels wide, not 499.5.
    return static_cast<int64_t>(std::floor(static_cast<double>(pictureWidth_) * zoom_ / 100.0));
}

int64_t BitView::zoomedHeight() const {
    return static_cast<int64_t>(std::floor(static_cast<double>(pictureHeight_) * zoom_ / 100.0));
}

int32_t BitView::ViewX() const {
    // The scroll value counts only while the zoomed picture is wider than the viewport; otherwise
    // the picture is centred and the bar is ignored.
    return zoomedWidth() > viewport()->width() ? horizontalScrollBar()->value() : 0;
}

int32_t BitView::ViewY() const {
    return zoomedHeight() > viewport()->height() ? verticalScrollBar()->value() : 0;
}

int32_t BitView::ImageOriginX() const {
    // Half the spare width: a 300-wide zoomed picture in a 401-wide viewport starts at 50; no
    // spare room gives 0.
    int64_t free = viewport()->width() - std::max<int64_t>(zoomedWidth(), 0);
    return free > 0 ? static_cast<int32_t>(free / 2) : 0;
}

int32_t BitView::ImageOriginY() const {
    int64_t free = viewport()->height() - std::max<int64_t>(zoomedHeight(), 0);
    return free > 0 ? static_cast<int32_t>(free / 2) : 0;
}

void BitView::updateScrollBars() {
    auto setRange = [](QScrollBar* bar, int64_t content, int page) {
        // The maximum is content less one page, clamped to 0 for a picture that fits and to
        // INT32_MAX since the bar takes int; a single step is a twentieth of a page, at least 1.
        int64_t maximum = std::clamp<int64_t>(content - page, 0, INT32_MAX);
        bar->setRange(0, static_cast<int>(maximum));
        bar->setPageStep(std::max(page, 1));
        bar->setSingleStep(std::max(page / 20, 1));
    };
    setRange(horizontalScrollBar(), zoomedWidth(), viewport()->width());
    setRange(verticalScrollBar(), zoomedHeight(), viewport()->height());
}

QRect BitView::clientRectOf(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
    const double scale = zoom_ / 100.0;
    auto clientX = [&](double bx) { return bx * scale + ImageOriginX() - ViewX(); };
    auto clientY = [&](double by) { return by * scale + ImageOriginY() - ViewY(); };
    // One extra pixel beyond the floor and ceiling of each edge absorbs rounding between this
    // mapping and paintEvent's truncating one.
    double left = std::floor(clientX(static_cast<double>(x1))) - 1;
    double right = std::ceil(clientX(static_cast<double>(x2 + 1))) + 1;
    double top = std::floor(clientY(static_cast<double>(y1))) - 1;
    double bottom = std::ceil(clientY(static_cast<double>(y2 + 1))) + 1;
    // Clamping to plus or minus 2^30 keeps rectangles far off screen in a large zoomed picture
    // within int.
    const double limit = 1 << 30;
    auto bound = [limit](double v) { return static_cast<int>(std::clamp(v, -limit, limit)); };
    return QRect(QPoint(bound(left), bound(top)), QPoint(bound(right), bound(bottom)));
}

void BitView::paintEvent(QPaintEvent* event) {
    QPainter screen(viewport());
    // Only the exposed part of the viewport is built, as an RGB888 image filled silver, so pixels
    // off the picture show the background.
    const QRect area = event->rect().intersected(viewport()->rect());
    if (area.isEmpty()) return;
    QImage image(area.size(), QImage::Format_RGB888);
    image.fill(QColor(kSilver.r, kSilver.g, kSilver.b));

    if (painter_) {
        // The offset is the scroll value less the centring origin, the same terms clientRectOf
        // uses, so a repainted rectangle and the pixels drawn into it agree.
        const AxisPixels columns = axisPixels(area.left(), area.width(), int64_t{ViewX()} - ImageOriginX(),
                                              zoomedWidth(), pictureWidth_, zoom_);
        const AxisPixels rows = axisPixels(area.top(), area.height(), int64_t{ViewY()} - ImageOriginY(),
                                           zoomedHeight(), pictureHeight_, zoom_);
        const std::vector<int32_t>& columnPixel = columns.pixel;
        const std::vector<int32_t>& rowPixel = rows.pixel;
        const int32_t firstX = columns.first, lastX = columns.last;
        const int32_t firstY = rows.first, lastY = rows.last;
        // Either last is -1 when the area misses the picture entirely, and then only background is
        // drawn.
        if (lastX >= 0 && lastY >= 0) {
            // For a 400 x 300 area the whole-block limit is 4 * 400 * 300 = 480,000 bitmap pixels;
            // at 10% zoom the area covers about 4000 x 3000 of them, so one line is fetched at a
            // time.
            const int32_t blockWidth = lastX - firstX + 1;
            const int64_t blockRows = int64_t{lastY} - firstY + 1;
            const size_t stride = size_t{3} * static_cast<size_t>(blockWidth);
            // Zoomed in or at 100 %, the bitmap part shown is no larger than the area: it is
            // drawn at once. Zoomed far out, one bitmap line is drawn per client line instead.
            const bool wholeBlock = blockRows * blockWidth <= 4 * int64_t{area.width()} * area.height();
            std::vector<uint8_t> block(stride * static_cast<size_t>(wholeBlock ? blockRows : 1));
            if (wholeBlock)
                painter_->paint(RasterRegion{block.data(), stride, firstX, firstY, blockWidth,
                                             static_cast<int32_t>(blockRows)});
            // lineRow holds the bitmap row now in the one-line block, so consecutive client rows
            // mapping to the same bitmap row fetch it once.
            int32_t lineRow = -1;
            for (int cy = 0; cy < area.height(); ++cy) {
                const int32_t by = rowPixel[static_cast<size_t>(cy)];
                if (by < 0) continue;
                const uint8_t* line = block.data();
                if (wholeBlock) {
                    line += stride * static_cast<size_t>(by - firstY);
                } else if (by != lineRow) {
                    painter_->paint(RasterRegion{block.data(), stride, firstX, by, blockWidth, 1});
                    lineRow = by;
                }
                uint8_t* out = image.scanLine(cy);
                for (int cx = 0; cx < area.width(); ++cx) {
                    const int32_t bx = columnPixel[static_cast<size_t>(cx)];
                    if (bx < 0) continue;
                    // The bitmap column less firstX indexes into the block; its three bytes are
                    // copied in the order the painter wrote them, matching the RGB888 image.
                    const uint8_t* pixel = line + size_t{3} * static_cast<size_t>(bx - firstX);
                    out[3 * cx] = pixel[0];
                    out[3 * cx + 1] = pixel[1];
                    out[3 * cx + 2] = pixel[2];
                }
            }
        }
    }
    screen.drawImage(area.topLeft(), image);
    // The overlay is painted after the bitmap, so it lies on top of it.
    paintOverlay(screen, area);
}

void BitView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes each page, and so each bar's range and steps.
    updateScrollBars();
}

// No pixels are shifted: ViewX and ViewY read the bars, so repainting the viewport draws at the
// new position.
void BitView::scrollContentsBy(int, int) { viewport()->update(); }

void BitView::setZoom(double percent, QPoint anchor) {
    // Clamping comes first, so a request past a limit while already at that limit does nothing.
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == zoom_) return;
    // The bitmap point under the anchor is found at the old zoom, then each bar is set so its new
    // zoomed position lies under the anchor: at 100% with no centring or scroll, anchor x 200 is
    // bitmap 200, and at 200% the bar goes to 400 - 200 = 200, within the range just set.
    const double bitmapX = (anchor.x() - ImageOriginX() + ViewX()) * 100.0 / zoom_;
    const double bitmapY = (anchor.y() - ImageOriginY() + ViewY()) * 100.0 / zoom_;
    zoom_ = percent;
    updateScrollBars();
    horizontalScrollBar()->setValue(static_cast<int>(
        std::clamp(bitmapX * zoom_ / 100.0 - anchor.x(), 0.0, static_cast<double>(INT32_MAX))));
    verticalScrollBar()->setValue(static_cast<int>(
        std::clamp(bitmapY * zoom_ / 100.0 - anchor.y(), 0.0, static_cast<double>(INT32_MAX))));
    viewport()->update();
}

void BitView::wheelEvent(QWheelEvent* event) {
    // angleDelta gives 120 per wheel notch; each notch multiplies the zoom by 1.25, so two notches
    // from 100% give 156.25% and a backward notch divides by 1.25.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    setZoom(zoom_ * std::pow(1.25, notches), event->position().toPoint());
    event->accept();
}

void BitView::mousePressEvent(QMouseEvent* event) {
    int button = buttonNumber(event->button());
    // Coordinates are viewport client pixels, rounded to whole pixels; unmapped buttons and unset
    // callbacks are skipped.
    if (button >= 0 && OnMouseDown)
        OnMouseDown(button, event->position().toPoint().x(), event->position().toPoint().y());
}

void BitView::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void BitView::mouseReleaseEvent(QMouseEvent* event) {
    int button = buttonNumber(event->button());
    if (button >= 0 && OnMouseUp)
        OnMouseUp(button, event->position().toPoint().x(), event->position().toPoint().y());
}

void BitView::centreOn(int32_t x, int32_t y) {
    // Each bar is set so bitmap point (x, y) at the current zoom lands mid-viewport, clamped to
    // 0..2e9 before the int cast.
    const double scale = zoom_ / 100.0;
    horizontalScrollBar()->setValue(
        static_cast<int>(std::clamp(x * scale - viewport()->width() / 2.0, 0.0, 2e9)));
    verticalScrollBar()->setValue(
        static_cast<int>(std::clamp(y * scale - viewport()->height() / 2.0, 0.0, 2e9)));
}

}  // namespace zandrel

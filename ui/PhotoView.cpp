/*
 * Shows a die photo under a pan-and-zoom view and lays the fitted grid over it. The view is a
 * scale (screen pixels per photo pixel) and an origin (the photo point at the widget's top left),
 * and widgetOf and photoOf convert between the two spaces. Fitting, zooming, panning and showing a
 * cell change only those two values and then call update(). Each paint draws the photo from a
 * level of the picture, then the outline and cell marks from a PhotoGrid rebuilt from shape_ and
 * corners_, then the corner handles. Dragging a handle only emits cornerDragged, so corners_
 * changes only when setFit is called again; a press that barely moves finds its cell through the
 * inverse homography and marks it.
 */
#include "ui/PhotoView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/CellOps.h"
#include "core/Errors.h"
#include "core/photo/Homography.h"

namespace zandrel {

namespace {

// Every fit and zoom keeps scale_ between these bounds, from one screen pixel per 4096 photo
// pixels up to 64 screen pixels per photo pixel.
constexpr double kMinScale = 1.0 / 4096;
constexpr double kMaxScale = 64;
/// Cell centres are marked only when neighbouring ones are this many screen pixels apart...
constexpr double kMarkedPitch = 6;
/// ...and no more than this many are in sight.
constexpr int64_t kMaxMarks = 40000;

// Colours for read ones, read zeros, doubtful cells and corners that make no grid, cells not yet
// read, the outline and handle crosses, and the square around the marked cell.
const QColor kOneColour(60, 220, 90);
const QColor kZeroColour(70, 130, 255);
const QColor kDoubtfulColour(255, 60, 60);
const QColor kUnreadColour(255, 210, 0);
const QColor kOutlineColour(255, 170, 0);
const QColor kShownColour(255, 0, 255);

// Gives the logical position of the last of `count` indices, which is the far corner of the
// logical rectangle that the four corners map onto.
double lastLogical(int64_t count, const std::optional<photo::GroupSpacing>& groups) {
    return photo::LogicalPosition(count - 1, groups);
}

/// The index whose logical position is nearest to `logical`.
int64_t nearestIndex(double logical, int64_t count, const std::optional<photo::GroupSpacing>& groups) {
    // Binary search for the first index whose position is not below `logical`, which relies on
    // positions rising with the index. With count 1 the loop does not run and 0 is returned.
    int64_t low = 0, high = count - 1;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (photo::LogicalPosition(middle, groups) < logical)
            low = middle + 1;
        else
            high = middle;
    }
    // The first index at or above may be the farther one. With positions 0, 1, 2 and logical 1.3,
    // low becomes 2 (0.7 away), and index 1 (0.3 away) is taken instead; on a tie, low is kept.
    if (low > 0 && std::abs(photo::LogicalPosition(low - 1, groups) - logical) <
                       std::abs(photo::LogicalPosition(low, groups) - logical))
        --low;
    return low;
}

/// The indices whose logical positions lie in [from, to].
std::vector<int64_t> indicesWithin(double from, double to, int64_t count,
                                   const std::optional<photo::GroupSpacing>& groups) {
    std::vector<int64_t> indices;
    // The negated test also rejects NaN bounds, so an inverse that gives no finite box yields no
    // indices.
    if (!(from <= to)) return indices;
    // Starts from the nearest index, which may lie just below `from`, and walks up until a
    // position passes `to`; the `at >= from` test drops that first index when it falls short.
    for (int64_t i = nearestIndex(from, count, groups); i < count; ++i) {
        const double at = photo::LogicalPosition(i, groups);
        if (at > to) break;
        if (at >= from) indices.push_back(i);
    }
    return indices;
}

}  // namespace

// With mouse tracking off, move events arrive only while a button is held, which is the only time
// a handle drag or a pan happens.
PhotoView::PhotoView(QWidget* parent) : QWidget(parent) {
    setObjectName("PhotoView");
    setMouseTracking(false);
    setMinimumSize(320, 240);
    setFocusPolicy(Qt::WheelFocus);
}

void PhotoView::setPicture(std::shared_ptr<const PhotoPicture> picture) {
    picture_ = std::move(picture);
    // A new photo always refits the view and makes it follow the window again.
    fitPhoto();
}

void PhotoView::setFit(const photo::GridShape& shape, const photo::Corners& corners) {
    shape_ = shape;
    corners_ = corners;
    // From here on grid() tries to build a grid, and the outline and handles are drawn.
    hasFit_ = true;
    update();
}

void PhotoView::setCells(std::vector<uint8_t> cells) {
    cells_ = std::move(cells);
    update();
}

photo::Point PhotoView::photoSize() const {
    // Level 0 has the photo's own size. Without a picture this returns {0, 0}, which callers take
    // as no photo.
    if (!picture_ || picture_->levels.empty()) return {0, 0};
    return {static_cast<double>(picture_->levels.front().width()),
            static_cast<double>(picture_->levels.front().height())};
}

void PhotoView::fitPhoto() {
    const photo::Point size = photoSize();
    followsWindow_ = true;
    // followsWindow_ is set before this check, so when the size is not known yet, the first resize
    // that gives the widget an area makes the fit.
    if (size.x <= 0 || size.y <= 0 || width() <= 0 || height() <= 0) {
        update();
        return;
    }
    // Scales the whole photo into the window and centres it. A 4000x3000 photo in an 800x800
    // widget takes min(0.2, 0.267) = 0.2, and origin.y = (3000 - 800/0.2)/2 = -500, which leaves
    // 100 screen pixels above and below.
    scale_ = std::clamp(std::min(width() / size.x, height() / size.y), kMinScale, kMaxScale);
    origin_ = {(size.x - width() / scale_) / 2, (size.y - height() / scale_) / 2};
    update();
}

void PhotoView::zoomBy(double factor, QPointF at) {
    followsWindow_ = false;
    // The photo point under `at` is taken at the old scale; the origin is then solved so that this
    // point maps back to `at` at the new scale.
    const photo::Point fixed = photoOf(at);
    scale_ = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    origin_ = {fixed.x - at.x() / scale_, fixed.y - at.y() / scale_};
    update();
}

QPointF PhotoView::widgetOf(photo::Point point) const {
    return {(point.x - origin_.x) * scale_, (point.y - origin_.y) * scale_};
}

photo::Point PhotoView::photoOf(QPointF at) const {
    return {origin_.x + at.x() / scale_, origin_.y + at.y() / scale_};
}

std::optional<photo::PhotoGrid> PhotoView::grid() const {
    const photo::Point size = photoSize();
    // The grid is rebuilt on every call. Corners that cannot make a grid throw Error, and that
    // becomes no grid.
    if (!hasFit_ || size.x <= 0) return std::nullopt;
    try {
        return photo::PhotoGrid(shape_, corners_, static_cast<int64_t>(size.x), static_cast<int64_t>(size.y));
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<std::pair<int64_t, int64_t>> PhotoView::cellAt(photo::Point point) const {
    const std::optional<photo::PhotoGrid> fit = grid();
    if (!fit) return std::nullopt;
    const double right = lastLogical(shape_.cols, shape_.colGroups);
    const double bottom = lastLogical(shape_.rows, shape_.rowGroups);
    try {
        // The inverse takes the four corner centres onto the logical rectangle from (0,0) to the
        // last cell's position, so a photo point becomes fractional column and row positions.
        const photo::Homography back =
            photo::Homography::fromCorners(corners_, {{{0, 0}, {right, 0}, {right, bottom}, {0, bottom}}});
        const photo::Point logical = back.apply(point);
        // A point on the homography's vanishing line maps to an infinite or NaN position and is no
        // cell.
        if (!std::isfinite(logical.x) || !std::isfinite(logical.y)) return std::nullopt;
        const int64_t col = nearestIndex(logical.x, shape_.cols, shape_.colGroups);
        const int64_t row = nearestIndex(logical.y, shape_.rows, shape_.rowGroups);
        const photo::Point centre = fit->cellCentre(row, col);
        // The nearest logical index counts only when its actual centre is within half the local
        // pitch of the point, so a click beyond the array's edge names no cell.
        if (std::hypot(centre.x - point.x, centre.y - point.y) > 0.5 * fit->localPitch(row, col))
            return std::nullopt;
        return std::make_pair(row, col);
    } catch (const Error&) {
        return std::nullopt;
    }
}

void PhotoView::showCell(int64_t row, int64_t col) {
    const std::optional<photo::PhotoGrid> fit = grid();
    if (!fit || row < 0 || col < 0 || row >= shape_.rows || col >= shape_.cols) return;
    mark({row, col});
    const double pitch = fit->localPitch(row, col);
    // Zooms in only while neighbouring cells are under 24 screen pixels apart, and then to exactly
    // 24. A pitch of 3 photo pixels at scale 1 becomes scale 8; a view that already shows cells
    // wider apart keeps its scale.
    if (pitch > 0 && pitch * scale_ < 4 * kMarkedPitch)
        scale_ = std::min(kMaxScale, 4 * kMarkedPitch / pitch);
    const photo::Point centre = fit->cellCentre(row, col);
    followsWindow_ = false;
    // Solves the origin so that the cell's centre lands at the widget's centre at the current
    // scale.
    origin_ = {centre.x - width() / (2 * scale_), centre.y - height() / (2 * scale_)};
    update();
}

void PhotoView::markCell(int64_t row, int64_t col) {
    if (row < 0 || col < 0 || row >= shape_.rows || col >= shape_.cols) return;
    mark({row, col});
}

void PhotoView::mark(std::pair<int64_t, int64_t> cell) {
    // Marking the cell that is already marked repaints nothing and emits nothing.
    if (shownCell_ == cell) return;
    shownCell_ = cell;
    update();
    emit cellMarked(cell.first, cell.second);
}

// --- Drawing ------------------------------------------------------------------------------------

void PhotoView::resizeEvent(QResizeEvent*) {
    // Refits only while the user has not zoomed or panned. Otherwise the origin stays put, and a
    // resize reveals or hides photo at the right and bottom.
    if (followsWindow_) fitPhoto();
}

void PhotoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 32, 36));
    // Without a picture only a hint is drawn, because the grid and handles need the photo's size.
    if (!picture_ || picture_->levels.empty()) {
        painter.setPen(Qt::lightGray);
        painter.drawText(rect(), Qt::AlignCenter, "Open a photo of the die to read its bits.");
        return;
    }
    // The photo is drawn first, then the grid and marks, then the handles, so the handles stay on
    // top.
    drawPhoto(painter);
    drawGrid(painter);
    drawHandles(painter);
}

void PhotoView::drawPhoto(QPainter& painter) const {
    // The coarsest picture that still has a pixel for every screen pixel, and of it only the part
    // in sight.
    size_t level = 0;
    // Level n halves the photo n times, so it has scale_ * 2^n screen pixels per level pixel; the
    // loop climbs while that product stays at most 1. At scale 0.3, level 1 gives 0.6 and level 2
    // would give 1.2, so level 1 is drawn.
    while (level + 1 < picture_->levels.size() && scale_ * static_cast<double>(1 << (level + 1)) <= 1.0)
        ++level;
    const QImage& image = picture_->levels[level];
    const photo::Point size = photoSize();
    // Photo pixels per level pixel, taken from the real widths because halving rounds down: a
    // 4001-wide photo over a 2000-wide level gives 2.0005.
    const double shrink = size.x / image.width();
    const photo::Point topLeft = photoOf({0, 0});
    const photo::Point bottomRight = photoOf(QPointF(width(), height()));
    // The level pixels that cover the window, clamped to the level. The far edges get one extra
    // pixel so that a pixel only partly in sight is still drawn.
    const double left = std::clamp(std::floor(topLeft.x / shrink), 0.0, static_cast<double>(image.width()));
    const double top = std::clamp(std::floor(topLeft.y / shrink), 0.0, static_cast<double>(image.height()));
    const double right =
        std::clamp(std::ceil(bottomRight.x / shrink) + 1, 0.0, static_cast<double>(image.width()));
    const double bottom =
        std::clamp(std::ceil(bottomRight.y / shrink) + 1, 0.0, static_cast<double>(image.height()));
    if (right <= left || bottom <= top) return;
    const QRectF source(left, top, right - left, bottom - top);
    // The target is that same pixel range mapped back to the screen, so source and target cover
    // the same photo area even where it runs past the window.
    const QRectF target(widgetOf({left * shrink, top * shrink}), widgetOf({right * shrink, bottom * shrink}));
    // The level is drawn smoothed only while a level pixel spans fewer than two screen pixels;
    // closer in, pixels show as sharp squares.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ * shrink < 2);
    painter.drawImage(target, image, source);
}

void PhotoView::drawGrid(QPainter& painter) const {
    if (!hasFit_) return;
    const std::optional<photo::PhotoGrid> fit = grid();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!fit) {
        // Corners that make no grid: the quadrilateral they span, in the colour of a doubt.
        QPolygonF quad;
        for (const photo::Point& corner : corners_) quad << widgetOf(corner);
        painter.setPen(QPen(kDoubtfulColour, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(quad);
        return;
    }
    // Adding and subtracting 0.5 sets the outline half a logical unit outside the outer cell
    // centres on every side.
    const double right = lastLogical(shape_.cols, shape_.colGroups) + 0.5;
    const double bottom = lastLogical(shape_.rows, shape_.rowGroups) + 0.5;
    QPolygonF outline;
    for (const photo::Point logical :
         {photo::Point{-0.5, -0.5}, {right, -0.5}, {right, bottom}, {-0.5, bottom}})
        outline << widgetOf(fit->map(logical.x, logical.y));
    painter.setPen(QPen(kOutlineColour, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(outline);
    drawCellMarks(painter, *fit);
}

PhotoView::CellsInSight PhotoView::cellsInSight() const {
    const std::optional<photo::PhotoGrid> fit = grid();
    if (!fit) return {};
    // The pitch is measured at the middle cell only, in screen pixels. Below kMarkedPitch nothing
    // is marked, even where perspective spreads other parts of the array wider.
    const double pitch = fit->localPitch(shape_.rows / 2, shape_.cols / 2) * scale_;
    if (pitch < kMarkedPitch) return {};
    const double right = lastLogical(shape_.cols, shape_.colGroups);
    const double bottom = lastLogical(shape_.rows, shape_.rowGroups);
    CellsInSight sight;
    try {
        // The logical box of the cells in sight, through the grid's inverse.
        const photo::Homography back =
            photo::Homography::fromCorners(corners_, {{{0, 0}, {right, 0}, {right, bottom}, {0, bottom}}});
        double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        // The four widget corners, taken back into logical space, bound the sight. Under
        // perspective their image is a quadrilateral, and this is its bounding box.
        for (const QPointF at :
             {QPointF(0, 0), QPointF(width(), 0), QPointF(width(), height()), QPointF(0, height())}) {
            const photo::Point logical = back.apply(photoOf(at));
            minX = std::min(minX, logical.x);
            maxX = std::max(maxX, logical.x);
            minY = std::min(minY, logical.y);
            maxY = std::max(maxY, logical.y);
        }
        // Each bound is widened by one logical unit, so cells whose centres lie just off-screen
        // but whose dots reach into it are still listed.
        sight.cols = indicesWithin(minX - 1, maxX + 1, shape_.cols, shape_.colGroups);
        sight.rows = indicesWithin(minY - 1, maxY + 1, shape_.rows, shape_.rowGroups);
    } catch (const Error&) {
        return {};
    }
    // Gives up when more than about kMaxMarks dots would be drawn. Dividing instead of multiplying
    // keeps the product from overflowing, and the +1 avoids dividing by zero when no column is in
    // sight.
    if (sight.rows.empty() ||
        static_cast<int64_t>(sight.rows.size()) > kMaxMarks / static_cast<int64_t>(sight.cols.size() + 1))
        return {};
    return sight;
}

void PhotoView::drawCellMarks(QPainter& painter, const photo::PhotoGrid& fit) const {
    const double pitch = fit.localPitch(shape_.rows / 2, shape_.cols / 2) * scale_;
    const CellsInSight sight = cellsInSight();
    // The dot radius is 12% of the pitch, held between 1.5 and 5 screen pixels; a pitch of 20
    // gives 2.4.
    const double dot = std::clamp(pitch * 0.12, 1.5, 5.0);
    // cells_ is used only when it holds one byte per cell of this grid. A reading of any other
    // size draws every dot in the unread colour.
    const bool read = cells_.size() == static_cast<size_t>(fit.cellCount());
    painter.setPen(Qt::NoPen);
    for (const int64_t row : sight.rows)
        for (const int64_t col : sight.cols) {
            const QPointF at = widgetOf(fit.cellCentre(row, col));
            // cells_ is row-major, so a cell's index is row times the column count plus the
            // column.
            const uint8_t cell = read ? cells_[static_cast<size_t>(row * shape_.cols + col)] : 0;
            painter.setBrush(!read ? kUnreadColour : (cell & CELL_VALUE) ? kOneColour : kZeroColour);
            painter.drawEllipse(at, dot, dot);
            // A doubtful cell gets a ring of 2.2 dot radii. The pen is cleared again afterwards so
            // that the dots after it stay unoutlined.
            if (cell & CELL_SELECTED) {
                painter.setPen(QPen(kDoubtfulColour, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(at, dot * 2.2, dot * 2.2);
                painter.setPen(Qt::NoPen);
            }
        }
    // The bounds are checked again because setFit may have shrunk the shape since the cell was
    // marked. The square is one pitch across and never narrower than 12 screen pixels.
    if (shownCell_ && shownCell_->first < shape_.rows && shownCell_->second < shape_.cols) {
        const QPointF at = widgetOf(fit.cellCentre(shownCell_->first, shownCell_->second));
        const double half = std::max(6.0, 0.5 * pitch);
        painter.setPen(QPen(kShownColour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half));
    }
}

void PhotoView::drawHandles(QPainter& painter) const {
    if (!hasFit_) return;
    static const char* const kLabels[] = {"1", "2", "3", "4"};
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < 4; ++i) {
        const QPointF at = widgetOf(corners_[i]);
        painter.setPen(QPen(Qt::black, 1));
        // The handle being dragged is drawn more opaque than the others.
        painter.setBrush(QColor(255, 255, 255, static_cast<int>(i) == draggedHandle_ ? 230 : 150));
        painter.drawEllipse(at, 7, 7);
        painter.setPen(QPen(kOutlineColour, 1.5));
        painter.drawLine(at - QPointF(4, 0), at + QPointF(4, 0));
        painter.drawLine(at - QPointF(0, 4), at + QPointF(0, 4));
        painter.setPen(Qt::white);
        painter.drawText(at + QPointF(9, -9), kLabels[i]);
    }
}

// --- The pointer --------------------------------------------------------------------------------

int PhotoView::handleAt(QPointF at) const {
    // Returns the nearest corner within kHandleReach screen pixels, or -1 when none is that close.
    // Because the test is <=, the later corner wins a tie.
    if (!hasFit_) return -1;
    int nearest = -1;
    double best = kHandleReach;
    for (int i = 0; i < 4; ++i) {
        const QPointF d = widgetOf(corners_[static_cast<size_t>(i)]) - at;
        const double distance = std::hypot(d.x(), d.y());
        if (distance <= best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

void PhotoView::wheelEvent(QWheelEvent* event) {
    // One notch of a common wheel is 120 units and zooms by 1.25. Finer deltas, such as those from
    // touchpads, zoom by fractional powers.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void PhotoView::mousePressEvent(QMouseEvent* event) {
    pressAt_ = lastAt_ = event->position();
    // Only a left press can take a handle. Any other press finds draggedHandle_ at -1, since
    // release always resets it, and so it pans.
    if (event->button() == Qt::LeftButton) draggedHandle_ = handleAt(event->position());
    panning_ = draggedHandle_ < 0;
    update();
}

void PhotoView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (draggedHandle_ >= 0) {
        const photo::Point size = photoSize();
        const photo::Point point = photoOf(at);
        // A handle stays on the photo, where a corner may lie.
        emit cornerDragged(draggedHandle_, std::clamp(point.x, 0.0, size.x),
                           std::clamp(point.y, 0.0, size.y));
    } else if (panning_) {
        followsWindow_ = false;
        // Dragging right by d screen pixels moves the origin left by d/scale photo pixels, so the
        // photo follows the pointer.
        origin_.x -= (at.x() - lastAt_.x()) / scale_;
        origin_.y -= (at.y() - lastAt_.y()) / scale_;
        update();
    }
    // lastAt_ is updated on every move, so each pan step uses only the distance since the previous
    // event.
    lastAt_ = at;
}

void PhotoView::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasHandle = draggedHandle_ >= 0;
    draggedHandle_ = -1;
    panning_ = false;
    update();
    // The end of a handle drag emits cornerDropped and is never taken as a click on a cell.
    if (wasHandle) {
        emit cornerDropped();
        return;
    }
    // A click that did not pan names the cell under it.
    const QPointF moved = event->position() - pressAt_;
    // A release less than 3 screen pixels from its press counts as a click rather than a pan.
    if (event->button() == Qt::LeftButton && std::hypot(moved.x(), moved.y()) < 3) {
        if (const auto cell = cellAt(photoOf(event->position()))) {
            mark(*cell);
            emit cellClicked(cell->first, cell->second);
        }
    }
}

}  // namespace zandrel

#include "ui/PhotoPicture.h"

#include <algorithm>
#include <new>

namespace zandrel {

namespace {

/// The rows of a halving are made this many at a time, with a report between (and a chance to
/// stop): at 400 megapixels a report every few milliseconds.
constexpr int64_t kRowsPerReport = 64;

int64_t halfOf(int64_t side) { return (side + 1) / 2; }

QImage greyImage(int64_t width, int64_t height) {
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_Grayscale8);
    if (image.isNull()) throw std::bad_alloc();
    return image;
}

/// Counts the rows made across all halvings for the progress.
class RowCount {
public:
    RowCount(Progress& progress, int64_t total) : progress_(progress), total_(total) {}
    /// Before row `y` of a level: reports every kRowsPerReport rows; false when asked to stop.
    bool before(int64_t y) {
        if (y % kRowsPerReport != 0) return true;
        return progress_.advance(done_ + y, total_);
    }
    void levelDone(int64_t rows) { done_ += rows; }

private:
    Progress& progress_;
    int64_t total_;
    int64_t done_ = 0;
};

// Both halvings read rows 2y and 2y + 1 and columns 2x and 2x + 1 of the level above; on its last
// row or column, when that is odd, the one row or column is read twice, which leaves the mean that
// of the pixels that exist.

bool halvePlane(const photo::PhotoPlane& plane, QImage& half, RowCount& rows) {
    const int64_t width = half.width(), height = half.height(), pairs = plane.width / 2;
    for (int64_t y = 0; y < height; ++y) {
        if (!rows.before(y)) return false;
        const float* upper = plane.values.data() + 2 * y * plane.width;
        const float* lower = plane.values.data() + std::min(2 * y + 1, plane.height - 1) * plane.width;
        uchar* line = half.scanLine(static_cast<int>(y));
        for (int64_t x = 0; x < pairs; ++x)
            line[x] = GreyOf((upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1]) * 0.25f);
        if (pairs < width) line[pairs] = GreyOf((upper[2 * pairs] + lower[2 * pairs]) * 0.5f);
    }
    return true;
}

bool halveGrey(const QImage& level, QImage& half, RowCount& rows) {
    const int64_t width = half.width(), height = half.height(), pairs = level.width() / 2;
    for (int64_t y = 0; y < height; ++y) {
        if (!rows.before(y)) return false;
        const uchar* upper = level.constScanLine(static_cast<int>(2 * y));
        const uchar* lower =
            level.constScanLine(static_cast<int>(std::min<int64_t>(2 * y + 1, level.height() - 1)));
        uchar* line = half.scanLine(static_cast<int>(y));
        for (int64_t x = 0; x < pairs; ++x)
            line[x] = static_cast<uchar>(
                (upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + 2) / 4);
        if (pairs < width) line[pairs] = static_cast<uchar>((upper[2 * pairs] + lower[2 * pairs] + 1) / 2);
    }
    return true;
}

}  // namespace

int64_t PhotoPicture::levelWidth(int level) const {
    return level == 0 ? plane->width : halvings[static_cast<size_t>(level - 1)].width();
}

int64_t PhotoPicture::levelHeight(int level) const {
    return level == 0 ? plane->height : halvings[static_cast<size_t>(level - 1)].height();
}

std::shared_ptr<const PhotoPicture> MakePhotoPicture(std::shared_ptr<const photo::PhotoPlane> plane,
                                                     Progress& progress) {
    auto picture = std::make_shared<PhotoPicture>();
    picture->plane = std::move(plane);
    const photo::PhotoPlane& whole = *picture->plane;

    // The sizes first, so that the progress counts every row to come.
    std::vector<std::pair<int64_t, int64_t>> sizes;
    int64_t totalRows = 0;
    for (int64_t w = whole.width, h = whole.height; std::max(w, h) > PhotoPicture::kSmallestLevelSide;) {
        w = halfOf(w), h = halfOf(h);
        sizes.emplace_back(w, h);
        totalRows += h;
    }
    RowCount rows(progress, totalRows);
    for (const auto& [w, h] : sizes) {
        QImage half = greyImage(w, h);
        const bool made = picture->halvings.empty() ? halvePlane(whole, half, rows)
                                                    : halveGrey(picture->halvings.back(), half, rows);
        if (!made) return nullptr;
        rows.levelDone(h);
        picture->halvings.push_back(std::move(half));
    }
    return picture;
}

}  // namespace zandrel

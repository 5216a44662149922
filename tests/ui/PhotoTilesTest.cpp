// The photo drawn a tile at a time: through the real view at several zooms and pans it paints what
// one picture of the same level, drawn whole, paints; and a paint makes only the tiles in sight.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "core/photo/PhotoPlane.h"
#include "ui/LayoutSearch.h"
#include "ui/PhotoPicture.h"
#include "ui/PhotoTiles.h"
#include "ui/PhotoView.h"

using namespace zandrel;

namespace {

const QColor kBackground(32, 32, 36);

/// A photo whose every pixel differs from its neighbours, so that a pixel drawn from the wrong
/// place shows; its size makes two halvings, and tiles cut short at the right and bottom.
std::shared_ptr<const PhotoPicture> noisyPicture() {
    auto plane = std::make_shared<photo::PhotoPlane>();
    plane->width = 2100;
    plane->height = 1500;
    plane->values.resize(static_cast<size_t>(plane->width * plane->height));
    uint32_t state = 12345;
    for (float& value : plane->values) {
        state = state * 1664525u + 1013904223u;
        value = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    AtomicProgress progress;
    return MakePhotoPicture(std::move(plane), progress);
}

/// The level of `picture` at `level` as one image.
QImage wholeLevel(const PhotoPicture& picture, int level) {
    if (level > 0)
        return picture.halvings[static_cast<size_t>(level - 1)].convertToFormat(QImage::Format_RGB32);
    const photo::PhotoPlane& plane = *picture.plane;
    QImage image(static_cast<int>(plane.width), static_cast<int>(plane.height), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint8_t grey = GreyOf(plane.at(x, y));
            image.setPixel(x, y, qRgb(grey, grey, grey));
        }
    return image;
}

/// What the view should show: the coarsest level with a pixel for every screen pixel, drawn whole
/// over the photo's place and clipped to the photo.
QImage referenceOf(const PhotoPicture& picture, const PhotoView& view) {
    int level = 0;
    while (level + 1 < picture.levelCount() && view.scale() * std::ldexp(1.0, level + 1) <= 1) ++level;
    const double step = std::ldexp(1.0, level);
    QImage shown(view.size(), QImage::Format_RGB32);
    shown.fill(kBackground);
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, view.scale() * step < 2);
    const photo::PhotoPlane& plane = *picture.plane;
    painter.setClipRect(QRectF(view.widgetOf({0, 0}), view.widgetOf({static_cast<double>(plane.width),
                                                                     static_cast<double>(plane.height)})));
    painter.drawImage(QRectF(view.widgetOf({0, 0}),
                             view.widgetOf({static_cast<double>(picture.levelWidth(level)) * step,
                                            static_cast<double>(picture.levelHeight(level)) * step})),
                      wholeLevel(picture, level));
    return shown;
}

/// The largest difference of a colour value between the two, and how many pixels differ at all.
std::pair<int, int> differences(const QImage& a, const QImage& b) {
    int largest = 0, count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            largest = std::max(largest, d);
            count += d > 0;
        }
    return {largest, count};
}

/// What the view shows once its paints have made every tile in sight: each paint makes at least
/// one, so the picture stops changing.
QImage finishedPaint(PhotoView& view) {
    QImage painted = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (;;) {
        QImage again = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (again == painted) return painted;
        painted = std::move(again);
    }
}

void drag(PhotoView& view, QPointF from, QPointF to) {
    for (const auto& [type, at, button, buttons] :
         {std::tuple{QEvent::MouseButtonPress, from, Qt::RightButton, Qt::MouseButtons(Qt::RightButton)},
          std::tuple{QEvent::MouseMove, to, Qt::NoButton, Qt::MouseButtons(Qt::RightButton)},
          std::tuple{QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
}

}  // namespace

struct ViewCase {
    const char* what;
    double zoom;  ///< from the whole photo, about the view's centre
    QPointF pan;  ///< then dragged by this much
};

class PhotoTilesDrawing : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PhotoTilesDrawing, TheViewPaintsWhatTheWholeLevelPaints) {
    static const std::shared_ptr<const PhotoPicture> picture = noisyPicture();
    PhotoView view;
    view.resize(400, 300);
    view.show();
    view.setPicture(picture);
    view.zoomBy(GetParam().zoom, QPointF(200, 150));
    drag(view, QPointF(200, 150), QPointF(200, 150) + GetParam().pan);
    const QImage painted = finishedPaint(view);
    const QImage reference = referenceOf(*picture, view);
    ASSERT_EQ(painted.size(), reference.size());
    const auto [largest, count] = differences(painted, reference);
    // Qt smooths in fixed point from each image's own corner, so a tile's pixels may come out a
    // grey level off those of the whole picture; a pixel from the wrong place, in this noise, would
    // be off by far more.
    EXPECT_LE(largest, 1) << count << " pixels differ at scale " << view.scale();
}

INSTANTIATE_TEST_SUITE_P(
    ZoomsAndPans, PhotoTilesDrawing,
    ::testing::Values(ViewCase{"WholePhotoFromTheSecondHalving", 1, {}},
                      ViewCase{"FirstHalvingPanned", 2, {37, -21}},
                      ViewCase{"PhotoSmoothedDown", 3.5, {-123, 45}}, ViewCase{"PhotoEnlarged", 12, {61, 17}},
                      ViewCase{"PhotoEdgeInSight", 9, {-260, -900}}, ViewCase{"FarIn", 60, {3, 5}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.what); });

struct SightCase {
    const char* what;
    PhotoTiles::Sight sight;
    size_t tiles;
};

class PhotoTilesMade : public ::testing::TestWithParam<SightCase> {};

TEST_P(PhotoTilesMade, APaintMakesOnlyTheTilesInSight) {
    static const std::shared_ptr<const PhotoPicture> picture = noisyPicture();
    PhotoTiles tiles;
    tiles.setPicture(picture);
    QImage screen(GetParam().sight.size.toSize(), QImage::Format_RGB32);
    QPainter painter(&screen);
    // A paint makes at least one tile, and more while its time lasts.
    size_t paints = 1;
    while (!tiles.draw(painter, GetParam().sight)) ++paints;
    EXPECT_LE(paints, std::max<size_t>(GetParam().tiles, 1));
    EXPECT_EQ(tiles.cachedTiles(), GetParam().tiles);
    EXPECT_TRUE(tiles.draw(painter, GetParam().sight));
    EXPECT_EQ(tiles.cachedTiles(), GetParam().tiles) << "a second paint makes none";
}

// The photo is 2100 x 1500: 5 x 3 tiles of 512 at its own size, 3 x 2 at the first halving and
// 2 x 1 at the second.
INSTANTIATE_TEST_SUITE_P(
    Sights, PhotoTilesMade,
    ::testing::Values(SightCase{"WholePhoto", {0.19, {0, 0}, {400, 300}}, 2},
                      SightCase{"FirstHalving", {0.5, {0, 0}, {400, 300}}, 1},
                      SightCase{"FirstHalvingAcrossFourTiles", {0.5, {800, 800}, {400, 300}}, 4},
                      SightCase{"OwnSizeAcrossFourTiles", {1, {300, 300}, {400, 300}}, 4},
                      SightCase{"WithinOneTile", {4, {600, 600}, {400, 300}}, 1},
                      SightCase{"BottomRightCorner", {1, {2060, 1400}, {400, 300}}, 1},
                      SightCase{"BesideThePhoto", {1, {-1000, -1000}, {400, 300}}, 0}),
    [](const ::testing::TestParamInfo<SightCase>& info) { return std::string(info.param.what); });

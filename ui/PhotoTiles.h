#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "core/photo/PhotoGrid.h"
#include "ui/PhotoPicture.h"

namespace zandrel {

/// Draws a photo picture a tile at a time: of the level that suits the zoom, only the tiles in
/// sight, each made once from its level (level 0 from the plane) and kept in a small cache, so a
/// paint costs what the window shows, not what the photo holds.
///
/// A tile holds its level's pixels plus a border of one from the neighbours (repeated beyond the
/// level's edge) and is drawn clipped to its own square; the smoothing across a seam thereby reads
/// the same pixels as it would within one picture, and a seam does not show.
///
/// A paint makes tiles for kMakingTime at most (and at least one). A tile it leaves unmade is
/// stood in for by a coarser tile already made, or left empty, and the paint says it was not
/// complete: the caller paints again soon, and each paint makes more, so that a zoom into a level
/// with dozens of tiles to make never holds a frame up.
class PhotoTiles {
public:
    /// Level pixels a tile square is across. Larger tiles take fewer draws a paint, each with its
    /// own set-up in Qt; smaller ones are quicker to make.
    static constexpr int kTileSide = 512;
    /// Tiles kept, or those in sight when more: 64 of 514 x 514 x 4 bytes, about 68 MB, more than
    /// two screens of 1600 x 900 at the finest level drawn smoothed.
    static constexpr size_t kCachedTiles = 64;
    /// A paint's time for making tiles: with the drawing, a frame stays within 16 ms.
    static constexpr std::chrono::milliseconds kMakingTime{6};

    /// How a view shows the photo: screen pixels per photo pixel, the photo point at the view's
    /// top left corner, and the view's size in screen pixels.
    struct Sight {
        double scale = 1;
        photo::Point origin;
        QSizeF size;
    };

    /// Drops the tiles of the picture before.
    void setPicture(std::shared_ptr<const PhotoPicture> picture);

    /// Draws the part of the photo in sight; leaves the painter's clip and hints as they were.
    /// False when a tile in sight is not made yet: paint again to draw it.
    bool draw(QPainter& painter, const Sight& sight);

    /// The coarsest level with at least one pixel for every screen pixel at `scale`.
    int levelFor(double scale) const;
    /// Tiles held now.
    size_t cachedTiles() const { return tiles_.size(); }

private:
    struct Held {
        QImage image;
        std::list<uint64_t>::iterator use;
    };

    /// The tile of `level` at column `tx` and row `ty` of tiles when made, marked as just used.
    const QImage* held(int level, int64_t tx, int64_t ty);
    /// Makes the tile, which is not held.
    const QImage& make(int level, int64_t tx, int64_t ty);
    QImage makeImage(int level, int64_t tx, int64_t ty) const;
    /// Draws the part of the tile in `clip` (screen pixels).
    void drawTile(QPainter& painter, const Sight& sight, int level, int64_t tx, int64_t ty,
                  const QImage& image, const QRectF& clip) const;
    /// The tile's square within the photo, in screen pixels.
    QRectF squareOf(const Sight& sight, int level, int64_t tx, int64_t ty) const;
    /// Draws the square of an unmade tile from the finest coarser tile made, if any.
    void standIn(QPainter& painter, const Sight& sight, int level, int64_t tx, int64_t ty);
    /// Forgets the tiles least recently drawn until `keep` are left.
    void trim(size_t keep);

    std::shared_ptr<const PhotoPicture> picture_;
    std::unordered_map<uint64_t, Held> tiles_;
    /// The held tiles' keys, the most recently drawn first.
    std::list<uint64_t> uses_;
};

}  // namespace zandrel

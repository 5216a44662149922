#include "ui/PhotoTiles.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zandrel {

namespace {

/// A level has fewer than 2^30 pixels a side, so fewer than 2^28 tiles, and there are fewer than 64
/// levels.
uint64_t keyOf(int level, int64_t tx, int64_t ty) {
    return static_cast<uint64_t>(level) << 56 | static_cast<uint64_t>(ty) << 28 | static_cast<uint64_t>(tx);
}

QRgb rgbOf(uint8_t grey) { return 0xff000000u | grey * 0x010101u; }

uint8_t greyOf(uchar grey) { return grey; }
uint8_t greyOf(float value) { return GreyOf(value); }

void fillPixels(QRgb* out, const uchar* greys, int64_t count) {
    for (int64_t i = 0; i < count; ++i) out[i] = rgbOf(greys[i]);
}

/// As GreyOf for each value; four at a time where the processor can, as the tiles of a level that
/// comes into sight are made during a paint.
void fillPixels(QRgb* out, const float* values, int64_t count) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= count; i += 4) {
        // max(value, 0) is 0 for a NaN, as in GreyOf.
        const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(values + i), zero), one);
        const __m128i grey = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, full), half));
        const __m128i rgb = _mm_or_si128(_mm_or_si128(grey, _mm_slli_epi32(grey, 8)),
                                         _mm_or_si128(_mm_slli_epi32(grey, 16), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), rgb);
    }
#endif
    for (; i < count; ++i) out[i] = rgbOf(GreyOf(values[i]));
}

/// Fills `out`, a line of a tile, from `row` of `width` values: pixel i from row[first + i - 1],
/// clamped to the row.
template <class Value>
void fillLine(QRgb* out, const Value* row, int64_t first, int64_t width) {
    constexpr int64_t kCount = PhotoTiles::kTileSide + 2;
    out[0] = rgbOf(greyOf(row[std::max<int64_t>(first - 1, 0)]));
    const int64_t inside = std::clamp<int64_t>(width - first, 0, kCount - 1);
    fillPixels(out + 1, row + first, inside);
    const QRgb edge = rgbOf(greyOf(row[width - 1]));
    for (int64_t i = inside + 1; i < kCount; ++i) out[i] = edge;
}

}  // namespace

void PhotoTiles::setPicture(std::shared_ptr<const PhotoPicture> picture) {
    picture_ = std::move(picture);
    tiles_.clear();
    uses_.clear();
}

int PhotoTiles::levelFor(double scale) const {
    if (!picture_) return 0;
    int level = 0;
    while (level + 1 < picture_->levelCount() && scale * std::ldexp(1.0, level + 1) <= 1.0) ++level;
    return level;
}

QImage PhotoTiles::makeImage(int level, int64_t tx, int64_t ty) const {
    const int64_t width = picture_->levelWidth(level), height = picture_->levelHeight(level);
    const int64_t left = tx * kTileSide, top = ty * kTileSide;
    // Every tile has the same size, those at the level's edge too: drawn at the same scale, all
    // map their pixels to the screen alike.
    QImage image(kTileSide + 2, kTileSide + 2, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int r = 0; r < image.height(); ++r) {
        const int64_t y = std::clamp<int64_t>(top + r - 1, 0, height - 1);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(r));
        if (level == 0) {
            const float* row = picture_->plane->values.data() + y * width;
            // The plane's rows lie far apart; asking for the next while this one is converted
            // hides most of the wait for memory.
            if (y + 1 < height)
                for (int64_t x = std::max<int64_t>(left - 1, 0); x < std::min(left + kTileSide + 1, width);
                     x += 16)
                    __builtin_prefetch(row + width + x);
            fillLine(out, row, left, width);
        } else {
            fillLine(out,
                     picture_->halvings[static_cast<size_t>(level - 1)].constScanLine(static_cast<int>(y)),
                     left, width);
        }
    }
    return image;
}

const QImage* PhotoTiles::held(int level, int64_t tx, int64_t ty) {
    const auto found = tiles_.find(keyOf(level, tx, ty));
    if (found == tiles_.end()) return nullptr;
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return &found->second.image;
}

const QImage& PhotoTiles::make(int level, int64_t tx, int64_t ty) {
    const uint64_t key = keyOf(level, tx, ty);
    QImage image = makeImage(level, tx, ty);
    uses_.push_front(key);
    return tiles_.emplace(key, Held{std::move(image), uses_.begin()}).first->second.image;
}

void PhotoTiles::trim(size_t keep) {
    while (tiles_.size() > keep) {
        tiles_.erase(uses_.back());
        uses_.pop_back();
    }
}

QRectF PhotoTiles::squareOf(const Sight& sight, int level, int64_t tx, int64_t ty) const {
    const double side = std::ldexp(static_cast<double>(kTileSide), level);
    const double right =
        std::min(static_cast<double>(tx + 1) * side, static_cast<double>(picture_->plane->width));
    const double bottom =
        std::min(static_cast<double>(ty + 1) * side, static_cast<double>(picture_->plane->height));
    return {QPointF((static_cast<double>(tx) * side - sight.origin.x) * sight.scale,
                    (static_cast<double>(ty) * side - sight.origin.y) * sight.scale),
            QPointF((right - sight.origin.x) * sight.scale, (bottom - sight.origin.y) * sight.scale)};
}

void PhotoTiles::drawTile(QPainter& painter, const Sight& sight, int level, int64_t tx, int64_t ty,
                          const QImage& image, const QRectF& clip) const {
    if (image.isNull()) return;
    // The image spans the tile's square and the border around it, a level pixel wide.
    const double step = std::ldexp(1.0, level), side = step * kTileSide;
    const QPointF topLeft((static_cast<double>(tx) * side - step - sight.origin.x) * sight.scale,
                          (static_cast<double>(ty) * side - step - sight.origin.y) * sight.scale);
    const double extent = (side + 2 * step) * sight.scale;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, sight.scale * step < 2);
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.drawImage(QRectF(topLeft, QSizeF(extent, extent)), image);
    painter.restore();
}

void PhotoTiles::standIn(QPainter& painter, const Sight& sight, int level, int64_t tx, int64_t ty) {
    for (int coarser = level + 1; coarser < picture_->levelCount(); ++coarser) {
        const int shift = coarser - level;
        if (const QImage* image = held(coarser, tx >> shift, ty >> shift)) {
            drawTile(painter, sight, coarser, tx >> shift, ty >> shift, *image,
                     squareOf(sight, level, tx, ty));
            return;
        }
    }
}

bool PhotoTiles::draw(QPainter& painter, const Sight& sight) {
    if (!picture_ || !(sight.scale > 0) || !std::isfinite(sight.origin.x) || !std::isfinite(sight.origin.y))
        return true;
    const int level = levelFor(sight.scale);
    // The level's tiles in sight, found in photo pixels.
    const double side = std::ldexp(static_cast<double>(kTileSide), level);
    const double across = std::ceil(static_cast<double>(picture_->levelWidth(level)) / kTileSide);
    const double down = std::ceil(static_cast<double>(picture_->levelHeight(level)) / kTileSide);
    const auto firstCol = static_cast<int64_t>(std::clamp(std::floor(sight.origin.x / side), 0.0, across));
    const auto firstRow = static_cast<int64_t>(std::clamp(std::floor(sight.origin.y / side), 0.0, down));
    const auto endCol = static_cast<int64_t>(
        std::clamp(std::ceil((sight.origin.x + sight.size.width() / sight.scale) / side), 0.0, across));
    const auto endRow = static_cast<int64_t>(
        std::clamp(std::ceil((sight.origin.y + sight.size.height() / sight.scale) / side), 0.0, down));

    // The tiles are made first, then drawn: the drawing of those made before does not eat into
    // the time for making.
    const auto deadline = std::chrono::steady_clock::now() + kMakingTime;
    size_t made = 0;
    for (int64_t ty = firstRow; ty < endRow; ++ty)
        for (int64_t tx = firstCol; tx < endCol; ++tx)
            if (!tiles_.contains(keyOf(level, tx, ty)) &&
                (made == 0 || std::chrono::steady_clock::now() < deadline)) {
                make(level, tx, ty);
                ++made;
            }
    bool complete = true;
    size_t inSight = 0;
    for (int64_t ty = firstRow; ty < endRow; ++ty) {
        for (int64_t tx = firstCol; tx < endCol; ++tx) {
            ++inSight;
            if (const QImage* image = held(level, tx, ty)) {
                drawTile(painter, sight, level, tx, ty, *image, squareOf(sight, level, tx, ty));
            } else {
                complete = false;
                standIn(painter, sight, level, tx, ty);
            }
        }
    }
    trim(std::max(kCachedTiles, inSight));
    return complete;
}

}  // namespace zandrel

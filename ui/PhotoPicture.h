#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Progress.h"
#include "core/photo/PhotoPlane.h"

namespace zandrel {

/// A photo as the window draws it: the photo at its own size (level 0) and grey pictures at
/// halving scales (levels 1, 2, ...) down to one no side of which exceeds kSmallestLevelSide, so
/// that a far view never draws from the whole photo.
///
/// Level 0 is the decoded plane itself, drawn a tile at a time as it comes into sight: a grey copy
/// of a 400-megapixel photo would cost another 400 MB beside the plane's 1.6 GB. The halvings are
/// 8-bit grey, a third of the photo's pixels together.
struct PhotoPicture {
    static constexpr int kSmallestLevelSide = 1024;

    std::shared_ptr<const photo::PhotoPlane> plane;
    /// Level k + 1: pixel (x, y) is the mean of the 2 x 2 pixels of level k at (2x, 2y), of those
    /// that lie inside it; a level is ceil(half) the size of the one before.
    std::vector<QImage> halvings;

    int levelCount() const { return 1 + static_cast<int>(halvings.size()); }
    /// The size of a level in its own pixels; each is 2^level photo pixels across.
    int64_t levelWidth(int level) const;
    int64_t levelHeight(int level) const;
};

/// A plane value (0 .. 1) as 8-bit grey, rounded; anything not a number is black.
inline uint8_t GreyOf(float value) {
    // std::max(0, NaN) is 0.
    const float clamped = std::min(1.0f, std::max(0.0f, value));
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

/// Makes the halvings of `plane`, reporting rows done to `progress`; null when the user stopped
/// it. Throws std::bad_alloc when memory runs out.
std::shared_ptr<const PhotoPicture> MakePhotoPicture(std::shared_ptr<const photo::PhotoPlane> plane,
                                                     Progress& progress);

}  // namespace zandrel

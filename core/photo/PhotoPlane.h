#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Progress.h"

namespace zandrel::photo {

/// Which value of a pixel the cells are sampled from.
enum class Channel { Luma, Red, Green, Blue };

/// Reads "luma", "red", "green" or "blue". Throws Error for any other text.
Channel ParseChannel(const std::string& text);

/// One channel of a photo, row by row, each value the stored one divided by the format's
/// maximum (255 or 65535), so from 0 to 1.
struct PhotoPlane {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<float> values;

    float at(int64_t x, int64_t y) const { return values[static_cast<size_t>(y * width + x)]; }
};

/// Decodes the photo at `path` (PNG, JPEG or TIFF; grey or colour; 8 or 16 bits a channel) as
/// stored, with no rotation from its metadata; alpha is ignored, palettes are expanded, and a grey
/// photo gives its grey value for every channel. Throws Error with a message naming the file when
/// it cannot be read.
PhotoPlane LoadPhotoPlane(const std::string& path, Channel channel);

/// As above, reporting to `progress` as the rows are filled (once before the decoder starts and
/// once after it ends: the decoder itself cannot be interrupted); none when the user stopped it.
std::optional<PhotoPlane> LoadPhotoPlane(const std::string& path, Channel channel, Progress& progress);

}  // namespace zandrel::photo

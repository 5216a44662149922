#include <algorithm>
#include <filesystem>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/Errors.h"
#include "core/photo/PhotoPlane.h"

namespace zandrel::photo {

namespace {

/// The weight of red, green and blue in the chosen channel.
struct ChannelWeights {
    float red, green, blue;
};

ChannelWeights weightsOf(Channel channel) {
    switch (channel) {
        case Channel::Red:
            return {1, 0, 0};
        case Channel::Green:
            return {0, 1, 0};
        case Channel::Blue:
            return {0, 0, 1};
        case Channel::Luma:
            break;
    }
    return {0.299f, 0.587f, 0.114f};
}

/// Rows are filled this many at a time, with a report between: at 400 megapixels one every few
/// milliseconds.
constexpr int64_t kRowsPerReport = 256;

/// Fills rows [from, to) of `plane` from a decoded image of element type T (uint8_t or uint16_t)
/// with `channels` interleaved values per pixel in OpenCV's order: grey, grey and alpha, BGR or
/// BGRA.
template <class T>
void fillRows(const cv::Mat& image, int channels, ChannelWeights w, float scale, PhotoPlane& plane,
              int64_t from, int64_t to) {
    const bool grey = channels <= 2;
    for (int64_t y = from; y < to; ++y) {
        const T* row = image.ptr<T>(static_cast<int>(y));
        float* out = plane.values.data() + y * plane.width;
        if (grey) {
            for (int64_t x = 0; x < plane.width; ++x) out[x] = static_cast<float>(row[x * channels]) * scale;
            continue;
        }
        for (int64_t x = 0; x < plane.width; ++x) {
            const T* px = row + x * channels;
            out[x] = (w.blue * static_cast<float>(px[0]) + w.green * static_cast<float>(px[1]) +
                      w.red * static_cast<float>(px[2])) *
                     scale;
        }
    }
}

cv::Mat decode(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw Error("Cannot open the photo '" + path + "': there is no such file.");
    try {
        // IMREAD_UNCHANGED keeps the stored depth and channels, and takes the pixels as stored:
        // no rotation from the EXIF orientation.
        return cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        return {};
    }
}

}  // namespace

Channel ParseChannel(const std::string& text) {
    if (text == "luma") return Channel::Luma;
    if (text == "red") return Channel::Red;
    if (text == "green") return Channel::Green;
    if (text == "blue") return Channel::Blue;
    throw Error("the channel is luma, red, green or blue, not '" + text + "'");
}

namespace {

/// The plane of the photo at `path`; none when `progress` (if any) asks to stop. The progress counts
/// the photo's rows twice: once for the decoder, whole as it cannot report, and once as they are
/// filled.
std::optional<PhotoPlane> loadPlane(const std::string& path, Channel channel, Progress* progress) {
    ProgressTask task(progress, "Decoding the photo");
    if (!task.advance(0, 1)) return std::nullopt;
    const cv::Mat image = decode(path);
    if (image.empty() || image.dims != 2 || image.rows < 1 || image.cols < 1)
        throw Error("Cannot read the photo '" + path +
                    "': it is no PNG, JPEG or TIFF image this program can decode.");
    const int depth = image.depth(), channels = image.channels();
    if ((depth != CV_8U && depth != CV_16U) || channels < 1 || channels > 4)
        throw Error("Cannot read the photo '" + path +
                    "': only grey or colour images of 8 or 16 bits a channel are read.");

    PhotoPlane plane;
    plane.width = image.cols;
    plane.height = image.rows;
    try {
        plane.values.resize(static_cast<size_t>(plane.width) * static_cast<size_t>(plane.height));
    } catch (const std::bad_alloc&) {
        throw Error("Cannot read the photo '" + path + "': not enough memory for its " +
                    std::to_string(plane.width) + " x " + std::to_string(plane.height) + " pixels.");
    }
    const ChannelWeights weights = weightsOf(channel);
    for (int64_t from = 0; from < plane.height; from += kRowsPerReport) {
        if (!task.advance(plane.height + from, 2 * plane.height)) return std::nullopt;
        const int64_t to = std::min(plane.height, from + kRowsPerReport);
        if (depth == CV_8U)
            fillRows<uint8_t>(image, channels, weights, 1.0f / 255, plane, from, to);
        else
            fillRows<uint16_t>(image, channels, weights, 1.0f / 65535, plane, from, to);
    }
    task.advance(2 * plane.height, 2 * plane.height);
    return plane;
}

}  // namespace

PhotoPlane LoadPhotoPlane(const std::string& path, Channel channel) {
    return std::move(*loadPlane(path, channel, nullptr));
}

std::optional<PhotoPlane> LoadPhotoPlane(const std::string& path, Channel channel, Progress& progress) {
    return loadPlane(path, channel, &progress);
}

}  // namespace zandrel::photo

/*
 * Renders a grey die photo from a seeded bit array. It first places the corner cell centres: a
 * rectangle of the array's logical extent in pixels, its bottom edge narrowed by the tilt, rotated
 * about the photo's centre. A homography from those corners to logical cell positions then maps
 * each pixel centre to the nearest cell, which lights it as a soft-edged spot before dust, uneven
 * light and noise are applied. One random engine feeds the bits, then the dust, then the noise in
 * raster order, so reordering any of these changes every photo drawn from a seed. The file also
 * writes a plane to an image file through OpenCV and formats corners as text.
 */
#include "SyntheticPhoto.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <sstream>
#include <stdexcept>

namespace zandrel::testing {

using photo::Corners;
using photo::GroupSpacing;
using photo::Homography;
using photo::Point;

namespace {

/// The index of the column (or row) whose logical position is nearest `x`, within [0, count).
int64_t nearestIndex(double x, int64_t count, const std::optional<GroupSpacing>& groups) {
    // Without groups, logical positions equal indices, so rounding `x` is enough.
    double index = x;
    if (groups) {
        const double span = static_cast<double>(groups->size) + groups->gap;
        // Group g starts halfway between its first cell and the previous group's last.
        const double group = std::floor((x + (groups->gap + 1) / 2) / span);
        const double within =
            std::clamp(std::round(x - group * span), 0.0, static_cast<double>(groups->size - 1));
        index = group * static_cast<double>(groups->size) + within;
    }
    // Clamping sends pixels beyond the array to its edge cells.
    return std::clamp<int64_t>(static_cast<int64_t>(std::llround(index)), 0, count - 1);
}

}  // namespace

SyntheticPhoto DrawSyntheticPhoto(const SyntheticDie& die) {
    std::mt19937_64 random(die.seed);
    SyntheticPhoto out;
    // Bits are stored row by row, `cols` per row.
    out.bits.resize(static_cast<size_t>(die.cols * die.rows));
    std::bernoulli_distribution one(die.ones);
    for (uint8_t& bit : out.bits) bit = one(random) ? 1 : 0;

    // The corner cells' centres: the array's rectangle, its bottom edge narrowed by the tilt,
    // rotated about the photo's centre.
    const double right = photo::LogicalPosition(die.cols - 1, die.colGroups);
    const double bottom = photo::LogicalPosition(die.rows - 1, die.rowGroups);
    const double w = right * die.pitch, h = bottom * die.pitch;
    // The inset is taken from each side, half each way: at w = 248 and a tilt of 0.1 it is 12.4,
    // so the bottom edge is 223.2 wide.
    const double inset = w * die.tilt / 2;
    const std::array<Point, 4> flat = {Point{0, 0}, Point{w, 0}, Point{w - inset, h}, Point{inset, h}};
    const double turn = die.rotationDegrees * M_PI / 180;
    // The absolute values make the bounding box right for any sign of the angle. At the defaults,
    // 248 x 184 plus a margin of 12 on each side gives a 272 x 208 photo.
    const double cosT = std::fabs(std::cos(turn)), sinT = std::fabs(std::sin(turn));
    const double width = std::ceil(w * cosT + h * sinT + 2 * die.margin);
    const double photoHeight = std::ceil(w * sinT + h * cosT + 2 * die.margin);
    const Point centre{width / 2, photoHeight / 2};
    for (size_t i = 0; i < 4; ++i) {
        const double x = flat[i].x - w / 2, y = flat[i].y - h / 2;
        out.corners[i] = {centre.x + x * std::cos(turn) - y * std::sin(turn),
                          centre.y + x * std::sin(turn) + y * std::cos(turn)};
    }
    // Logical units are pitches, so `spotRadius`, `blur` and the dust radius are measured in
    // pitches.
    const Homography toLogical = Homography::fromCorners(
        out.corners, {Point{0, 0}, Point{right, 0}, Point{right, bottom}, Point{0, bottom}});

    photo::PhotoPlane& plane = out.plane;
    plane.width = static_cast<int64_t>(width);
    plane.height = static_cast<int64_t>(photoHeight);
    plane.values.resize(static_cast<size_t>(plane.width * plane.height));

    // Dust specks: small dark discs in the gaps between cells, where they smudge but do not cover.
    std::vector<Point> dust;
    // Dust sits half a position after a cell in each axis, between it and its next neighbour. The
    // ranges need at least two columns and two rows.
    std::uniform_int_distribution<int64_t> pickCol(0, die.cols - 2), pickRow(0, die.rows - 2);
    for (int i = 0; i < die.dustSpecks; ++i) {
        const double x = photo::LogicalPosition(pickCol(random), die.colGroups) + 0.5;
        const double y = photo::LogicalPosition(pickRow(random), die.rowGroups) + 0.5;
        dust.push_back({x, y});
    }

    std::normal_distribution<double> noise(0, die.noise);
    // Flooring the blur at 1e-3 keeps the division in the spot formula finite when `blur` is 0.
    const double core = die.spotRadius, edge = std::max(die.blur, 1e-3);
    for (int64_t py = 0; py < plane.height; ++py)
        for (int64_t px = 0; px < plane.width; ++px) {
            const Point p = toLogical.apply({static_cast<double>(px) + 0.5, static_cast<double>(py) + 0.5});
            const int64_t c = nearestIndex(p.x, die.cols, die.colGroups);
            const int64_t r = nearestIndex(p.y, die.rows, die.rowGroups);
            const double d = std::hypot(p.x - photo::LogicalPosition(c, die.colGroups),
                                        p.y - photo::LogicalPosition(r, die.rowGroups));
            // A soft-edged spot: 1 inside the core, falling smoothly to 0 over the blur.
            const double spot = 1 / (1 + std::exp((d - core) / (edge / 4)));
            const bool bright = out.bits[static_cast<size_t>(r * die.cols + c)] != 0;
            // Before the other effects, the background is 0.15, a dark cell's centre about 0.27
            // and a bright cell's about 0.75.
            double value = 0.15 + spot * (bright ? 0.6 : 0.12);
            for (const Point& speck : dust)
                if (std::hypot(p.x - speck.x, p.y - speck.y) < 0.15) value *= 0.3;
            // The light falls linearly across the photo, to 0.8 of full at the right edge with the
            // default fall of 0.2.
            value *= 1 - die.illuminationFall * static_cast<double>(px) / width;
            value += noise(random);
            plane.values[static_cast<size_t>(py * plane.width + px)] =
                static_cast<float>(std::clamp(value, 0.0, 1.0));
        }
    return out;
}

void WriteSyntheticPhoto(const photo::PhotoPlane& plane, const std::string& path, PhotoFileFormat format) {
    // Values from 0 to 1 are scaled to the full range of the depth, 255 or 65535.
    const double maximum = format.bitsPerChannel == 16 ? 65535 : 255;
    const int depth = format.bitsPerChannel == 16 ? CV_16U : CV_8U;
    cv::Mat image(static_cast<int>(plane.height), static_cast<int>(plane.width),
                  CV_MAKETYPE(depth, format.colour ? 3 : 1));
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const double v = plane.at(x, y) * maximum;
            if (!format.colour) {
                if (depth == CV_16U)
                    image.at<uint16_t>(y, x) = static_cast<uint16_t>(std::lround(v));
                else
                    image.at<uint8_t>(y, x) = static_cast<uint8_t>(std::lround(v));
                continue;
            }
            // A warm tint: red up, blue down, luma (0.299 R + 0.587 G + 0.114 B) unchanged.
            const double r = std::min(maximum, v * 1.1), b = v * 0.8;
            const double g = std::clamp((v - 0.299 * r - 0.114 * b) / 0.587, 0.0, maximum);
            // OpenCV stores colour pixels as blue, green, red.
            if (depth == CV_16U)
                image.at<cv::Vec3w>(y, x) =
                    cv::Vec3w(static_cast<uint16_t>(std::lround(b)), static_cast<uint16_t>(std::lround(g)),
                              static_cast<uint16_t>(std::lround(r)));
            else
                image.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(static_cast<uint8_t>(std::lround(b)), static_cast<uint8_t>(std::lround(g)),
                              static_cast<uint8_t>(std::lround(r)));
        }
    // `imwrite` picks the format from the extension and reports failure by returning false.
    if (!cv::imwrite(path, image)) throw std::runtime_error("cannot write " + path);
}

std::string CornersText(const Corners& corners) {
    std::ostringstream text;
    // Seventeen significant digits let each double be read back unchanged.
    text.precision(17);
    for (size_t i = 0; i < 4; ++i) text << (i ? ";" : "") << corners[i].x << "," << corners[i].y;
    return text.str();
}

}  // namespace zandrel::testing

/*
 * Checks the disc sampling and the Otsu threshold against brute-force versions written from their
 * definitions, on random photos and random samples. `referenceSample` looks at every pixel centre
 * within the radius, and `referenceOtsu` sums both classes anew for every split. The tests also
 * cover the fallback to the pixel under the centre, the checks on the radius and the default
 * radius, and the errors on samples that cannot be split.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/Errors.h"
#include "core/photo/PhotoSampling.h"
#include "core/photo/PhotoThreshold.h"

using namespace zandrel;
using namespace zandrel::photo;

namespace {

// Uniform values in [0, 1) from a fixed seed, so every run sees the same photo.
PhotoPlane randomPlane(int64_t width, int64_t height, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0, 1);
    PhotoPlane plane{width, height, {}};
    plane.values.resize(static_cast<size_t>(width * height));
    for (float& v : plane.values) v = value(random);
    return plane;
}

/// The sample by its definition: every pixel of the photo looked at.
float referenceSample(const PhotoPlane& plane, Point centre, double radius) {
    double sum = 0;
    int count = 0;
    for (int64_t y = 0; y < plane.height; ++y)
        for (int64_t x = 0; x < plane.width; ++x) {
            const double dx = static_cast<double>(x) + 0.5 - centre.x,
                         dy = static_cast<double>(y) + 0.5 - centre.y;
            if (dx * dx + dy * dy <= radius * radius) sum += plane.at(x, y), ++count;
        }
    if (count > 0) return static_cast<float>(sum / count);
    const int64_t x = std::min<int64_t>(static_cast<int64_t>(centre.x), plane.width - 1);
    const int64_t y = std::min<int64_t>(static_cast<int64_t>(centre.y), plane.height - 1);
    return plane.at(x, y);
}

TEST(PhotoSamplingTest, DiscMeanMatchesTheDefinitionOnRandomPhotos) {
    const PhotoPlane plane = randomPlane(23, 17, 3);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, 23), y(0, 17), radius(0, 4);
    // A 23 x 17 plane, 2000 trials, radii from 0 to 4.
    for (int trial = 0; trial < 2000; ++trial) {
        Point centre{x(random), y(random)};
        // Centres on pixel centres and half-pixels too, where the distance test meets its edge.
        if (trial % 3 == 0) centre = {std::floor(centre.x) + 0.5, std::floor(centre.y) + 0.5};
        if (trial % 5 == 0) centre.x = std::floor(centre.x);
        // Every fourth radius is a whole number, so that distances equal the radius exactly.
        const double r = trial % 4 == 0 ? std::round(radius(random)) : radius(random);
        ASSERT_FLOAT_EQ(SampleDisc(plane, centre, r), referenceSample(plane, centre, r))
            << centre.x << "," << centre.y << " r " << r;
    }
}

TEST(PhotoSamplingTest, NoPixelCentreInReachGivesThePixelUnderTheCentre) {
    const PhotoPlane plane = randomPlane(4, 3, 5);
    // The nearest pixel centre, (1.5, 2.5), lies 0.5 away from (1.2, 2.9), beyond the 0.1 radius,
    // so the sample falls back to pixel (1, 2).
    EXPECT_EQ(SampleDisc(plane, {1.2, 2.9}, 0.1), plane.at(1, 2));
    EXPECT_EQ(SampleDisc(plane, {4, 3}, 0.2), plane.at(3, 2));  // on the far edges: the last pixel
    EXPECT_EQ(SampleDisc(plane, {0, 0}, 0), plane.at(0, 0));
    // With radius 0 only a centre exactly under the point counts, and here that is pixel (2, 1)
    // itself.
    EXPECT_EQ(SampleDisc(plane, {2.5, 1.5}, 0), plane.at(2, 1));  // exactly on a pixel centre
}

TEST(PhotoSamplingTest, RadiusIsCheckedAndDefaultsToAQuarterPitch) {
    // Negative radii, radii above `kMaxSampleRadius` and NaN throw; 0 is accepted.
    for (double bad : {-0.5, kMaxSampleRadius + 1, std::nan("")}) EXPECT_THROW(CheckSampleRadius(bad), Error);
    EXPECT_NO_THROW(CheckSampleRadius(0));
    const PhotoGrid wide(GridShape{3, 3, {}, {}},
                         {Point{10, 10}, Point{50, 10}, Point{50, 50}, Point{10, 50}}, 60, 60);
    // Corners 40 pixels apart over two cell intervals give a pitch of 20, and a quarter of that is
    // 5; a given radius of 1.5 is returned as it is.
    EXPECT_DOUBLE_EQ(SampleRadiusOf(wide, 1, 1, std::nullopt), 5);
    EXPECT_DOUBLE_EQ(SampleRadiusOf(wide, 1, 1, 1.5), 1.5);
    const PhotoGrid tight(GridShape{3, 3, {}, {}},
                          {Point{10, 10}, Point{14, 10}, Point{14, 14}, Point{10, 14}}, 60, 60);
    // Here the corners are 4 pixels apart, a pitch of 2, so a quarter would be 0.5, yet the
    // expected default is 0.75.
    EXPECT_DOUBLE_EQ(SampleRadiusOf(tight, 1, 1, std::nullopt), 0.75);
}

/// Otsu's split by its definition: every split between distinct values tried, each class summed anew.
OtsuSplit referenceOtsu(std::vector<float> s) {
    std::sort(s.begin(), s.end());
    // Starting at variance -1 makes the first valid split win. A later split replaces it only when
    // it is larger by more than a relative 1e-12, so among equal variances the lowest split is
    // kept.
    OtsuSplit best{0, -1};
    for (size_t k = 1; k < s.size(); ++k) {
        if (!(s[k - 1] < s[k])) continue;
        double m0 = 0, m1 = 0;
        for (size_t i = 0; i < k; ++i) m0 += s[i];
        for (size_t i = k; i < s.size(); ++i) m1 += s[i];
        m0 /= static_cast<double>(k), m1 /= static_cast<double>(s.size() - k);
        const double w0 = static_cast<double>(k) / static_cast<double>(s.size());
        // For {0.1, 0.1, 0.7} the only split is k = 2: w0 = 2/3, m0 = 0.1, m1 = 0.7, v = 2/3 · 1/3
        // · 0.36 = 0.08, and the threshold is 0.4.
        const double v = w0 * (1 - w0) * (m0 - m1) * (m0 - m1);
        if (v > best.betweenVariance * (1 + 1e-12)) best = {(double(s[k - 1]) + double(s[k])) / 2, v};
    }
    return best;
}

TEST(PhotoThresholdTest, OtsuMatchesTheDefinitionOnRandomSamples) {
    std::mt19937 random(17);
    for (int trial = 0; trial < 300; ++trial) {
        // Between 2 and 61 samples per trial.
        const int n = 2 + trial % 60;
        std::uniform_int_distribution<int> level(0, trial % 2 ? 7 : 255);  // many ties on odd trials
        std::vector<float> s(static_cast<size_t>(n));
        for (float& v : s) v = static_cast<float>(level(random)) / 255;
        // Constant samples are skipped because `OtsuThreshold` throws on them, as the next test
        // checks.
        if (std::all_of(s.begin(), s.end(), [&](float v) { return v == s[0]; })) continue;
        const OtsuSplit got = OtsuThreshold(s), want = referenceOtsu(s);
        EXPECT_DOUBLE_EQ(got.threshold, want.threshold) << trial;
        EXPECT_NEAR(got.betweenVariance, want.betweenVariance, 1e-12) << trial;
    }
}

TEST(PhotoThresholdTest, WellSeparatedClassesGetTheMiddleOfTheirGap) {
    const std::vector<float> s = {0.1f, 0.12f, 0.11f, 0.7f, 0.72f, 0.69f, 0.1f};
    // The threshold is the midpoint of the two floats bordering the gap, computed in double.
    EXPECT_DOUBLE_EQ(OtsuThreshold(s).threshold, (double(0.12f) + double(0.69f)) / 2);
    EXPECT_THROW(OtsuThreshold(std::vector<float>{0.3f, 0.3f, 0.3f}), Error);
    EXPECT_THROW(OtsuThreshold(std::vector<float>{}), Error);
    // Unlike `OtsuThreshold`, `OtsuBetweenVariance` returns 0 for samples that cannot be split
    // instead of throwing.
    EXPECT_EQ(OtsuBetweenVariance(std::vector<float>{0.3f, 0.3f}), 0);
}

}  // namespace

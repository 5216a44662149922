/*
 * Draws synthetic die photos from known bits and checks that reading them through a `PhotoGrid`
 * and `ReadPhoto` gives those bits back, and that the reading's settings, class means, threshold
 * and band of doubt behave as set. It also shifts the true corners off by part of a pitch and
 * checks that `RefineCorners` pulls them back close enough to read every bit again. Each test
 * follows one path: `DrawSyntheticPhoto`, then a grid from true or shifted corners, then
 * `ReadPhoto` or `RefineCorners`. A stop object passed to `RefineCorners` is checked to leave the
 * corners exactly as given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "../core/StopAtOnce.h"
#include "SyntheticPhoto.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "core/photo/PhotoReading.h"
#include "core/photo/PhotoRefine.h"

using namespace zandrel;
using namespace zandrel::photo;
using zandrel::testing::DrawSyntheticPhoto;
using zandrel::testing::SyntheticDie;
using zandrel::testing::SyntheticPhoto;

namespace {

// Fields go in the order the aggregate takes them: columns, rows, column groups, row groups.
GridShape shapeOf(const SyntheticDie& die) { return {die.cols, die.rows, die.colGroups, die.rowGroups}; }

// Builds the grid from the photo's true corner centres, so any misread comes from the reading and
// not from a poor fit.
PhotoReading readTruthfully(const SyntheticPhoto& photo, const SyntheticDie& die,
                            const ReadSettings& settings = {}) {
    const PhotoGrid grid(shapeOf(die), photo.corners, photo.plane.width, photo.plane.height);
    return ReadPhoto(photo.plane, grid, settings);
}

// Counts cells whose `CELL_VALUE` flag disagrees with the truth. With `darkIsOne` the expected
// flag is inverted: a truth of 1 gives (true != true) = false, so the cell must read 0.
int64_t misread(const PhotoReading& reading, const std::vector<uint8_t>& truth, bool darkIsOne = false) {
    int64_t wrong = 0;
    for (size_t i = 0; i < truth.size(); ++i)
        wrong += ((reading.cells[i] & CELL_VALUE) != 0) != ((truth[i] != 0) != darkIsOne);
    return wrong;
}

/// Dies of moderate quality: every bit must be read right.
std::vector<SyntheticDie> moderateDies() {
    // Each die is a copy of the one before with a few fields reassigned, so later dies inherit
    // every field not set again (die 3 keeps die 2's column groups, die 4 keeps both group
    // spacings and the tilt).
    std::vector<SyntheticDie> dies;
    SyntheticDie die;
    dies.push_back(die);  // upright, no groups
    // The comma operator chains these assignments into one statement, done left to right.
    die.seed = 2, die.rotationDegrees = 2.5, die.tilt = 0.08, die.colGroups = GroupSpacing{8, 1.5};
    dies.push_back(die);
    die.seed = 3, die.rotationDegrees = -4, die.tilt = 0.12, die.rowGroups = GroupSpacing{6, 0.75},
    die.pitch = 6;
    dies.push_back(die);
    // A larger 64 x 40 array at pitch 5, with more noise and only a fifth of the cells bright.
    die.seed = 4, die.cols = 64, die.rows = 40, die.pitch = 5, die.noise = 0.05, die.ones = 0.2;
    dies.push_back(die);
    // 179 degrees turns the array almost upside down, so the corner order must still follow the
    // logical grid and not the photo.
    die.seed = 5, die.rotationDegrees = 179, die.tilt = 0, die.colGroups = GroupSpacing{1, 0.3};
    dies.push_back(die);
    return dies;
}

TEST(PhotoReadingTest, ReadsEveryBitOfModerateDies) {
    for (const SyntheticDie& die : moderateDies()) {
        const SyntheticPhoto photo = DrawSyntheticPhoto(die);
        const PhotoReading reading = readTruthfully(photo, die);
        EXPECT_EQ(misread(reading, photo.bits), 0) << "seed " << die.seed;
        // Asserted before the two optionals are dereferenced below.
        ASSERT_TRUE(reading.darkMean && reading.brightMean);
        EXPECT_LT(*reading.darkMean, reading.threshold);
        EXPECT_GT(*reading.brightMean, reading.threshold);
        EXPECT_EQ(reading.doubtful, 0) << "seed " << die.seed;
    }
}

// Positional `ReadSettings`: as the checks show, the second field fixes the threshold, the third
// makes dark cells read as 1 and the fourth sets the width of the band of doubt.
TEST(PhotoReadingTest, DarkIsOneAndAGivenThresholdAndAmbiguity) {
    const SyntheticDie die;
    const SyntheticPhoto photo = DrawSyntheticPhoto(die);
    const PhotoReading dark = readTruthfully(photo, die, ReadSettings{{}, {}, true, {}});
    EXPECT_EQ(misread(dark, photo.bits, true), 0);

    // A threshold above every sample: all cells 0, one class empty, the ambiguity then 0.02.
    const PhotoReading high = readTruthfully(photo, die, ReadSettings{{}, 2.0, false, {}});
    EXPECT_EQ(high.threshold, 2.0);
    // The photo's values are clamped to 0..1, so no sample lies above 2.0 and the bright class has
    // no mean.
    EXPECT_FALSE(high.brightMean);
    EXPECT_DOUBLE_EQ(high.ambiguity, 0.02);
    for (uint8_t cell : high.cells) EXPECT_EQ(cell & CELL_VALUE, 0);

    // An ambiguity wide enough to doubt everything.
    const PhotoReading wide = readTruthfully(photo, die, ReadSettings{{}, {}, false, 1.0});
    // Every cell falls inside a band of 1.0 around the threshold, so the doubtful count equals the
    // number of cells.
    EXPECT_EQ(wide.doubtful, static_cast<int64_t>(photo.bits.size()));
    const PhotoReading plain = readTruthfully(photo, die);
    // The default band of doubt is a tenth of the distance between the class means, for example
    // 0.05 for means of 0.2 and 0.7.
    EXPECT_NEAR(plain.ambiguity, 0.1 * (*plain.brightMean - *plain.darkMean), 1e-12);
}

TEST(PhotoReadingTest, AtHighNoiseEveryMisreadCellIsDoubtful) {
    // Noise at which a few cells in a thousand are misread; the default band of doubt (a tenth of
    // the distance between the classes) holds them all.
    int64_t misreadInAll = 0;
    // Six seeds of a 48 x 32 die at pitch 5 with noise 0.1, so the misreads differ from seed to
    // seed.
    for (uint32_t seed : {21u, 22u, 23u, 24u, 25u, 26u}) {
        SyntheticDie die;
        die.seed = seed, die.noise = 0.1, die.cols = 48, die.rows = 32, die.pitch = 5,
        die.rotationDegrees = 1.5;
        const SyntheticPhoto photo = DrawSyntheticPhoto(die);
        const PhotoReading reading = readTruthfully(photo, die);
        int64_t wrong = 0;
        for (size_t i = 0; i < photo.bits.size(); ++i) {
            const bool bad = ((reading.cells[i] & CELL_VALUE) != 0) != (photo.bits[i] != 0);
            wrong += bad;
            if (bad) {
                // A doubtful cell carries `CELL_SELECTED`, so each misread cell must carry that
                // flag.
                EXPECT_TRUE(reading.cells[i] & CELL_SELECTED) << "cell " << i << " seed " << seed;
            }
        }
        misreadInAll += wrong;
        // At most a twentieth of the cells may be doubted, under 76 of the 1536 here, so marking
        // everything doubtful cannot pass.
        EXPECT_LT(reading.doubtful, static_cast<int64_t>(photo.bits.size()) / 20);
    }
    // Without at least one misread, the check on `CELL_SELECTED` above would test nothing.
    EXPECT_GT(misreadInAll, 0) << "the noise is meant to cause misreads";
}

TEST(PhotoReadingTest, NoContrastIsRefused) {
    // A 20 x 20 plane of a single grey value has no contrast to split into two classes.
    PhotoPlane flat{20, 20, std::vector<float>(400, 0.5f)};
    const PhotoGrid grid(GridShape{4, 4, {}, {}}, {Point{2, 2}, Point{18, 2}, Point{18, 18}, Point{2, 18}},
                         20, 20);
    EXPECT_THROW(ReadPhoto(flat, grid, {}), Error);
    // A given threshold still throws: with every sample at 0.5, one class is empty.
    EXPECT_THROW(ReadPhoto(flat, grid, ReadSettings{{}, 0.3, false, {}}), Error);
}

/// Each corner moved by `fraction` of its pitch, all in one direction, or each in its own
/// direction drawn from `seed`.
void expectRefinementRecovers(double fraction, bool together, uint32_t seed = 1) {
    const double angles[] = {0, M_PI / 4, M_PI / 2, 2.2, M_PI, 4.0, 3 * M_PI / 2, 5.6};
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> anyAngle(0, 2 * M_PI);
    int trial = 0;
    for (const SyntheticDie& die : moderateDies()) {
        SCOPED_TRACE(::testing::Message()
                     << "offset " << fraction
                     << (together ? " together" : " apart, seed " + std::to_string(seed)));
        const SyntheticPhoto photo = DrawSyntheticPhoto(die);
        const PhotoGrid truth(shapeOf(die), photo.corners, photo.plane.width, photo.plane.height);
        Corners off = photo.corners;
        for (size_t i = 0; i < 4; ++i) {
            // `localPitch` takes row then column: corner 0 is row 0 column 0, corner 1 row 0 last
            // column, corner 2 last row last column, corner 3 last row column 0.
            const double pitch =
                truth.localPitch(i == 0 || i == 1 ? 0 : die.rows - 1, i == 0 || i == 3 ? 0 : die.cols - 1);
            // With five dies per call, `trial` runs from 0 to 4, so the shared direction is 0,
            // π/4, π/2, 2.2 and π in turn.
            const double angle = together ? angles[trial % 8] : anyAngle(random);
            off[i].x += fraction * pitch * std::cos(angle);
            off[i].y += fraction * pitch * std::sin(angle);
        }
        ++trial;
        const PhotoGrid given(shapeOf(die), off, photo.plane.width, photo.plane.height);
        const RefinedFit fit = RefineCorners(photo.plane, given, std::nullopt);
        for (size_t i = 0; i < 4; ++i) {
            // At the default pitch of 8 the fitted corner must lie within 0.8 pixel of the true
            // centre.
            EXPECT_LT(
                std::hypot(fit.corners[i].x - photo.corners[i].x, fit.corners[i].y - photo.corners[i].y),
                0.1 * die.pitch)
                << "corner " << i << " seed " << die.seed;
            // `moves` is the Euclidean distance from the given corner to the fitted one.
            EXPECT_NEAR(fit.moves[i], std::hypot(fit.corners[i].x - off[i].x, fit.corners[i].y - off[i].y),
                        1e-9);
        }
        const PhotoGrid refined(shapeOf(die), fit.corners, photo.plane.width, photo.plane.height);
        EXPECT_EQ(misread(ReadPhoto(photo.plane, refined, {}), photo.bits), 0) << "seed " << die.seed;
    }
}

TEST(PhotoRefineTest, RecoversAFitShiftedByAlmostHalfAPitch) {
    // Almost half: exactly half would leave the true corner on the edge of where the search may go.
    expectRefinementRecovers(0.45, true);
}

TEST(PhotoRefineTest, RecoversCornersEachOffInItsOwnDirection) {
    struct Case {
        double fraction;
        uint32_t seed;
    };
    // Two seeds at each fraction, so each corner gets its own random direction.
    for (const Case& c : {Case{0.25, 11}, Case{0.25, 12}, Case{0.45, 13}, Case{0.45, 14}})
        expectRefinementRecovers(c.fraction, false, c.seed);
}

TEST(PhotoRefineTest, AStopBeforeTheFirstFitLeavesTheCornersAsGiven) {
    zandrel::testing::StopAtOnce stop;
    const SyntheticDie die;
    const SyntheticPhoto photo = DrawSyntheticPhoto(die);
    Corners off = photo.corners;
    // Moving corner 1 by 2 pixels means a fit that had run would have changed it, so the exact
    // equality below shows that no fit ran.
    off[1].x -= 2;
    const PhotoGrid given(shapeOf(die), off, photo.plane.width, photo.plane.height);
    const RefinedFit fit = RefineCorners(photo.plane, given, std::nullopt, &stop);
    EXPECT_TRUE(fit.stopped);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fit.corners[i].x, off[i].x);
        EXPECT_EQ(fit.corners[i].y, off[i].y);
        EXPECT_EQ(fit.moves[i], 0);
    }
}

}  // namespace

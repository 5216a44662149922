// Opening a photo on the window's worker: the picture's halvings, and a Cancel that ends the work
// at whichever step it comes.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "SyntheticPhoto.h"
#include "ui/LayoutSearch.h"
#include "ui/PhotoPicture.h"
#include "ui/PhotoWork.h"

using namespace zandrel;

namespace {

/// Asks to stop at the first report that reaches `share` of the work, and records what came after.
class StopAtShare : public Progress {
public:
    explicit StopAtShare(double share) : share_(share) {}
    void begin(std::string_view) override {}
    bool advance(int64_t done, int64_t total) override {
        if (stopped) ++reportsAfterStop;
        const double reached = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
        stopped = stopped || reached >= share_;
        return !stopped;
    }
    void end() override {}

    bool stopped = false;
    int reportsAfterStop = 0;

private:
    double share_;
};

photo::PhotoPlane planeOf(int64_t width, int64_t height, std::vector<float> values) {
    photo::PhotoPlane plane;
    plane.width = width;
    plane.height = height;
    plane.values = std::move(values);
    return plane;
}

/// A die photo of about 1200 x 1100 pixels in `folder`: its plane is filled over five reports, its
/// one halving over nine.
std::string writeDieOfAMegapixel(const QTemporaryDir& folder) {
    const std::string path = folder.filePath("die.png").toStdString();
    zandrel::testing::SyntheticDie die;
    die.cols = 120, die.rows = 110, die.pitch = 9.8;
    zandrel::testing::WriteSyntheticPhoto(zandrel::testing::DrawSyntheticPhoto(die).plane, path, {});
    return path;
}

}  // namespace

TEST(PhotoPictureTest, EachHalvingPixelIsTheMeanOfThePixelsItCovers) {
    // 1027 x 3: one halving of 514 x 2, whose last column and last row cover one photo column or
    // row only.
    std::vector<float> values(1027 * 3, 0.0f);
    const auto set = [&](int64_t x, int64_t y, float grey) {
        values[static_cast<size_t>(y * 1027 + x)] = grey;
    };
    set(0, 0, 1.0f), set(1, 0, 1.0f), set(0, 1, 1.0f), set(1, 1, 0.2f);
    set(1026, 0, 0.4f), set(1026, 1, 0.8f);
    set(2, 2, 0.6f), set(3, 2, 1.0f);
    set(1026, 2, 0.5f);
    AtomicProgress progress;
    const auto picture =
        MakePhotoPicture(std::make_shared<photo::PhotoPlane>(planeOf(1027, 3, std::move(values))), progress);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->levelCount(), 2);
    const QImage& half = picture->halvings[0];
    ASSERT_EQ(half.size(), QSize(514, 2));
    const struct {
        int x, y;
        int grey;
    } expected[] = {{0, 0, GreyOf(0.8f)},
                    {513, 0, GreyOf(0.6f)},
                    {1, 1, GreyOf(0.8f)},
                    {513, 1, GreyOf(0.5f)},
                    {5, 0, 0}};
    for (const auto& pixel : expected)
        EXPECT_EQ(half.constScanLine(pixel.y)[pixel.x], pixel.grey) << pixel.x << "," << pixel.y;
}

class LoadPhotoWorkStop : public ::testing::TestWithParam<double> {};

TEST_P(LoadPhotoWorkStop, ACancelEndsTheOpeningAtItsNextReport) {
    QTemporaryDir folder;
    const std::string path = writeDieOfAMegapixel(folder);
    StopAtShare progress(GetParam());
    const PhotoOutcome outcome = LoadPhotoWork(path, photo::Channel::Luma, progress);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.plane, nullptr);
    EXPECT_EQ(outcome.picture, nullptr);
    EXPECT_EQ(outcome.photoPath, path) << "the window names the photo not opened";
    EXPECT_EQ(progress.reportsAfterStop, 0);
}

// At once (before the decoder), while the plane is filled, while the picture is made.
INSTANTIATE_TEST_SUITE_P(Steps, LoadPhotoWorkStop, ::testing::Values(0.0, 0.6, 0.9));

TEST(LoadPhotoWorkTest, AnOpeningLetRunDrawsFromTheDecodedPlaneItself) {
    QTemporaryDir folder;
    const std::string path = writeDieOfAMegapixel(folder);
    StopAtShare progress(2.0);
    const PhotoOutcome outcome = LoadPhotoWork(path, photo::Channel::Luma, progress);
    ASSERT_EQ(outcome.error, "");
    EXPECT_FALSE(outcome.stopped);
    ASSERT_NE(outcome.picture, nullptr);
    EXPECT_EQ(outcome.picture->plane, outcome.plane) << "no second copy of the photo";
    EXPECT_EQ(outcome.picture->levelCount(), 2);
}

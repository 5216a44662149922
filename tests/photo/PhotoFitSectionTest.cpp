// The photo and grid fit a project keeps: written and read back, and the sections that cannot be
// read.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/photo/PhotoFitSection.h"

using namespace zandrel::photo;
using namespace std::string_literals;

namespace {

// 2.25, 0.4375 and 0.0625 are exact in binary, and 12.000000001 needs more digits than short
// printing gives, so the exact comparisons below also check the precision of the written numbers.
PhotoFitRecord grouped() {
    PhotoFitRecord fit;
    // The space and the % in the file name test escaping. Only the %, written as %25, is changed,
    // and the folder is the project's own.
    fit.photoPath = "/data/dies/rom 1%.png";
    fit.shape = GridShape{64, 40, GroupSpacing{8, 1.5}, GroupSpacing{6, 0.75}};
    fit.corners = {{{12.5, 12}, {260.125, 12.000000001}, {260, 196}, {12, 196}}};
    fit.channel = "green";
    fit.sampleRadius = 2.25;
    fit.threshold = 0.4375;
    fit.darkIsOne = true;
    fit.ambiguity = 0.0625;
    fit.thresholdChosen = false;
    return fit;
}

}  // namespace

TEST(PhotoFitSectionTest, AFitReadsBackAsItWasWrittenWithItsPhotoBesideTheProject) {
    const PhotoFitRecord fit = grouped();
    const std::string section = PhotoFitSection(fit, "/data/dies/rom.bit");
    // The photo is stored by file name alone, relative to the project's folder.
    EXPECT_TRUE(section.starts_with("[PhotoFit]\nPhoto = rom 1%25.png\n")) << section;
    // Text after the section does not stop it from reading back.
    const PhotoFitRead read = ReadPhotoFitSection(section + "later bytes", "/data/dies/rom.bit");
    ASSERT_TRUE(read.fit);
    EXPECT_FALSE(read.unreadable);
    EXPECT_EQ(read.fit->photoPath, fit.photoPath);
    EXPECT_EQ(read.fit->shape.cols, 64);
    EXPECT_EQ(read.fit->shape.rows, 40);
    EXPECT_EQ(read.fit->shape.colGroups->size, 8);
    EXPECT_EQ(read.fit->shape.colGroups->gap, 1.5);
    EXPECT_EQ(read.fit->shape.rowGroups->gap, 0.75);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read.fit->corners[i].x, fit.corners[i].x) << i;
        EXPECT_EQ(read.fit->corners[i].y, fit.corners[i].y) << i;
    }
    EXPECT_EQ(read.fit->channel, "green");
    EXPECT_EQ(read.fit->sampleRadius, 2.25);
    EXPECT_EQ(read.fit->threshold, 0.4375);
    EXPECT_TRUE(read.fit->darkIsOne);
    EXPECT_EQ(read.fit->ambiguity, 0.0625);
    EXPECT_FALSE(read.fit->thresholdChosen);
    EXPECT_TRUE(read.fit->ambiguityChosen);

    // A project moved with its photo still finds it.
    EXPECT_EQ(ReadPhotoFitSection(section, "/elsewhere/rom.bit").fit->photoPath, "/elsewhere/rom 1%.png");
    // Without groups or a radius those keys are left out, and stay out.
    PhotoFitRecord plain = fit;
    plain.shape = GridShape{2, 2, {}, {}};
    plain.sampleRadius.reset();
    const std::optional<PhotoFitRecord> back =
        ReadPhotoFitSection(PhotoFitSection(plain, "/data/dies/rom.bit"), "/data/dies/rom.bit").fit;
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->shape.colGroups || back->shape.rowGroups || back->sampleRadius);
}

TEST(PhotoFitSectionTest, OtherBytesAreNoFitAndABrokenFitIsUnreadable) {
    // A header other than [PhotoFit], or no bytes at all, yields neither a fit nor an unreadable
    // section.
    const PhotoFitRead none = ReadPhotoFitSection("[LayoutScript]\n", "rom.bit");
    EXPECT_FALSE(none.fit || none.unreadable);
    EXPECT_FALSE(ReadPhotoFitSection("", "rom.bit").unreadable);

    const std::string corners = "Corners = 1,1;9,1;9,9;1,9\n";
    const PhotoFitRead older =
        ReadPhotoFitSection("[PhotoFit]\nPhoto = a.png\nLater = x\n" + corners, "rom.bit");
    ASSERT_TRUE(older.fit)
        << "keys of later versions are passed over, and the end of the bytes ends the section";
    EXPECT_TRUE(older.fit->thresholdChosen && older.fit->ambiguityChosen) << "the values in force, as given";
    // Each of these starts with the [PhotoFit] header. Any bad value, a missing Photo or Corners
    // key, or a line without " = " makes the whole section unreadable, and no fit is returned.
    for (const std::string& section : {
             "[PhotoFit]\n"s + corners,                           // no photo
             "[PhotoFit]\nPhoto = a.png\n\n"s,                    // no corners
             "[PhotoFit]\nPhoto = a%2.png\n"s + corners,          // a cut escape
             "[PhotoFit]\nPhoto = a%00.png\n"s + corners,         // a NUL in the path
             "[PhotoFit]\nPhoto = a.png\nCols = 1\n"s + corners,  // too few columns
             "[PhotoFit]\nPhoto = a.png\nRows = 9999999999999999999\n"s + corners,
             "[PhotoFit]\nPhoto = a.png\nColGroups = 0:1\n"s + corners,  // groups of none
             "[PhotoFit]\nPhoto = a.png\nCorners = 1,1;9,1;9,9\n"s,      // three corners
             "[PhotoFit]\nPhoto = a.png\nChannel = alpha\n"s + corners,
             "[PhotoFit]\nPhoto = a.png\nSampleRadius = 0\n"s + corners,
             "[PhotoFit]\nPhoto = a.png\nThreshold = nan\n"s + corners,
             "[PhotoFit]\nPhoto = a.png\nDarkIsOne = yes\n"s + corners,
             "[PhotoFit]\nPhoto = a.png\nThresholdChosen = 2\n"s + corners,
             "[PhotoFit]\nPhoto = a.png\nAmbiguity = -0.1\n"s + corners,
             "[PhotoFit]\nPhoto: a.png\n"s + corners,  // no " = "
         }) {
        // The section's text appears in every failure inside this loop.
        SCOPED_TRACE(section);
        const PhotoFitRead read = ReadPhotoFitSection(section, "rom.bit");
        EXPECT_FALSE(read.fit);
        EXPECT_TRUE(read.unreadable);
    }
}

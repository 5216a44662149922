/*
 * Tests the read-photo command, which reads a 32 by 24 grid of cells from a photo between four
 * given corners. Each test draws a synthetic die with column groups, rotation and tilt, writes it
 * as an image and runs the CLI on it. It then compares what comes out, whether bit text, raw
 * binary or a project with a [PhotoFit] section, with the bits that were drawn. Bad photos and
 * corners end with status 2 and malformed options with status 1, and neither leaves an output
 * file.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CliRunner.h"
#include "SyntheticPhoto.h"

using namespace zandrel::clitest;
using zandrel::photo::GroupSpacing;
using zandrel::testing::CornersText;
using zandrel::testing::DrawSyntheticPhoto;
using zandrel::testing::PhotoFileFormat;
using zandrel::testing::SyntheticDie;
using zandrel::testing::SyntheticPhoto;
using zandrel::testing::WriteSyntheticPhoto;

namespace {

// Column groups of 8 with a gap of 1.5, matching the --col-groups 8:1.5 the tests pass, plus a
// small rotation and tilt so the grid is not axis-aligned.
SyntheticDie groupedDie() {
    SyntheticDie die;
    die.colGroups = GroupSpacing{8, 1.5};
    die.rotationDegrees = 2;
    die.tilt = 0.05;
    return die;
}

/// The truth as read-photo writes bit text: rows of 32 with a space after every 8.
std::string truthText(const SyntheticPhoto& photo, const SyntheticDie& die) {
    std::string text;
    for (int64_t r = 0; r < die.rows; ++r) {
        for (int64_t c = 0; c < die.cols; ++c) {
            // A space goes before each column that starts a group, except column 0: with groups of
            // 8 a row reads 8 bits, space, 8, space, 8, space, 8. Without groups there are no
            // spaces.
            if (c > 0 && die.colGroups && c % die.colGroups->size == 0) text += ' ';
            text += photo.bits[static_cast<size_t>(r * die.cols + c)] ? '1' : '0';
        }
        text += '\n';
    }
    return text;
}

class CliReadPhotoTest : public ::testing::Test {
protected:
    // --cols 32 and --rows 24 are fixed here, so the tests assume the die is 32 by 24, the 768
    // cells the output reports.
    RunResult readPhoto(const std::string& photoPath, const std::string& corners,
                        std::vector<std::string> more) {
        std::vector<std::string> args = {"read-photo", photoPath, "--corners", corners,
                                         "--cols",     "32",      "--rows",    "24"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args, dir);
    }
    TempDir dir;
    // Declaration order is initialization order: the photo is drawn from die and the corners are
    // taken from the photo, so these three must stay in this order.
    SyntheticDie die = groupedDie();
    SyntheticPhoto photo = DrawSyntheticPhoto(die);
    std::string corners = CornersText(photo.corners);
};

TEST_F(CliReadPhotoTest, ReadsEveryBitFromEachFormatAndDepth) {
    struct Case {
        std::string name;
        PhotoFileFormat format;
    };
    // Each PhotoFileFormat gives a bit depth and whether the image is in colour, so grey and
    // colour, 8 and 16 bits, and PNG, TIFF and JPEG all get covered.
    const Case cases[] = {{"grey8.png", {8, false}},   {"colour8.png", {8, true}},
                          {"grey16.png", {16, false}}, {"colour16.tif", {16, true}},
                          {"grey8.tif", {8, false}},   {"colour8.jpg", {8, true}}};
    for (const Case& c : cases) {
        WriteSyntheticPhoto(photo.plane, dir.path(c.name), c.format);
        const RunResult result = readPhoto(c.name, corners, {"--col-groups", "8:1.5", "-o", c.name + ".txt"});
        ASSERT_EQ(result.status, 0) << c.name << result.err;
        EXPECT_EQ(readFile(dir.path(c.name + ".txt")), truthText(photo, die)) << c.name;
        EXPECT_NE(result.out.find("Cells: 768\nThreshold: 0."), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("\nDoubtful: 0\n"), std::string::npos) << c.name << result.out;
    }
}

TEST_F(CliReadPhotoTest, WritesRawBinaryAndAProjectThatOpensWithoutWarning) {
    WriteSyntheticPhoto(photo.plane, dir.path("die.png"), {8, false});
    ASSERT_EQ(readPhoto("die.png", corners, {"--col-groups", "8:1.5", "-o", "die.bin"}).status, 0);
    const std::string raw = readFile(dir.path("die.bin"));
    // 768 cells packed 8 to a byte give 96 bytes; cell i sits in byte i / 8 at bit i % 8, least
    // significant bit first.
    ASSERT_EQ(raw.size(), 96u);
    for (size_t i = 0; i < photo.bits.size(); ++i)
        ASSERT_EQ((static_cast<uint8_t>(raw[i / 8]) >> (i % 8)) & 1, photo.bits[i]) << i;

    // Dark is one, and an ambiguity that doubts every cell: all selected in the project.
    const RunResult project = readPhoto(
        "die.png", corners, {"--col-groups", "8:1.5", "--dark-is-one", "--ambiguity", "1", "-o", "die.bit"});
    ASSERT_EQ(project.status, 0) << project.err;
    EXPECT_NE(project.out.find("Doubtful: 768\n"), std::string::npos);
    const RunResult info = runCli({"info", "die.bit"}, dir);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.err, "");  // the fit after the cells costs no warning
    EXPECT_EQ(infoValue(info.out, "BitsPerRow"), "32");
    EXPECT_EQ(infoValue(info.out, "BitsPerOutput"), "8");
    const std::string file = readFile(dir.path("die.bit"));
    // The cell bytes start after the header's blank line, one byte per cell. With --dark-is-one
    // the low value bit is the inverse of photo.bits, and 4 marks a selected cell. A drawn 1 is
    // therefore stored as 4 and a drawn 0 as 5.
    const size_t cells = file.find("\n\n") + 2;
    for (size_t i = 0; i < photo.bits.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(file[cells + i]), photo.bits[i] ? 4 : 5) << i;
    const std::string fit = file.substr(cells + photo.bits.size());
    EXPECT_TRUE(
        fit.starts_with("[PhotoFit]\nPhoto = die.png\nCols = 32\nRows = 24\nColGroups = 8:1.5\nCorners = "))
        << fit;
    EXPECT_NE(fit.find("\nDarkIsOne = 1\nAmbiguity = 1\n"), std::string::npos) << fit;
}

TEST_F(CliReadPhotoTest, RefineRecoversAFitGivenHalfAPitchOff) {
    WriteSyntheticPhoto(photo.plane, dir.path("die.png"), {8, true});
    zandrel::photo::Corners off = photo.corners;
    // (0.6, -0.8) has length 1, so each corner moves 0.45 of a pitch right and up, almost half a
    // cell.
    for (auto& p : off) p.x += 0.45 * die.pitch * 0.6, p.y -= 0.45 * die.pitch * 0.8;
    const RunResult result =
        readPhoto("die.png", CornersText(off), {"--col-groups", "8:1.5", "--refine", "-o", "die.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(dir.path("die.txt")), truthText(photo, die));
    EXPECT_NE(result.out.find("Corner top-left: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Corner bottom-left: "), std::string::npos) << result.out;
}

TEST_F(CliReadPhotoTest, RefusesBadInputWithExitStatus2AndBadOptionsWithStatus1) {
    WriteSyntheticPhoto(photo.plane, dir.path("die.png"), {8, false});
    dir.write("junk.png", "not a picture");
    WriteSyntheticPhoto({8, 8, std::vector<float>(64, 0.5f)}, dir.path("flat.png"), {8, false});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string c = corners;
    // The second corner set lists its last two points in the swapped order compared with the
    // first, which makes a crossed quadrilateral rather than a convex one.
    const Case cases[] = {
        {{"missing.png", "--corners", c}, 2, "no such file"},
        {{"junk.png", "--corners", c}, 2, "Cannot read the photo"},
        {{"die.png", "--corners", "1,1;9999,1;9999,50;1,50"}, 2, "outside the photo"},
        {{"die.png", "--corners", "10,10;200,10;10,150;200,150"}, 2, "convex"},
        {{"flat.png", "--corners", "1,1;7,1;7,7;1,7"}, 2, "no contrast"},
        {{"die.png", "--corners", c, "--col-groups", "0:1"}, 1, "group size"},
        {{"die.png", "--corners", c, "--row-groups", "4:-1"}, 1, "gap"},
        {{"die.png", "--corners", c, "--row-groups", "4"}, 1, "SIZE:GAP"},
        {{"die.png", "--corners", "1,2;3,4"}, 1, "four points"},
        {{"die.png", "--corners", c, "--channel", "alpha"}, 1, "channel"},
        {{"die.png", "--corners", c, "--threshold", "half"}, 1, "threshold"},
        {{"die.png", "--corners", c, "--sample-radius", "-1"}, 1, "radius"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = {"read-photo"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        args.insert(args.end(), {"--cols", "32", "--rows", "24", "-o", "out.bin"});
        const RunResult result = runCli(args, dir);
        EXPECT_EQ(result.status, k.status) << k.args[0] << " " << result.err;
        EXPECT_NE(result.err.find(k.message), std::string::npos) << result.err;
        // No case, whether it fails on the input or on an option, creates out.bin.
        EXPECT_FALSE(fileExists(dir.path("out.bin"))) << k.args[0];
    }
    const RunResult oneRow =
        runCli({"read-photo", "die.png", "--corners", c, "--cols", "32", "--rows", "1", "-o", "x.bin"}, dir);
    // A single row is refused with status 2, a data error, rather than with status 1.
    EXPECT_EQ(oneRow.status, 2);
    EXPECT_NE(oneRow.err.find("at least 2 columns and 2 rows"), std::string::npos) << oneRow.err;
}

}  // namespace

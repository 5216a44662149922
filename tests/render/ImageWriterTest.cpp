// Saving the bit map: every format written and read back with its own library, the errors, and
// that a failed save keeps the file that was there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "ReferenceBitmap.h"
#include "core/Errors.h"
#include "render/SaveImage.h"

using namespace zandrel;
using namespace zandrel::testing;
namespace fs = std::filesystem;

namespace {

// Forcing PNG_FORMAT_RGB gives 3 bytes per pixel, matching Raster. Stride 0 lets libpng use the
// packed row size, and the whole picture is written from row(0) as one block. A file libpng cannot
// open yields an empty raster.
Raster ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Raster out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.Allocate(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
    png_image_finish_read(&image, nullptr, out.row(0), 0, nullptr);
    return out;
}

// TIFFReadRGBAImageOriented converts any TIFF layout to packed 32-bit pixels with the origin at
// the top left. The loop keeps red, green and blue, drops alpha, and fills the raster as one block
// from row(0).
Raster ReadTiff(const std::string& path) {
    Raster out;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return out;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> abgr(size_t{width} * height);
    if (TIFFReadRGBAImageOriented(tiff, width, height, abgr.data(), ORIENTATION_TOPLEFT, 0)) {
        out.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height));
        for (size_t i = 0; i < abgr.size(); ++i) {
            uint8_t* p = out.row(0) + 3 * i;
            p[0] = static_cast<uint8_t>(TIFFGetR(abgr[i]));
            p[1] = static_cast<uint8_t>(TIFFGetG(abgr[i]));
            p[2] = static_cast<uint8_t>(TIFFGetB(abgr[i]));
        }
    }
    TIFFClose(tiff);
    return out;
}

// The output colour space is forced to RGB, and each decoded scanline goes straight into the
// matching raster row.
Raster ReadJpeg(const std::string& path) {
    Raster out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.Allocate(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.row(static_cast<int32_t>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return out;
}

// Reads a little-endian 32-bit value. The top byte is widened before the 24-bit shift so the int
// promotion cannot overflow. For example, bytes 36 00 00 00 give 54.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// Accepts only a plain 24-bit BMP: "BM", a size field equal to the file length, 24 at the
// bit-count byte 28, and pixel data exactly filling the file after the offset. Anything else gives
// an empty raster, so a malformed file fails the size asserts.
Raster ReadBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Raster out;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Le32(bytes, 2) != bytes.size()) return out;
    const int32_t width = static_cast<int32_t>(Le32(bytes, 18)),
                  height = static_cast<int32_t>(Le32(bytes, 22));
    // Rows are padded to a multiple of 4 bytes; for example, width 5 needs 15 bytes and takes 16.
    const size_t offset = Le32(bytes, 10), rowBytes = (3 * static_cast<size_t>(width) + 3) & ~size_t{3};
    if (bytes[28] != 24 || offset + rowBytes * static_cast<size_t>(height) != bytes.size()) return out;
    out.Allocate(width, height);
    for (int32_t y = 0; y < height; ++y) {
        // BMP rows run bottom up, so raster row y comes from stored row height − 1 − y, and each
        // BGR triple is swapped to RGB.
        const uint8_t* bgr = bytes.data() + offset + rowBytes * static_cast<size_t>(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = out.row(y) + 3 * x;
            p[0] = bgr[3 * x + 2];
            p[1] = bgr[3 * x + 1];
            p[2] = bgr[3 * x];
        }
    }
    return out;
}

// Only a's size is walked, so callers compare widths and heights first.
int MaxDifference(const Raster& a, const Raster& b) {
    int most = 0;
    for (int32_t y = 0; y < a.height(); ++y) {
        for (size_t i = 0; i < a.stride(); ++i) most = std::max(most, std::abs(a.row(y)[i] - b.row(y)[i]));
    }
    return most;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives `failAt` rows of a raster, then fails as a writer's source might (out of memory).
class FailingRows : public RowSource {
public:
    // Reading row failAt throws, so a save fails after writing has begun.
    FailingRows(const Raster& raster, int32_t failAt) : raster_(raster), failAt_(failAt) {}
    int32_t width() const override { return raster_.width(); }
    int32_t height() const override { return raster_.height(); }
    const uint8_t* row(int32_t y) override {
        if (y == failAt_) throw Error("no more rows");
        return raster_.row(y);
    }

private:
    const Raster& raster_;
    int32_t failAt_;
};

// Claims a size without holding it, for the size checks that come before any row is read.
class ClaimedSize : public RowSource {
public:
    // Any row read throws, so a save of this source can pass only checks made before the first
    // row.
    ClaimedSize(int32_t width, int32_t height) : width_(width), height_(height) {}
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    const uint8_t* row(int32_t) override { throw Error("no rows"); }

private:
    int32_t width_, height_;
};

class ImageWriterTest : public ::testing::Test {
protected:
    // The folder is named by process and test, so concurrent runs do not collide, and it is
    // emptied first in case an earlier run left files. 40 × 7 + 13 cells make seven full rows and
    // a last row of 13.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zandrel-image-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        layout_.BitsPerRow = 40;
        layout_.BitsPerOutput = 8;
        layout_.BitSizeX = 5;
        layout_.BitGap = 1;  // cells touching across, flat colour runs for JPEG too
        std::mt19937 rng(5);
        cells_ = RandomCells(rng, 40 * 7 + 13);
        expected_ = ReferenceWhole(layout_, cells_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // This counts folders too, which the folder cases below rely on.
    size_t filesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
    Layout layout_;
    std::vector<uint8_t> cells_;
    Raster expected_;
};

}  // namespace

// The extension is matched without regard to case, and .jpe and .JIF also select JPEG. Only JPEG
// is lossy, so only it gets a tolerance (48 per byte); every other format must match exactly.
TEST_F(ImageWriterTest, EveryFormatReadsBackAsTheBitmap) {
    struct Case {
        const char* name;
        Raster (*read)(const std::string&);
        int tolerance;
    } cases[] = {
        {"a.png", ReadPng, 0},   {"b.PNG", ReadPng, 0},   {"c.tif", ReadTiff, 0},
        {"d.TIFF", ReadTiff, 0}, {"e.jpg", ReadJpeg, 48}, {"f.Jpeg", ReadJpeg, 48},
        {"g.jpe", ReadJpeg, 48}, {"h.JIF", ReadJpeg, 48}, {"i.bmp", ReadBmp, 0},
    };
    for (const Case& c : cases) {
        SaveBitmapImage(layout_, cells_, path(c.name));
        const Raster back = c.read(path(c.name));
        ASSERT_EQ(back.width(), expected_.width()) << c.name;
        ASSERT_EQ(back.height(), expected_.height()) << c.name;
        EXPECT_LE(MaxDifference(back, expected_), c.tolerance) << c.name;
    }
    EXPECT_EQ(filesInDir(), std::size(cases));  // no temporary file left behind
}

TEST_F(ImageWriterTest, JpegIsCloseOnAverage) {
    SaveBitmapImage(layout_, cells_, path("mean.jpg"));
    const Raster back = ReadJpeg(path("mean.jpg"));
    ASSERT_EQ(back.width(), expected_.width());
    int64_t sum = 0;
    for (int32_t y = 0; y < back.height(); ++y) {
        for (size_t i = 0; i < back.stride(); ++i) sum += std::abs(back.row(y)[i] - expected_.row(y)[i]);
    }
    // The mean absolute byte difference must stay under 4, which is tighter than the per-byte
    // bound above.
    EXPECT_LT(double(sum) / (double(back.stride()) * back.height()), 4.0);
}

TEST_F(ImageWriterTest, StripesOfAnySizeGiveTheSamePicture) {
    // Stripe sizes of one byte, a middle size and 1 GiB must all produce the same pixels.
    for (const uint64_t stripeBytes : {uint64_t{1}, uint64_t{3} * 245 * 7, uint64_t{1} << 30}) {
        for (const char* name : {"s.png", "s.bmp", "s.tif"}) {
            BitmapRows rows(layout_, cells_, stripeBytes);
            SaveImage(path(name), rows);
            const std::string file = path(name);
            // The reader is chosen by the third character of the name: 'p' for PNG, 'b' for BMP,
            // otherwise TIFF.
            const Raster back = name[2] == 'p'   ? ReadPng(file)
                                : name[2] == 'b' ? ReadBmp(file)
                                                 : ReadTiff(file);
            EXPECT_TRUE(SamePixels(back, expected_)) << name << " in stripes of " << stripeBytes << " bytes";
        }
    }
}

// The extension is the part after the last dot, so "picture.png.txt" is refused as .txt. A name
// with no dot gets its own message. No case may create a file.
TEST_F(ImageWriterTest, UnsupportedExtensionsAreRefusedAndNothingIsWritten) {
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"picture.xyz", "Unsupported image format \".xyz\". Use .png, .tif, .jpg or .bmp."},
        {"picture.gif", "Unsupported image format \".gif\". Use .png, .tif, .jpg or .bmp."},
        {"picture.png.txt", "Unsupported image format \".txt\". Use .png, .tif, .jpg or .bmp."},
        {"picture",
         "The file name \"picture\" has no extension to choose an image format. Use .png, .tif, .jpg or "
         ".bmp."},
    };
    for (const auto& c : cases) {
        try {
            SaveBitmapImage(layout_, cells_, path(c.name));
            ADD_FAILURE() << c.name << " was written";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_EQ(filesInDir(), 0u);
}

// The message carries the full path and the system's reason.
TEST_F(ImageWriterTest, AFileThatCannotBeCreatedNamesItsFullPathAndTheReason) {
    const std::string target = path("missing/picture.png");
    try {
        SaveBitmapImage(layout_, cells_, target);
        FAIL() << "saved into a missing folder";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + target + "\". No such file or directory");
    }
    fs::create_directory(path("taken.png"));  // the name is a folder
    try {
        SaveBitmapImage(layout_, cells_, path("taken.png"));
        FAIL() << "saved over a folder";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + path("taken.png") + "\". Is a directory");
    }
    // The folder at the target name must survive as a folder, and it is the only entry.
    EXPECT_TRUE(fs::is_directory(path("taken.png")));
    EXPECT_EQ(filesInDir(), 1u);
}

// The source fails halfway down, so the new file is already partly written when the save stops;
// the earlier content must remain.
TEST_F(ImageWriterTest, AFailedSaveKeepsTheEarlierFile) {
    for (const char* name : {"old.png", "old.tif", "old.jpg", "old.bmp"}) {
        { std::ofstream(path(name), std::ios::binary) << "earlier work"; }
        FailingRows rows(expected_, expected_.height() / 2);
        EXPECT_THROW(SaveImage(path(name), rows), Error) << name;
        EXPECT_EQ(ReadText(path(name)), "earlier work") << name;
    }
    Layout broken = layout_;
    broken.BitsPerRow = 0;
    // A zero divisor surfaces as DivisionByZero rather than a write error, and it too leaves the
    // file alone.
    EXPECT_THROW(SaveBitmapImage(broken, cells_, path("old.png")), DivisionByZero);
    EXPECT_EQ(ReadText(path("old.png")), "earlier work");
    // Four earlier files and nothing else: no partial temporary file remains.
    EXPECT_EQ(filesInDir(), 4u);
}

TEST_F(ImageWriterTest, AFileThatCannotBeReplacedAtTheEndIsReportedAsNotCreated) {
    // A folder takes the name while the picture is written, so the finished file cannot move there.
    class FolderAppears : public RasterRows {
    public:
        FolderAppears(const Raster& raster, std::string target)
            : RasterRows(raster), target_(std::move(target)) {}
        const uint8_t* row(int32_t y) override {
            // The folder appears only as the last row is read, after the new picture is nearly
            // written. A file is put inside it so it is not empty.
            if (y == height() - 1) {
                fs::create_directory(target_);
                std::ofstream(fs::path(target_) / "inside") << "x";
            }
            return RasterRows::row(y);
        }

    private:
        std::string target_;
    } rows(expected_, path("late.bmp"));
    try {
        SaveImage(path("late.bmp"), rows);
        FAIL() << "replaced a folder";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + path("late.bmp") + "\". Is a directory");
    }
    // The failure is reported as "Cannot create file" with the system's reason, and only the
    // folder is left.
    EXPECT_EQ(filesInDir(), 1u);
}

// A pipe (or a device) is written into: renaming a finished file over it would destroy it.
TEST_F(ImageWriterTest, APipeGetsThePictureAndStaysAPipe) {
    const std::string pipe = path("picture.png");
    // The reader is opened non-blocking first so the writer's open does not wait for one. Nothing
    // is read until the save returns, so the whole PNG must fit in the pipe's buffer.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // the picture fits in the pipe
    ASSERT_GE(reader, 0);
    SaveBitmapImage(layout_, cells_, pipe);
    std::string content;
    char buffer[4096];
    // Reading stops when read returns 0 after the writer closes, or −1 once the pipe is empty.
    for (ssize_t got = 0; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<size_t>(got));
    ::close(reader);
    // symlink_status checks the entry itself; it must still be a FIFO, so the save wrote into it
    // instead of replacing it.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    { std::ofstream(path("copy.png"), std::ios::binary) << content; }
    EXPECT_TRUE(SamePixels(ReadPng(path("copy.png")), expected_));
    EXPECT_EQ(filesInDir(), 2u);
}

TEST_F(ImageWriterTest, PicturesAFormatCannotHoldAreRefusedBeforeAnythingIsCreated) {
    // One pixel over JPEG's 65500 limit must be refused with that limit named in the message.
    ClaimedSize wideJpeg(65501, 10);
    try {
        SaveImage(path("wide.jpg"), wideJpeg);
        FAIL();
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("A JPEG image can be at most 65500 pixels"),
                  std::string::npos)
            << error.what();
    }
    // 40000 × 40000 × 3 bytes is about 4.8 GB, more than the 32-bit file size field that ReadBmp
    // reads can hold.
    ClaimedSize hugeBmp(40000, 40000);  // 4.8 GB
    EXPECT_THROW(SaveImage(path("huge.bmp"), hugeBmp), Error);
    ClaimedSize empty(6277, 0);
    EXPECT_THROW(SaveImage(path("empty.png"), empty), Error);
    // Each refusal comes before any row is read, so no file was created.
    EXPECT_EQ(filesInDir(), 0u);
}

TEST_F(ImageWriterTest, APictureBeyondTheRasterCapIsSavedInStripes) {
    // Two rows of four cells of 1001 x 30001 pixels: 4017 x 60013 pixels, 723 MB raw, beyond
    // the cap; the row source holds a few rows at a time.
    Layout layout;
    layout.BitSizeX = 1000;
    layout.BitSizeY = 30000;
    layout.BitGap = 2;
    layout.ColGap = 0;
    layout.BitsPerRow = 4;
    layout.BitsPerOutput = 4;
    const std::vector<uint8_t> cells = {CELL_VALUE, 0, CELL_SELECTED, 5, 0, 1, 1, 0};
    const BitmapSize size = ImageSize(layout, static_cast<int32_t>(cells.size()));
    // This guards the premise: the raw RGB size must exceed kRasterMemoryCap, or the stripe path
    // would not be exercised.
    ASSERT_GT(uint64_t{3} * size.width * size.height, kRasterMemoryCap);
    SaveBitmapImage(layout, cells, path("big.png"));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Only the header is read to check the size; the 723 MB image is never decoded, and
    // png_image_free releases what begin_read allocated.
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path("big.png").c_str()));
    EXPECT_EQ(image.width, static_cast<uint32_t>(size.width));
    EXPECT_EQ(image.height, static_cast<uint32_t>(size.height));
    png_image_free(&image);
}

TEST_F(ImageWriterTest, AReplacedFileKeepsItsPermissionsAndLinksStayLinks) {
    { std::ofstream(path("kept.png"), std::ios::binary) << "earlier"; }
    fs::permissions(path("kept.png"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(path("kept.png"), path("link.png"));
    // Saving through the link writes the picture into kept.png and keeps its mode (owner
    // read-write, group read). The link stays a link, and the folder holds the same two entries.
    SaveBitmapImage(layout_, cells_, path("link.png"));
    EXPECT_TRUE(fs::is_symlink(path("link.png")));
    EXPECT_EQ(fs::status(path("kept.png")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(SamePixels(ReadPng(path("kept.png")), expected_));
    EXPECT_EQ(filesInDir(), 2u);
}

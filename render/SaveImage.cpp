/*
 * Saves a row source as an image file. The writer is chosen from the path's extension, and it
 * writes through a ReplacingFile that is committed only after the writer returns. The bitmap
 * overloads wrap the layout and cells in BitmapRows, check the format's size limits and hand the
 * rows to SaveImage. The progress overload also wraps the rows in ProgressRows. A declined
 * progress report throws SaveStopped, which unwinds past commit and is turned into false.
 */
#include "render/SaveImage.h"

#include "render/ImageFormat.h"
#include "render/ImageWriters.h"
#include "render/ReplacingFile.h"

namespace zandrel {

namespace {

/// Leaves the writer when the user stops a save; the unfinished file is then thrown away.
struct SaveStopped {};

/// The rows of another source, telling a progress task of each row asked for.
class ProgressRows : public RowSource {
public:
    ProgressRows(RowSource& rows, ProgressTask& task) : rows_(rows), task_(task) {}
    int32_t width() const override { return rows_.width(); }
    int32_t height() const override { return rows_.height(); }
    // The report comes before the fetch. The count passed is the number of rows already asked for,
    // out of the full height, so the first call reports 0 of height. A false answer throws before
    // the row is read.
    const uint8_t* row(int32_t y) override {
        if (!task_.advance(done_++, rows_.height())) throw SaveStopped{};
        return rows_.row(y);
    }

private:
    RowSource& rows_;
    ProgressTask& task_;
    // Counts calls to row(), not row indices, so any order of requests still advances it by one
    // each time.
    int64_t done_ = 0;
};

}  // namespace

void SaveImage(const std::string& path, RowSource& rows) {
    const ImageFormat format = ImageFormatOf(path);
    CheckImageLimits(format, rows.width(), rows.height());

    ReplacingFile file(path);
    switch (format) {
        case ImageFormat::Png:
            WritePng(file.stream(), rows, file.fullPath());
            break;
        case ImageFormat::Jpeg:
            WriteJpeg(file.stream(), rows, file.fullPath());
            break;
        case ImageFormat::Tiff:
            WriteTiff(file.stream(), rows, file.fullPath());
            break;
        case ImageFormat::Bmp:
            WriteBmp(file.stream(), rows, file.fullPath());
            break;
    }
    // Reached only when the writer returned normally; an exception from a writer or from
    // ProgressRows skips the commit.
    file.commit();
}

void SaveBitmapImage(const Layout& layout, std::span<const uint8_t> cells, const std::string& path) {
    const ImageFormat format = ImageFormatOf(path);
    BitmapRows rows(layout, cells);
    CheckImageLimits(format, rows.width(), rows.height());
    SaveImage(path, rows);
}

bool SaveBitmapImage(const Layout& layout, std::span<const uint8_t> cells, const std::string& path,
                     Progress* progress) {
    const ImageFormat format = ImageFormatOf(path);
    BitmapRows rows(layout, cells);
    CheckImageLimits(format, rows.width(), rows.height());
    ProgressTask task(progress, "Saving the picture");
    ProgressRows counted(rows, task);
    try {
        SaveImage(path, counted);
    } catch (const SaveStopped&) {
        return false;
    }
    return true;
}

}  // namespace zandrel

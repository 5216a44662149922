#include "render/SaveImage.h"

#include "render/ImageFormat.h"
#include "render/ImageWriters.h"
#include "render/ReplacingFile.h"

namespace zandrel {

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
    file.commit();
}

void SaveBitmapImage(const Layout& layout, std::span<const uint8_t> cells, const std::string& path) {
    const ImageFormat format = ImageFormatOf(path);
    BitmapRows rows(layout, cells);
    CheckImageLimits(format, rows.width(), rows.height());
    SaveImage(path, rows);
}

}  // namespace zandrel

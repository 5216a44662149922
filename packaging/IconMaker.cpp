// Draws the program's icon: a silver plate with a few rows of bit cells in two output groups,
// coloured as the bit map colours them (0 white, 1 black, selected 0 yellow, selected 1 blue).
// One description gives both the scalable SVG and the PNGs at fixed sizes, so they always agree.
//
//   zandrel-icon-maker OUTPUT_FOLDER SIZE...
// writes OUTPUT_FOLDER/zandrel.svg and OUTPUT_FOLDER/zandrel-SIZE.png for each size.

#include <png.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The design, in units of a 256 x 256 canvas.
constexpr double kCanvas = 256;

struct Colour {
    uint8_t r, g, b;
};

constexpr Colour kPlate{0xC0, 0xC0, 0xC0};  // the bit map's background
constexpr Colour kBorder{0x50, 0x50, 0x50};
constexpr double kPlateOuter = 16;  // outer edge of the border, from each side
constexpr double kBorderWidth = 8;
constexpr double kPlateOuterRadius = 32;

constexpr double kCellWidth = 36;
constexpr double kCellHeight = 40;
constexpr double kBitGap = 8;
constexpr double kGroupGap = 16;  // added between the two output groups
constexpr int kColumns = 4;
constexpr int kColumnsPerGroup = 2;
constexpr int kRows = 4;

// '0' white, '1' black, 'y' selected 0, 'b' selected 1.
constexpr std::array<const char*, kRows> kCells = {"1011", "0by0", "1by1", "0100"};

Colour cellColour(char cell) {
    switch (cell) {
        case '1':
            return {0x00, 0x00, 0x00};
        case 'y':
            return {0xFF, 0xFF, 0x00};
        case 'b':
            return {0x00, 0x00, 0xFF};
        default:
            return {0xFF, 0xFF, 0xFF};
    }
}

struct Rect {
    double left, top, width, height;
    bool contains(double x, double y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

Rect cellRect(int row, int column) {
    const double gridWidth = kColumns * kCellWidth + (kColumns - 1) * kBitGap + kGroupGap;
    const double gridHeight = kRows * kCellHeight + (kRows - 1) * kBitGap;
    const double left =
        (kCanvas - gridWidth) / 2 + column * (kCellWidth + kBitGap) + (column / kColumnsPerGroup) * kGroupGap;
    const double top = (kCanvas - gridHeight) / 2 + row * (kCellHeight + kBitGap);
    return {left, top, kCellWidth, kCellHeight};
}

/// Whether (x, y) lies in the square inset by `inset` from each side with corners of `radius`.
bool inRoundedSquare(double x, double y, double inset, double radius) {
    const double low = inset + radius;
    const double high = kCanvas - inset - radius;
    const double dx = x < low ? low - x : (x > high ? x - high : 0);
    const double dy = y < low ? low - y : (y > high ? y - high : 0);
    if (x < inset || x >= kCanvas - inset || y < inset || y >= kCanvas - inset) return false;
    return dx * dx + dy * dy <= radius * radius;
}

/// The colour at a canvas point, or nothing outside the plate.
bool colourAt(double x, double y, Colour& colour) {
    if (!inRoundedSquare(x, y, kPlateOuter, kPlateOuterRadius)) return false;
    if (!inRoundedSquare(x, y, kPlateOuter + kBorderWidth, kPlateOuterRadius - kBorderWidth)) {
        colour = kBorder;
        return true;
    }
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            if (cellRect(row, column).contains(x, y)) {
                colour = cellColour(kCells[static_cast<size_t>(row)][column]);
                return true;
            }
    colour = kPlate;
    return true;
}

std::string hex(Colour colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

std::string svg() {
    // The border is a stroke centred on the plate's edge: its outer radius is the plate's.
    const double strokeCentre = kPlateOuter + kBorderWidth / 2;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    out += "  <rect x=\"" + number(strokeCentre) + "\" y=\"" + number(strokeCentre) + "\" width=\"" +
           number(kCanvas - 2 * strokeCentre) + "\" height=\"" + number(kCanvas - 2 * strokeCentre) +
           "\" rx=\"" + number(kPlateOuterRadius - kBorderWidth / 2) + "\" fill=\"" + hex(kPlate) +
           "\" stroke=\"" + hex(kBorder) + "\" stroke-width=\"" + number(kBorderWidth) + "\"/>\n";
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const Rect cell = cellRect(row, column);
            out += "  <rect x=\"" + number(cell.left) + "\" y=\"" + number(cell.top) + "\" width=\"" +
                   number(cell.width) + "\" height=\"" + number(cell.height) + "\" fill=\"" +
                   hex(cellColour(kCells[static_cast<size_t>(row)][column])) + "\"/>\n";
        }
    out += "</svg>\n";
    return out;
}

/// The icon at `size` x `size` pixels, RGBA: each pixel averages 16 x 16 samples of the design.
std::vector<uint8_t> raster(int size) {
    constexpr int kSamples = 16;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    const double scale = kCanvas / size;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    Colour colour{};
                    if (!colourAt((px + (sx + 0.5) / kSamples) * scale, (py + (sy + 0.5) / kSamples) * scale,
                                  colour))
                        continue;
                    r += colour.r;
                    g += colour.g;
                    b += colour.b;
                    covered += 1;
                }
            uint8_t* pixel =
                &pixels[(static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4];
            if (covered > 0) {
                pixel[0] = static_cast<uint8_t>(std::lround(r / covered));
                pixel[1] = static_cast<uint8_t>(std::lround(g / covered));
                pixel[2] = static_cast<uint8_t>(std::lround(b / covered));
            }
            pixel[3] = static_cast<uint8_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
        }
    return pixels;
}

bool writePng(const std::string& path, int size) {
    const std::vector<uint8_t> pixels = raster(size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zandrel-icon-maker OUTPUT_FOLDER SIZE...\n");
        return 1;
    }
    const std::string folder = argv[1];
    std::ofstream svgFile(folder + "/zandrel.svg", std::ios::binary);
    svgFile << svg();
    if (!svgFile.flush()) {
        std::fprintf(stderr, "zandrel-icon-maker: cannot write %s/zandrel.svg\n", folder.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const std::string path = folder + "/zandrel-" + std::to_string(size) + ".png";
        if (size < 1 || size > 1024 || !writePng(path, size)) {
            std::fprintf(stderr, "zandrel-icon-maker: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

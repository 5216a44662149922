#pragma once

// Synthetic die photographs drawn from a known bit array, for the tests and benchmarks of the
// photo reading: bright and dark spots in a grid with group gaps, seen through a perspective tilt
// and a slight rotation, blurred, unevenly lit, noisy and dusty. Everything random comes from the
// seed, so a photo is the same on every run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/photo/PhotoGrid.h"
#include "core/photo/PhotoPlane.h"

namespace zandrel::testing {

struct SyntheticDie {
    int64_t cols = 32;
    int64_t rows = 24;
    std::optional<photo::GroupSpacing> colGroups;
    std::optional<photo::GroupSpacing> rowGroups;
    /// Pixels between neighbouring cell centres, before the tilt.
    double pitch = 8;
    /// Pixels around the array.
    double margin = 12;
    double rotationDegrees = 0;
    /// How much narrower the bottom edge is than the top (0: none, 0.1: 10 %).
    double tilt = 0;
    /// Radius of a spot's bright core, in pitches; its edge is blurred over `blur` pitches.
    double spotRadius = 0.28;
    double blur = 0.12;
    /// Standard deviation of the Gaussian noise added to each pixel, on the 0..1 scale.
    double noise = 0.03;
    /// Brightness falls by this fraction from the left edge to the right.
    double illuminationFall = 0.2;
    int dustSpecks = 4;
    /// Chance of a 1 for each cell.
    double ones = 0.5;
    uint32_t seed = 1;
};

struct SyntheticPhoto {
    photo::PhotoPlane plane;    ///< grey values from 0 to 1
    std::vector<uint8_t> bits;  ///< the truth, row by row: 1 for a bright cell
    photo::Corners corners;     ///< the true centres of the corner cells
};

SyntheticPhoto DrawSyntheticPhoto(const SyntheticDie& die);

/// How to store a synthetic photo.
struct PhotoFileFormat {
    int bitsPerChannel = 8;  ///< 8 or 16
    bool colour = false;     ///< a colour photo with a warm tint whose luma follows the grey values
};

/// Writes the photo as PNG, JPEG or TIFF by the extension of `path`; throws on failure.
void WriteSyntheticPhoto(const photo::PhotoPlane& plane, const std::string& path, PhotoFileFormat format);

/// "X0,Y0;X1,Y1;X2,Y2;X3,Y3", as the command line takes corners.
std::string CornersText(const photo::Corners& corners);

}  // namespace zandrel::testing

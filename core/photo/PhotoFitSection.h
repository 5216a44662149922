#pragma once

// The photo and grid fit a project keeps, so that the program can show them again: a section
// after the cells (and after a layout script's section), which the project loader passes over.
//
//   [PhotoFit]
//   Photo = die.png           (relative to the project's folder when it can be; '%' and control
//                              characters percent-encoded)
//   Cols = 64
//   Rows = 40
//   ColGroups = 8:1.5         (only with groups)
//   RowGroups = 6:0.75
//   Corners = 12.5,12;260,12;260,196;12,196
//   Channel = luma
//   SampleRadius = 2          (only when given)
//   Threshold = 0.43
//   DarkIsOne = 0
//   Ambiguity = 0.04
//   ThresholdChosen = 0       (1 when the threshold was given rather than found from the samples)
//   AmbiguityChosen = 0       (1 when the ambiguity was given rather than taken from the classes)
//   <empty line>
//
// Threshold and Ambiguity are the values the cells were read with; a section without the Chosen
// keys has them as given.

#include <optional>
#include <string>
#include <string_view>

#include "core/photo/PhotoGrid.h"

namespace zandrel::photo {

struct PhotoFitRecord {
    std::string photoPath;
    GridShape shape;
    Corners corners;
    std::string channel = "luma";
    std::optional<double> sampleRadius;
    double threshold = 0;
    bool darkIsOne = false;
    double ambiguity = 0;
    /// Whether the threshold and ambiguity were given rather than worked out from the samples.
    bool thresholdChosen = true;
    bool ambiguityChosen = true;
};

/// The section that keeps `fit`; its photo path is written relative to `projectPath`'s folder when
/// both are on one file system tree, as given otherwise.
std::string PhotoFitSection(const PhotoFitRecord& fit, const std::string& projectPath);

/// The fit kept in `trailer`, the bytes after a project's cells and layout script: none when they
/// do not begin a fit section, and none with `unreadable` set when they begin one that this
/// reader cannot read. A relative photo path is taken from `projectPath`'s folder.
struct PhotoFitRead {
    std::optional<PhotoFitRecord> fit;
    bool unreadable = false;
};
PhotoFitRead ReadPhotoFitSection(std::string_view trailer, const std::string& projectPath);

}  // namespace zandrel::photo

#pragma once

// Where each cell of the array lies on the photo: the logical grid (columns and rows, with
// optional gaps between groups of them) mapped by the homography that takes its four corner
// cells to the four points the user gave.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/photo/Homography.h"

namespace zandrel::photo {

/// Columns (or rows) in groups of `size`, with `gap` extra pitches between neighbouring groups.
struct GroupSpacing {
    int64_t size = 1;
    double gap = 0;
};

/// Reads "SIZE:GAP" (SIZE an integer of at least 1, GAP a number of at least 0). Throws Error
/// naming what is wrong.
GroupSpacing ParseGroupSpacing(const std::string& text);

/// The array's size and grouping.
struct GridShape {
    int64_t cols = 2;
    int64_t rows = 2;
    std::optional<GroupSpacing> colGroups;
    std::optional<GroupSpacing> rowGroups;
};

/// The logical coordinate of column (or row) `index`: index + gap * floor(index / size).
double LogicalPosition(int64_t index, const std::optional<GroupSpacing>& groups);

/// The centres of the corner cells in photo coordinates: top-left (row 0, col 0), top-right,
/// bottom-right, bottom-left.
using Corners = std::array<Point, 4>;

/// Reads "X0,Y0;X1,Y1;X2,Y2;X3,Y3". Throws Error for any other text.
Corners ParseCorners(const std::string& text);

/// The grid fitted to a photo of `width` x `height` pixels.
class PhotoGrid {
public:
    /// Throws Error when the shape has fewer than 2 rows or columns, a corner lies outside
    /// [0, width] x [0, height], or the corners do not form a convex quadrilateral.
    PhotoGrid(const GridShape& shape, const Corners& corners, int64_t width, int64_t height);

    const GridShape& shape() const { return shape_; }
    const Corners& corners() const { return corners_; }
    int64_t cellCount() const { return shape_.cols * shape_.rows; }

    /// The photo position of logical point (x, y).
    Point map(double x, double y) const { return homography_.apply({x, y}); }
    /// The centre of the cell at `row`, `col`.
    Point cellCentre(int64_t row, int64_t col) const;
    /// The smaller of the photo distances from the cell's centre to the images of the logical
    /// points one unit to its right and one unit below it (group gaps not counted); 0 when neither
    /// is finite.
    double localPitch(int64_t row, int64_t col) const;

private:
    GridShape shape_;
    Corners corners_;
    Homography homography_;
};

}  // namespace zandrel::photo

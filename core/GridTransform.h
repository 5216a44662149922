#pragma once

// Rotations, mirrors and transposes of the grid of cells, and the reversal of each run of eight
// cells. A grid of R rows and C columns holds cell (r, c) at index r * C + c, with C the row
// width; a transform moves whole cell bytes, values and flags together.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zandrel {

/// With the old grid of R rows and C columns, new cell (r, c) is old cell:
/// Identity (r, c); Rot90 (R-1-c, r), clockwise; Rot180 (R-1-r, C-1-c); Rot270 (c, C-1-r),
/// counter-clockwise; FlipX (r, C-1-c); FlipY (R-1-r, c); Transpose (c, r); AntiTranspose
/// (R-1-c, C-1-r). Rot90, Rot270, Transpose and AntiTranspose make a grid of C rows and R
/// columns. MsbFirst reverses each run of cells 8k .. 8k+7 and keeps the shape.
enum class GridTransform {
    Identity,
    Rot90,
    Rot180,
    Rot270,
    FlipX,
    FlipY,
    Transpose,
    AntiTranspose,
    MsbFirst
};

/// The transform that undoes `transform`: Rot90 and Rot270 undo each other, every other one
/// undoes itself.
GridTransform InverseGridTransform(GridTransform transform);

/// The transform that `name` names ("identity", "rot90", "rot180", "rot270", "flipx", "flipy",
/// "transpose", "antitranspose", "msbfirst"); nothing for any other text.
std::optional<GridTransform> GridTransformNamed(std::string_view name);

/// The name of `transform`, as GridTransformNamed reads it.
std::string_view GridTransformName(GridTransform transform);

/// Every transform, in the order of the enumeration: MsbFirst last.
std::span<const GridTransform> AllGridTransforms();

/// Writes `cells` in rows of `bitsPerRow`, transformed, into `out`, whose memory it reuses, and
/// returns the new row width. An empty grid stays empty with its row width. A large turn is
/// fastest into an `out` that holds as many cells already. Throws Error, with `out` unchanged and
/// before any work, for a row width below 1, a cell count that is not a whole number of rows,
/// MsbFirst on a cell count that is not a multiple of 8, a turn whose new row width (the old row
/// count) exceeds INT32_MAX, and an `out` whose memory holds any of `cells`.
int32_t TransformGridInto(std::span<const uint8_t> cells, int32_t bitsPerRow, GridTransform transform,
                          std::vector<uint8_t>& out);

/// The transforms of a comma-separated list of names, to apply left to right ("msbfirst,rot90");
/// blanks around a name are ignored and an empty text gives an empty list. Throws Error for an
/// empty or unknown name, naming it.
std::vector<GridTransform> ParseGridTransforms(std::string_view list);

}  // namespace zandrel

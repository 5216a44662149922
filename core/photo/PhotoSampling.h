#pragma once

#include <optional>
#include <vector>

#include "core/photo/PhotoGrid.h"
#include "core/photo/PhotoPlane.h"

namespace zandrel::photo {

/// The largest sample radius accepted, in pixels.
inline constexpr double kMaxSampleRadius = 4096;

/// Throws Error unless `radius` is a number from 0 to kMaxSampleRadius.
void CheckSampleRadius(double radius);

/// The mean of the plane's values over the pixels whose centres lie at a distance of at most
/// `radius` from `centre`; when there is none, the value of the pixel that contains `centre`
/// (clamped to the photo, for a centre on its right or bottom edge).
float SampleDisc(const PhotoPlane& plane, Point centre, double radius);

/// The radius a cell is sampled with: `radius` when given, else a quarter of the cell's local
/// pitch, at least 0.75 pixel.
double SampleRadiusOf(const PhotoGrid& grid, int64_t row, int64_t col, std::optional<double> radius);

/// The sample of every cell, row by row (cell row * cols + col).
std::vector<float> SampleGrid(const PhotoPlane& plane, const PhotoGrid& grid, std::optional<double> radius);

/// The samples of the cells at the given rows and columns only (row-major over the two lists), as
/// the refinement reads a grid many times.
std::vector<float> SampleCells(const PhotoPlane& plane, const PhotoGrid& grid,
                               const std::vector<int64_t>& rows, const std::vector<int64_t>& cols,
                               std::optional<double> radius);

}  // namespace zandrel::photo

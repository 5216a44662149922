#pragma once

#include <array>
#include <optional>

#include "core/Progress.h"
#include "core/photo/PhotoGrid.h"
#include "core/photo/PhotoPlane.h"

namespace zandrel::photo {

/// The fit after refinement.
struct RefinedFit {
    Corners corners;
    /// How far each corner moved from where it was given, in pixels.
    std::array<double, 4> moves{};
    /// The search was asked to stop; the corners are the best it had found by then.
    bool stopped = false;
};

/// The finest step of the refinement's search, in pixels.
inline constexpr double kRefineFinestStep = 0.05;

/// Searches, coarse to fine down to kRefineFinestStep, for the four corners within half their
/// cell's local pitch of `grid`'s that maximise the between-class variance of the samples (taken
/// with `sampleRadius`, or each cell's default radius). Each corner is placed first by the cells
/// next to it alone, so corners off in different directions are found each on its own; then the
/// four are polished together on up to 64 rows and columns spread over the array, the outer ones
/// always among them. Corners that would leave the photo or the convex quadrilaterals are never
/// tried. `progress`, when given, follows the fits tried and may stop the search.
RefinedFit RefineCorners(const PhotoPlane& plane, const PhotoGrid& grid, std::optional<double> sampleRadius,
                         Progress* progress = nullptr);

}  // namespace zandrel::photo

#pragma once

#include <array>

namespace zandrel::photo {

/// A point in continuous photo (or logical grid) coordinates.
struct Point {
    double x = 0;
    double y = 0;
};

/// A projective transform of the plane: (x, y) goes to ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w)
/// with w = h6 x + h7 y + h8.
class Homography {
public:
    /// The transform that takes each `from[i]` to `to[i]`. Throws Error when the four source or
    /// target points are degenerate (three on a line), which leaves no unique transform.
    static Homography fromCorners(const std::array<Point, 4>& from, const std::array<Point, 4>& to);

    Point apply(Point p) const;

    const std::array<double, 9>& coefficients() const { return h_; }

private:
    std::array<double, 9> h_{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

}  // namespace zandrel::photo

/*
 * Builds the projective transform that carries four given points onto four others, and applies it
 * to points. fromCorners normalises both point sets and solves an 8 x 8 linear system with
 * solveEight for the transform between the normalised sets. It then folds the two normalisations
 * back in, so the stored coefficients act on raw coordinates.
 */
#include "core/photo/Homography.h"

#include <cmath>
#include <utility>

#include "core/Errors.h"

namespace zandrel::photo {

namespace {

/// Solves the 8 x 8 system a x = b by elimination with partial pivoting; false when singular.
bool solveEight(std::array<std::array<double, 9>, 8>& a, std::array<double, 8>& x) {
    constexpr int n = 8;
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int row = col + 1; row < n; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        // The negated test also stops on a NaN pivot. A pivot this small means the point pairs
        // give no unique solution.
        if (!(std::fabs(a[pivot][col]) > 1e-12)) return false;
        std::swap(a[pivot], a[col]);
        for (int row = col + 1; row < n; ++row) {
            const double factor = a[row][col] / a[col][col];
            // Earlier columns of this row are already zero, so the loop starts at `col`. Index k =
            // n is the right-hand side, kept in column 8.
            for (int k = col; k <= n; ++k) a[row][k] -= factor * a[col][k];
        }
    }
    for (int row = n - 1; row >= 0; --row) {
        double sum = a[row][n];
        for (int k = row + 1; k < n; ++k) sum -= a[row][k] * x[k];
        x[row] = sum / a[row][row];
    }
    return true;
}

}  // namespace

Homography Homography::fromCorners(const std::array<Point, 4>& from, const std::array<Point, 4>& to) {
    // The coordinates are centred and scaled first, so that photos of any size give the
    // elimination numbers of the same magnitude.
    auto normaliser = [](const std::array<Point, 4>& pts) {
        double cx = 0, cy = 0;
        for (const Point& p : pts) cx += p.x / 4, cy += p.y / 4;
        double spread = 0;
        for (const Point& p : pts) spread += std::hypot(p.x - cx, p.y - cy) / 4;
        if (!(spread > 0)) throw Error("The four corners of the grid are not distinct.");
        // The scale is the inverse of the mean distance from the centroid, so the normalised
        // points lie about one unit from the origin.
        return std::array<double, 3>{cx, cy, 1 / spread};
    };
    const std::array<double, 3> nf = normaliser(from), nt = normaliser(to);

    std::array<std::array<double, 9>, 8> a{};
    for (int i = 0; i < 4; ++i) {
        const double x = (from[i].x - nf[0]) * nf[2], y = (from[i].y - nf[1]) * nf[2];
        const double u = (to[i].x - nt[0]) * nt[2], v = (to[i].y - nt[1]) * nt[2];
        // With h8 fixed at 1, u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1) becomes linear once the
        // denominator is multiplied out. Each point pair gives one row for u and one for v, so
        // four pairs give eight rows for eight unknowns.
        a[2 * i] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        a[2 * i + 1] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
    }
    std::array<double, 8> m{};
    if (!solveEight(a, m)) throw Error("The four corners of the grid do not define a projective transform.");

    // h = T_to^-1 * M * T_from, with T(p) = s (p - c).
    const double sf = nf[2], st = nt[2];
    const double M[3][3] = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], 1}};
    const double Tf[3][3] = {{sf, 0, -sf * nf[0]}, {0, sf, -sf * nf[1]}, {0, 0, 1}};
    const double TtInv[3][3] = {{1 / st, 0, nt[0]}, {0, 1 / st, nt[1]}, {0, 0, 1}};
    double MT[3][3] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) MT[r][c] += M[r][k] * Tf[k][c];
    // The composed coefficients are not rescaled, so h8 is generally not 1; apply divides by w, so
    // the scale does not change the result.
    Homography h;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += TtInv[r][k] * MT[k][c];
            h.h_[static_cast<size_t>(3 * r + c)] = sum;
        }
    return h;
}

Point Homography::apply(Point p) const {
    // A point where w is zero gives infinite or NaN coordinates; localPitch tests its distances
    // for this.
    const double w = h_[6] * p.x + h_[7] * p.y + h_[8];
    return {(h_[0] * p.x + h_[1] * p.y + h_[2]) / w, (h_[3] * p.x + h_[4] * p.y + h_[5]) / w};
}

}  // namespace zandrel::photo

/*
 * Parses the grid shape and corner text, and maps logical cell positions to photo pixels. The
 * constructor checks the grid's size, that every corner lies in the photo, and that the corners
 * form a convex outline. It then builds a homography from the logical rectangle spanned by the
 * corner cell centres to the given corners. cellCentre and localPitch both spread indices with
 * LogicalPosition and go through that map.
 */
#include "core/photo/PhotoGrid.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/Errors.h"

namespace zandrel::photo {

namespace {

// Only spaces are trimmed; a tab is left in place and makes the number unreadable.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

/// A whole finite decimal number, or none.
std::optional<double> numberOf(std::string_view text) {
    text = trimmed(text);
    // from_chars takes no leading '+', so it is dropped here first; "+-1" still fails.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// The largest count of rows or columns: their product stays far inside 64 bits and every index
/// is exact as a double.
constexpr int64_t kMaxSide = int64_t{1} << 24;

// The z component of (a - o) x (b - o). Its sign gives the direction of the turn at a, and it is
// zero when the three points lie on a line.
double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

/// Strictly convex, in either turning direction: every turn has the same, non-zero sign, and the
/// outline goes round once (which rules out a self-crossing "bow tie").
bool isConvex(const Corners& c) {
    int sign = 0;
    double angleSum = 0;
    for (int i = 0; i < 4; ++i) {
        const Point a = c[i], b = c[(i + 1) % 4], d = c[(i + 2) % 4];
        const double turn = cross(a, b, d);
        if (!(std::fabs(turn) > 0)) return false;
        const int s = turn > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
        const double inX = b.x - a.x, inY = b.y - a.y, outX = d.x - b.x, outY = d.y - b.y;
        // The signed exterior angle at b. For the square (0,0),(1,0),(1,1),(0,1) each angle is
        // pi/2, so the four sum to 2 pi.
        angleSum += std::atan2(inX * outY - inY * outX, inX * outX + inY * outY);
    }
    return std::fabs(std::fabs(angleSum) - 2 * M_PI) < 1e-6;
}

}  // namespace

GroupSpacing ParseGroupSpacing(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw Error("not SIZE:GAP: '" + text + "'");
    const std::string_view sizeText = trimmed(std::string_view(text).substr(0, colon));
    int64_t size = 0;
    const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    // from_chars takes no sign or fraction, so "+8" and "8.0" are refused.
    if (sizeText.empty() || error != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 ||
        size > kMaxSide)
        throw Error("the group size must be a whole number of at least 1: '" + text + "'");
    const std::optional<double> gap = numberOf(std::string_view(text).substr(colon + 1));
    if (!gap || *gap < 0 || *gap > 1e9)
        throw Error("the gap between groups must be a number of at least 0: '" + text + "'");
    return {size, *gap};
}

double LogicalPosition(int64_t index, const std::optional<GroupSpacing>& groups) {
    // A size below 1 counts as no grouping, which keeps the division below from dividing by zero.
    if (!groups || groups->size < 1) return static_cast<double>(index);
    // Integer division counts the whole groups before the index. With 8:1.5, index 17 has two
    // groups before it and sits at 17 + 3 = 20.
    return static_cast<double>(index) + groups->gap * static_cast<double>(index / groups->size);
}

Corners ParseCorners(const std::string& text) {
    Corners corners;
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        const size_t semicolon = rest.find(';');
        const std::string_view pair = rest.substr(0, semicolon);
        // Pairs 0 to 2 must be followed by ';' and the fourth must not, so the text needs exactly
        // three semicolons: both three points and five points throw.
        if ((i < 3) == (semicolon == std::string_view::npos))
            throw Error("the corners must be four points X,Y separated by ';': '" + text + "'");
        const size_t comma = pair.find(',');
        // A pair with no comma gives neither coordinate. A pair with two commas, such as "1,2,3",
        // fails because "2,3" does not parse whole.
        const std::optional<double> x =
            comma == std::string_view::npos ? std::nullopt : numberOf(pair.substr(0, comma));
        const std::optional<double> y =
            comma == std::string_view::npos ? std::nullopt : numberOf(pair.substr(comma + 1));
        if (!x || !y) throw Error("not a point X,Y: '" + std::string(pair) + "'");
        corners[static_cast<size_t>(i)] = {*x, *y};
        if (semicolon != std::string_view::npos) rest.remove_prefix(semicolon + 1);
    }
    return corners;
}

PhotoGrid::PhotoGrid(const GridShape& shape, const Corners& corners, int64_t width, int64_t height)
    : shape_(shape), corners_(corners) {
    if (shape.cols < 2 || shape.rows < 2)
        throw Error("The grid needs at least 2 columns and 2 rows, not " + std::to_string(shape.cols) +
                    " x " + std::to_string(shape.rows) + ".");
    if (shape.cols > kMaxSide || shape.rows > kMaxSide)
        throw Error("The grid has more than " + std::to_string(kMaxSide) + " columns or rows.");
    static const char* const kNames[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
    for (int i = 0; i < 4; ++i) {
        const Point p = corners[static_cast<size_t>(i)];
        // The bounds are inclusive, so x = width is accepted. The negated test also rejects NaN.
        if (!(p.x >= 0 && p.y >= 0 && p.x <= static_cast<double>(width) &&
              p.y <= static_cast<double>(height)))
            throw Error(std::string("The ") + kNames[i] + " corner (" + std::to_string(p.x) + ", " +
                        std::to_string(p.y) + ") lies outside the photo (" + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels).");
    }
    if (!isConvex(corners))
        throw Error(
            "The four corners do not form a convex quadrilateral: give them in the order top-left, "
            "top-right, bottom-right, bottom-left.");
    // Indices stop at cols - 1 because the corners are cell centres. With 64 columns in groups
    // 8:1.5, the right edge sits at 63 + 1.5 x 7 = 73.5.
    const double right = LogicalPosition(shape.cols - 1, shape.colGroups);
    const double bottom = LogicalPosition(shape.rows - 1, shape.rowGroups);
    homography_ = Homography::fromCorners(
        {Point{0, 0}, Point{right, 0}, Point{right, bottom}, Point{0, bottom}}, corners);
}

Point PhotoGrid::cellCentre(int64_t row, int64_t col) const {
    return map(LogicalPosition(col, shape_.colGroups), LogicalPosition(row, shape_.rowGroups));
}

double PhotoGrid::localPitch(int64_t row, int64_t col) const {
    const double x = LogicalPosition(col, shape_.colGroups), y = LogicalPosition(row, shape_.rowGroups);
    // Steps of one logical unit skip group gaps, so the pitch is the one inside a group, even for
    // a cell next to a gap.
    const Point centre = map(x, y), right = map(x + 1, y), below = map(x, y + 1);
    const double toRight = std::hypot(right.x - centre.x, right.y - centre.y);
    const double toBelow = std::hypot(below.x - centre.x, below.y - centre.y);
    const bool rightOk = std::isfinite(toRight), belowOk = std::isfinite(toBelow);
    // A neighbour that maps to where w is zero gives a non-finite distance; then the other
    // distance is used alone.
    if (rightOk && belowOk) return std::min(toRight, toBelow);
    if (rightOk) return toRight;
    if (belowOk) return toBelow;
    return 0;
}

}  // namespace zandrel::photo

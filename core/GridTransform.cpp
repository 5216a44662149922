/*
 * Implements the grid transforms: their names, parsing, inverses, and TransformGridInto, which
 * validates the whole request through checkedRows and an overlap test before it touches `out`,
 * then hands each transform to a copy loop or a gridkernels routine. The four transforms that swap
 * rows and columns all go through gridkernels::turn, told by two flags whether to reverse the old
 * rows or the old columns, and they return the old row count as the new row width. Name lookup is
 * a linear search over kAllTransforms that compares against kNames, so both arrays must follow the
 * enumeration's order.
 */
#include "core/GridTransform.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "core/Errors.h"
#include "core/GridTransformKernels.h"

namespace zandrel {

namespace {

// Entry i must hold the enumerator of value i, since kNames is indexed by value and
// GridTransformNamed pairs the two arrays.
constexpr std::array kAllTransforms = {
    GridTransform::Identity,  GridTransform::Rot90,         GridTransform::Rot180,
    GridTransform::Rot270,    GridTransform::FlipX,         GridTransform::FlipY,
    GridTransform::Transpose, GridTransform::AntiTranspose, GridTransform::MsbFirst,
};

// Indexed by the enumeration's value.
constexpr std::array<std::string_view, kAllTransforms.size()> kNames = {
    "identity", "rot90", "rot180", "rot270", "flipx", "flipy", "transpose", "antitranspose", "msbfirst",
};

/// Whether the new grid has the old one's columns as rows.
bool swapsRowsAndColumns(GridTransform transform) {
    return transform == GridTransform::Rot90 || transform == GridTransform::Rot270 ||
           transform == GridTransform::Transpose || transform == GridTransform::AntiTranspose;
}

/// The row count of a grid that a transform accepts; throws Error for one it refuses.
size_t checkedRows(size_t count, int32_t bitsPerRow, GridTransform transform) {
    // A width of 0 would divide by zero in the modulo below, and a negative one would wrap to a
    // huge size_t.
    if (bitsPerRow < 1)
        throw Error("A transform needs a row width of at least 1; this grid's is " +
                    std::to_string(bitsPerRow) + ".");
    const size_t width = static_cast<size_t>(bitsPerRow);
    if (count % width != 0)
        throw Error("The grid is not a whole number of rows: " + std::to_string(count) +
                    " cells in rows of " + std::to_string(width) + ". A transform needs whole rows.");
    // reverseEachEight steps through whole runs of 8 and handles no shorter tail, so a partial
    // last run is refused here.
    if (transform == GridTransform::MsbFirst && count % 8 != 0)
        throw Error("msbfirst reverses runs of 8 cells, and " + std::to_string(count) +
                    " cells are not a whole number of such runs.");
    const size_t rows = count / width;
    // The result is returned as an int32_t row width, so the old row count must fit in one.
    if (swapsRowsAndColumns(transform) && rows > static_cast<size_t>(INT32_MAX))
        throw Error("The grid has " + std::to_string(rows) + " rows, more than a row width can be (" +
                    std::to_string(INT32_MAX) + "), so it cannot be turned.");
    return rows;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string allNames() {
    std::string names;
    for (std::string_view name : kNames) names.append(names.empty() ? "" : ", ").append(name);
    return names;
}

}  // namespace

std::optional<GridTransform> GridTransformNamed(std::string_view name) {
    for (GridTransform transform : kAllTransforms)
        if (GridTransformName(transform) == name) return transform;
    return std::nullopt;
}

std::string_view GridTransformName(GridTransform transform) {
    // at() throws std::out_of_range for a value outside the enumeration rather than reading past
    // the array.
    return kNames.at(static_cast<size_t>(transform));
}

std::span<const GridTransform> AllGridTransforms() { return kAllTransforms; }

int32_t TransformGridInto(std::span<const uint8_t> cells, int32_t bitsPerRow, GridTransform transform,
                          std::vector<uint8_t>& out) {
    const size_t count = cells.size();
    const size_t rows = checkedRows(count, bitsPerRow, transform);
    // The checks run first, so an empty grid with a row width of 0 still throws; 0 cells in rows
    // of 5 clear `out` and return 5.
    if (count == 0) {
        out.clear();
        return bitsPerRow;
    }
    // Resizing `out` could move the cells read, and writing them as they are read would mix
    // old and new ones.
    const std::less<const uint8_t*> before;
    // The test spans out's whole capacity, not its size, because resize may write anywhere up to
    // the capacity; std::less gives a total order even for pointers into unrelated arrays.
    if (before(cells.data(), out.data() + out.capacity()) && before(out.data(), cells.data() + count))
        throw Error("A transform cannot write its result over the cells it reads.");
    out.resize(count);

    const uint8_t* from = cells.data();
    uint8_t* to = out.data();
    const size_t cols = static_cast<size_t>(bitsPerRow);
    switch (transform) {
        case GridTransform::Identity:
            std::memcpy(to, from, count);
            break;
        case GridTransform::Rot180:  // new cell k is old cell count - 1 - k
            gridkernels::reverseCopy(from, count, to);
            break;
        case GridTransform::FlipX:
            for (size_t r = 0; r < rows; ++r) gridkernels::reverseCopy(from + r * cols, cols, to + r * cols);
            break;
        case GridTransform::FlipY:
            for (size_t r = 0; r < rows; ++r) std::memcpy(to + r * cols, from + (rows - 1 - r) * cols, cols);
            break;
        case GridTransform::MsbFirst:
            gridkernels::reverseEachEight(from, count, to);
            break;
        // Reversing old rows flips the new columns, and reversing old columns flips the new rows:
        // Rot90 takes old row R-1-c for new column c, Rot270 takes old column C-1-r for new row r,
        // and AntiTranspose does both.
        case GridTransform::Transpose:
            gridkernels::turn(from, rows, cols, false, false, to);
            break;
        case GridTransform::Rot90:
            gridkernels::turn(from, rows, cols, true, false, to);
            break;
        case GridTransform::Rot270:
            gridkernels::turn(from, rows, cols, false, true, to);
            break;
        case GridTransform::AntiTranspose:
            gridkernels::turn(from, rows, cols, true, true, to);
            break;
    }
    // For example, 6 cells in rows of 3 (2 rows) come out of Rot90 in rows of 2.
    return swapsRowsAndColumns(transform) ? static_cast<int32_t>(rows) : bitsPerRow;
}

std::vector<GridTransform> ParseGridTransforms(std::string_view list) {
    std::vector<GridTransform> transforms;
    // Only a wholly blank list is empty; "rot90," still throws for its empty second name.
    if (trimmed(list).empty()) return transforms;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        // With no comma left, a count of npos takes the rest of the list: "msbfirst, rot90" yields
        // "msbfirst", then " rot90" trimmed to "rot90".
        const std::string_view name =
            trimmed(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (name.empty()) throw Error("The transform list \"" + std::string(list) + "\" has an empty name.");
        const std::optional<GridTransform> transform = GridTransformNamed(name);
        if (!transform)
            throw Error("There is no transform named \"" + std::string(name) + "\". The transforms are " +
                        allNames() + ".");
        transforms.push_back(*transform);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return transforms;
}

// Rot180, the flips, both transposes and MsbFirst are their own inverses, and Identity trivially
// so.
GridTransform InverseGridTransform(GridTransform transform) {
    switch (transform) {
        case GridTransform::Rot90:
            return GridTransform::Rot270;
        case GridTransform::Rot270:
            return GridTransform::Rot90;
        default:
            return transform;
    }
}

}  // namespace zandrel

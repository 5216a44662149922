/*
 * Checks the grid transforms on cells stored row by row: each transform through TransformGrid and
 * TransformGridInto against a reference built from its definition, the turn kernel at any
 * alignment, a large grid, compositions that must agree, and the refusals, names and list parsing.
 * referenceSource gives, for each new cell, the old cell it copies; referenceTransform applies it
 * across a whole grid with bounds-checked access; applyAll chains a parsed list, feeding each
 * step's row width to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GridTransformSupport.h"
#include "core/Errors.h"
#include "core/GridTransform.h"
#include "core/GridTransformKernels.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

using T = GridTransform;

/// Old cell (row, col) that new cell (r, c) comes from, straight from the transform's definition,
/// for an old grid of `rows` x `cols`.
std::pair<int64_t, int64_t> referenceSource(T transform, int64_t rows, int64_t cols, int64_t r, int64_t c) {
    // Rot90 example: in a 2 x 3 grid, new cell (0, 0) copies old (2 - 1 - 0, 0) = (1, 0), the
    // bottom-left cell, and the new grid is 3 x 2.
    switch (transform) {
        case T::Identity:
            return {r, c};
        case T::Rot90:
            return {rows - 1 - c, r};
        case T::Rot180:
            return {rows - 1 - r, cols - 1 - c};
        case T::Rot270:
            return {c, cols - 1 - r};
        case T::FlipX:
            return {r, cols - 1 - c};
        case T::FlipY:
            return {rows - 1 - r, c};
        case T::Transpose:
            return {c, r};
        case T::AntiTranspose:
            return {rows - 1 - c, cols - 1 - r};
        // Reverses each run of 8 cells in reading order whatever the row width: linear index 3
        // reads 4, index 10 reads 8 + 7 - 2 = 13.
        case T::MsbFirst: {
            const int64_t k = r * cols + c;
            const int64_t source = k / 8 * 8 + 7 - k % 8;
            return {source / cols, source % cols};
        }
    }
    // An unlisted value gives (-1, -1), so referenceTransform's at() throws std::out_of_range
    // instead of reading outside.
    return {-1, -1};
}

// The four transforms that swap rows and columns, so the new row width is the old row count.
bool turns(T transform) {
    return transform == T::Rot90 || transform == T::Rot270 || transform == T::Transpose ||
           transform == T::AntiTranspose;
}

TransformedGrid referenceTransform(const std::vector<uint8_t>& cells, int64_t cols, T transform) {
    const int64_t rows = static_cast<int64_t>(cells.size()) / cols;
    const int64_t newRows = turns(transform) ? cols : rows, newCols = turns(transform) ? rows : cols;
    // Every cell is written, since newRows * newCols equals the cell count.
    TransformedGrid grid{std::vector<uint8_t>(cells.size()), static_cast<int32_t>(newCols)};
    for (int64_t r = 0; r < newRows; ++r)
        for (int64_t c = 0; c < newCols; ++c) {
            const auto [row, col] = referenceSource(transform, rows, cols, r, c);
            grid.cells.at(static_cast<size_t>(r * newCols + c)) =
                cells.at(static_cast<size_t>(row * cols + col));
        }
    return grid;
}

/// Random whole bytes: a transform that moves only some bits of a cell, or drops a flag, shows.
std::vector<uint8_t> randomCells(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> cells(count);
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random());
    return cells;
}

TransformedGrid applyAll(const std::vector<uint8_t>& cells, int32_t bitsPerRow, std::string_view list) {
    TransformedGrid grid{cells, bitsPerRow};
    for (T transform : ParseGridTransforms(list))
        grid = TransformGrid(grid.cells, grid.bitsPerRow, transform);
    return grid;
}

}  // namespace

// Shapes around the 16 x 16 units, 64-column tiles and 256-row bands of the turns: single rows
// and columns, sizes below, at and past a unit, a tile or a band, and cells left over in either
// direction or both. Each case also goes into the buffer of the one before, longer or shorter.
TEST(GridTransformTest, EveryTransformMatchesItsDefinition) {
    // Pairs are (rows, cols).
    const std::vector<std::pair<int32_t, int32_t>> shapes = {
        {1, 1},   {1, 37},  {37, 1},  {1, 256}, {256, 1},  {3, 5},    {16, 16},   {16, 32},   {32, 16},
        {15, 17}, {17, 15}, {64, 64}, {65, 63}, {63, 130}, {130, 67}, {200, 136}, {128, 192}, {600, 24},
    };
    // One buffer of 0xEE bytes is reused across shapes from 1 to 27200 cells, so TransformGridInto
    // must size it to each result; vector == checks the size as well as every cell.
    std::vector<uint8_t> reused(5000, 0xEE);
    for (const auto& [rows, cols] : shapes) {
        const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        // Seeding from the shape gives each shape its own cells.
        const std::vector<uint8_t> cells = randomCells(count, static_cast<uint32_t>(rows * 1000 + cols));
        for (T transform : AllGridTransforms()) {
            if (transform == T::MsbFirst && count % 8 != 0) continue;  // refused; see Refusals
            const TransformedGrid expected = referenceTransform(cells, cols, transform);
            const TransformedGrid actual = TransformGrid(cells, cols, transform);
            EXPECT_EQ(actual.bitsPerRow, expected.bitsPerRow)
                << GridTransformName(transform) << " " << rows << "x" << cols;
            EXPECT_TRUE(actual.cells == expected.cells)
                << GridTransformName(transform) << " " << rows << "x" << cols;
            // TransformGridInto returns the new row width, as TransformGrid does.
            EXPECT_EQ(TransformGridInto(cells, cols, transform, reused), expected.bitsPerRow);
            EXPECT_TRUE(reused == expected.cells)
                << GridTransformName(transform) << " " << rows << "x" << cols;
        }
    }
}

// When every row starts at the same place within a cache line, the turns cut their first tile
// and band short so that the others start on line boundaries: rows and columns in multiples of
// 64, every start within a line, either way round.
TEST(GridTransformTest, TurnsFromAndToAnyPlaceInACacheLine) {
    const std::vector<std::pair<int32_t, int32_t>> shapes = {
        {320, 128}, {64, 320}, {64, 64}, {100, 192}, {320, 70}};
    const T turns[] = {T::Transpose, T::Rot90, T::Rot270, T::AntiTranspose};
    for (const auto& [rows, cols] : shapes) {
        const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        // 64 spare bytes let input and output start anywhere within a 64-byte span.
        std::vector<uint8_t> from(count + 64), to(count + 64);
        for (size_t fromOffset : {0, 1, 16, 37, 63})
            for (size_t toOffset : {0, 5, 48}) {
                const std::vector<uint8_t> cells =
                    randomCells(count, static_cast<uint32_t>(fromOffset * 64 + toOffset));
                std::copy(cells.begin(), cells.end(), from.begin() + static_cast<ptrdiff_t>(fromOffset));
                for (T transform : turns) {
                    // From referenceSource: Rot90 reads rows from the bottom (rows - 1 - c),
                    // Rot270 reads columns from the right (cols - 1 - r), AntiTranspose both,
                    // Transpose neither.
                    const bool reverseRows = transform == T::Rot90 || transform == T::AntiTranspose;
                    const bool reverseCols = transform == T::Rot270 || transform == T::AntiTranspose;
                    // Called on raw pointers and sizes, without TransformGridInto's checks.
                    gridkernels::turn(from.data() + fromOffset, static_cast<size_t>(rows),
                                      static_cast<size_t>(cols), reverseRows, reverseCols,
                                      to.data() + toOffset);
                    // Only the count cells from toOffset on are compared.
                    const std::vector<uint8_t> turned(to.data() + toOffset, to.data() + toOffset + count);
                    EXPECT_TRUE(turned == referenceTransform(cells, cols, transform).cells)
                        << GridTransformName(transform) << " " << rows << "x" << cols << " from +"
                        << fromOffset << " to +" << toOffset;
                }
            }
    }
}

// From 4 Mbit on, the turns into a buffer that holds as many cells already write their runs of
// whole cache lines past the caches. Every seventh new row is checked whole: a run written wrong
// shows in all of them.
TEST(GridTransformTest, TurnsOfALargeGridIntoABufferInUse) {
    // 1024 x 4096 = 4194304 cells; the output buffer is sized to hold them before the first
    // transform.
    constexpr int64_t kRows = 1024, kCols = 4096;
    const std::vector<uint8_t> cells = randomCells(size_t{kRows * kCols}, 11);
    std::vector<uint8_t> out(cells.size());
    for (T transform : {T::Transpose, T::Rot90, T::Rot270, T::AntiTranspose}) {
        // Every turn gives the old row count, 1024, as the new row width.
        ASSERT_EQ(TransformGridInto(cells, kCols, transform, out), kRows);
        int64_t wrong = 0;
        // r runs over the 4096 new rows, c over the 1024 new columns.
        for (int64_t r = 0; r < kCols; r += 7)
            for (int64_t c = 0; c < kRows; ++c) {
                const auto [row, col] = referenceSource(transform, kRows, kCols, r, c);
                wrong +=
                    out[static_cast<size_t>(r * kRows + c)] != cells[static_cast<size_t>(row * kCols + col)];
            }
        EXPECT_EQ(wrong, 0) << GridTransformName(transform);
    }
}

TEST(GridTransformTest, CompositionsThatGiveTheSameGrid) {
    // "transpose,flipx" transposes then mirrors, so new (r, c) reads old (rows - 1 - c, r), which
    // is Rot90.
    const std::vector<std::pair<std::string_view, std::string_view>> equal = {
        {"rot90,rot90,rot90,rot90", "identity"},
        {"rot90,rot270", "identity"},
        {"rot270,rot90", "identity"},
        {"transpose,transpose", "identity"},
        {"antitranspose,antitranspose", "identity"},
        {"flipx,flipx", "identity"},
        {"msbfirst,msbfirst", "identity"},
        {"rot90,rot90", "rot180"},
        {"flipx,flipy", "rot180"},
        {"transpose,flipx", "rot90"},
        {"rot90,flipy", "antitranspose"},
    };
    // Every shape holds a multiple of 8 cells (960, 9792, 144, 8), so msbfirst is allowed.
    const std::vector<std::pair<int32_t, int32_t>> shapes = {{24, 40}, {72, 136}, {9, 16}, {1, 8}};
    for (const auto& [rows, cols] : shapes) {
        const std::vector<uint8_t> cells = randomCells(static_cast<size_t>(rows * cols), 7);
        for (const auto& [left, right] : equal) {
            const TransformedGrid a = applyAll(cells, cols, left), b = applyAll(cells, cols, right);
            EXPECT_EQ(a.bitsPerRow, b.bitsPerRow) << left << " " << rows << "x" << cols;
            EXPECT_TRUE(a.cells == b.cells) << left << " " << rows << "x" << cols;
        }
    }
}

TEST(GridTransformTest, EmptyGridStaysEmptyWithItsRowWidth) {
    for (T transform : AllGridTransforms()) {
        // No cells with row width 64 gives no cells and keeps 64.
        const TransformedGrid grid = TransformGrid({}, 64, transform);
        EXPECT_TRUE(grid.cells.empty()) << GridTransformName(transform);
        EXPECT_EQ(grid.bitsPerRow, 64) << GridTransformName(transform);
    }
}

TEST(GridTransformTest, Refusals) {
    struct Case {
        size_t count;
        int32_t bitsPerRow;
        T transform;
        std::string message;
    };
    // The checks come in order: row width first, even with 0 cells, then whole rows, then the run
    // of 8; 12 cells in rows of 8 fail the whole-row check before msbfirst's own.
    const std::vector<Case> cases = {
        {10, 0, T::Identity, "A transform needs a row width of at least 1; this grid's is 0."},
        {0, -5, T::Rot90, "A transform needs a row width of at least 1; this grid's is -5."},
        {1000, 64, T::Transpose,
         "The grid is not a whole number of rows: 1000 cells in rows of 64. A transform needs whole rows."},
        {12, 8, T::MsbFirst,
         "The grid is not a whole number of rows: 12 cells in rows of 8. A transform needs whole rows."},
        {12, 4, T::MsbFirst,
         "msbfirst reverses runs of 8 cells, and 12 cells are not a whole number of such runs."},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> cells(c.count, 1);
        try {
            TransformGrid(cells, c.bitsPerRow, c.transform);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(GridTransformTest, RefusesToWriteOverTheCellsItReads) {
    std::vector<uint8_t> buffer = randomCells(64, 3);
    const std::vector<uint8_t> before = buffer;
    // The whole buffer, its last 24 cells and its first 8 are each passed with the buffer itself
    // as output.
    const std::span<const uint8_t> all(buffer), tail(buffer.data() + 40, 24), head(buffer.data(), 8);
    for (std::span<const uint8_t> cells : {all, tail, head}) {
        try {
            TransformGridInto(cells, 8, T::FlipX, buffer);
            ADD_FAILURE() << "no error for " << cells.size() << " cells";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "A transform cannot write its result over the cells it reads.");
        }
        // The buffer is unchanged: the overlap is refused before anything is written or resized.
        EXPECT_TRUE(buffer == before);
    }
}

TEST(GridTransformTest, NamesInTheOrderOfTheList) {
    std::string names;
    for (T transform : AllGridTransforms()) {
        names.append(names.empty() ? "" : ",").append(GridTransformName(transform));
        // Each name leads back to its transform.
        EXPECT_EQ(GridTransformNamed(GridTransformName(transform)), transform);
    }
    EXPECT_EQ(names, "identity,rot90,rot180,rot270,flipx,flipy,transpose,antitranspose,msbfirst");
    // Lookup is exact: no case folding, no trimming, and no shorter or longer names.
    for (std::string_view other : {"", "Rot90", "rot90 ", "rot9", "rot900"})
        EXPECT_EQ(GridTransformNamed(other), std::nullopt) << other;
}

TEST(GridTransformTest, ParsesLists) {
    // Spaces and tabs around names are dropped, duplicates are kept, and an empty or blank list
    // gives no transforms.
    const std::vector<std::pair<std::string_view, std::vector<T>>> lists = {
        {"msbfirst,rot90", {T::MsbFirst, T::Rot90}},
        {" transpose ,\tflipy ", {T::Transpose, T::FlipY}},
        {"rot90,rot90", {T::Rot90, T::Rot90}},
        {"antitranspose", {T::AntiTranspose}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& [text, expected] : lists) EXPECT_EQ(ParseGridTransforms(text), expected) << text;

    const std::string known =
        "The transforms are identity, rot90, rot180, rot270, flipx, flipy, transpose, antitranspose, "
        "msbfirst.";
    // An inner space is part of the name, so "rot90 flipx" is one unknown name; an empty item,
    // including one after a trailing comma, gets its own message quoting the whole list.
    const std::vector<std::pair<std::string_view, std::string>> refused = {
        {"rot90,rot45", "There is no transform named \"rot45\". " + known},
        {"ROT90", "There is no transform named \"ROT90\". " + known},
        {"rot90 flipx", "There is no transform named \"rot90 flipx\". " + known},
        {"rot90,,flipx", "The transform list \"rot90,,flipx\" has an empty name."},
        {"rot90,", "The transform list \"rot90,\" has an empty name."},
        {",", "The transform list \",\" has an empty name."},
    };
    for (const auto& [text, message] : refused) {
        try {
            ParseGridTransforms(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

/*
 * Checks the reading writers against the loaders. BitTextOfCells writes bit 0 of each cell as '0'
 * or '1' in rows and space-separated groups, and BytesOfCells packs the cells eight to a byte.
 * Each output is written to a temporary file and loaded back with LoadTextFile or LoadBinFile, and
 * the loaded cells and widths are compared with what was written.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FakeFeedback.h"
#include "TempDir.h"
#include "core/Errors.h"
#include "core/Loaders.h"
#include "core/ReadingsOutput.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

using Cells = std::vector<uint8_t>;

// Random bytes, so flags beyond bit 0 are set as well.
Cells randomCells(size_t count, std::mt19937& random) {
    Cells cells(count);
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random());
    return cells;
}

// Keeps only bit 0, which is all the loaders return.
Cells valuesOf(Cells cells) {
    for (uint8_t& cell : cells) cell &= 1;
    return cells;
}

TEST(ReadingsOutputTest, BitTextHasRowsAndGroups) {
    const Cells cells = {1, 0, 0x81, 0xFE, 1, 1, 0, 0, 1, 0, 1};
    // In rows of 4 and groups of 2, 0x81 reads as 1 and 0xFE as 0, and the last row is short: "10
    // 1".
    EXPECT_EQ(BitTextOfCells(cells, 4, 2), "10 10\n11 00\n10 1\n");
    EXPECT_EQ(BitTextOfCells(cells, 4, 4), "1010\n1100\n101\n") << "one group fills the row";
    // A group width of 0 puts no spaces in the rows, and a row wider than all the cells gives a
    // single line.
    EXPECT_EQ(BitTextOfCells(cells, 8, 0), "10101100\n101\n");
    EXPECT_EQ(BitTextOfCells(cells, 20, 32), "10101100101\n");
    EXPECT_EQ(BitTextOfCells({}, 8, 4), "");
    // A row width of zero or less throws Error.
    EXPECT_THROW(BitTextOfCells(cells, 0, 4), Error);
    EXPECT_THROW(BitTextOfCells(cells, -8, 4), Error);
}

TEST(ReadingsOutputTest, BitTextLoadsBackWithItsRowAndGroupWidths) {
    struct Case {
        size_t cells;
        int32_t bitsPerRow, bitsPerOutput;
        int32_t loadedRow, loadedGroup;  // 0 for a group width the text does not give
    };
    // With {5, 8, 4, 5, 4}, five cells fill only one line, so the loader takes 5 as the row width.
    // With {3, 8, 4, 3, 0}, three cells never reach a group break, so no group width is found.
    const Case cases[] = {
        {64, 8, 4, 8, 4}, {67, 8, 4, 8, 4}, {100, 10, 3, 10, 3}, {2048, 1024, 32, 1024, 32},
        {64, 8, 8, 8, 0}, {64, 8, 0, 8, 0}, {64, 8, -4, 8, 0},   {5, 8, 4, 5, 4},
        {3, 8, 4, 3, 0},  {1, 1, 1, 1, 0},
    };
    std::mt19937 random(99);
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.cells << " cells, rows of " << c.bitsPerRow << ", groups of " << c.bitsPerOutput);
        const Cells cells = randomCells(c.cells, random);
        const std::string path = dir.file("reading.txt");
        WriteFile(path, BitTextOfCells(cells, c.bitsPerRow, c.bitsPerOutput));
        FakeFeedback feedback;
        std::optional<LoadedDocument> loaded = LoadTextFile(path, ExportOptions{}, feedback);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(feedback.calls.empty());
        EXPECT_EQ(loaded->cells, valuesOf(cells));
        EXPECT_EQ(loaded->layout.BitsPerRow, c.loadedRow);
        EXPECT_EQ(loaded->layout.BitsPerOutput.value_or(0), c.loadedGroup);
    }
}

TEST(ReadingsOutputTest, BytesAreTheInverseOfTheRawLoader) {
    std::mt19937 random(7);
    TempDir dir;
    for (const size_t count : {0, 1, 7, 8, 9, 16, 63, 64, 1001, 4096}) {
        SCOPED_TRACE(count);
        const Cells cells = randomCells(count, random);
        const std::vector<uint8_t> bytes = BytesOfCells(cells);
        // Bit by bit, least significant first, 0 past the last cell.
        std::vector<uint8_t> expected((count + 7) / 8);
        // For example, cell 9 goes to bit 1 of byte 1.
        for (size_t i = 0; i < count; ++i) expected[i / 8] |= static_cast<uint8_t>((cells[i] & 1) << (i % 8));
        EXPECT_EQ(bytes, expected);

        const std::string path = dir.file("reading.bin");
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
        FakeFeedback feedback;
        std::optional<LoadedDocument> loaded = LoadBinFile(path, ExportOptions{}, feedback);
        ASSERT_TRUE(loaded);
        Cells padded = valuesOf(cells);
        // The loader gives eight cells per byte, so the zeros past the last cell appear as cells.
        padded.resize(bytes.size() * 8, 0);
        EXPECT_EQ(loaded->cells, padded);
    }
}

}  // namespace

/*
 * Checks CountDifferingCells, DifferingCells and MergeReadings against plain cell-by-cell
 * reference versions, over random readings of many lengths. Only bit 0 of a cell is the value. A
 * merge takes the majority value in each cell. A cell split exactly in half keeps the first
 * reading's value and counts as a tie. A cell where the readings disagree at all gets
 * CELL_SELECTED and counts as disputed. Readings of unequal length, or no readings at all, throw
 * Error.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/Document.h"
#include "core/Errors.h"
#include "core/Readings.h"

using namespace zandrel;

namespace {

using Cells = std::vector<uint8_t>;

// Cell counts around the word of eight cells and the block of 255 words that the counts are
// added up in.
const size_t kCounts[] = {0, 1, 7, 8, 9, 15, 16, 63, 2039, 2040, 2041, 2047, 4081, 10007};

/// `count` cells whose flags besides the value are random, so that only bit 0 may matter.
Cells randomCells(size_t count, std::mt19937& random) {
    Cells cells(count);
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random());
    return cells;
}

/// `base` with each value flipped with the probability `flipChance`, and fresh other flags.
Cells reread(const Cells& base, double flipChance, std::mt19937& random) {
    // Each cell flips with the chance `flipChance`: 0 copies the values and 1 inverts all of them.
    std::bernoulli_distribution flip(flipChance);
    Cells cells = randomCells(base.size(), random);
    for (size_t i = 0; i < base.size(); ++i)
        cells[i] = static_cast<uint8_t>((cells[i] & ~CELL_VALUE) | ((base[i] ^ flip(random)) & CELL_VALUE));
    return cells;
}

// The indices, in ascending order, where bit 0 of the two readings differs.
std::vector<int32_t> referenceDifferences(const Cells& a, const Cells& b) {
    std::vector<int32_t> cells;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] & 1) != (b[i] & 1)) cells.push_back(static_cast<int32_t>(i));
    return cells;
}

// Needs at least one reading, since it reads readings[0]. With two readings holding one 1, `ones`
// is 1 and 2 * 1 == 2, so the cell keeps the first reading's value, counts as a tie, and is also
// disputed.
MergedReadings referenceMerge(const std::vector<Cells>& readings) {
    MergedReadings merged;
    const size_t n = readings.size();
    for (size_t i = 0; i < readings[0].size(); ++i) {
        size_t ones = 0;
        for (const Cells& reading : readings) ones += reading[i] & 1;
        uint8_t cell = 2 * ones > n ? 1 : 0;
        if (2 * ones == n) {
            cell = readings[0][i] & 1;
            ++merged.ties;
        }
        if (ones != 0 && ones != n) {
            cell |= CELL_SELECTED;
            ++merged.disputed;
        }
        merged.cells.push_back(cell);
    }
    return merged;
}

MergedReadings merge(const std::vector<Cells>& readings) {
    // Each vector becomes a span over its own cells.
    std::vector<std::span<const uint8_t>> spans(readings.begin(), readings.end());
    return MergeReadings(spans);
}

TEST(ReadingsTest, DifferencesMatchACellByCellComparison) {
    // A fixed seed makes every run draw the same readings.
    std::mt19937 random(20240612);
    for (const size_t count : kCounts) {
        for (const double flipChance : {0.0, 0.001, 0.1, 0.5, 1.0}) {
            const Cells a = randomCells(count, random);
            const Cells b = reread(a, flipChance, random);
            const std::vector<int32_t> expected = referenceDifferences(a, b);
            SCOPED_TRACE(::testing::Message() << count << " cells, flip chance " << flipChance);
            EXPECT_EQ(CountDifferingCells(a, b), static_cast<int64_t>(expected.size()));
            EXPECT_EQ(DifferingCells(a, b), expected);
            // A limit keeps the first ones.
            for (const size_t limit : {size_t{0}, size_t{1}, size_t{5}, expected.size()}) {
                const std::vector<int32_t> first(expected.begin(),
                                                 expected.begin() + std::min(limit, expected.size()));
                // A limit of 0 gives an empty list, and the full count gives the whole list.
                EXPECT_EQ(DifferingCells(a, b, limit), first) << "limit " << limit;
            }
        }
    }
}

TEST(ReadingsTest, OnlyTheValueFlagCounts) {
    const Cells a = {0x00, 0x01, 0xFE, 0xFF, 0x04, 0x05, 0x80, 0x81, 0x01};
    const Cells b = {0xFE, 0xFF, 0x00, 0x01, 0x01, 0x04, 0x80, 0x81, 0x00};
    // Cells 4 (0x04 against 0x01), 5 (0x05 against 0x04) and 8 differ in bit 0. The others differ
    // only in higher bits.
    EXPECT_EQ(DifferingCells(a, b), (std::vector<int32_t>{4, 5, 8}));
    EXPECT_EQ(CountDifferingCells(a, b), 3);
}

TEST(ReadingsTest, ReadingsOfDifferentCountsAreRefused) {
    const Cells eight(8), nine(9);
    EXPECT_THROW(CountDifferingCells(eight, nine), Error);
    EXPECT_THROW(DifferingCells(eight, nine), Error);
    const std::vector<Cells> readings = {eight, eight, nine};
    EXPECT_THROW(merge(readings), Error);
    // An empty list of readings is refused as well.
    EXPECT_THROW(MergeReadings({}), Error);
}

TEST(ReadingsTest, MergeMatchesAVoteCellByCell) {
    std::mt19937 random(4711);
    // 128 readings and more take the cell-by-cell path.
    for (const size_t readingCount : {1, 2, 3, 4, 5, 8, 126, 127, 128, 131}) {
        for (const size_t count : kCounts) {
            // The largest cell counts are skipped for more than 100 readings.
            if (readingCount > 100 && count > 4081) continue;
            for (const double flipChance : {0.0, 0.05, 0.5}) {
                const Cells base = randomCells(count, random);
                std::vector<Cells> readings;
                for (size_t r = 0; r < readingCount; ++r)
                    readings.push_back(reread(base, flipChance, random));
                const MergedReadings expected = referenceMerge(readings);
                const MergedReadings merged = merge(readings);
                SCOPED_TRACE(::testing::Message() << readingCount << " readings of " << count
                                                  << " cells, flip chance " << flipChance);
                EXPECT_EQ(merged.cells, expected.cells);
                EXPECT_EQ(merged.disputed, expected.disputed);
                EXPECT_EQ(merged.ties, expected.ties);
            }
        }
    }
}

TEST(ReadingsTest, MergeOfHandMadeReadings) {
    // Three readings: the majority wins, and every cell where one dissents is disputed.
    const std::vector<Cells> three = {
        {0, 1, 1, 0, 1, 0, 0, 1, 1}, {0, 1, 0, 1, 1, 0, 1, 1, 0}, {0, 1, 0, 1, 0, 1, 0, 1, 1}};
    const MergedReadings majority = merge(three);
    const uint8_t S = CELL_SELECTED;
    // Cell 3 reads 0, 1, 1, so it becomes 1 | S. Cell 2 reads 1, 0, 0, so it becomes S. With three
    // readings a tie cannot occur.
    EXPECT_EQ(majority.cells, (Cells{0, 1, S, 1 | S, 1 | S, S, S, 1, 1 | S}));
    EXPECT_EQ(majority.disputed, 6);
    EXPECT_EQ(majority.ties, 0);

    // Two readings: every disagreement is a tie, and the first reading's value stands.
    const std::vector<Cells> two = {{1, 0, 1, 0, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 0, 1, 1, 0, 0, 0, 0}};
    const MergedReadings tied = merge(two);
    // Cell 0 reads 1 then 0: a tie, so the first reading's 1 stands, marked S. Cell 1 reads 0 then
    // 1, so it becomes S alone.
    EXPECT_EQ(tied.cells, (Cells{1 | S, S, 1, 0, S, 1, 1 | S, 1 | S, 0, 1 | S}));
    EXPECT_EQ(tied.disputed, 6);
    EXPECT_EQ(tied.ties, 6);
}

}  // namespace

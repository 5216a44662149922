// Where a cell lands in the export, checked against the export itself: flipping the cell must
// change exactly the bits it names.

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "ExportDifferences.h"
#include "ExportTestSupport.h"
#include "core/Document.h"
#include "core/LayoutScript.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

/// Flips `cell` and checks that the export changes exactly where destinationsOf says.
void ExpectFlipChangesItsDestinations(Document& doc, const Layout& layout, int32_t cell, int32_t wordBytes,
                                      bool bigEndian, const std::string& what) {
    doc.ExportBin(layout);
    const std::vector<uint8_t> before = doc.ExportData();
    const CellDestinations destinations = doc.destinationsOf(cell);
    ASSERT_TRUE(destinations.known) << what;
    SetCell(doc, cell, static_cast<uint8_t>(doc.Cells()[static_cast<size_t>(cell)] ^ CELL_VALUE));
    doc.ExportBin(layout);
    EXPECT_EQ(destinations.bits, ExportDifferences(before, doc.ExportData(), wordBytes, bigEndian))
        << what << ", cell " << cell;
}

std::vector<uint8_t> RandomCells(int32_t count, std::mt19937& random) {
    std::vector<uint8_t> cells(static_cast<size_t>(count));
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() & CELL_VALUE);
    return cells;
}

/// A random layout of the standard export: rows that are not always a whole number of words,
/// cell counts that are not always whole rows, both reversals and endians, a shuffled order.
struct RandomStandardLayout {
    int32_t outputs, bitsPerOutput, bitsPerRow, cellCount;
    ExportOptions options;
};

RandomStandardLayout randomStandardLayout(std::mt19937& random, int32_t mostOutputs, int32_t mostPerOutput,
                                          int32_t mostCells) {
    RandomStandardLayout l;
    l.outputs = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(mostOutputs));
    l.bitsPerOutput = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(mostPerOutput));
    l.bitsPerRow = l.outputs * l.bitsPerOutput + static_cast<int32_t>(random() % 3);
    l.cellCount = 8 + static_cast<int32_t>(random() % static_cast<uint32_t>(mostCells));
    l.options.EndianMode = static_cast<int32_t>(random() % 2);
    l.options.ReverseOutputs = static_cast<int32_t>(random() % 2);
    l.options.ReverseWithinOutCol = static_cast<int32_t>(random() % 2);
    std::iota(l.options.OutputBitOrder.begin(), l.options.OutputBitOrder.begin() + l.outputs, 0);
    std::shuffle(l.options.OutputBitOrder.begin(), l.options.OutputBitOrder.begin() + l.outputs, random);
    return l;
}

}  // namespace

TEST(CellDestinationsTest, StandardExportOnRandomLayouts) {
    std::mt19937 random(1515);
    for (int trial = 0; trial < 300; ++trial) {
        auto [outputs, bitsPerOutput, bitsPerRow, cellCount, options] =
            randomStandardLayout(random, 40, 9, 1200);
        // Now and then an order that is no permutation: a cell then feeds several bits, or none.
        if (random() % 4 == 0)
            options.OutputBitOrder[random() % outputs] = static_cast<int32_t>(random() % outputs);
        Document doc = DocumentWith(RandomCells(cellCount, random), options);
        const Layout layout = RowLayout(bitsPerRow, bitsPerOutput);
        const std::string what = "trial " + std::to_string(trial) + ", row " + std::to_string(bitsPerRow) +
                                 ", output " + std::to_string(bitsPerOutput);
        doc.ExportBin(layout);
        // A row a little longer than the groups may hold one more output.
        const int32_t wordBytes = (doc.OutputsPerRow() + 7) / 8;
        for (int probe = 0; probe < 4; ++probe) {
            const int32_t cell = static_cast<int32_t>(random() % cellCount);
            ExpectFlipChangesItsDestinations(doc, layout, cell, wordBytes, options.EndianMode == 1, what);
        }
        EXPECT_EQ(doc.destinationsOf(0).wordBits, 8 * wordBytes) << "the standard word is its group of bytes";
    }
}

TEST(CellDestinationsTest, CellsBeyondTheExportFeedNothing) {
    // 20 cells export 2 bytes: cells 16 .. 19 of the identity layout feed no byte.
    Document doc = DocumentWithCells(20);
    ExportOptions options = doc.options();
    std::iota(options.OutputBitOrder.begin(), options.OutputBitOrder.begin() + 8, 0);
    Apply(doc, OptionsEdit{options, {}});
    doc.ExportBin(RowLayout(8, 1));
    EXPECT_TRUE(doc.destinationsOf(17).known);
    EXPECT_TRUE(doc.destinationsOf(17).bits.empty());
    EXPECT_EQ(doc.destinationsOf(9).bits, (std::vector<ExportedBit>{{1, 1, 1, 1}}));
}

TEST(CellDestinationsTest, UnknownBeforeTheFirstExport) {
    Document doc = DocumentWithCells(64);
    EXPECT_FALSE(doc.destinationsOf(3).known);
}

TEST(CellDestinationsTest, LayoutScriptExport) {
    constexpr const char* kColumns = R"(
word_bits = params.word_bits and tonumber(params.word_bits) or 8
endian = params.endian or "big"
function cell_to_bit(row, col)
  if row >= word_bits then return nil end
  return col, row
end
)";
    std::mt19937 random(77);
    for (const int32_t wordBits : {8, 12, 16, 32}) {
        for (const char* endian : {"big", "little"}) {
            ExportOptions options;
            options.script = std::make_shared<const LayoutScript>(LayoutScript{
                "test.lua", kColumns, {{"word_bits", std::to_string(wordBits)}, {"endian", endian}}});
            std::iota(options.OutputBitOrder.begin(), options.OutputBitOrder.begin() + wordBits, 0);
            std::shuffle(options.OutputBitOrder.begin(), options.OutputBitOrder.begin() + wordBits, random);
            // 40 columns of wordBits rows, and one more row that feeds nothing.
            const int32_t cellCount = 40 * (wordBits + 1);
            Document doc = DocumentWith(RandomCells(cellCount, random), options);
            const Layout layout = RowLayout(40, 0);
            const bool bigEndian = std::string(endian) == "big";
            for (int probe = 0; probe < 30; ++probe) {
                const int32_t cell = static_cast<int32_t>(random() % cellCount);
                ExpectFlipChangesItsDestinations(doc, layout, cell, (wordBits + 7) / 8, bigEndian,
                                                 std::to_string(wordBits) + " bits, " + endian);
            }
            EXPECT_TRUE(doc.destinationsOf(cellCount - 1).bits.empty()) << "the last row feeds no word";
            // And the way back, for a few runs of bytes.
            for (int run = 0; run < 5; ++run) {
                const int32_t first = static_cast<int32_t>(random() % doc.ExportLen());
                std::vector<int32_t> landing;
                for (int32_t cell = 0; cell < cellCount; ++cell)
                    for (const ExportedBit& place : doc.destinationsOf(cell).bits)
                        if (place.byte >= first && place.byte < first + 3) {
                            landing.push_back(cell);
                            break;
                        }
                EXPECT_EQ(doc.cellsOfBytes(first, 3), landing) << wordBits << " bits, " << endian;
            }
            EXPECT_EQ(doc.destinationsOf(0).wordBits, wordBits);
        }
    }
}

// The way back: the cells of a run of bytes are the cells whose places lie in those bytes.
TEST(CellDestinationsTest, CellsOfBytesAreTheCellsThatLandThere) {
    std::mt19937 random(2026);
    for (int trial = 0; trial < 60; ++trial) {
        const auto [outputs, bitsPerOutput, bitsPerRow, cellCount, options] =
            randomStandardLayout(random, 24, 6, 600);
        Document doc = DocumentWith(RandomCells(cellCount, random), options);
        doc.ExportBin(RowLayout(bitsPerRow, bitsPerOutput));
        const int32_t first = static_cast<int32_t>(random() % doc.ExportLen());
        const int32_t count = 1 + static_cast<int32_t>(random() % 5);
        std::vector<int32_t> expected;
        for (int32_t cell = 0; cell < cellCount; ++cell)
            for (const ExportedBit& place : doc.destinationsOf(cell).bits)
                if (place.byte >= first && place.byte < first + count) {
                    expected.push_back(cell);
                    break;
                }
        EXPECT_EQ(doc.cellsOfBytes(first, count), expected) << "trial " << trial;
    }
}

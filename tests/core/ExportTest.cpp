/*
 * Checks Document's bit export. ExportBin packs the value flag of each cell into bytes by a row
 * layout and the export options, ExportData and ExportLen give the cached bytes, and
 * ExportBinChanged re-exports after named cell edits. Expected bytes come either from hand-worked
 * examples or from ReferenceExport, which computes one output bit at a time. The tests also pin
 * down the return value (bytes written, or 0 when the result equals the cache), which layouts
 * raise DivisionByZero or a general Error, and that a failed export keeps the earlier cache.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "core/Document.h"
#include "core/Errors.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// Discards ExportBin's return value and returns the cache, so the bytes come back even when
// ExportBin reports 0 because nothing changed.
std::vector<uint8_t> exportOf(Document& doc, const Layout& layout) {
    doc.ExportBin(layout);
    return doc.ExportData();
}

// Goes through an options edit so the next export sees the new mode; 1 is big endian, and
// BigEndianReversesWholeGroupsOnly shows any other value behaves as 0.
void SetEndianMode(Document& doc, int32_t mode) {
    ChangeOptions(doc, [mode](ExportOptions& options) { options.EndianMode = mode; });
}

/// `count` cells, all with their value set.
std::vector<uint8_t> Ones(int32_t count) {
    // CELL_VALUE is the flag the export reads; other flags are ignored, as
    // SecondExportOfTheSameBytesReturnsZeroAndKeepsTheCache shows.
    return std::vector<uint8_t>(static_cast<size_t>(count), CELL_VALUE);
}

}  // namespace

// Output bits 0 .. 7 of one 8-cell row with 2 columns per output: which column each comes from.
TEST(ExportTest, MappingOfOneRow) {
    // The first four OutputBitOrder entries, the two reversal flags, and for each output bit 0..7
    // the cell column it must read.
    struct Case {
        const char* name;
        std::vector<int32_t> order;
        int32_t reverseOutputs, reverseWithin;
        std::vector<int> columns;
    };
    // 8 cells with 2 columns per output give 4 outputs, and output bit i reads column order[i % 4]
    // * 2 + i / 4: identity gives bits 0..3 from columns 0, 2, 4, 6 and bits 4..7 from 1, 3, 5, 7.
    // Reversing outputs turns entry c into 3 - c, so bit 0 reads column 6; reversing within turns
    // k into 1 - k.
    const std::vector<Case> cases = {
        {"identity", {0, 1, 2, 3}, 0, 0, {0, 2, 4, 6, 1, 3, 5, 7}},
        {"reverse outputs", {0, 1, 2, 3}, 1, 0, {6, 4, 2, 0, 7, 5, 3, 1}},
        {"reverse within", {0, 1, 2, 3}, 0, 1, {1, 3, 5, 7, 0, 2, 4, 6}},
        {"both reversals", {0, 1, 2, 3}, 1, 1, {7, 5, 3, 1, 6, 4, 2, 0}},
        {"order 1 0 3 2", {1, 0, 3, 2}, 0, 0, {2, 0, 6, 4, 3, 1, 7, 5}},
    };
    // Setting one column at a time makes the single byte show exactly which bit that column lands
    // in.
    for (const Case& c : cases) {
        for (int column = 0; column < 8; ++column) {
            ExportOptions options;
            std::copy(c.order.begin(), c.order.end(), options.OutputBitOrder.begin());
            options.ReverseOutputs = c.reverseOutputs;
            options.ReverseWithinOutCol = c.reverseWithin;
            std::vector<uint8_t> cells(8, 0);
            cells[static_cast<size_t>(column)] = CELL_VALUE;
            Document doc = DocumentWith(std::move(cells), options);
            // Eight cells give one byte, so the first export of a fresh document writes 1.
            ASSERT_EQ(doc.ExportBin(RowLayout(8, 2)), 1);
            // The column's index in the expected list is the bit it must set.
            const int bit =
                static_cast<int>(std::find(c.columns.begin(), c.columns.end(), column) - c.columns.begin());
            EXPECT_EQ(doc.ExportData()[0], 1u << bit) << c.name << ", column " << column;
        }
    }
}

// Cells 0, 2, 31 and 33 in rows of 32 with 2 columns per output (16 outputs): cell s lands on bit
// row * 32 + (s % 2) * 16 + (s % 32) / 2. Cell 0 gives bit 0, cell 2 bit 1 (byte 0 = 0x03), cell
// 31 bit 31 (byte 3 = 0x80), cell 33 bit 48 (byte 6 = 0x01).
TEST(ExportTest, WorkedBytesInBothByteOrders) {
    Document doc = DocumentWithCells(64);
    for (int cell : {0, 2, 31, 32 + 1}) SetCell(doc, cell, CELL_VALUE);
    SetEndianMode(doc, 0);
    EXPECT_EQ(exportOf(doc, RowLayout(32, 2)), (std::vector<uint8_t>{0x03, 0, 0, 0x80, 0, 0, 0x01, 0}));
    SetEndianMode(doc, 1);
    // In big endian the group is (16 + 7) / 8 = 2 bytes, so each pair of bytes swaps.
    EXPECT_EQ(exportOf(doc, RowLayout(32, 2)), (std::vector<uint8_t>{0, 0x03, 0x80, 0, 0, 0, 0, 0x01}));
    EXPECT_EQ(doc.ExportLen(), 8);
}

// 12 cells give 12 / 8 = 1 byte; cells 8..11 are never exported, whatever their value.
TEST(ExportTest, OnlyWholeBytesAreExported) {
    Document doc = DocumentWith(Ones(12));
    EXPECT_EQ(doc.ExportBin(RowLayout(4, 1)), 1);
    EXPECT_EQ(doc.ExportData(), std::vector<uint8_t>{0xFF});
}

// With 7 cells the export writes nothing, and the zero row width raises no DivisionByZero, unlike
// ZeroDivisorsRaiseDivisionByZeroAndKeepTheCache.
TEST(ExportTest, FewerThanEightBitsChangeNothing) {
    Document doc = DocumentWithCells(7);
    EXPECT_EQ(doc.ExportBin(RowLayout(0, 0)), 0);  // not even the layout is read
    EXPECT_EQ(doc.BitsPerRow(), 0);
    // Nothing was exported, so the cache stays empty and its length 0.
    EXPECT_TRUE(doc.ExportData().empty());
    EXPECT_EQ(doc.ExportLen(), 0);
}

// The group is (outputs per row + 7) / 8 bytes: rows of 32 with 1 column per output give 32
// outputs and 4-byte groups, and 80 cells give 10 bytes.
TEST(ExportTest, BigEndianReversesWholeGroupsOnly) {
    // 32-bit words: bytes 0 1 2 3 4 5 6 7 of little endian come out as 3 2 1 0 7 6 5 4.
    std::mt19937 random(7);
    std::vector<uint8_t> cells(8 * 10);
    // The values are only compared between two byte orders of the same cells.
    for (uint8_t& cell : cells) cell = random() & 1;
    Document doc = DocumentWith(std::move(cells));
    SetEndianMode(doc, 0);
    const std::vector<uint8_t> little = exportOf(doc, RowLayout(32, 1));
    SetEndianMode(doc, 1);
    const std::vector<uint8_t> big = exportOf(doc, RowLayout(32, 1));
    const std::vector<int> from = {3, 2, 1, 0, 7, 6, 5, 4, 8, 9};  // the last 2 bytes are a partial group
    for (size_t i = 0; i < from.size(); ++i) EXPECT_EQ(big[i], little[static_cast<size_t>(from[i])]) << i;

    // 20-bit words: groups of three bytes; the last two bytes of 8 keep their order.
    SetEndianMode(doc, 0);
    const std::vector<uint8_t> little20 = exportOf(doc, RowLayout(20, 1));
    SetEndianMode(doc, 1);
    const std::vector<uint8_t> big20 = exportOf(doc, RowLayout(20, 1));
    // 20 outputs give (20 + 7) / 8 = 3-byte groups: bytes 0..8 form three whole groups and byte 9
    // stays put.
    const std::vector<int> from20 = {2, 1, 0, 5, 4, 3, 8, 7, 6, 9};
    for (size_t i = 0; i < from20.size(); ++i)
        EXPECT_EQ(big20[i], little20[static_cast<size_t>(from20[i])]) << i;

    // Words of 8 bits or fewer: nothing changes; an EndianMode other than 1 is little endian.
    SetEndianMode(doc, 1);
    // 8 outputs make the group one byte, so big endian changes nothing.
    const std::vector<uint8_t> big8 = exportOf(doc, RowLayout(8, 1));
    SetEndianMode(doc, 2);
    EXPECT_EQ(exportOf(doc, RowLayout(8, 1)), big8);
    // Mode 2 with rows of 32 gives the same bytes as mode 0 did earlier.
    EXPECT_EQ(exportOf(doc, RowLayout(32, 1)), little);
}

TEST(ExportTest, SourceCellsOutsideTheCellsGiveZero) {
    // 24 cells in rows of 16: the second row's bits come from cells 16, 18, ... 30, of which
    // only 16 .. 22 exist.
    Document doc = DocumentWith(Ones(24), ExportOptions{.EndianMode = 0});
    // 24 cells give 3 bytes. In row 1, column col reads cell 16 + 2 * col; only 16, 18, 20 and 22
    // exist, setting the low four bits of byte 2 (0x0F).
    EXPECT_EQ(exportOf(doc, RowLayout(16, 2)), (std::vector<uint8_t>{0xFF, 0xFF, 0x0F}));

    // Reversed within the group with a row of 10 and 3 columns per output: k runs to 3, so
    // the reversed k of the last word is -1, which reads the cell before the row (or none).
    Document reversed = DocumentWith(Ones(24), ExportOptions{.EndianMode = 0, .ReverseWithinOutCol = 1});
    // 10 / 3 = 3 outputs with one column left over; column 9 has k = 9 / 3 = 3, and reversal gives
    // 3 - 1 - 3 = -1.
    const std::vector<uint8_t> reversedBytes = exportOf(reversed, RowLayout(10, 3));
    EXPECT_EQ(reversedBytes, ReferenceExport(reversed));
    // Columns 0..7 read cells 2, 5, 8, 1, 4, 7, 0, 3, all set, so byte 0 is 0xFF.
    EXPECT_EQ(reversed.ExportData()[0], 0xFF);
    EXPECT_EQ(reversed.ExportData()[1] & 0x02, 0);  // bit 9: row 0, k = 3 -> k = -1

    // An order that is no permutation points past the row and past the cells.
    ExportOptions wildOrder;
    wildOrder.OutputBitOrder[0] = 1000;
    wildOrder.OutputBitOrder[1] = -1000;
    wildOrder.OutputBitOrder[2] = INT32_MAX;
    wildOrder.OutputBitOrder[3] = INT32_MIN;
    // 64 set cells in rows of 32 with 4 columns per output give 8 outputs; order entries far
    // outside 0..7 must give whatever the reference gives.
    Document wild = DocumentWith(Ones(64), wildOrder);
    const std::vector<uint8_t> wildBytes = exportOf(wild, RowLayout(32, 4));
    EXPECT_EQ(wildBytes, ReferenceExport(wild));
}

TEST(ExportTest, SourceIndexWrapsAsSigned32Bits) {
    // c * BitsPerOutput wraps: group 2^30 of width 4 gives offset 0 again.
    ExportOptions options{.EndianMode = 0};
    // Entry 1 times 4 columns per output is 2^32, which wraps to 0 in 32-bit arithmetic, so output
    // 1 reads the same cells as output 0.
    options.OutputBitOrder[1] = 1 << 30;
    Document doc = DocumentWith(std::vector<uint8_t>(16, 0), options);
    SetCell(doc, 0, CELL_VALUE);
    const std::vector<uint8_t> bytes = exportOf(doc, RowLayout(8, 4));
    EXPECT_EQ(bytes, ReferenceExport(doc));
    // Rows of 8 with 4 columns per output give 2 outputs; bits 0 and 1 both read cell 0, so byte 0
    // is 0x03.
    EXPECT_EQ(bytes[0], 0x03);
}

TEST(ExportTest, SecondExportOfTheSameBytesReturnsZeroAndKeepsTheCache) {
    Document doc = DocumentWithCells(64);
    SetCell(doc, 3, CELL_VALUE);
    EXPECT_EQ(doc.ExportBin(RowLayout(32, 4)), 8);
    const std::vector<uint8_t> first = doc.ExportData();
    // Same layout and same values: 0 bytes written and the cache unchanged.
    EXPECT_EQ(doc.ExportBin(RowLayout(32, 4)), 0);
    EXPECT_EQ(doc.ExportData(), first);

    // Selection and other flags play no part.
    SetCell(doc, 5, CELL_SELECTED);
    // A selected cell and an extra high flag on cell 3 leave every value flag as it was.
    SetCell(doc, 3, CELL_VALUE | 0x80);
    EXPECT_EQ(doc.ExportBin(RowLayout(32, 4)), 0);

    // A value change exports anew; new cells of the same count and the same values do not.
    SetCell(doc, 4, CELL_VALUE);
    EXPECT_EQ(doc.ExportBin(RowLayout(32, 4)), 8);
    const std::vector<uint8_t> second = doc.ExportData();
    // HeldCells copies the current cells, so the replacement holds the same values and writes 0.
    ReplaceCells(doc, HeldCells(doc));
    EXPECT_EQ(doc.ExportBin(RowLayout(32, 4)), 0);
    EXPECT_EQ(doc.ExportData(), second);

    // Another length always replaces the cache, even when it holds only zeros.
    ReplaceCells(doc, std::vector<uint8_t>(72, 0));
    // 72 / 8 = 9 bytes written.
    EXPECT_EQ(doc.ExportBin(RowLayout(32, 4)), 9);
    EXPECT_EQ(doc.ExportLen(), 9);
    EXPECT_EQ(doc.ExportData().size(), 9u);
}

TEST(ExportTest, ZeroDivisorsRaiseDivisionByZeroAndKeepTheCache) {
    struct Case {
        int32_t bitsPerRow, bitsPerOutput;
    };
    // A zero column width, a zero row width, and row widths that divide to 0 outputs: 4 / 8 = 0
    // and -5 / 10 = 0 under C++ truncation.
    for (const Case& c : {Case{32, 0}, Case{0, 4}, Case{4, 8}, Case{-5, 10}, Case{0, -3}}) {
        Document doc = DocumentWithCells(64);
        SetCell(doc, 0, CELL_VALUE);
        ASSERT_EQ(doc.ExportBin(RowLayout(32, 4)), 8);
        const std::vector<uint8_t> cache = doc.ExportData();
        EXPECT_THROW(doc.ExportBin(RowLayout(c.bitsPerRow, c.bitsPerOutput)), DivisionByZero)
            << c.bitsPerRow << "/" << c.bitsPerOutput;
        EXPECT_EQ(doc.ExportData(), cache);
        EXPECT_EQ(doc.ExportLen(), 8);
        // The failed layout's row width is still stored, while the cache and ExportLen keep the
        // 8-byte export.
        EXPECT_EQ(doc.BitsPerRow(), c.bitsPerRow);
    }
}

TEST(ExportTest, LayoutsOutsideTheDomainAreRefused) {
    struct Case {
        int32_t bitsPerRow, bitsPerOutput;
    };
    // Negative outputs per row (-7 / 3 = -2, 7 / -3 = -2), two negative widths (-8 / -2 = 4), 1025
    // outputs, and INT32_MIN with -1 must all give the same refusal.
    for (const Case& c : {Case{-7, 3}, Case{7, -3}, Case{-8, -2}, Case{1025, 1}, Case{INT32_MIN, -1}}) {
        Document doc = DocumentWithCells(64);
        SetCell(doc, 0, CELL_VALUE);
        ASSERT_EQ(doc.ExportBin(RowLayout(32, 4)), 8);
        const std::vector<uint8_t> cache = doc.ExportData();
        try {
            doc.ExportBin(RowLayout(c.bitsPerRow, c.bitsPerOutput));
            ADD_FAILURE() << "exported with " << c.bitsPerRow << "/" << c.bitsPerOutput;
        } catch (const DivisionByZero&) {
            ADD_FAILURE() << "division by zero for " << c.bitsPerRow << "/" << c.bitsPerOutput;
        } catch (const Error& error) {
            EXPECT_STREQ(
                error.what(),
                "Cannot export with this layout: Bits per Row and Cols per Output must be 1 or more, "
                "with at most 1024 outputs per row.");
        }
        EXPECT_EQ(doc.ExportData(), cache);
    }
    Document widest = DocumentWithCells(2048);
    // Exactly 1024 outputs per row are allowed: 2048 cells give 256 bytes.
    EXPECT_EQ(widest.ExportBin(RowLayout(1024, 1)), 256);
}

// Random layouts, orders, options and cell counts against the bit-by-bit export.
TEST(ExportTest, EqualsTheBitByBitExportForRandomLayouts) {
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 400; ++round) {
        const int32_t bitsPerOutput = pick(1, 12);
        // Every third round uses a multiple of 8 outputs, so each big-endian group is exactly
        // outputs / 8 bytes.
        const int32_t outputs = round % 3 == 0 ? 8 * pick(1, 6) : pick(1, 40);
        const int32_t bitsPerRow =
            outputs * bitsPerOutput + (round % 4 == 0 ? pick(0, bitsPerOutput - 1) : 0);
        std::vector<uint8_t> cells(static_cast<size_t>(pick(8, 3000)));
        // Mask 0x85 mixes several flags; ReferenceExport tests only CELL_VALUE, so the others must
        // not matter.
        for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() & 0x85);
        ExportOptions options;
        // Values 2 and 5 check that any nonzero flag turns a reversal on.
        options.ReverseOutputs = pick(0, 2);
        options.ReverseWithinOutCol = pick(0, 1) * 5;
        options.EndianMode = pick(0, 1);
        // Only entries below OutputsPerRow are read, since the entry index is col % OutputsPerRow.
        std::shuffle(options.OutputBitOrder.begin(), options.OutputBitOrder.begin() + outputs, random);
        // Every fifth round one entry may fall outside 0..outputs - 1, so its sources leave the
        // row.
        if (round % 5 == 0) options.OutputBitOrder[static_cast<size_t>(pick(0, outputs - 1))] = pick(-50, 80);
        Document doc = DocumentWith(std::move(cells), options);
        doc.ExportBin(RowLayout(bitsPerRow, bitsPerOutput));
        ASSERT_EQ(doc.OutputsPerRow(), bitsPerRow / bitsPerOutput);
        ASSERT_EQ(doc.ExportData(), ReferenceExport(doc))
            << "round " << round << ": " << bitsPerRow << "/" << bitsPerOutput << ", " << doc.BinDataLen()
            << " cells";
    }
}

TEST(ExportTest, CellsOfEarlierLargerContentAreNeverRead) {
    // After a replacement by fewer cells, the cells the document held before count as absent.
    Document doc = DocumentWith(Ones(32), ExportOptions{.EndianMode = 0});
    ASSERT_EQ(exportOf(doc, RowLayout(16, 2)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    ReplaceCells(doc, Ones(24));
    // After shrinking to 24 cells, row 1 reads cells 16..30 and only 16, 18, 20, 22 count, giving
    // 0x0F again.
    EXPECT_EQ(exportOf(doc, RowLayout(16, 2)), (std::vector<uint8_t>{0xFF, 0xFF, 0x0F}));
    EXPECT_EQ(doc.ExportLen(), 3);
}

// Re-exporting only the bytes of changed cells gives what a whole export gives.
TEST(ExportTest, ExportOfChangedCellsEqualsAWholeExport) {
    std::mt19937 random(99);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 60; ++round) {
        const int32_t bitsPerOutput = pick(1, 9);
        const int32_t outputs = pick(1, 24);
        const Layout layout = RowLayout(outputs * bitsPerOutput + pick(0, 3), bitsPerOutput);
        ExportOptions options;
        options.ReverseOutputs = pick(0, 1);
        options.ReverseWithinOutCol = pick(0, 1);
        options.EndianMode = pick(0, 1);
        if (round % 4 == 0) options.OutputBitOrder[0] = pick(-3, 30);
        Document doc = DocumentWith(std::vector<uint8_t>(static_cast<size_t>(pick(100, 2000)), 0), options);
        // A copy that gets the same edits and a full ExportBin each step, giving the expected
        // bytes and return value.
        Document whole = doc;
        doc.ExportBin(layout);
        whole.ExportBin(layout);
        for (int step = 0; step < 20; ++step) {
            std::vector<int32_t> changed;
            for (int i = pick(0, 4); i > 0; --i) {
                // Indices -2, -1 and past the end go into the list but change no cell, so
                // ExportBinChanged must accept names outside the cells.
                const int32_t cell = pick(-2, doc.BinDataLen() + 1);
                changed.push_back(cell);
                if (cell < 0 || cell >= doc.BinDataLen()) continue;
                const uint8_t flags = static_cast<uint8_t>(doc.Cells()[static_cast<size_t>(cell)] ^
                                                           (pick(0, 1) ? CELL_VALUE : CELL_SELECTED));
                SetCell(doc, cell, flags);
                SetCell(whole, cell, flags);
            }
            const std::vector<uint8_t> before = doc.ExportData();
            ExportChange change;
            const int32_t result = doc.ExportBinChanged(layout, changed, change);
            const int32_t expected = whole.ExportBin(layout);
            ASSERT_EQ(doc.ExportData(), whole.ExportData()) << "round " << round << " step " << step;
            ASSERT_EQ(result, expected) << "round " << round << " step " << step;
            ASSERT_FALSE(change.whole);
            for (size_t i = 0; i < before.size(); ++i) {
                const bool listed =
                    std::binary_search(change.bytes.begin(), change.bytes.end(), static_cast<int32_t>(i));
                ASSERT_EQ(listed, before[i] != doc.ExportData()[i]) << "byte " << i;
            }
        }
    }
}

TEST(ExportTest, ExportOfChangedCellsFallsBackToAWholeExport) {
    Document doc = DocumentWithCells(64);
    ExportChange change;
    // Nothing exported yet: everything is exported.
    EXPECT_EQ(doc.ExportBinChanged(RowLayout(32, 4), {}, change), 8);
    EXPECT_TRUE(change.whole);
    // Nothing changed, so 0 bytes and not whole.
    EXPECT_EQ(doc.ExportBinChanged(RowLayout(32, 4), {}, change), 0);
    EXPECT_FALSE(change.whole);
    // A changed option re-exports all.
    SetCell(doc, 1, CELL_VALUE);
    ChangeOptions(doc, [](ExportOptions& options) { options.ReverseOutputs = 1; });
    // The value edit on cell 1 is named nowhere, yet the option change re-exports everything;
    // `reference` shows the bytes equal a whole export.
    EXPECT_EQ(doc.ExportBinChanged(RowLayout(32, 4), {}, change), 8);
    EXPECT_TRUE(change.whole);
    Document reference = doc;
    reference.ExportBin(RowLayout(32, 4));
    EXPECT_EQ(doc.ExportData(), reference.ExportData());
    // New cells from a loader re-export all, even with no cell named.
    ReplaceCells(doc, std::vector<uint8_t>(64, 0));
    EXPECT_EQ(doc.ExportBinChanged(RowLayout(32, 4), {}, change), 8);
    EXPECT_EQ(doc.ExportData(), std::vector<uint8_t>(8, 0));
    // The same errors as a whole export.
    EXPECT_THROW(doc.ExportBinChanged(RowLayout(32, 0), {}, change), DivisionByZero);
    // A negative row width is refused with the same Error as a whole export.
    EXPECT_THROW(doc.ExportBinChanged(RowLayout(-32, 4), {}, change), Error);
}

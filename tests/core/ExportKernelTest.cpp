#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ExportMap.h"

using namespace zandrel;

namespace {

/// The source cell of output bit `bit`, straight from the layout's definition, or -1 when it
/// lies outside the cells.
int32_t referenceSource(const ExportLayout& layout, int64_t bit, size_t cellCount) {
    const int64_t bitsPerRow = layout.BitsPerRow, outputs = layout.OutputsPerRow;
    const int64_t row = bit / bitsPerRow, col = bit % bitsPerRow;
    int64_t k = col / outputs;
    int64_t c = layout.OutputBitOrder[static_cast<size_t>(col % outputs)];
    if (layout.ReverseOutputs) c = outputs - 1 - c;
    if (layout.ReverseWithinOutCol) k = int64_t{layout.BitsPerOutput} - 1 - k;
    // Signed 32-bit arithmetic: the exact value modulo 2^32.
    const int32_t source =
        static_cast<int32_t>(static_cast<uint32_t>(row * bitsPerRow + c * layout.BitsPerOutput + k));
    return source >= 0 && static_cast<size_t>(source) < cellCount ? source : -1;
}

/// Where the byte of output bits 8p .. 8p + 7 ends up: big endian reverses each whole group.
int32_t referencePosition(const ExportLayout& layout, int32_t p, int32_t byteCount) {
    const int32_t group = (layout.OutputsPerRow + 7) / 8;
    const int32_t start = p / group * group;
    if (!layout.BigEndian || start + group > byteCount) return p;
    return start + group - 1 - (p - start);
}

std::vector<uint8_t> referenceExport(const ExportLayout& layout, const std::vector<uint8_t>& cells,
                                     int32_t byteCount) {
    std::vector<uint8_t> out(static_cast<size_t>(byteCount), 0);
    for (int64_t bit = 0; bit < int64_t{byteCount} * 8; ++bit) {
        const int32_t source = referenceSource(layout, bit, cells.size());
        if (source >= 0 && (cells[static_cast<size_t>(source)] & 1) != 0)
            out[static_cast<size_t>(referencePosition(layout, static_cast<int32_t>(bit / 8), byteCount))] |=
                static_cast<uint8_t>(1u << (bit % 8));
    }
    return out;
}

/// One export to check: a layout, its cells and the number of bytes to export.
struct ExportCase {
    ExportLayout layout;
    std::vector<uint8_t> cells;
    int32_t byteCount = 0;
};

std::string describe(const ExportCase& c) {
    const ExportLayout& layout = c.layout;
    std::ostringstream text;
    text << "BitsPerRow " << layout.BitsPerRow << ", BitsPerOutput " << layout.BitsPerOutput
         << ", OutputsPerRow " << layout.OutputsPerRow << ", ReverseOutputs " << layout.ReverseOutputs
         << ", ReverseWithinOutCol " << layout.ReverseWithinOutCol << ", BigEndian " << layout.BigEndian
         << ", " << c.cells.size() << " cells, " << c.byteCount << " bytes, order";
    for (size_t b = 0; b < std::min<size_t>(layout.OutputBitOrder.size(), 16); ++b)
        text << ' ' << layout.OutputBitOrder[b];
    if (layout.OutputBitOrder.size() > 16) text << " ...";
    return text.str();
}

::testing::AssertionResult sameBytes(const std::vector<uint8_t>& actual,
                                     const std::vector<uint8_t>& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size();
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (a == actual.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "byte " << (a - actual.begin()) << " is " << int{*a} << ", expected " << int{*e};
}

/// Calls `check` with random cases (fixed seed) chosen so that every inner loop of the export
/// runs: each output count 1 .. 64 (every big-endian group size 1 .. 8) and wider ones up to
/// 130, among them every multiple of 8 up to 128 (the byte-tile kernels for words of 1 .. 16
/// bytes). For each count, the repetitions go through both reversals within the output column,
/// both byte orders, and column counts short of 8 words per row, of 8 .. 15 words and of 16 or
/// more (the 16-word, 8-word and single-word kernels). Rows may end in a partial word, the
/// cells may stop inside a row or at its end, and the byte count may fall short of the cells
/// or pass them. `check` returns false to stop.
template <typename Check>
void forEachRandomCase(Check check) {
    std::vector<int32_t> outputCounts;
    for (int32_t outputs = 1; outputs <= 64; ++outputs) outputCounts.push_back(outputs);
    for (int32_t outputs = 72; outputs <= 128; outputs += 8) outputCounts.push_back(outputs);
    for (int32_t outputs : {65, 66, 79, 100, 121, 127, 129, 130}) outputCounts.push_back(outputs);

    std::mt19937 random(0x5eed2024);
    auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    struct ColumnRange {
        int32_t low, high;
    };
    const ColumnRange columnRanges[] = {{1, 7}, {8, 15}, {16, 40}};

    for (const int32_t outputs : outputCounts) {
        // The byte-tile kernels need clean rows of whole words, so their counts get more tries.
        const int reps = outputs % 8 == 0 ? 48 : 24;
        for (int rep = 0; rep < reps; ++rep) {
            ExportCase c;
            ExportLayout& layout = c.layout;
            layout.OutputsPerRow = outputs;
            layout.ReverseWithinOutCol = (rep & 1) != 0;
            layout.BigEndian = (rep & 2) != 0;
            layout.ReverseOutputs = pick(0, 1) != 0;
            const ColumnRange columns = columnRanges[rep / 4 % 3];
            const int32_t bitsPerOutput = pick(columns.low, columns.high);
            layout.BitsPerOutput = bitsPerOutput;

            switch (pick(0, 5)) {
                case 3:  // a partial last word of any length
                    layout.BitsPerRow = outputs * bitsPerOutput + pick(0, bitsPerOutput - 1);
                    break;
                case 4:  // a partial last word of whole bytes
                    layout.BitsPerRow = outputs * bitsPerOutput +
                                        (bitsPerOutput > 8 ? 8 * pick(1, (bitsPerOutput - 1) / 8) : 0);
                    break;
                case 5: {
                    // Any row length: rows that overlap the next one's cells, or skip cells.
                    const int32_t rowBits = pick(1, 2 * outputs * bitsPerOutput);
                    layout.BitsPerRow = pick(0, 1) != 0 ? (rowBits + 7) / 8 * 8 : rowBits;
                    break;
                }
                default:
                    layout.BitsPerRow = outputs * bitsPerOutput;
            }

            layout.OutputBitOrder.resize(static_cast<size_t>(outputs));
            for (int32_t b = 0; b < outputs; ++b) layout.OutputBitOrder[static_cast<size_t>(b)] = b;
            switch (pick(0, 7)) {
                case 0:  // the identity order
                    break;
                case 1:  // an order that is no permutation, pointing anywhere
                    for (int n = pick(1, 3); n > 0; --n) {
                        const int32_t wild[] = {pick(-50, 3 * outputs), INT32_MAX, INT32_MIN, 1 << 30};
                        layout.OutputBitOrder[static_cast<size_t>(pick(0, outputs - 1))] = wild[pick(0, 3)];
                    }
                    break;
                default:
                    std::shuffle(layout.OutputBitOrder.begin(), layout.OutputBitOrder.end(), random);
            }

            const int32_t rowBits = layout.BitsPerRow;
            const int32_t wholeRows = pick(0, 7) == 0 ? 0 : pick(1, 4);
            const int32_t partRow = pick(0, 1) != 0 ? 0 : pick(0, rowBits - 1);
            const int32_t cellCount = std::max(8, wholeRows * rowBits + partRow);
            c.cells.resize(static_cast<size_t>(cellCount));
            for (uint8_t& cell : c.cells) cell = static_cast<uint8_t>(random());  // only bit 0 counts
            c.byteCount = cellCount / 8;
            switch (pick(0, 7)) {
                case 6:
                    c.byteCount = pick(0, cellCount / 8);
                    break;
                case 7:
                    c.byteCount += pick(1, rowBits / 8 + 8);
                    break;
                default:
                    break;
            }
            if (!check(c)) return;
        }
    }
}

}  // namespace

TEST(ExportKernelTest, EqualsTheBitByBitExportOnEveryPath) {
    std::mt19937 random(17);
    forEachRandomCase([&](const ExportCase& c) {
        const int32_t cellCount = static_cast<int32_t>(c.cells.size());
        const ExportMap map(c.layout);
        const std::vector<uint8_t> expected = referenceExport(c.layout, c.cells, c.byteCount);
        std::vector<uint8_t> out(static_cast<size_t>(c.byteCount), 0xA5);  // every byte must be written
        map.exportAll(c.cells.data(), cellCount, c.byteCount, out.data());
        EXPECT_TRUE(sameBytes(out, expected)) << describe(c);
        if (::testing::Test::HasFailure()) return false;

        // Single bytes: the first, the last and a few others.
        if (c.byteCount == 0) return true;
        std::vector<int32_t> sample = {0, c.byteCount - 1};
        for (int n = 0; n < 8; ++n)
            sample.push_back(std::uniform_int_distribution<int32_t>(0, c.byteCount - 1)(random));
        for (const int32_t index : sample)
            EXPECT_EQ(map.exportByte(c.cells.data(), cellCount, c.byteCount, index),
                      expected[static_cast<size_t>(index)])
                << "byte " << index << ": " << describe(c);
        return !::testing::Test::HasFailure();
    });
}

// The bytes that a cell feeds are those that take one of their bits from it.
TEST(ExportKernelTest, BytesFedByACellAreTheBytesReadingIt) {
    std::mt19937 random(29);
    forEachRandomCase([&](const ExportCase& c) {
        const int32_t cellCount = static_cast<int32_t>(c.cells.size());
        std::vector<int32_t> probes;
        for (int n = 0; n < 4; ++n)
            probes.push_back(std::uniform_int_distribution<int32_t>(0, cellCount - 1)(random));
        std::vector<std::vector<int32_t>> expected(probes.size());
        for (int64_t bit = 0; bit < int64_t{c.byteCount} * 8; ++bit) {
            const int32_t source = referenceSource(c.layout, bit, c.cells.size());
            for (size_t n = 0; n < probes.size(); ++n)
                if (probes[n] == source)
                    expected[n].push_back(
                        referencePosition(c.layout, static_cast<int32_t>(bit / 8), c.byteCount));
        }
        const ExportMap map(c.layout);
        for (size_t n = 0; n < probes.size(); ++n) {
            std::vector<int32_t> bytes;
            EXPECT_TRUE(map.bytesFedBy(probes[n], cellCount, c.byteCount, bytes));
            for (std::vector<int32_t>* list : {&bytes, &expected[n]}) {  // as sets: repeats are allowed
                std::sort(list->begin(), list->end());
                list->erase(std::unique(list->begin(), list->end()), list->end());
            }
            EXPECT_EQ(bytes, expected[n]) << "cell " << probes[n] << ": " << describe(c);
        }
        return !::testing::Test::HasFailure();
    });
}

/*
 * Tests the script export map, which packs the bits of a layout script's words into bytes, against
 * the reference that exports one bit at a time. Random maps of every shape are built from a fixed
 * seed. Each one is exported whole and byte by byte, and the bytes each cell feeds are compared
 * with the reference's feeds. Another test flips cells and re-exports only the bytes those cells
 * feed. Fixed word values check byte order, inversion and bit orders, and further tests cover
 * cells without data, cells past the cell count, and maps the constructor refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LayoutScriptSupport.h"
#include "ScriptExportReference.h"
#include "core/Errors.h"
#include "core/LayoutScript.h"
#include "core/ScriptExport.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// The buffer starts filled with 0xCC rather than 0, so any byte that exportAll fails to write
// differs from the reference's zeros and fails the comparison.
std::vector<uint8_t> exportAll(const ScriptExportMap& exportMap, const std::vector<uint8_t>& cells) {
    std::vector<uint8_t> out(static_cast<size_t>(exportMap.byteCount()), 0xCC);
    exportMap.exportAll(cells.data(), static_cast<int32_t>(cells.size()), out.data());
    return out;
}

// Exported bit e takes word bit e, for e from 0 to wordBits - 1.
std::vector<int32_t> identityOrder(int32_t wordBits) {
    std::vector<int32_t> order(static_cast<size_t>(wordBits));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// One generated map with its bit order and cell flags. shape names the way cellOfBit was filled
// and is used only in failure messages.
struct RandomCase {
    ScriptLayoutMap map;
    std::vector<int32_t> order;
    std::vector<uint8_t> cells;  // exactly the cells that exist
    std::string shape;
};

// The text includes at most the first 12 order entries, so a 64-bit order does not swamp the
// message.
std::string describe(const RandomCase& c) {
    std::ostringstream text;
    text << c.shape << ", " << c.map.words << " words of " << c.map.wordBits << " bits, "
         << (c.map.bigEndian ? "big" : "little") << (c.map.invert ? ", inverted" : "") << ", "
         << c.cells.size() << " of " << c.map.gridCells << " cells, order";
    for (size_t i = 0; i < std::min<size_t>(c.order.size(), 12); ++i) text << ' ' << c.order[i];
    return text.str();
}

/// Random maps (fixed seed) of every shape the export treats apart: words of 1 to 64 bits fed
/// by runs of neighbouring cells up or down, by cells a column apart (words forwards or
/// backwards), by scattered or shared cells, with bits that have no cell; fewer words than a group of 8
/// or several groups; cell counts that stop inside the grid; orders that are the identity,
/// reversed, shuffled, byte-swapped, or hold entries out of range and repeated.
RandomCase randomCase(std::mt19937& random) {
    // Both bounds are inclusive, so pick(0, 2) == 0 is a one-in-three chance.
    auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    static const int32_t kWidths[] = {1, 8, 12, 13, 16, 32, 64};
    RandomCase c;
    ScriptLayoutMap& map = c.map;
    // One case in three takes any width from 1 to 64. The rest use the listed widths, which
    // include a single bit, whole bytes, and 12 and 13, which end partway through a second byte.
    map.wordBits = pick(0, 2) == 0 ? pick(1, 64) : kWidths[pick(0, 6)];
    // One case in four has 1 to 7 words, fewer than a group of 8. The rest have 8 to 70 words,
    // several groups.
    map.words = pick(0, 3) == 0 ? pick(1, 7) : pick(8, 70);
    map.bigEndian = pick(0, 1) != 0;
    map.invert = pick(0, 1) != 0;
    const int32_t wordBits = map.wordBits, words = map.words;
    const int32_t spare = pick(0, 20);  // grid cells that feed nothing
    // The grid holds one cell per word bit plus the spare ones. In runs up the spare cells are
    // cells 0 .. spare - 1. Runs down and both column shapes use cells 0 .. words * wordBits - 1
    // and leave the spare ones at the end. Scattered cells fall anywhere.
    map.gridCells = words * wordBits + spare;
    // Every bit starts with no cell, marked -1. Each shape overwrites every entry, so -1 survives
    // only where the holes or shared shapes choose it.
    map.cellOfBit.assign(static_cast<size_t>(words * wordBits), -1);
    static const char* const kShapes[] = {"runs up",
                                          "runs down",
                                          "a column apart",
                                          "scattered",
                                          "holes",
                                          "a column apart, words backwards",
                                          "cells shared by word bits"};
    const int32_t shape = pick(0, 6);
    c.shape = kShapes[shape];
    std::vector<int32_t> scattered(static_cast<size_t>(map.gridCells));
    std::iota(scattered.begin(), scattered.end(), 0);
    // A shuffle of all grid cells. The scattered shape takes its first words * wordBits entries,
    // which gives each bit a distinct cell and leaves the spare ones at random places.
    std::shuffle(scattered.begin(), scattered.end(), random);
    for (int32_t w = 0; w < words; ++w)
        for (int32_t b = 0; b < wordBits; ++b) {
            int32_t cell = 0;
            if (shape == 0) cell = spare + w * wordBits + b;
            if (shape == 1) cell = w * wordBits + (wordBits - 1 - b);
            // The same bit of neighbouring words lies in neighbouring cells, and a word's bits lie
            // `words` cells apart. For example, with 10 words, bit 2 of word 3 is cell 2 * 10 + 3
            // = 23.
            if (shape == 2) cell = b * words + w;
            if (shape == 3) cell = scattered[static_cast<size_t>(w * wordBits + b)];
            // Roughly one bit in five gets no cell.
            if (shape == 4) cell = pick(0, 4) == 0 ? -1 : w * wordBits + b;
            if (shape == 5) cell = b * words + (words - 1 - w);
            // A map made by hand may feed several word bits from one cell.
            if (shape == 6) cell = pick(-1, map.gridCells / 4);
            map.cellOfBit[static_cast<size_t>(w * wordBits + b)] = cell;
        }

    c.order = identityOrder(wordBits);
    const int32_t orderKind = pick(0, 6);  // 0, 5 and 6: the identity
    if (orderKind == 1) std::reverse(c.order.begin(), c.order.end());
    if (orderKind == 2) std::shuffle(c.order.begin(), c.order.end(), random);
    if (orderKind == 3)
        for (int32_t& entry : c.order) entry = pick(-2, wordBits + 1);
    if (orderKind == 4)  // the two bytes of each 16 bits swapped
        for (int32_t e = 0; e < wordBits; ++e)
            if ((e ^ 8) < wordBits) c.order[static_cast<size_t>(e)] = e ^ 8;
    // The count is taken after the table is complete, so it agrees with cellOfBit as the
    // constructor receives it.
    map.bitsWithoutCell = std::count(map.cellOfBit.begin(), map.cellOfBit.end(), -1);

    // One case in three has every grid cell. Otherwise the count is anything from 0 to gridCells,
    // so some bits' cells may not exist.
    const int32_t cellCount = pick(0, 2) == 0 ? map.gridCells : pick(0, map.gridCells);
    c.cells.resize(static_cast<size_t>(cellCount));
    for (uint8_t& cell : c.cells) cell = static_cast<uint8_t>(random());  // the other flags vary too
    return c;
}

}  // namespace

// For each case, the whole export must equal the reference, each byte from exportByte must equal
// the same byte of the whole export, and bytesFedBy must match the reference feeds for every cell
// from -1 to gridCells.
TEST(ScriptExportTest, RandomMapsMatchTheReference) {
    std::mt19937 random(0x5c21b7);
    for (int i = 0; i < 600; ++i) {
        const RandomCase c = randomCase(random);
        const ScriptExportMap exportMap(c.map, c.order);
        const std::vector<uint8_t> expected = ReferenceScriptExport(c.map, c.order, c.cells);
        const std::vector<uint8_t> actual = exportAll(exportMap, c.cells);
        ASSERT_EQ(actual, expected) << describe(c);
        const int32_t cellCount = static_cast<int32_t>(c.cells.size());
        for (int32_t index = 0; index < exportMap.byteCount(); ++index)
            ASSERT_EQ(exportMap.exportByte(c.cells.data(), cellCount, index),
                      actual[static_cast<size_t>(index)])
                << describe(c) << ", byte " << index;
        const std::vector<std::vector<int32_t>> feeds = ReferenceScriptFeeds(c.map, c.order);
        for (int32_t cell = -1; cell <= c.map.gridCells; ++cell) {
            std::vector<int32_t> bytes = {-7};  // bytesFedBy appends
            exportMap.bytesFedBy(cell, bytes);
            // The expected list starts with the same sentinel, so a bytesFedBy that cleared the
            // vector instead of appending would fail.
            std::vector<int32_t> expectedBytes = {-7};
            // Cells -1 and gridCells lie outside the grid, so they must add nothing after the
            // sentinel.
            if (cell >= 0 && cell < c.map.gridCells) {
                const std::vector<int32_t>& fed = feeds[static_cast<size_t>(cell)];
                expectedBytes.insert(expectedBytes.end(), fed.begin(), fed.end());
            }
            ASSERT_EQ(bytes, expectedBytes) << describe(c) << ", cell " << cell;
        }
    }
}

// Flipping one cell changes only bytes that bytesFedBy names, and re-exporting those bytes alone
// gives the whole new export.
TEST(ScriptExportTest, ReExportingTheBytesOfAnEditedCell) {
    std::mt19937 random(77);
    for (int i = 0; i < 100; ++i) {
        RandomCase c = randomCase(random);
        // With no cells there is nothing to flip, and the modulo below would divide by zero.
        if (c.cells.empty()) continue;
        const ScriptExportMap exportMap(c.map, c.order);
        std::vector<uint8_t> bytes = exportAll(exportMap, c.cells);
        for (int edit = 0; edit < 20; ++edit) {
            // XOR with 1 flips only the value flag of a cell that exists.
            const auto cell = static_cast<int32_t>(random() % c.cells.size());
            c.cells[static_cast<size_t>(cell)] ^= 1;
            std::vector<int32_t> fed;
            exportMap.bytesFedBy(cell, fed);
            // Only the bytes that bytesFedBy names are rewritten. A changed byte missing from that
            // list would keep its stale value and fail the comparison.
            for (const int32_t index : fed)
                bytes[static_cast<size_t>(index)] =
                    exportMap.exportByte(c.cells.data(), static_cast<int32_t>(c.cells.size()), index);
            // bytes is never rebuilt between edits, so each edit must be correct on top of all the
            // earlier incremental updates.
            ASSERT_EQ(bytes, exportAll(exportMap, c.cells)) << describe(c) << ", cell " << cell;
        }
    }
}

// Words given by their values: the script puts word w in row w, bit b in column b.
TEST(ScriptExportTest, WordsAsBytes) {
    // settings is extra script text placed after word_bits, and bytes is the whole expected
    // export.
    struct Case {
        const char* name;
        int32_t wordBits;
        const char* settings;
        std::vector<uint64_t> values;
        std::vector<int32_t> order;  // empty: the identity
        std::vector<uint8_t> bytes;
    };
    // A 12-bit word takes (12 + 7) / 8 = 2 bytes, with its top 4 bits in the upper byte. So 0xABC
    // gives 0x0A 0xBC when nothing is set, and 0xBC 0x0A with endian = 'little'. Inverting 0x000
    // sets only the 12 word bits, giving 0x0F 0xFF.
    const std::vector<Case> cases = {
        {"8 bits", 8, "", {0x01, 0xA5}, {}, {0x01, 0xA5}},
        {"1 bit", 1, "", {1, 0, 1}, {}, {0x01, 0x00, 0x01}},
        {"12 bits, big endian", 12, "", {0xABC, 0x123}, {}, {0x0A, 0xBC, 0x01, 0x23}},
        {"12 bits, little endian", 12, "endian = 'little'", {0xABC}, {}, {0xBC, 0x0A}},
        {"13 bits", 13, "", {0x1ABC}, {}, {0x1A, 0xBC}},
        {"16 bits, little endian", 16, "endian = 'little'", {0x1234}, {}, {0x34, 0x12}},
        {"32 bits", 32, "", {0xDEADBEEF}, {}, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"32 bits, little endian", 32, "endian = 'little'", {0xDEADBEEF}, {}, {0xEF, 0xBE, 0xAD, 0xDE}},
        {"64 bits", 64, "", {0x0123456789ABCDEF}, {}, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"64 bits, little endian",
         64,
         "endian = 'little'",
         {0x0123456789ABCDEF},
         {},
         {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
        {"inverted", 8, "invert = true", {0x0F, 0xFF}, {}, {0xF0, 0x00}},
        {"inverted 12 bits keep their unused high bits 0", 12, "invert = true", {0x000}, {}, {0x0F, 0xFF}},
        {"order reversed", 8, "", {0x01, 0x30}, {7, 6, 5, 4, 3, 2, 1, 0}, {0x80, 0x0C}},
        {"order entries out of range give 0", 8, "", {0xFF}, {0, 1, 2, 3, 4, 5, -1, 8}, {0x3F}},
        {"order repeating a bit", 12, "", {0x001}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x0F, 0xFF}},
    };
    // Order traces: reversing 0x30 moves word bits 4 and 5 to exported bits 3 and 2, giving 0x0C.
    // Entries -1 and 8 leave exported bits 6 and 7 at 0, so 0xFF gives 0x3F. Twelve zeros copy bit
    // 0 of 0x001 into every exported bit, giving 0xFFF.
    for (const Case& c : cases) {
        const std::string script = "word_bits = " + std::to_string(c.wordBits) + "\n" + c.settings +
                                   "\nfunction cell_to_bit(r, c) return r, c end\n";
        const auto cols = c.wordBits;
        // The grid has one row of wordBits cells per value.
        const ScriptLayoutMap map = MapOf(script, static_cast<int32_t>(c.values.size()) * cols, cols);
        std::vector<uint8_t> cells;
        // The cells follow the rows in order, one value after another, lowest bit first, each cell
        // 0 or 1.
        for (const uint64_t value : c.values)
            for (int32_t b = 0; b < c.wordBits; ++b) cells.push_back(static_cast<uint8_t>((value >> b) & 1));
        const ScriptExportMap exportMap(map, c.order.empty() ? identityOrder(c.wordBits) : c.order);
        EXPECT_EQ(exportMap.byteCount(), static_cast<int32_t>(c.bytes.size())) << c.name;
        EXPECT_EQ(exportAll(exportMap, cells), c.bytes) << c.name;
    }
}

TEST(ScriptExportTest, CellsWithoutDataAndBeyondTheCountGiveZero) {
    const std::vector<int32_t> order = identityOrder(8);
    // Column 3 holds no data; with invert, that bit stays 0 and the others become 1.
    const ScriptLayoutMap holes = MapOf(
        "word_bits = 8\ninvert = true\nfunction cell_to_bit(r, c) if c ~= 3 then return r, c end end", 8, 8);
    // Only one word exists, and only its column-3 bit lacks a cell.
    EXPECT_EQ(holes.bitsWithoutCell, 1);
    EXPECT_EQ(exportAll(ScriptExportMap(holes, order), std::vector<uint8_t>(8, 0)),
              (std::vector<uint8_t>{0xF7}));

    // 12 cells in rows of 8: cells 12 .. 15 of word 1 do not exist and give 0 even inverted.
    const ScriptLayoutMap partial =
        MapOf("word_bits = 8\ninvert = true\nfunction cell_to_bit(r, c) return r, c end", 12, 8);
    // Word 0 has all 8 cells and inverts to 0xFF. Word 1 has only cells 8 .. 11, its bits 0 .. 3,
    // so it gives 0x0F.
    EXPECT_EQ(exportAll(ScriptExportMap(partial, order), std::vector<uint8_t>(12, 0)),
              (std::vector<uint8_t>{0xFF, 0x0F}));

    // Only flag 0x01 is the value.
    const ScriptLayoutMap plain = MapOf("word_bits = 8\nfunction cell_to_bit(r, c) return r, c end", 8, 8);
    // 0xFE sets every flag except 0x01, so every bit reads 0.
    EXPECT_EQ(exportAll(ScriptExportMap(plain, order), std::vector<uint8_t>(8, 0xFE)),
              (std::vector<uint8_t>{0x00}));
}

// Four kinds of map are refused: an order whose length differs from wordBits, a cellOfBit table
// shorter than words * wordBits, a cell number below -1, and word widths of 0, 65 or -1.
TEST(ScriptExportTest, InconsistentMapsAreRefused) {
    ScriptLayoutMap map;
    map.wordBits = 8;
    map.words = 2;
    map.cellOfBit = std::vector<int32_t>(16, -1);
    // A map whose bits all lack a cell is still accepted.
    EXPECT_NO_THROW(ScriptExportMap(map, identityOrder(8)));
    EXPECT_THROW(ScriptExportMap(map, identityOrder(7)), Error);

    ScriptLayoutMap shortTable = map;
    shortTable.cellOfBit.pop_back();
    EXPECT_THROW(ScriptExportMap(shortTable, identityOrder(8)), Error);

    ScriptLayoutMap badCell = map;
    // -1 means no cell, but -2 is refused.
    badCell.cellOfBit[3] = -2;
    EXPECT_THROW(ScriptExportMap(badCell, identityOrder(8)), Error);

    for (const int32_t wordBits : {0, 65, -1}) {
        ScriptLayoutMap badWidth = map;
        badWidth.wordBits = wordBits;
        EXPECT_THROW(ScriptExportMap(badWidth, identityOrder(64)), Error) << wordBits;
    }
}

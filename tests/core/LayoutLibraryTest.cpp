// The layout scripts of layouts/: each against the grid worked by hand in its header comment,
// and columns.lua against the program's standard export.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LayoutScriptSupport.h"
#include "core/Errors.h"
#include "core/ExportMap.h"
#include "core/LayoutScript.h"
#include "core/ScriptExport.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

std::string readLayout(const std::string& file) {
    const std::string path = std::string(ZANDREL_LAYOUTS_DIR) + "/" + file;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ScriptLayoutMap layoutMap(const std::string& file, int32_t bits, int32_t cols, ScriptParams params = {}) {
    return BuildScriptLayoutMap(LayoutScript{file, readLayout(file), std::move(params)}, bits, cols);
}

/// The words of a map as the header comments write them: for each word its cells as letters
/// (cell 0 is 'a', row after row), from its highest bit down to bit 0; '-' for a bit that no
/// cell feeds.
std::vector<std::string> wordsAsLetters(const ScriptLayoutMap& map) {
    std::vector<std::string> words;
    for (int32_t w = 0; w < map.words; ++w) {
        std::string word;
        for (int32_t b = map.wordBits - 1; b >= 0; --b) {
            const int32_t cell = map.cellOfBit[static_cast<size_t>(w * map.wordBits + b)];
            word += cell < 0 ? '-' : static_cast<char>('a' + cell);
        }
        words.push_back(word);
    }
    return words;
}

std::vector<int32_t> identityOrder(int32_t n) {
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

std::vector<uint8_t> scriptExport(const ScriptLayoutMap& map, const std::vector<uint8_t>& cells) {
    const ScriptExportMap exportMap(map, identityOrder(map.wordBits));
    std::vector<uint8_t> out(static_cast<size_t>(exportMap.byteCount()), 0xCC);
    exportMap.exportAll(cells.data(), static_cast<int32_t>(cells.size()), out.data());
    return out;
}

/// A hand-worked grid: a script on `bits` cells in rows of `cols`, with its parameters, and
/// the words it must give, written as in the script's comment.
struct LetterCase {
    const char* file;
    int32_t bits, cols;
    ScriptParams params;
    std::vector<std::string> words;
};

void expectWords(const std::vector<LetterCase>& cases) {
    for (const LetterCase& c : cases) {
        std::string described = std::string(c.file) + " on " + std::to_string(c.bits) + " cells, rows of " +
                                std::to_string(c.cols);
        for (const auto& [name, value] : c.params) described += ", " + name + " = " + value;
        try {
            const ScriptLayoutMap map = layoutMap(c.file, c.bits, c.cols, c.params);
            EXPECT_EQ(wordsAsLetters(map), c.words) << described;
        } catch (const Error& error) {
            ADD_FAILURE() << described << ": " << error.what();
        }
    }
}

/// The message a script of the library is refused with, or "(no error)".
std::string refusalOf(const std::string& file, int32_t bits, int32_t cols, ScriptParams params) {
    try {
        layoutMap(file, bits, cols, std::move(params));
    } catch (const LayoutScriptError& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace

// columns.lua is the standard export itself wherever its words fill whole bytes: whole rows of
// random cells, several row widths and column group widths, both endians.
TEST(LayoutLibraryTest, ColumnsEqualsTheStandardExport) {
    struct Case {
        int32_t bitsPerRow, bitsPerOutput;
    };
    const std::vector<Case> cases = {
        {8, 1},  {16, 2},  {32, 4},  {64, 8},    {128, 16},  // 8 outputs a row
        {16, 1}, {32, 2},  {64, 4},  {256, 16},              // 16
        {32, 1}, {64, 2},  {128, 4}, {1024, 32},             // 32
        {64, 1}, {128, 2},                                   // 64
    };
    std::mt19937 random(2024);
    for (const Case& c : cases) {
        const int32_t outputs = c.bitsPerRow / c.bitsPerOutput;
        for (const int32_t rowCount : {1, 3, 8}) {
            for (const bool bigEndian : {true, false}) {
                const int32_t cellCount = c.bitsPerRow * rowCount;
                std::vector<uint8_t> cells(static_cast<size_t>(cellCount));
                for (uint8_t& cell : cells)
                    // Flags other than the value bit must not matter.
                    cell = static_cast<uint8_t>(random() & 0x0F);

                ExportLayout layout;
                layout.BitsPerRow = c.bitsPerRow;
                layout.BitsPerOutput = c.bitsPerOutput;
                layout.OutputsPerRow = outputs;
                layout.BigEndian = bigEndian;
                layout.OutputBitOrder = identityOrder(outputs);
                const ExportMap standard(layout);
                std::vector<uint8_t> expected(static_cast<size_t>(cellCount / 8));
                standard.exportAll(cells.data(), cellCount, static_cast<int32_t>(expected.size()),
                                   expected.data());

                const ScriptLayoutMap map = layoutMap("columns.lua", cellCount, c.bitsPerRow,
                                                      {{"bits_per_output", std::to_string(c.bitsPerOutput)},
                                                       {"endian", bigEndian ? "big" : "little"}});
                EXPECT_EQ(map.wordBits, outputs);
                EXPECT_EQ(map.bigEndian, bigEndian);
                EXPECT_EQ(scriptExport(map, cells), expected)
                    << "R = " << c.bitsPerRow << ", P = " << c.bitsPerOutput << ", " << rowCount << " rows, "
                    << (bigEndian ? "big" : "little") << " endian";
            }
        }
    }
}

TEST(LayoutLibraryTest, ColumnsDefaultsToBigEndianAndTwoColumnsABit) {
    const ScriptLayoutMap map = layoutMap("columns.lua", 32, 16);
    EXPECT_EQ(map.wordBits, 8);
    EXPECT_TRUE(map.bigEndian);
}

TEST(LayoutLibraryTest, TheCommentedGrids) {
    expectWords({
        // columns.lua
        {"columns.lua", 8, 4, {{"bits_per_output", "2"}}, {"ca", "db", "ge", "hf"}},
        {"columns.lua", 8, 4, {{"bits_per_output", "1"}}, {"dcba", "hgfe"}},
        {"columns.lua", 8, 4, {{"bits_per_output", "4"}}, {"a", "b", "c", "d", "e", "f", "g", "h"}},
        // down.lua
        {"down.lua", 16, 4, {{"word_bits", "4"}}, {"miea", "njfb", "okgc", "plhd"}},
        {"down.lua", 16, 4, {{"word_bits", "4"}, {"direction", "down"}}, {"miea", "njfb", "okgc", "plhd"}},
        {"down.lua", 16, 4, {{"word_bits", "4"}, {"direction", "up"}}, {"aeim", "bfjn", "cgko", "dhlp"}},
        {"down.lua", 16, 4, {{"word_bits", "2"}}, {"ea", "fb", "gc", "hd", "mi", "nj", "ok", "pl"}},
        {"down.lua",
         16,
         4,
         {{"word_bits", "2"}, {"direction", "up"}},
         {"ae", "bf", "cg", "dh", "im", "jn", "ko", "lp"}},
        // A partial band: 3 rows of 2 for words of 2 bits; the second band lacks its bits 1.
        {"down.lua", 6, 2, {{"word_bits", "2"}}, {"ca", "db", "-e", "-f"}},
        // banks.lua
        {"banks.lua", 8, 4, {{"word_bits", "2"}}, {"ba", "dc", "fe", "hg"}},
        {"banks.lua", 8, 4, {{"word_bits", "2"}, {"word_order", "across"}}, {"ba", "dc", "fe", "hg"}},
        {"banks.lua", 8, 4, {{"word_bits", "2"}, {"word_order", "down"}}, {"ba", "fe", "dc", "hg"}},
        {"banks.lua",
         12,
         6,
         {{"word_bits", "2"}, {"word_order", "down"}},
         {"ba", "hg", "dc", "ji", "fe", "lk"}},
        {"banks.lua", 16, 8, {{"word_bits", "4"}}, {"dcba", "hgfe", "lkji", "ponm"}},
        // mirrored.lua
        {"mirrored.lua", 16, 8, {{"word_bits", "2"}}, {"ba", "gh", "dc", "ef", "ji", "op", "lk", "mn"}},
        {"mirrored.lua", 8, 8, {{"word_bits", "4"}}, {"dcba", "efgh"}},
        {"mirrored.lua", 8, 8, {{"word_bits", "1"}}, {"a", "h", "b", "g", "c", "f", "d", "e"}},
        // rows.lua
        {"rows.lua", 8, 2, {{"word_bits", "2"}}, {"hg", "fe", "dc", "ba"}},
        {"rows.lua", 8, 2, {{"word_bits", "2"}, {"order", "reversed"}}, {"hg", "fe", "dc", "ba"}},
        {"rows.lua", 8, 2, {{"word_bits", "2"}, {"order", "evenodd"}}, {"ba", "fe", "dc", "hg"}},
        // An odd number of rows: rows 0, 2, 4, then 1, 3; words of 4 bits cross the rows.
        {"rows.lua", 10, 2, {{"word_bits", "4"}, {"order", "evenodd"}}, {"feba", "dcji", "--hg"}},
        {"rows.lua", 10, 2, {{"word_bits", "4"}}, {"hgji", "dcfe", "--ba"}},
        // lookup.lua
        {"lookup.lua", 8, 4, {{"columns", "1,3,0,2"}}, {"bdac", "fheg"}},
        {"lookup.lua", 8, 4, {{"columns", "1 3 0 2"}}, {"bdac", "fheg"}},
        {"lookup.lua", 16, 8, {}, {"abcdefgh", "ijklmnop"}},
        {"lookup.lua", 16, 8, {{"columns", "0,2,4,6,1,3,5,7"}}, {"hdgcfbea", "ploknjmi"}},
        // Words cross the rows when the table is longer than a row.
        {"lookup.lua", 8, 2, {{"columns", "3,2,1,0"}}, {"abcd", "efgh"}},
    });
}

// The same maps, through the export: letters stand for cells, so here the grid of the comment
// gets values and the bytes are worked out by hand.
TEST(LayoutLibraryTest, ExportsOfTheCommentedGrids) {
    struct Case {
        const char* file;
        int32_t cols;
        ScriptParams params;
        std::vector<uint8_t> cells;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        // Column 0 is 1, 0, 0, 0 from the top: 0x01 read down, 0x80 read up.
        {"down.lua", 1, {}, {1, 0, 0, 0, 0, 0, 0, 0}, {0x01}},
        {"down.lua", 1, {{"direction", "up"}}, {1, 0, 0, 0, 0, 0, 0, 0}, {0x80}},
        // 16 rows, one column: bit 8 at row 8, big endian by default.
        {"down.lua",
         1,
         {{"word_bits", "16"}},
         {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
         {0x03, 0x01}},
        // Row 0 of mirrored 8-bit words: left word 0b00000011 at its left, right word the same
        // pattern at its right.
        {"mirrored.lua", 16, {}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, {0x03, 0x03}},
        // MSB first by the default table.
        {"lookup.lua", 8, {}, {1, 0, 0, 0, 0, 0, 0, 1}, {0x81}},
        {"lookup.lua", 8, {}, {1, 1, 0, 0, 0, 0, 0, 0}, {0xC0}},
        // Rows reversed: the bottom row is word 0.
        {"rows.lua", 8, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0x01, 0x00}},
        // Banks read down: the two words of row 0 are words 0 and 2 of two rows.
        {"banks.lua",
         16,
         {{"word_order", "down"}},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
         {0x01, 0x04, 0x02, 0x08}},
    };
    for (const Case& c : cases) {
        const ScriptLayoutMap map = layoutMap(c.file, static_cast<int32_t>(c.cells.size()), c.cols, c.params);
        EXPECT_EQ(scriptExport(map, c.cells), c.bytes) << c.file;
    }
}

// What varies between chips of a family is a declared parameter, with values worth trying.
TEST(LayoutLibraryTest, ScriptsDeclareTheirParameters) {
    using Parameters = std::vector<std::pair<std::string, std::vector<std::string>>>;
    struct Case {
        const char* file;
        int32_t bits, cols;
        Parameters parameters;
    };
    const std::vector<Case> cases = {
        {"columns.lua",
         64,
         16,
         {{"bits_per_output", {"1", "2", "4", "8", "16"}}, {"endian", {"big", "little"}}}},
        {"down.lua", 64, 8, {{"direction", {"down", "up"}}, {"word_bits", {"8", "16", "32"}}}},
        {"banks.lua", 64, 32, {{"word_bits", {"8", "16", "32"}}, {"word_order", {"across", "down"}}}},
        {"mirrored.lua", 64, 64, {{"word_bits", {"8", "16", "32"}}}},
        {"rows.lua", 64, 8, {{"order", {"reversed", "evenodd"}}, {"word_bits", {"8", "16", "32"}}}},
        {"lookup.lua", 64, 8, {{"columns", {"7,6,5,4,3,2,1,0", "0,1,2,3,4,5,6,7"}}}},
    };
    for (const Case& c : cases) {
        const ScriptLayoutMap map = layoutMap(c.file, c.bits, c.cols);
        EXPECT_EQ(map.parameters, c.parameters) << c.file;
        EXPECT_FALSE(map.name.empty()) << c.file;
        EXPECT_FALSE(map.description.empty()) << c.file;
        // Every value a script suggests gives a map on a grid that fits it.
        for (const auto& [name, values] : c.parameters)
            for (const std::string& value : values)
                EXPECT_NO_THROW(layoutMap(c.file, 4096, 64, {{name, value}}))
                    << c.file << ", " << name << " = " << value;
    }
}

// Parameters that do not fit the grid or the script are refused with a message saying why.
TEST(LayoutLibraryTest, UnfitParametersAreRefused) {
    struct Case {
        const char* file;
        int32_t bits, cols;
        ScriptParams params;
        const char* message;  // as the program ends it: a period unless it ends in a parenthesis
    };
    const std::vector<Case> cases = {
        {"columns.lua",
         12,
         6,
         {{"bits_per_output", "4"}},
         "cols (6) is not a multiple of bits_per_output (4)"},
        {"columns.lua",
         8,
         8,
         {{"bits_per_output", "0"}},
         "bits_per_output must be a whole number of at least 1, not 0."},
        {"columns.lua",
         256,
         128,
         {{"bits_per_output", "1"}},
         "cols / bits_per_output is 128; a word holds at most 64 bits."},
        {"down.lua", 8, 8, {{"word_bits", "65"}}, "word_bits must be a whole number from 1 to 64, not 65."},
        {"down.lua", 8, 8, {{"direction", "left"}}, "direction must be \"down\" or \"up\", not left."},
        {"banks.lua", 12, 12, {}, "cols (12) is not a multiple of word_bits (8)"},
        {"banks.lua", 16, 8, {{"word_order", "up"}}, "word_order must be \"across\" or \"down\", not up."},
        {"mirrored.lua", 8, 8, {}, "cols (8) is not a multiple of 2 * word_bits (16)"},
        {"mirrored.lua", 8, 8, {{"word_bits", "x"}}, "word_bits must be a whole number from 1 to 64, not x."},
        {"rows.lua", 8, 8, {{"order", "oddeven"}}, "order must be \"reversed\" or \"evenodd\", not oddeven."},
        {"lookup.lua", 8, 8, {{"columns", "0,1,1"}}, "the column table names bit 1 twice (entries 2 and 3)"},
        {"lookup.lua", 8, 8, {{"columns", "0,3"}}, "entry 2 of the column table is 3; bits go from 0 to 1."},
        {"lookup.lua", 8, 8, {{"columns", "0,b"}}, "columns: \"b\" is not a bit number."},
        {"lookup.lua", 8, 8, {{"columns", ","}}, "the column table has 0 entries; it must have 1 to 64."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c.file, c.bits, c.cols, c.params),
                  "Layout script \"" + std::string(c.file) + "\": " + c.message)
            << c.file;
}

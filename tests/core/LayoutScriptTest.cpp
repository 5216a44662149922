/*
 * Drives layout scripts end to end through the MapOf, PrintedBy and RefusalOf helpers, each of
 * which hands a Lua script, a bit count and a row width to BuildScriptLayoutMap. The tests check
 * the grid globals a script sees, how params values are typed, what print captures, the cellOfBit
 * tables made by either cell_to_bit or bit_to_cell, the settings with their defaults, and the full
 * text of each refusal. Most tests loop over a table of cases, and each EXPECT streams the case's
 * name or script so a failure points at its row. kNoCells supplies a script that maps nothing, so
 * a case can look at the globals alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "LayoutScriptSupport.h"
#include "core/Errors.h"
#include "core/LayoutScript.h"

using namespace zandrel;
using namespace zandrel::testing;
using ::testing::HasSubstr;

// A script that declares words of one bit and maps no cell, to look at the globals alone.
static const char* const kNoCells = "word_bits = 1\nwords = 1\nfunction bit_to_cell() end\n";

TEST(LayoutScriptTest, GridGlobals) {
    struct Case {
        // bits is the number of cells handed to the builder and cols the row width; the printed
        // rows is what the script should see after rounding up.
        int32_t bits, cols;
        const char* printed;  // rows, cols, bits
    };
    // rows is bits divided by cols, rounded up: 17 bits over 4 columns give 5 rows, 16 give
    // exactly 4, and 0 bits give 0 rows. A bit count below the row width, as 1000 with 1024
    // columns, still makes one row.
    const std::vector<Case> cases = {
        {0, 4, "0\t4\t0\n"},   {1, 4, "1\t4\t1\n"}, {16, 4, "4\t4\t16\n"},
        {17, 4, "5\t4\t17\n"}, {5, 1, "5\t1\t5\n"}, {1000, 1024, "1\t1024\t1000\n"},
    };
    for (const Case& c : cases) {
        // The math.type assertion fails the case if rows or bits reached the script as floats,
        // which print would show as 4.0 rather than 4.
        const std::string script = std::string(kNoCells) +
                                   "assert(math.type(rows) == 'integer' and math.type(bits) == 'integer')\n"
                                   "print(rows, cols, bits)\n";
        EXPECT_EQ(MapOf(script, c.bits, c.cols).printed, c.printed)
            << c.bits << " bits, " << c.cols << " cols";
    }
}

TEST(LayoutScriptTest, ParamsReachTheScriptAsIntegersOrStrings) {
    struct Case {
        const char* value;
        const char* printed;  // math.type or type, then the value
    };
    // Only decimal or hex text with an optional sign that fits a signed 64-bit integer becomes an
    // integer. One past the maximum, in either form, stays a string, as do a float, a trailing
    // space, a bare 0x or sign, and the empty string.
    const std::vector<Case> cases = {
        {"12", "integer\t12\n"},
        {"-3", "integer\t-3\n"},
        {"+7", "integer\t7\n"},
        {"0x1F", "integer\t31\n"},
        {"0xff", "integer\t255\n"},
        {"9223372036854775807", "integer\t9223372036854775807\n"},
        {"-9223372036854775808", "integer\t-9223372036854775808\n"},
        {"9223372036854775808", "string\t9223372036854775808\n"},
        {"0x8000000000000000", "string\t0x8000000000000000\n"},
        {"down", "string\tdown\n"},
        {"1.5", "string\t1.5\n"},
        {"12 ", "string\t12 \n"},
        {"0x", "string\t0x\n"},
        {"-", "string\t-\n"},
        {"", "string\t\n"},
    };
    for (const Case& c : cases) {
        const std::string script =
            std::string(kNoCells) + "print(math.type(params.p) or type(params.p), params.p)\n";
        EXPECT_EQ(PrintedBy(script, {{"p", c.value}}), c.printed) << c.value;
    }
    // Adding a and b gives 42 only because both arrive as integers; a name the caller did not pass
    // reads as nil.
    EXPECT_EQ(PrintedBy(std::string(kNoCells) + "print(params.a + params.b, params.c, params.none)\n",
                        {{"a", "40"}, {"b", "2"}, {"c", "up"}}),
              "42\tup\tnil\n");
}

TEST(LayoutScriptTest, PrintIsCapturedAsLuaWritesIt) {
    // The expected text follows Lua's own print: tabs between values, a newline after each call
    // (so an empty print gives a bare newline), 3.0 kept as a float, and __tostring used for the
    // table.
    EXPECT_EQ(PrintedBy(std::string(kNoCells) +
                        "print('a', 1, nil, true, 2.5, 3.0)\nprint()\n"
                        "print(setmetatable({}, {__tostring = function() return 'T' end}))\n"),
              "a\t1\tnil\ttrue\t2.5\t3.0\n\nT\n");
}

// Expected cellOfBit tables, word after word: the cell feeding each bit, or -1.
TEST(LayoutScriptTest, MapsOfBothForms) {
    struct Case {
        const char* name;
        const char* script;
        int32_t bits, cols;
        int32_t wordBits, words;
        // Words are listed in order, each word_bits entries long, so bit b of word w sits at index
        // w * wordBits + b, holding the feeding cell's index or -1.
        std::vector<int32_t> cellOfBit;
    };
    // Without a words setting, the word count is one past the highest word returned. In columns of
    // words, a 2-row by 3-column grid gives words 0 to 2, and cell (1, 0) lands on bit 1 of word
    // 0, index 1, which holds cell 3. The partial last row shows that cells 10 and 11, past the
    // 10-bit count yet inside the 3-row grid, are still asked and mapped.
    const std::vector<Case> cases = {
        {"rows of words",
         "word_bits = 4\nfunction cell_to_bit(r, c) return r, c end",
         8,
         4,
         4,
         2,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"columns of words",
         "word_bits = 2\nfunction cell_to_bit(r, c) return c, r end",
         6,
         3,
         2,
         3,
         {0, 3, 1, 4, 2, 5}},
        {"first column holds no data",
         "word_bits = 3\nfunction cell_to_bit(r, c) if c > 0 then return r, c - 1 end end",
         8,
         4,
         3,
         2,
         {1, 2, 3, 5, 6, 7}},
        {"partial last row: cells 10 and 11 are beyond the cell count",
         "word_bits = 4\nfunction cell_to_bit(r, c) return r, c end",
         10,
         4,
         4,
         3,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"words set beyond the last word used",
         "word_bits = 2\nwords = 3\nfunction cell_to_bit(r, c) return r * 2 + c // 2, c % 2 end",
         4,
         4,
         2,
         3,
         {0, 1, 2, 3, -1, -1}},
        {"floats with whole values",
         "word_bits = 2.0\nfunction cell_to_bit(r, c) return r + 0.0, c * 1.0 end",
         4,
         2,
         2,
         2,
         {0, 1, 2, 3}},
        {"13-bit word across two rows",
         "word_bits = 13\nfunction cell_to_bit(r, c) local i = r * cols + c if i < 13 then return 0, 12 - i "
         "end end",
         16,
         8,
         13,
         1,
         {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"bit_to_cell, column by column",
         "word_bits = 2\nwords = 3\nfunction bit_to_cell(w, b) return b, w end",
         6,
         3,
         2,
         3,
         {0, 3, 1, 4, 2, 5}},
        {"bit_to_cell with bits that have no cell",
         "word_bits = 3\nwords = 2\nfunction bit_to_cell(w, b) if b < 2 then return w, b end end",
         4,
         2,
         3,
         2,
         {0, 1, -1, 2, 3, -1}},
        {"bit_to_cell reaching a cell beyond the count",
         "word_bits = 1\nwords = 2\nfunction bit_to_cell(w, b) return 1, w + 1 end",
         4,
         3,
         1,
         2,
         {4, 5}},
        {"64-bit word",
         "word_bits = 64\nwords = 1\nfunction bit_to_cell(w, b) return b // 8, 7 - b % 8 end",
         64,
         8,
         64,
         1,
         {7,  6,  5,  4,  3,  2,  1,  0,  15, 14, 13, 12, 11, 10, 9,  8,  23, 22, 21, 20, 19, 18,
          17, 16, 31, 30, 29, 28, 27, 26, 25, 24, 39, 38, 37, 36, 35, 34, 33, 32, 47, 46, 45, 44,
          43, 42, 41, 40, 55, 54, 53, 52, 51, 50, 49, 48, 63, 62, 61, 60, 59, 58, 57, 56}},
    };
    for (const Case& c : cases) {
        const ScriptLayoutMap map = MapOf(c.script, c.bits, c.cols);
        EXPECT_EQ(map.wordBits, c.wordBits) << c.name;
        EXPECT_EQ(map.words, c.words) << c.name;
        EXPECT_EQ(map.cellOfBit, c.cellOfBit) << c.name;
        // bitsWithoutCell must match the -1 entries, such as the two bits of word 2 left empty
        // when words is set to 3 but only words 0 and 1 are fed.
        EXPECT_EQ(map.bitsWithoutCell, std::count(c.cellOfBit.begin(), c.cellOfBit.end(), -1)) << c.name;
        // gridCells rounds the bit count up to whole rows: 10 bits with 4 columns give (10 + 3) /
        // 4 * 4 = 12.
        EXPECT_EQ(map.gridCells, (c.bits + c.cols - 1) / c.cols * c.cols) << c.name;
    }
}

TEST(LayoutScriptTest, SettingsAndTheirDefaults) {
    const std::string mapping = "word_bits = 1\nfunction cell_to_bit(r, c) return r * cols + c, 0 end\n";
    // With only word_bits and the mapping set, the map is big-endian and not inverted, with an
    // empty name and description, no parameters and nothing printed.
    const ScriptLayoutMap plain = MapOf(mapping, 8, 8);
    EXPECT_TRUE(plain.bigEndian);
    EXPECT_FALSE(plain.invert);
    EXPECT_EQ(plain.name, "");
    EXPECT_EQ(plain.description, "");
    EXPECT_TRUE(plain.parameters.empty());
    EXPECT_EQ(plain.printed, "");

    // Each parameter's list comes back as strings: numbers keep their Lua text, so 2.0 stays 2.0,
    // booleans become true and false, and an empty list is kept.
    const ScriptLayoutMap set =
        MapOf(mapping +
                  "endian = 'little'\ninvert = true\nname = 'Down'\n"
                  "description = 'Words run\\ndown the columns'\n"
                  "parameters = { word_bits = {8, 12, 16}, direction = {'down', 'up'},\n"
                  "               scale = {0.5, 2.0}, flip = {true, false}, none = {} }\n",
              8, 8);
    EXPECT_FALSE(set.bigEndian);
    EXPECT_TRUE(set.invert);
    EXPECT_EQ(set.name, "Down");
    EXPECT_EQ(set.description, "Words run\ndown the columns");
    using Parameter = std::pair<std::string, std::vector<std::string>>;
    // The expected list is in name order, not in the order the script wrote it. A Lua table's keys
    // come in no set order, so the map must hand its parameters back sorted by name for this check
    // to pass.
    EXPECT_EQ(set.parameters, (std::vector<Parameter>{{"direction", {"down", "up"}},
                                                      {"flip", {"true", "false"}},
                                                      {"none", {}},
                                                      {"scale", {"0.5", "2.0"}},
                                                      {"word_bits", {"8", "12", "16"}}}));
    // Setting endian to 'big' and invert to false explicitly is accepted and keeps the map
    // big-endian.
    EXPECT_TRUE(MapOf(mapping + "endian = 'big'\ninvert = false\n", 8, 8).bigEndian);
}

// Each refusal with its whole message: the file, the line when there is one, the place.
TEST(LayoutScriptTest, RefusalsNameThePlace) {
    struct Case {
        const char* script;
        // bits and cols are the grid handed to the builder; several messages depend on them, such
        // as the grid bounds they quote or the row a failing cell sits in.
        int32_t bits, cols;
        const char* message;
    };
    const std::string f = "Layout script \"bad.lua\"";
    const std::vector<Case> cases = {
        {"word_bits = = 8", 8, 8, ", line 1: unexpected symbol near '='"},
        {"word_bits = 8\nerror('boom')", 8, 8, ", line 2: boom."},
        {"error('no place', 0)", 8, 8, ": no place."},
        {"error({})", 8, 8, ": (the error is a table, not a message)"},
        {"error(42)", 8, 8, ": 42."},
        {"error()", 8, 8, ": nil."},
        {"local x = nil\nlocal y = x.field", 8, 8, ", line 2: attempt to index a nil value (local 'x')"},
        {"word_bits = 8\nfunction cell_to_bit(r, c)\n  if r == 1 and c == 2 then error('bad cell') end\n  "
         "return r, c\nend",
         16, 4, ", line 3, in cell_to_bit(1, 2): bad cell."},
        {"word_bits = 2\nwords = 4\nfunction bit_to_cell(w, b)\n  return w // b, 0\nend", 8, 8,
         ", line 4, in bit_to_cell(0, 0): attempt to divide by zero."},
        // Settings.
        {"function cell_to_bit() end", 8, 8,
         ": word_bits is not set; set it to the number of bits of a word, 1 to 64."},
        {"word_bits = 0\nfunction cell_to_bit() end", 8, 8,
         ": word_bits is 0; it must be an integer from 1 to 64."},
        {"word_bits = 65\nfunction cell_to_bit() end", 8, 8,
         ": word_bits is 65; it must be an integer from 1 to 64."},
        {"word_bits = 8.5\nfunction cell_to_bit() end", 8, 8,
         ": word_bits is 8.5; it must be an integer from 1 to 64."},
        {"word_bits = '8'\nfunction cell_to_bit() end", 8, 8,
         ": word_bits is \"8\"; it must be an integer from 1 to 64."},
        {"word_bits = 'a\\1\\n\"b'\nfunction cell_to_bit() end", 8, 8,
         ": word_bits is \"a\\1\\n\\\"b\"; it must be an integer from 1 to 64."},
        {"word_bits = string.rep('long ', 20)\nfunction cell_to_bit() end", 8, 8,
         ": word_bits is \"long long long long long long long long ...\"; it must be an integer from 1 to "
         "64."},
        {"word_bits = 8\nfunction bit_to_cell() end", 8, 8,
         ": words is not set; with bit_to_cell, set it to the number of words."},
        {"word_bits = 8\nwords = 0\nfunction bit_to_cell() end", 8, 8,
         ": words is 0; it must be an integer of at least 1."},
        {"word_bits = 8\nwords = 2.5\nfunction cell_to_bit() end", 8, 8,
         ": words is 2.5; it must be an integer of at least 1."},
        {"word_bits = 64\nwords = 1025\nfunction bit_to_cell() end", 8, 8,
         ": words is 1025; a map of this grid holds at most 1024 words of 64 bits (64 word bits for each "
         "cell)"},
        {"word_bits = 8\nwords = 1\nfunction cell_to_bit() end\nfunction bit_to_cell() end", 8, 8,
         ": it defines both cell_to_bit and bit_to_cell; define only one of them."},
        {"word_bits = 8", 8, 8, ": it defines neither cell_to_bit nor bit_to_cell; define one of them."},
        {"word_bits = 8\ncell_to_bit = 5", 8, 8, ": cell_to_bit is 5, not a function."},
        {"word_bits = 8\nfunction cell_to_bit() end\nendian = 'middle'", 8, 8,
         ": endian is \"middle\"; it must be \"big\" or \"little\""},
        {"word_bits = 8\nfunction cell_to_bit() end\ninvert = 1", 8, 8,
         ": invert is 1; it must be true or false."},
        {"word_bits = 8\nfunction cell_to_bit() end\nname = 5", 8, 8, ": name is 5; it must be a string."},
        {"word_bits = 8\nfunction cell_to_bit() end\ndescription = {}", 8, 8,
         ": description is a table; it must be a string."},
        {"word_bits = 8\nfunction cell_to_bit() end\nparameters = 'x'", 8, 8,
         ": parameters is \"x\"; it must be a table of lists of values worth trying."},
        {"word_bits = 8\nfunction cell_to_bit() end\nparameters = {{1}}", 8, 8,
         ": parameters has the key 1; parameter names must be strings."},
        {"word_bits = 8\nfunction cell_to_bit() end\nparameters = {a = 5}", 8, 8,
         ": parameters[\"a\"] is 5; it must be a list of values worth trying."},
        {"word_bits = 8\nfunction cell_to_bit() end\nparameters = {a = {1, print}}", 8, 8,
         ": parameters[\"a\"][2] is a function; a value must be a number, a string or a boolean."},
        // Results of cell_to_bit, found at the line they are returned from.
        {"word_bits = 8\nfunction cell_to_bit(r, c)\n  if c == 3 then\n    return 'x', 0\n  end\nend", 8, 8,
         ", line 4: cell_to_bit(0, 3) returned \"x\" as the word; a word must be an integer."},
        {"word_bits = 8\nfunction cell_to_bit(r, c)\n  return 0, 1.5\nend", 8, 8,
         ", line 3: cell_to_bit(0, 0) returned 1.5 as the bit; a bit must be an integer."},
        {"word_bits = 8\nfunction cell_to_bit(r, c) return 0 end", 8, 8,
         ", line 2: cell_to_bit(0, 0) returned 0 and nil; it must return a word and a bit, or nothing."},
        {"word_bits = 8\nfunction cell_to_bit(r, c) return nil, c end", 8, 8,
         ", line 2: cell_to_bit(0, 0) returned nil and 0; it must return a word and a bit, or nothing."},
        {"word_bits = 8\nfunction cell_to_bit(r, c) return r, c end", 16, 16,
         ", line 2: cell_to_bit(0, 8) returned bit 8 of word 0; the bits of a word go from 0 to 7 (word_bits "
         "is 8)"},
        {"word_bits = 8\nfunction cell_to_bit(r, c) return r - 1, c end", 16, 8,
         ", line 2: cell_to_bit(0, 0) returned word -1; words are counted from 0."},
        {"word_bits = 4\nwords = 2\nfunction cell_to_bit(r, c) return r, c % 4 end", 24, 8,
         ", line 3: cell_to_bit(2, 0) returned word 2; words is 2, so words go from 0 to 1."},
        {"word_bits = 64\nfunction cell_to_bit(r, c) return 1024, 0 end", 8, 8,
         ", line 2: cell_to_bit(0, 0) returned word 1024; a map of this grid holds at most 1024 words of 64 "
         "bits "
         "(64 word bits for each cell)"},
        {"word_bits = 8\n\nfunction cell_to_bit(r, c)\n  return 12, 5\nend", 24, 8,
         ", line 4: cells (0, 0) and (0, 1) both feed bit 5 of word 12."},
        {"word_bits = 8\nfunction cell_to_bit(r, c)\n  if c == 3 then return 12, 5 end\nend", 24, 8,
         ", line 3: cells (0, 3) and (1, 3) both feed bit 5 of word 12."},
        {"word_bits = 8\nfunction cell_to_bit(r, c) end", 24, 8,
         ": cell_to_bit returned nothing for every cell; it must map at least one cell to a word bit."},
        {"word_bits = 8\nfunction cell_to_bit(r, c) return 0, 0 end", 0, 8,
         ": cell_to_bit returned nothing for every cell; it must map at least one cell to a word bit."},
        // Results of bit_to_cell.
        {"word_bits = 8\nwords = 2\nfunction bit_to_cell(w, b)\n  return w, b\nend", 8, 4,
         ", line 4: bit_to_cell(0, 4) returned cell (0, 4), outside the grid (rows 0 to 1, columns 0 to 3)"},
        {"word_bits = 8\nwords = 2\nfunction bit_to_cell(w, b) return -1, 0 end", 8, 4,
         ", line 3: bit_to_cell(0, 0) returned cell (-1, 0), outside the grid (rows 0 to 1, columns 0 to 3)"},
        {"word_bits = 1\nwords = 1\nfunction bit_to_cell(w, b) return 0, 0 end", 0, 4,
         ", line 3: bit_to_cell(0, 0) returned cell (0, 0), but the grid has no cells (bits is 0)"},
        {"word_bits = 8\nwords = 16\nfunction bit_to_cell(w, b)\n  return w % 4, b\nend", 64, 8,
         ", line 4: bit 0 of word 0 and bit 0 of word 4 both name cell (0, 0)"},
        {"word_bits = 8\nwords = 2\nfunction bit_to_cell(w, b) return {}, 0 end", 16, 8,
         ", line 3: bit_to_cell(0, 0) returned a table as the row; a row must be an integer."},
        {"word_bits = 8\nwords = 2\nfunction bit_to_cell(w, b) return 0, math.huge end", 16, 8,
         ", line 3: bit_to_cell(0, 0) returned inf as the column; a column must be an integer."},
        {"word_bits = 8\nwords = 2\nfunction bit_to_cell(w, b) return 0 end", 16, 8,
         ", line 3: bit_to_cell(0, 0) returned 0 and nil; it must return a row and a column, or nothing."},
    };
    for (const Case& c : cases) {
        const std::string message = RefusalOf(c.script, c.bits, c.cols);
        // A mismatch prints both the script and the actual message, so the differing wording is
        // visible next to its case.
        EXPECT_EQ(message, f + c.message) << "script:\n" << c.script << "\nmessage: " << message;
    }
}

TEST(LayoutScriptTest, GridOutsideTheDomainIsAnError) {
    const std::string script = "word_bits = 1\nfunction cell_to_bit(r, c) return r, 0 end";
    EXPECT_THROW(MapOf(script, 8, 0), Error);
    EXPECT_THROW(MapOf(script, 8, -3), Error);
    EXPECT_THROW(MapOf(script, -1, 8), Error);
    // INT32_MAX bits over INT32_MAX - 1 columns round up to 2 rows, so the grid would have
    // 4,294,967,292 cells, more than int32_t holds.
    EXPECT_THROW(MapOf(script, INT32_MAX, INT32_MAX - 1), Error);
    try {
        // The call is repeated here to inspect the message that the first EXPECT_THROW discarded.
        MapOf(script, 8, 0);
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("row width is 0"));
        // The null cast shows that grid faults come out as a plain Error rather than a
        // LayoutScriptError, which tells them apart from faults of the script.
        EXPECT_EQ(dynamic_cast<const LayoutScriptError*>(&error), nullptr);
    }
}

TEST(LayoutScriptTest, ARefusedScriptKeepsWhatItPrinted) {
    try {
        // 16 bits over 8 columns make 2 rows, which is what the script prints before it raises its
        // error.
        MapOf("print('checking', rows)\nerror('stop')", 16, 8);
        FAIL() << "no error";
    } catch (const LayoutScriptError& error) {
        EXPECT_EQ(error.printed(), "checking\t2\n");
        EXPECT_STREQ(error.what(), "Layout script \"test.lua\", line 2: stop.");
    }
}

TEST(LayoutScriptTest, AByteOrderMarkIsSkipped) {
    // The three leading bytes are the UTF-8 byte order mark; the script must load as if they were
    // absent.
    const ScriptLayoutMap map =
        MapOf("\xEF\xBB\xBFword_bits = 1\nfunction cell_to_bit(r, c) return r * cols + c, 0 end", 4, 2);
    // 4 bits over 2 columns give 2 rows, and r * cols + c sends cells 0 to 3 to words 0 to 3, one
    // bit each, so the map has 4 words.
    EXPECT_EQ(map.words, 4);
    // Lines count as in the file.
    EXPECT_EQ(RefusalOf("\xEF\xBB\xBF\nerror('x')", 4, 2), "Layout script \"bad.lua\", line 2: x.");
}

TEST(LayoutScriptTest, AVeryLongErrorIsCut) {
    // A 5000-character message, raised at level 0 so no line is added, is cut to its first 2000
    // characters followed by an ellipsis.
    const std::string message = RefusalOf("error(string.rep('x', 5000), 0)", 8, 8);
    EXPECT_EQ(message, "Layout script \"bad.lua\": " + std::string(2000, 'x') + "...");
}

/*
 * Runs a layout script in a Lua sandbox to build the map between grid cells and word bits. A
 * ScriptRun owns its own sandbox: start() sets the grid size and the parameters as globals,
 * runChunk() runs the script text, and readSettings() checks the settings it left. Then mapCells()
 * goes through cell_to_bit or mapWordBits() through bit_to_cell. Script faults become a
 * LayoutScriptError carrying what the script printed, and a stopped build becomes
 * LayoutScriptCancelled. The instruction budget grows with the grid.
 */
#include "core/LayoutScript.h"

#include <lua.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/Errors.h"
#include "core/LayoutScriptCalls.h"
#include "core/LayoutScriptText.h"
#include "core/LuaSandbox.h"
#include "core/LuaValue.h"

namespace zandrel {

using namespace layoutscript;

namespace {

/// The instruction budget of a map build: this many, plus kInstructionsPerCall for each cell
/// of the grid and, with bit_to_cell, for each word bit.
constexpr int64_t kBaseInstructions = 10'000'000;
// With the base of 10'000'000, a grid of 1000 cells gets 10'000'000 + 2000 * 1000 = 12'000'000
// instructions.
constexpr int64_t kInstructionsPerCall = 2000;

/// A map holds at most this many word bits for each cell of the grid (any map whose words
/// each take a cell fits), and at least kLeastWordBitCap; never more than 2^31 - 1.
constexpr int64_t kWordBitsPerCell = 64;
// A grid of 100 cells gives 64 * 100 = 6400, below this floor, so its cap is 65536 word bits; a
// grid of 10'000 cells gets 640'000.
constexpr int64_t kLeastWordBitCap = 65536;

/// The integer a parameter's text spells: decimal with an optional sign, or hexadecimal after
/// 0x or 0X, within 64 bits.
std::optional<int64_t> paramInteger(std::string_view text) {
    // At least one digit must follow the prefix. "0x" alone falls through to the decimal branch
    // and fails there on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t value = 0;
        for (char c : text.substr(2)) {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            // Testing before the shift keeps value within INT64_MAX. Once value passes INT64_MAX
            // >> 4, one more digit would need a 64th bit, so "0x8000000000000000" is refused at
            // its last digit.
            if (digit < 0 || value > (uint64_t{INT64_MAX} >> 4)) return std::nullopt;
            value = value << 4 | static_cast<uint64_t>(digit);
        }
        return static_cast<int64_t>(value);
    }
    // A sign allows no hexadecimal after it: "-0x10" fails the decimal digit check on the 'x'.
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // A negative magnitude may reach 2^63, so "-9223372036854775808" parses while
    // "9223372036854775808" is refused.
    const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
    uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // This is magnitude * 10 + digit > limit, tested without overflowing the 64-bit product.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // 0 - magnitude wraps in unsigned arithmetic; for a magnitude of 2^63 the cast gives
    // INT64_MIN.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// A string that was cut short in the copy never matches, even when its kept part does.
bool isText(const lua::ValueCopy& value, std::string_view text) {
    return value.type == LUA_TSTRING && !value.textCut &&
           std::string_view(value.text, value.textLength) == text;
}

/// One run of a script on one grid, from the fresh sandbox to the finished map.
class ScriptRun {
public:
    ScriptRun(const LayoutScript& script, int32_t bits, int32_t cols, Progress* progress)
        : script_(script),
          bits_(bits),
          cols_(cols),
          rows_((int64_t{bits} + cols - 1) / cols),
          task_(progress, "Building the map of the layout script " + script.fileName) {
        // 10 bits in rows of 4 give rows_ = (10 + 3) / 4 = 3 and 12 grid cells, two of them past
        // the last bit.
        gridCells_ = rows_ * cols_;
        // Capped at INT32_MAX so that word counts and cellOfBit indices fit in int32_t.
        maxWordBits_ =
            std::min<int64_t>(INT32_MAX, std::max(kLeastWordBitCap, kWordBitsPerCell * gridCells_));
        // Set before any run, so start(), the chunk and the settings read all draw on this one
        // budget.
        sandbox_.setInstructionLimit(kBaseInstructions + kInstructionsPerCall * gridCells_);
    }

    /// The values its `parameters` table suggests, from running its chunk only; none when that
    /// fails or the table is malformed.
    std::vector<std::pair<std::string, std::vector<std::string>>> parameters() {
        ScriptLayoutMap map;
        try {
            start();
            runChunk();
        } catch (const LayoutScriptError&) {
            // Suggestions are optional, so a script that fails here just yields none instead of a
            // message.
            return {};
        }
        SettingsContext s;
        s.nameText = &map.name;
        s.descriptionText = &map.description;
        s.parameterValues = &map.parameters;
        // Unlike readSettings, this checks no other setting: only a failed read or a malformed
        // parameters table gives nothing.
        if (sandbox_.run(ReadSettings, &s) != LUA_OK || s.fault != SettingsFault::None) return {};
        std::sort(map.parameters.begin(), map.parameters.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return map.parameters;
    }

    ScriptLayoutMap build() {
        // Until the calls begin, the task has done nothing of its steps.
        const int64_t steps = std::max<int64_t>(gridCells_, 1);
        // Until mapCells or mapWordBits sets its own interruption, the chunk and the settings read
        // report 0 of steps done.
        sandbox_.setInterruption([this, steps] { return task_.advance(0, steps); });
        start();
        runChunk();
        ScriptLayoutMap map;
        const bool cellToBit = readSettings(map);
        // readSettings has already refused scripts that define both functions or neither, so
        // exactly one branch applies.
        if (cellToBit)
            mapCells(map);
        else
            mapWordBits(map);
        map.gridCells = static_cast<int32_t>(gridCells_);
        // Word bits that no cell feeds stay -1 in cellOfBit and are counted here.
        map.bitsWithoutCell = std::count(map.cellOfBit.begin(), map.cellOfBit.end(), -1);
        map.printed = sandbox_.printed();
        return map;
    }

private:
    // Every script fault ends here and carries what the script printed so far.
    [[noreturn]] void fail(int line, const std::string& where, const std::string& detail) const {
        throw LayoutScriptError(ScriptMessage(script_.fileName, line, where, detail), sandbox_.printed());
    }

    /// Fails with what stopped a protected run of the sandbox.
    [[noreturn]] void failRun(int status, const std::string& where) const {
        // Tested before any other cause, so a stopped build is reported as cancelled whatever
        // status the run returned.
        if (sandbox_.stopped())
            throw LayoutScriptCancelled(
                ScriptMessage(script_.fileName, -1, "", "the build of its map was stopped"));
        // Reports the line where the sandbox recorded the instruction budget running out.
        if (sandbox_.ranTooLong()) fail(sandbox_.ranTooLongLine(), where, "the layout script ran too long");
        const std::string text = sandbox_.errorText();
        // A script may catch the memory error and raise its message again.
        if (status == LUA_ERRMEM || (sandbox_.memoryRefused() && text == "not enough memory"))
            fail(-1, where, "the layout script asked for too much memory: more than 64 MiB");
        // Any other error text is split into its line and its message, so the report names the
        // script's line.
        const LuaMessage message = SplitLuaMessage(text);
        fail(message.line, where, message.text);
    }

    template <class T>
    std::vector<T> filledTable(int64_t count, T fill) const {
        // Both allocation failures become a script fault, since sizes such as words * word_bits
        // come from the script.
        try {
            return std::vector<T>(static_cast<size_t>(count), fill);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        fail(-1, "", "its map of " + std::to_string(count) + " entries does not fit in memory");
    }

    // Each parameter entry carries its text and also its integer value when paramInteger can read
    // one.
    void start() {
        std::vector<ParamEntry> entries;
        for (const auto& [name, text] : script_.params) {
            ParamEntry entry{name.data(), name.size(), text.data(), text.size()};
            if (const std::optional<int64_t> integer = paramInteger(text)) {
                entry.isInteger = true;
                entry.integer = *integer;
            }
            entries.push_back(entry);
        }
        StartContext context{rows_, cols_, bits_, entries.data(), entries.size()};
        if (const int status = sandbox_.run(SetStartGlobals, &context); status != LUA_OK) failRun(status, "");
    }

    void runChunk() {
        std::string_view text = script_.text;
        // Editors on some systems start a UTF-8 file with a byte order mark, which Lua does not skip.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        ChunkContext chunk{text.data(), text.size()};
        const int status = sandbox_.run(RunChunk, &chunk);
        if (status == LUA_OK) return;
        // Lua's own word for it ("attempt to load a binary chunk") says less.
        if (!chunk.loaded && !text.empty() && text[0] == '\x1b')
            fail(-1, "", "it is a precompiled chunk; only a script's text is taken");
        failRun(status, "");
    }

    /// Reads and checks the settings into `map`; true when the script maps with cell_to_bit.
    bool readSettings(ScriptLayoutMap& map) {
        SettingsContext s;
        s.nameText = &map.name;
        s.descriptionText = &map.description;
        s.parameterValues = &map.parameters;
        if (const int status = sandbox_.run(ReadSettings, &s); status != LUA_OK) failRun(status, "");

        // A setting counts as given whenever it is not nil, so cell_to_bit = false counts as
        // defined and then fails the function check below.
        const bool cellToBit = s.cellToBit.type != LUA_TNIL, bitToCell = s.bitToCell.type != LUA_TNIL;
        if (cellToBit && bitToCell)
            fail(-1, "", "it defines both cell_to_bit and bit_to_cell; define only one of them");
        if (!cellToBit && !bitToCell)
            fail(-1, "", "it defines neither cell_to_bit nor bit_to_cell; define one of them");
        const lua::ValueCopy& function = cellToBit ? s.cellToBit : s.bitToCell;
        if (function.type != LUA_TFUNCTION)
            fail(-1, "",
                 std::string(cellToBit ? "cell_to_bit" : "bit_to_cell") + " is " +
                     lua::DescribeValue(function) + ", not a function");

        int64_t value = 0;
        if (s.wordBits.type == LUA_TNIL)
            fail(-1, "", "word_bits is not set; set it to the number of bits of a word, 1 to 64");
        if (!lua::IntegerOf(s.wordBits, value) || value < 1 || value > kMaxScriptWordBits)
            fail(-1, "",
                 "word_bits is " + lua::DescribeValue(s.wordBits) + "; it must be an integer from 1 to 64");
        map.wordBits = static_cast<int32_t>(value);

        wordsSet_ = s.words.type != LUA_TNIL;
        if (!wordsSet_ && bitToCell)
            fail(-1, "", "words is not set; with bit_to_cell, set it to the number of words");
        if (wordsSet_) {
            if (!lua::IntegerOf(s.words, value) || value < 1)
                fail(-1, "",
                     "words is " + lua::DescribeValue(s.words) + "; it must be an integer of at least 1");
            // With the floor of 65536 word bits and word_bits 32, at most 2048 words are accepted.
            const int64_t mostWords = maxWordBits_ / map.wordBits;
            if (value > mostWords)
                fail(-1, "",
                     "words is " + std::to_string(value) + "; a map of this grid holds at most " +
                         std::to_string(mostWords) + " words of " + std::to_string(map.wordBits) +
                         " bits (64 word bits for each cell)");
            map.words = static_cast<int32_t>(value);
        }

        if (s.endian.type != LUA_TNIL && !isText(s.endian, "big") && !isText(s.endian, "little"))
            fail(-1, "", "endian is " + lua::DescribeValue(s.endian) + "; it must be \"big\" or \"little\"");
        // An unset endian means big endian, because only the exact string "little" selects little;
        // an unset invert likewise means false.
        map.bigEndian = !isText(s.endian, "little");
        if (s.invert.type != LUA_TNIL && s.invert.type != LUA_TBOOLEAN)
            fail(-1, "", "invert is " + lua::DescribeValue(s.invert) + "; it must be true or false");
        map.invert = s.invert.type == LUA_TBOOLEAN && s.invert.boolean;
        if (s.name.type != LUA_TNIL && s.name.type != LUA_TSTRING)
            fail(-1, "", "name is " + lua::DescribeValue(s.name) + "; it must be a string");
        if (s.description.type != LUA_TNIL && s.description.type != LUA_TSTRING)
            fail(-1, "", "description is " + lua::DescribeValue(s.description) + "; it must be a string");
        if (s.parameters.type != LUA_TNIL && s.parameters.type != LUA_TTABLE)
            fail(-1, "",
                 "parameters is " + lua::DescribeValue(s.parameters) +
                     "; it must be a table of lists of values worth trying");
        // Tested after the type checks, so a parameters value that is no table reports its type
        // rather than a fault inside it.
        if (s.fault != SettingsFault::None) fail(-1, "", ParametersFaultText(s));
        // Lua's tables keep no order; the names' order is stable from run to run.
        std::sort(map.parameters.begin(), map.parameters.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return cellToBit;
    }

    void mapCells(ScriptLayoutMap& map) {
        // Filled by the calls with the word bit that each cell feeds, or -1 for none.
        std::vector<int32_t> bitOfCell = filledTable<int32_t>(gridCells_, -1);
        CellCallContext c;
        c.rows = rows_;
        c.cols = cols_;
        c.wordBits = map.wordBits;
        c.wordsSet = wordsSet_;
        // Without words, the limit passed is the word-bit cap divided by the word size, so the
        // cellOfBit table sized below stays within maxWordBits_.
        c.wordLimit = wordsSet_ ? map.words : maxWordBits_ / map.wordBits;
        c.bitOfCell = bitOfCell.data();
        // Progress now counts the cells done out of gridCells_, in place of the build's reporter
        // that stayed at 0.
        sandbox_.setInterruption([this, &c] { return task_.advance(c.cell, gridCells_); });
        const int status = sandbox_.run(CallCellToBit, &c);
        // Cleared so that later runs, such as lineOfCall's repeat, neither report progress nor
        // refer to c.
        sandbox_.setInterruption(nullptr);
        // c.cell is the cell whose call was running when the run failed; it is split into row and
        // column for the message.
        if (status != LUA_OK) failRun(status, CellCallText(c.cell / cols_, c.cell % cols_));
        if (c.fault != CallFault::None)
            fail(lineOfCall("cell_to_bit", c.cell / cols_, c.cell % cols_), "", CellCallFaultText(c));
        // largestWord stays below 0 only when no cell returned a word bit.
        if (c.largestWord < 0)
            fail(-1, "",
                 "cell_to_bit returned nothing for every cell; it must map at least one cell to a word bit");
        // Without words, the count is one more than the largest word index returned: a largest
        // word of 5 gives 6 words.
        if (!wordsSet_) map.words = static_cast<int32_t>(c.largestWord + 1);

        map.cellOfBit = filledTable<int32_t>(int64_t{map.words} * map.wordBits, -1);
        // Inverts bitOfCell into cellOfBit and refuses any word bit fed by two cells. Cells are
        // visited in order, so feeder is always the lower of the two cells.
        for (int64_t cell = 0; cell < gridCells_; ++cell) {
            const int32_t bit = bitOfCell[static_cast<size_t>(cell)];
            if (bit < 0) continue;
            int32_t& feeder = map.cellOfBit[static_cast<size_t>(bit)];
            if (feeder >= 0) {
                const int64_t row = cell / cols_, col = cell % cols_;
                fail(lineOfCall("cell_to_bit", row, col), "",
                     "cells " + CellText(feeder / cols_, feeder % cols_) + " and " + CellText(row, col) +
                         " both feed " + WordBitText(bit / map.wordBits, bit % map.wordBits));
            }
            feeder = static_cast<int32_t>(cell);
        }
    }

    void mapWordBits(ScriptLayoutMap& map) {
        const int64_t wordBitCount = int64_t{map.words} * map.wordBits;
        map.cellOfBit = filledTable<int32_t>(wordBitCount, -1);
        std::vector<int32_t> bitOfCell = filledTable<int32_t>(gridCells_, -1);
        // bit_to_cell runs once for each word bit, so each adds kInstructionsPerCall: 1000 words
        // of 32 bits add 2000 * 32'000 = 64'000'000.
        sandbox_.setInstructionLimit(sandbox_.instructionLimit() + kInstructionsPerCall * wordBitCount);
        BitCallContext c;
        c.rows = rows_;
        c.cols = cols_;
        c.words = map.words;
        c.wordBits = map.wordBits;
        c.cellOfBit = map.cellOfBit.data();
        c.bitOfCell = bitOfCell.data();
        // c is captured by reference, so the interruption is cleared below while c still exists.
        sandbox_.setInterruption([this, &c, wordBitCount] { return task_.advance(c.bit, wordBitCount); });
        const int status = sandbox_.run(CallBitToCell, &c);
        sandbox_.setInterruption(nullptr);
        // c.bit is a flat word-bit index: with 32-bit words, bit 70 is word 2, bit 6.
        if (status != LUA_OK) failRun(status, BitCallText(c.bit / map.wordBits, c.bit % map.wordBits));
        if (c.fault != CallFault::None)
            fail(lineOfCall("bit_to_cell", c.bit / map.wordBits, c.bit % map.wordBits), "",
                 BitCallFaultText(c));
    }

    /// The line a call of `function` returns from, found by calling it again while the sandbox
    /// notes returns; -1 when that call fails or returns from no line.
    int lineOfCall(const char* function, int64_t first, int64_t second) {
        // Gives a new allowance of kBaseInstructions above what has been used, since the run that
        // failed may have used up its budget.
        sandbox_.setInstructionLimit(sandbox_.instructionsUsed() + kBaseInstructions);
        // Return tracking is on only for this one repeat run.
        sandbox_.trackReturns(true);
        RepeatContext repeat{function, first, second};
        const int status = sandbox_.run(RepeatCall, &repeat);
        sandbox_.trackReturns(false);
        return status == LUA_OK ? sandbox_.lastReturnLine() : -1;
    }

    const LayoutScript& script_;
    int64_t bits_, cols_, rows_;
    int64_t gridCells_ = 0;
    int64_t maxWordBits_ = 0;
    bool wordsSet_ = false;
    // task_ is declared before sandbox_, so it is destroyed after the sandbox whose interruption
    // callbacks call it.
    ProgressTask task_;
    lua::Sandbox sandbox_;
};

}  // namespace

ScriptLayoutMap BuildScriptLayoutMap(const LayoutScript& script, int32_t bits, int32_t cols,
                                     Progress* progress) {
    // Tested before ScriptRun divides by cols to count rows.
    if (cols < 1)
        throw Error("A layout script needs rows of at least one cell; the row width is " +
                    std::to_string(cols) + ".");
    if (bits < 0)
        throw Error("A layout script needs a cell count of 0 or more, not " + std::to_string(bits) + ".");
    const int64_t rows = (int64_t{bits} + cols - 1) / cols;
    // int64_t keeps the rounding from overflowing: 2147483647 bits in rows of 2 round up to
    // 2147483648 cells and are refused here.
    if (rows * cols > INT32_MAX)
        throw Error("A grid of " + std::to_string(rows) + " rows of " + std::to_string(cols) +
                    " cells is too large for a layout script (at most 2147483647 cells).");
    return ScriptRun(script, bits, cols, progress).build();
}

std::vector<std::pair<std::string, std::vector<std::string>>> LayoutScriptParameters(
    const LayoutScript& script, int32_t bits, int32_t cols) {
    // The same checks as BuildScriptLayoutMap, but an unusable grid only means no suggestions
    // rather than an Error.
    if (cols < 1 || bits < 0) return {};
    const int64_t rows = (int64_t{bits} + cols - 1) / cols;
    if (rows * cols > INT32_MAX) return {};
    return ScriptRun(script, bits, cols, nullptr).parameters();
}

LayoutScript ReadLayoutScriptFile(const std::string& path,
                                  std::vector<std::pair<std::string, std::string>> params) {
    // Binary mode keeps the file byte for byte, so the byte order mark and the precompiled-chunk
    // check in runChunk see its first bytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // !in catches a failed open, while an empty file that opened reads as an empty script.
    if (!in || in.bad()) throw Error("Unable to open the layout script \"" + path + "\".");
    return LayoutScript{path, text.str(), std::move(params)};
}

}  // namespace zandrel

/*
 * Builds the English wording of layout script errors. SplitLuaMessage separates Lua's line number
 * from its text. ScriptMessage joins the file name, line, place and detail into one sentence. The
 * fault-text functions switch on the context's fault kind and phrase what a script call returned,
 * recovering row and column, or word and bit, from a flat index with the small text helpers.
 */
#include "core/LayoutScriptText.h"

#include <string_view>

#include "core/ErrorText.h"

namespace zandrel::layoutscript {

namespace {

std::string describe(const lua::ValueCopy& value) { return lua::DescribeValue(value); }

// An inclusive span: range(7) gives "0 to 7", so callers pass the count minus one.
std::string range(int64_t last) { return "0 to " + std::to_string(last); }

}  // namespace

LuaMessage SplitLuaMessage(const std::string& message) {
    // Lua writes "<chunk name>:<line>: <text>" for errors it can place in the script.
    const std::string prefix = std::string(kChunkName) + ":";
    // Text that does not start with the chunk name and a colon is kept whole, with line -1.
    if (message.compare(0, prefix.size(), prefix) != 0) return {-1, message};
    size_t end = prefix.size();
    int64_t line = 0;
    // The cap stops the number before it can overflow an int: the last digit read keeps it at most
    // 999,999,999. Any digits left over then fail the ": " test below, so the message stays whole.
    while (end < message.size() && message[end] >= '0' && message[end] <= '9' && line < 100'000'000) {
        line = line * 10 + (message[end] - '0');
        ++end;
    }
    if (end == prefix.size() || message.compare(end, 2, ": ") != 0) return {-1, message};
    return {static_cast<int>(line), message.substr(end + 2)};
}

std::string ScriptMessage(const std::string& fileName, int line, const std::string& where,
                          const std::string& detail) {
    std::string text = "Layout script \"" + fileName + "\"";
    // A line of 0 or -1 is left out of the message.
    if (line > 0) text += ", line " + std::to_string(line);
    if (!where.empty()) text += ", in " + where;
    return WithFullStop(text + ": " + detail);
}

std::string CellCallText(int64_t row, int64_t col) {
    return "cell_to_bit(" + std::to_string(row) + ", " + std::to_string(col) + ")";
}

std::string BitCallText(int64_t word, int64_t bit) {
    return "bit_to_cell(" + std::to_string(word) + ", " + std::to_string(bit) + ")";
}

std::string WordBitText(int64_t word, int64_t bit) {
    return "bit " + std::to_string(bit) + " of word " + std::to_string(word);
}

std::string CellText(int64_t row, int64_t col) {
    return "(" + std::to_string(row) + ", " + std::to_string(col) + ")";
}

std::string CellCallFaultText(const CellCallContext& c) {
    // The flat cell index is split by the column count: cell 14 with 4 columns is cell_to_bit(3,
    // 2).
    const std::string call = CellCallText(c.cell / c.cols, c.cell % c.cols) + " returned ";
    switch (c.fault) {
        case CallFault::OneMissing:
            return call + describe(c.first) + " and " + describe(c.second) +
                   "; it must return a word and a bit, or nothing";
        case CallFault::FirstNotInteger:
            return call + describe(c.first) + " as the word; a word must be an integer";
        case CallFault::SecondNotInteger:
            return call + describe(c.second) + " as the bit; a bit must be an integer";
        case CallFault::BitOutOfRange:
            return call + WordBitText(c.word, c.bit) + "; the bits of a word go from " +
                   range(c.wordBits - 1) + " (word_bits is " + std::to_string(c.wordBits) + ")";
        case CallFault::WordNegative:
            return call + "word " + std::to_string(c.word) + "; words are counted from 0";
        case CallFault::WordBeyondCount:
            return call + "word " + std::to_string(c.word) + "; words is " + std::to_string(c.wordLimit) +
                   ", so words go from " + range(c.wordLimit - 1);
        case CallFault::TooManyWords:
            return call + "word " + std::to_string(c.word) + "; a map of this grid holds at most " +
                   std::to_string(c.wordLimit) + " words of " + std::to_string(c.wordBits) +
                   " bits (64 word bits for each cell)";
        default:
            // Any fault kind not handled above gets this generic wording.
            return call + "results the engine cannot take";
    }
}

std::string BitCallFaultText(const BitCallContext& c) {
    // The flat bit index is split by the word width: bit 37 with 16-bit words is word 2, bit 5.
    const int64_t word = c.bit / c.wordBits, bit = c.bit % c.wordBits;
    const std::string call = BitCallText(word, bit) + " returned ";
    switch (c.fault) {
        case CallFault::OneMissing:
            return call + describe(c.first) + " and " + describe(c.second) +
                   "; it must return a row and a column, or nothing";
        case CallFault::FirstNotInteger:
            return call + describe(c.first) + " as the row; a row must be an integer";
        case CallFault::SecondNotInteger:
            return call + describe(c.second) + " as the column; a column must be an integer";
        case CallFault::OutsideGrid:
            // With no rows, range(rows - 1) would read "0 to -1", so an empty grid gets its own
            // wording.
            if (c.rows == 0)
                return call + "cell " + CellText(c.row, c.col) + ", but the grid has no cells (bits is 0)";
            return call + "cell " + CellText(c.row, c.col) + ", outside the grid (rows " + range(c.rows - 1) +
                   ", columns " + range(c.cols - 1) + ")";
        case CallFault::CellTaken:
            // This message has no "returned" prefix. It names both bits that map to one cell,
            // splitting otherBit by the word width in the same way.
            return WordBitText(c.otherBit / c.wordBits, c.otherBit % c.wordBits) + " and " +
                   WordBitText(word, bit) + " both name cell " + CellText(c.row, c.col);
        default:
            return call + "results the engine cannot take";
    }
}

std::string ParametersFaultText(const SettingsContext& c) {
    switch (c.fault) {
        case SettingsFault::ParametersKey:
            return "parameters has the key " + describe(c.faultKey) + "; parameter names must be strings";
        case SettingsFault::ParametersList:
            return "parameters[" + describe(c.faultKey) + "] is " + describe(c.faultValue) +
                   "; it must be a list of values worth trying";
        case SettingsFault::ParametersValue:
            return "parameters[" + describe(c.faultKey) + "][" + std::to_string(c.faultIndex) + "] is " +
                   describe(c.faultValue) + "; a value must be a number, a string or a boolean";
        default:
            // Every other settings fault is reported as a failure to copy the settings for lack of
            // memory.
            return "its settings could not be copied: not enough memory";
    }
}

}  // namespace zandrel::layoutscript

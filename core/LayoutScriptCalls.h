#pragma once

// The steps of a layout script run that happen inside Lua, each a lua::ProtectedFunction taking
// its context as a light userdata. They hold only trivially destructible locals (Lua errors
// leave them by longjmp) and report through their contexts; the engine words the messages.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/LuaValue.h"

struct lua_State;

namespace zandrel::layoutscript {

/// The chunk's name as Lua takes it ("=" keeps it as it is): Lua's messages about the script
/// then start with "layout script:<line>:".
inline constexpr const char* kChunkSource = "=layout script";
inline constexpr const char* kChunkName = kChunkSource + 1;

/// One entry of the params table, pointing into strings that outlive the run.
struct ParamEntry {
    const char* name = nullptr;
    size_t nameLength = 0;
    const char* text = nullptr;
    size_t textLength = 0;
    bool isInteger = false;
    int64_t integer = 0;
};

/// Sets the globals rows, cols, bits and params.
struct StartContext {
    int64_t rows = 0, cols = 0, bits = 0;
    const ParamEntry* params = nullptr;
    size_t paramCount = 0;
};
int SetStartGlobals(lua_State* L);

/// Loads the script as text (a precompiled chunk fails to load) and runs it.
struct ChunkContext {
    const char* text = nullptr;
    size_t length = 0;
    bool loaded = false;  // false after a failure: it did not load
};
int RunChunk(lua_State* L);

enum class SettingsFault {
    None,
    ParametersKey,    // a key of parameters that is not a string
    ParametersList,   // a value of parameters that is not a table
    ParametersValue,  // a listed value that is not a number, string or boolean
    HostMemory,       // copying the texts out failed
};

/// Copies the script's settings out of its globals, read raw (no metamethod runs).
struct SettingsContext {
    lua::ValueCopy wordBits, words, endian, invert, name, description, parameters, cellToBit, bitToCell;
    std::string* nameText = nullptr;
    std::string* descriptionText = nullptr;
    std::vector<std::pair<std::string, std::vector<std::string>>>* parameterValues = nullptr;
    SettingsFault fault = SettingsFault::None;
    lua::ValueCopy faultKey, faultValue;
    int64_t faultIndex = 0;  // 1-based position in the list for ParametersValue
};
int ReadSettings(lua_State* L);

enum class CallFault {
    None,
    FirstNotInteger,
    SecondNotInteger,
    OneMissing,       // one of the two results is nil, the other not
    BitOutOfRange,    // cell_to_bit: bit outside 0 .. word_bits - 1
    WordNegative,     // cell_to_bit: word below 0
    WordBeyondCount,  // cell_to_bit: word at or beyond the words the script set
    TooManyWords,     // cell_to_bit: word beyond what a map of this grid may hold
    OutsideGrid,      // bit_to_cell: row or col outside the grid
    CellTaken,        // bit_to_cell: an earlier word bit named the same cell
};

/// Calls cell_to_bit(row, col) for every cell of the grid, row by row.
struct CellCallContext {
    int64_t rows = 0, cols = 0, wordBits = 0;
    int64_t wordLimit = 0;         // words may go from 0 to wordLimit - 1
    bool wordsSet = false;         // wordLimit is the words the script set
    int32_t* bitOfCell = nullptr;  // out, one per cell: w * wordBits + b, or -1
    int64_t cell = 0;              // the cell being called, row * cols + col
    int64_t largestWord = -1;
    CallFault fault = CallFault::None;
    lua::ValueCopy first, second;  // the results at fault
    int64_t word = 0, bit = 0;     // their values, where they are integers
};
int CallCellToBit(lua_State* L);

/// Calls bit_to_cell(word, bit) for every word and bit.
struct BitCallContext {
    int64_t rows = 0, cols = 0, words = 0, wordBits = 0;
    int32_t* cellOfBit = nullptr;  // out, one per word bit: the cell, or -1
    int32_t* bitOfCell = nullptr;  // one per cell, -1 on entry: the word bit that named it
    int64_t bit = 0;               // the word bit being called, word * wordBits + bit
    CallFault fault = CallFault::None;
    lua::ValueCopy first, second;
    int64_t row = 0, col = 0;
    int64_t otherBit = 0;  // CellTaken: the earlier word bit
};
int CallBitToCell(lua_State* L);

/// Calls the global function `function` once with two integers, for the sandbox to note the
/// line it returns from.
struct RepeatContext {
    const char* function = nullptr;
    int64_t first = 0, second = 0;
};
int RepeatCall(lua_State* L);

}  // namespace zandrel::layoutscript

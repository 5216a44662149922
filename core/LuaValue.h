#pragma once

// Lua values copied out of a state, so that a message can name them after the state is gone.
// Nothing here raises a Lua error: these run where a longjmp must not cross C++ frames.

#include <cstdint>
#include <string>

struct lua_State;

namespace zandrel::lua {

/// A Lua value as far as a message needs it: its type, its number, the start of its string.
struct ValueCopy {
    int type = -1;  // Lua's type tag; -1 (LUA_TNONE) for a missing value
    bool isInteger = false;
    int64_t integer = 0;
    double number = 0;
    bool boolean = false;
    char text[40] = {};  // a string's first bytes
    uint32_t textLength = 0;
    bool textCut = false;  // the string is longer than `text`
};

/// Copies the value at `index`; never raises, never allocates in the state.
void CopyValue(lua_State* L, int index, ValueCopy& to) noexcept;

/// The value at `index` as an integer: a Lua integer, or a float with a whole value within
/// 64 bits. False for anything else (strings are not converted).
bool ReadInteger(lua_State* L, int index, int64_t& value) noexcept;

/// True when `copy` holds a value that ReadInteger would take, with that value in `value`.
bool IntegerOf(const ValueCopy& copy, int64_t& value);

/// The value as a message names it: 12, 1.5, "down", true, nil, a table.
std::string DescribeValue(const ValueCopy& copy);

/// A float as Lua's tostring writes it: 1.5, 2.0, 1e+100, inf, nan.
std::string FloatText(double number);

}  // namespace zandrel::lua

/*
 * Turns a Lua stack value into a plain C++ copy and readable text without calling metamethods.
 * CopyValue takes a snapshot of one slot into a ValueCopy, cutting strings to the size of its
 * buffer. ReadInteger and IntegerOf accept both integers and whole floats. DescribeValue renders a
 * copy the way Lua would print it, with strings quoted and escaped and cut strings ending in
 * "...".
 */
#include "core/LuaValue.h"

#include <lua.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zandrel::lua {

namespace {

/// The float as a 64-bit integer when it has a whole value in range.
bool wholeFloat(double number, int64_t& value) {
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts safely.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return false;
    // Fractions fail here: 2.5 floors to 2, which differs from 2.5. The float -0.0 passes and
    // becomes 0.
    if (std::floor(number) != number) return false;
    value = static_cast<int64_t>(number);
    return true;
}

void appendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    // Other control bytes and DEL become decimal escapes, so byte 7 is written as \7. Bytes 0x80
    // and above pass through unchanged, which keeps UTF-8 text readable.
    if (c < 0x20 || c == 0x7F) {
        char code[8];
        std::snprintf(code, sizeof code, "\\%u", static_cast<unsigned>(c));
        out += code;
    } else {
        out += static_cast<char>(c);
    }
}

}  // namespace

void CopyValue(lua_State* L, int index, ValueCopy& to) noexcept {
    // Resets every field first, so a reused copy keeps nothing from the value it held before.
    to = ValueCopy{};
    to.type = lua_type(L, index);
    switch (to.type) {
        case LUA_TNUMBER:
            to.isInteger = lua_isinteger(L, index) != 0;
            if (to.isInteger)
                to.integer = lua_tointeger(L, index);
            else
                to.number = lua_tonumber(L, index);
            break;
        case LUA_TBOOLEAN:
            to.boolean = lua_toboolean(L, index) != 0;
            break;
        case LUA_TSTRING: {
            // A string converts to itself: lua_tolstring neither allocates nor raises here.
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            // Keeps at most sizeof to.text bytes; a longer string is marked as cut for
            // DescribeValue.
            size_t kept = std::min(length, sizeof to.text);
            // Cut before a UTF-8 continuation byte, never inside a character.
            if (kept < length)
                while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
            std::memcpy(to.text, text, kept);
            to.textLength = static_cast<uint32_t>(kept);
            to.textCut = kept < length;
            break;
        }
        default:
            break;
    }
}

bool ReadInteger(lua_State* L, int index, int64_t& value) noexcept {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    if (lua_isinteger(L, index)) {
        value = lua_tointeger(L, index);
        return true;
    }
    // A float counts only when it is whole and within int64 range, so 3.0 gives 3 while 1e19 and
    // 0.5 give false.
    return wholeFloat(lua_tonumber(L, index), value);
}

bool IntegerOf(const ValueCopy& copy, int64_t& value) {
    if (copy.type != LUA_TNUMBER) return false;
    if (copy.isInteger) {
        value = copy.integer;
        return true;
    }
    return wholeFloat(copy.number, value);
}

std::string FloatText(double number) {
    if (std::isnan(number)) return "nan";
    if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
    char text[40];
    // %.14g is Lua's default float format: 0.1 prints as 0.1 and 1e15 as 1e+15.
    std::snprintf(text, sizeof text, "%.14g", number);
    std::string result = text;
    // As Lua writes it: a float that looks like an integer keeps a ".0".
    if (result.find_first_of(".eEn") == std::string::npos) result += ".0";
    return result;
}

std::string DescribeValue(const ValueCopy& copy) {
    switch (copy.type) {
        case LUA_TNONE:
        case LUA_TNIL:
            return "nil";
        case LUA_TNUMBER:
            // Integers go through to_string, so they never get the ".0" that floats do.
            return copy.isInteger ? std::to_string(copy.integer) : FloatText(copy.number);
        case LUA_TBOOLEAN:
            return copy.boolean ? "true" : "false";
        case LUA_TSTRING: {
            std::string text = "\"";
            for (uint32_t i = 0; i < copy.textLength; ++i)
                appendEscaped(text, static_cast<unsigned char>(copy.text[i]));
            text += copy.textCut ? "...\"" : "\"";
            return text;
        }
        case LUA_TTABLE:
            return "a table";
        case LUA_TFUNCTION:
            return "a function";
        default:
            return "a value of type " + std::string(copy.type == LUA_TTHREAD ? "thread" : "userdata");
    }
}

}  // namespace zandrel::lua

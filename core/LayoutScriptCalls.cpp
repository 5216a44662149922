#include "core/LayoutScriptCalls.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>

// Lua errors leave these functions by longjmp: their locals stay trivially destructible, and
// the C++ containers they fill are reached only through the noexcept helpers, whose own frames
// never see a Lua error.

namespace zandrel::layoutscript {

namespace {

template <class Context>
Context* contextOf(lua_State* L) {
    return static_cast<Context*>(lua_touserdata(L, 1));
}

/// Pushes global `name` as the globals table holds it: a metatable the script gave _G does
/// not take part.
int pushGlobal(lua_State* L, const char* name) {
    lua_pushglobaltable(L);
    lua_pushstring(L, name);
    const int type = lua_rawget(L, -2);
    lua_remove(L, -2);
    return type;
}

void copyGlobal(lua_State* L, const char* name, lua::ValueCopy& to) {
    pushGlobal(L, name);
    lua::CopyValue(L, -1, to);
    lua_pop(L, 1);
}

bool assignText(std::string* to, const char* text, size_t length) noexcept {
    try {
        to->assign(text, length);
        return true;
    } catch (...) {
        return false;
    }
}

using ParameterList = std::vector<std::pair<std::string, std::vector<std::string>>>;

bool addParameter(ParameterList* list, const char* name, size_t length) noexcept {
    try {
        list->emplace_back(std::string(name, length), std::vector<std::string>{});
        return true;
    } catch (...) {
        return false;
    }
}

/// Adds a value to the last parameter: a string as it is, a number or boolean as Lua writes it.
bool addParameterValue(ParameterList* list, const lua::ValueCopy& value, const char* text,
                       size_t length) noexcept {
    try {
        list->back().second.push_back(value.type == LUA_TSTRING ? std::string(text, length)
                                                                : lua::DescribeValue(value));
        return true;
    } catch (...) {
        return false;
    }
}

/// Reads the parameters table at `table` into the context's list; false after a fault.
bool readParameters(lua_State* L, int table, SettingsContext* c) {
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // The key sits at -2, its list at -1.
        if (lua_type(L, -2) != LUA_TSTRING) {
            c->fault = SettingsFault::ParametersKey;
            lua::CopyValue(L, -2, c->faultKey);
            return false;
        }
        lua::CopyValue(L, -2, c->faultKey);
        if (lua_type(L, -1) != LUA_TTABLE) {
            c->fault = SettingsFault::ParametersList;
            lua::CopyValue(L, -1, c->faultValue);
            return false;
        }
        size_t nameLength = 0;
        const char* name = lua_tolstring(L, -2, &nameLength);  // a string key: not converted
        if (!addParameter(c->parameterValues, name, nameLength)) {
            c->fault = SettingsFault::HostMemory;
            return false;
        }
        const lua_Unsigned count = lua_rawlen(L, -1);
        for (lua_Unsigned i = 1; i <= count; ++i) {
            const int type = lua_rawgeti(L, -1, static_cast<lua_Integer>(i));
            lua::CopyValue(L, -1, c->faultValue);
            if (type != LUA_TNUMBER && type != LUA_TSTRING && type != LUA_TBOOLEAN) {
                c->fault = SettingsFault::ParametersValue;
                c->faultIndex = static_cast<int64_t>(i);
                return false;
            }
            size_t length = 0;
            const char* text = type == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
            if (!addParameterValue(c->parameterValues, c->faultValue, text, length)) {
                c->fault = SettingsFault::HostMemory;
                return false;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return true;
}

/// Copies global `name` and, when it is a string, its whole text into `text`.
bool readText(lua_State* L, const char* name, lua::ValueCopy& copy, std::string* text) {
    pushGlobal(L, name);
    lua::CopyValue(L, -1, copy);
    bool copied = true;
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* chars = lua_tolstring(L, -1, &length);
        copied = assignText(text, chars, length);
    }
    lua_pop(L, 1);
    return copied;
}

/// Notes a fault of the results at stack indexes 3 and 4 in the call context.
template <class Context>
bool fault(lua_State* L, Context* c, CallFault kind) {
    c->fault = kind;
    lua::CopyValue(L, 3, c->first);
    lua::CopyValue(L, 4, c->second);
    return false;
}

/// Takes the results of cell_to_bit at indexes 3 and 4; false after a fault.
bool takeWordBit(lua_State* L, CellCallContext* c) {
    const int firstType = lua_type(L, 3), secondType = lua_type(L, 4);
    if (firstType == LUA_TNIL && secondType == LUA_TNIL) {
        c->bitOfCell[c->cell] = -1;
        return true;
    }
    if (firstType == LUA_TNIL || secondType == LUA_TNIL) return fault(L, c, CallFault::OneMissing);
    if (!lua::ReadInteger(L, 3, c->word)) return fault(L, c, CallFault::FirstNotInteger);
    if (!lua::ReadInteger(L, 4, c->bit)) return fault(L, c, CallFault::SecondNotInteger);
    if (c->bit < 0 || c->bit >= c->wordBits) return fault(L, c, CallFault::BitOutOfRange);
    if (c->word < 0) return fault(L, c, CallFault::WordNegative);
    if (c->word >= c->wordLimit)
        return fault(L, c, c->wordsSet ? CallFault::WordBeyondCount : CallFault::TooManyWords);
    // Below wordLimit * wordBits, which the engine keeps within 32 bits.
    c->bitOfCell[c->cell] = static_cast<int32_t>(c->word * c->wordBits + c->bit);
    c->largestWord = std::max(c->largestWord, c->word);
    return true;
}

/// Takes the results of bit_to_cell at indexes 3 and 4; false after a fault.
bool takeCell(lua_State* L, BitCallContext* c) {
    const int firstType = lua_type(L, 3), secondType = lua_type(L, 4);
    if (firstType == LUA_TNIL && secondType == LUA_TNIL) {
        c->cellOfBit[c->bit] = -1;
        return true;
    }
    if (firstType == LUA_TNIL || secondType == LUA_TNIL) return fault(L, c, CallFault::OneMissing);
    if (!lua::ReadInteger(L, 3, c->row)) return fault(L, c, CallFault::FirstNotInteger);
    if (!lua::ReadInteger(L, 4, c->col)) return fault(L, c, CallFault::SecondNotInteger);
    if (c->row < 0 || c->row >= c->rows || c->col < 0 || c->col >= c->cols)
        return fault(L, c, CallFault::OutsideGrid);
    const int64_t cell = c->row * c->cols + c->col;  // below rows * cols, within 32 bits
    if (c->bitOfCell[cell] >= 0) {
        c->otherBit = c->bitOfCell[cell];
        return fault(L, c, CallFault::CellTaken);
    }
    c->bitOfCell[cell] = static_cast<int32_t>(c->bit);
    c->cellOfBit[c->bit] = static_cast<int32_t>(cell);
    return true;
}

}  // namespace

int SetStartGlobals(lua_State* L) {
    const StartContext* c = contextOf<StartContext>(L);
    lua_pushinteger(L, c->rows);
    lua_setglobal(L, "rows");
    lua_pushinteger(L, c->cols);
    lua_setglobal(L, "cols");
    lua_pushinteger(L, c->bits);
    lua_setglobal(L, "bits");
    lua_createtable(L, 0, static_cast<int>(std::min<size_t>(c->paramCount, 1024)));
    for (size_t i = 0; i < c->paramCount; ++i) {
        const ParamEntry& param = c->params[i];
        lua_pushlstring(L, param.name, param.nameLength);
        if (param.isInteger)
            lua_pushinteger(L, param.integer);
        else
            lua_pushlstring(L, param.text, param.textLength);
        lua_rawset(L, -3);
    }
    lua_setglobal(L, "params");
    return 0;
}

int RunChunk(lua_State* L) {
    ChunkContext* c = contextOf<ChunkContext>(L);
    c->loaded = false;
    // Mode "t": text only, so a precompiled chunk (which Lua does not check) never loads.
    if (luaL_loadbufferx(L, c->text, c->length, kChunkSource, "t") != LUA_OK) return lua_error(L);
    c->loaded = true;
    lua_call(L, 0, 0);
    return 0;
}

int ReadSettings(lua_State* L) {
    SettingsContext* c = contextOf<SettingsContext>(L);
    copyGlobal(L, "word_bits", c->wordBits);
    copyGlobal(L, "words", c->words);
    copyGlobal(L, "endian", c->endian);
    copyGlobal(L, "invert", c->invert);
    copyGlobal(L, "cell_to_bit", c->cellToBit);
    copyGlobal(L, "bit_to_cell", c->bitToCell);
    if (!readText(L, "name", c->name, c->nameText) ||
        !readText(L, "description", c->description, c->descriptionText)) {
        c->fault = SettingsFault::HostMemory;
        return 0;
    }
    if (pushGlobal(L, "parameters") == LUA_TTABLE) {
        lua::CopyValue(L, -1, c->parameters);
        readParameters(L, lua_gettop(L), c);
    } else {
        lua::CopyValue(L, -1, c->parameters);
    }
    return 0;
}

int CallCellToBit(lua_State* L) {
    CellCallContext* c = contextOf<CellCallContext>(L);
    lua_settop(L, 1);
    pushGlobal(L, "cell_to_bit");  // index 2
    for (int64_t row = 0; row < c->rows; ++row) {
        for (int64_t col = 0; col < c->cols; ++col) {
            c->cell = row * c->cols + col;
            lua_pushvalue(L, 2);
            lua_pushinteger(L, row);
            lua_pushinteger(L, col);
            lua_call(L, 2, 2);
            if (!takeWordBit(L, c)) return 0;
            lua_settop(L, 2);
        }
    }
    return 0;
}

int CallBitToCell(lua_State* L) {
    BitCallContext* c = contextOf<BitCallContext>(L);
    lua_settop(L, 1);
    pushGlobal(L, "bit_to_cell");  // index 2
    for (int64_t word = 0; word < c->words; ++word) {
        for (int64_t bit = 0; bit < c->wordBits; ++bit) {
            c->bit = word * c->wordBits + bit;
            lua_pushvalue(L, 2);
            lua_pushinteger(L, word);
            lua_pushinteger(L, bit);
            lua_call(L, 2, 2);
            if (!takeCell(L, c)) return 0;
            lua_settop(L, 2);
        }
    }
    return 0;
}

int RepeatCall(lua_State* L) {
    const RepeatContext* c = contextOf<RepeatContext>(L);
    pushGlobal(L, c->function);
    lua_pushinteger(L, c->first);
    lua_pushinteger(L, c->second);
    lua_call(L, 2, 0);
    return 0;
}

}  // namespace zandrel::layoutscript

#include "core/LuaLibraries.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdint>

#include "core/LuaPatterns.h"
#include "core/LuaSandbox.h"

// Every function here runs inside Lua and can be left by a Lua error (longjmp): locals stay
// trivially destructible.

namespace zandrel::lua {

namespace {

/// Elements moved between `from` (exclusive) and `to`, counting down from `to`: 0 when `to`
/// is not above `from`.
int64_t stepsBetween(lua_Integer from, lua_Integer to) {
    if (to <= from) return 0;
    const lua_Unsigned steps = static_cast<lua_Unsigned>(to) - static_cast<lua_Unsigned>(from);
    return steps > static_cast<lua_Unsigned>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(steps);
}

/// print, writing into the sandbox's text instead of stdout: the values as tostring gives
/// them, separated by tabs, and a newline.
int capturedPrint(lua_State* L) {
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        size_t length = 0;
        const char* text = luaL_tolstring(L, i, &length);
        if (i > 1) AppendPrinted(L, "\t", 1);
        AppendPrinted(L, text, length);
        lua_pop(L, 1);
    }
    AppendPrinted(L, "\n", 1);
    return 0;
}

/// setmetatable refusing a __gc field: Lua runs finalizers with hooks off, where an endless
/// loop could never be stopped.
int guardedSetmetatable(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const int gc = lua_rawget(L, 2);
        lua_pop(L, 1);
        if (gc != LUA_TNIL) return luaL_error(L, "a layout script cannot set __gc metamethods");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

/// string.rep: the original loops n times even when every copy is empty, which for a huge n
/// never ends; otherwise the result's memory bounds its work.
int guardedRep(lua_State* L) {
    size_t length = 0, separatorLength = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Integer count = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separatorLength);
    if (count > 0 && length == 0 && separatorLength == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

/// table.move, counting each element moved as an instruction: moving nils between empty
/// tables allocates nothing, so nothing else would bound it.
int guardedMove(lua_State* L) {
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    luaL_checkinteger(L, 4);
    // The original refuses ranges beyond this with its own message.
    if (last >= first && (first > 0 || last < LUA_MAXINTEGER + first))
        ChargeInstructions(L, last - first + 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

/// table.insert(t, [pos,] value) as Lua's own, with each element shifted counted as an
/// instruction (a __len metamethod can claim any length).
int guardedInsert(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Integer firstEmpty = static_cast<lua_Integer>(static_cast<lua_Unsigned>(luaL_len(L, 1)) + 1u);
    lua_Integer position = firstEmpty;
    switch (lua_gettop(L)) {
        case 2:
            break;
        case 3: {
            position = luaL_checkinteger(L, 2);
            luaL_argcheck(L, static_cast<lua_Unsigned>(position) - 1u < static_cast<lua_Unsigned>(firstEmpty),
                          2, "position out of bounds");
            ChargeInstructions(L, stepsBetween(position, firstEmpty));
            for (lua_Integer i = firstEmpty; i > position; --i) {
                lua_geti(L, 1, i - 1);
                lua_seti(L, 1, i);
            }
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_seti(L, 1, position);
    return 0;
}

/// table.remove(t [, pos]) as Lua's own, with each element shifted counted as an instruction.
int guardedRemove(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Integer size = luaL_len(L, 1);
    lua_Integer position = luaL_optinteger(L, 2, size);
    if (position != size)
        luaL_argcheck(L, static_cast<lua_Unsigned>(position) - 1u <= static_cast<lua_Unsigned>(size), 2,
                      "position out of bounds");
    ChargeInstructions(L, stepsBetween(position, size));
    lua_geti(L, 1, position);
    for (; position < size; ++position) {
        lua_geti(L, 1, position + 1);
        lua_seti(L, 1, position);
    }
    lua_pushnil(L);
    lua_seti(L, 1, position);
    return 1;
}

/// Replaces field `name` of the table on top with `function`, which gets the original as its
/// upvalue when `wrapsOriginal`.
void replaceField(lua_State* L, const char* name, lua_CFunction function, bool wrapsOriginal) {
    if (wrapsOriginal) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, function, 1);
    } else {
        lua_pushcfunction(L, function);
    }
    lua_setfield(L, -2, name);
}

void removeField(lua_State* L, const char* name) {
    lua_pushnil(L);
    lua_setfield(L, -2, name);
}

}  // namespace

int OpenSandboxLibraries(lua_State* L) {
    static const luaL_Reg kLibraries[] = {
        {LUA_GNAME, luaopen_base},       {LUA_MATHLIBNAME, luaopen_math}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_TABLIBNAME, luaopen_table}, {LUA_UTF8LIBNAME, luaopen_utf8},
    };
    for (const luaL_Reg& library : kLibraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }

    lua_pushglobaltable(L);
    // Loading code would bypass the text-only rule; collectgarbage could switch the collector off.
    static const char* const kRemoved[] = {"load", "loadfile", "dofile", "collectgarbage", "require"};
    for (const char* name : kRemoved) removeField(L, name);
    replaceField(L, "print", capturedPrint, false);
    replaceField(L, "setmetatable", guardedSetmetatable, true);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_STRLIBNAME);
    removeField(L, "dump");
    replaceField(L, "rep", guardedRep, true);
    ReplacePatternFunctions(L);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_TABLIBNAME);
    replaceField(L, "insert", guardedInsert, false);
    replaceField(L, "remove", guardedRemove, false);
    replaceField(L, "move", guardedMove, true);
    lua_pop(L, 1);
    return 0;
}

}  // namespace zandrel::lua

#pragma once

// Lua's pattern matching (string.find, match, gmatch and gsub) with every matching step
// counted against the sandbox's instruction budget. Lua's own matcher runs in C outside the
// count, where a pattern built to backtrack over a long subject could run for hours in a
// single call; these behave the same, step for step, but stop with the ran-too-long error.

struct lua_State;

namespace zandrel::lua {

/// Puts the counted find, match, gmatch and gsub into the table on top of the stack (the
/// string library). Raises Lua errors: call it inside a protected function.
void ReplacePatternFunctions(lua_State* L);

}  // namespace zandrel::lua

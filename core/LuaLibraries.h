#pragma once

// The library set of the sandbox: what a script may call, and guards on the library functions
// whose work in C a single call could make endless.

struct lua_State;

namespace zandrel::lua {

/// Opens base, math, string, table and utf8 into the globals; removes load, loadfile, dofile,
/// collectgarbage and string.dump; captures print; guards setmetatable (no __gc: finalizers
/// run without the instruction count), string.rep, table.insert, table.remove and table.move;
/// and puts pattern matching (string.find, match, gmatch, gsub) under the instruction count, so
/// that a pattern built to backtrack over a long subject ends with the ran-too-long error.
/// Runs protected (a ProtectedFunction): it raises Lua errors.
int OpenSandboxLibraries(lua_State* L);

}  // namespace zandrel::lua

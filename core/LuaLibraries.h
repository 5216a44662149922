#pragma once

// The library set of the sandbox: what a script may call, and guards on the library functions
// whose work in C a single call could make endless.

struct lua_State;

namespace zandrel::lua {

/// Opens base, math, string, table and utf8 into the globals; removes load, loadfile, dofile,
/// collectgarbage and string.dump; captures print; guards setmetatable (no __gc: finalizers
/// run without the instruction count), string.rep, table.insert, table.remove and table.move.
/// Runs protected (a ProtectedFunction): it raises Lua errors.
///
/// Not guarded: pattern matching (string.find, match, gmatch, gsub) runs in C, outside the
/// count and the clock, and a pattern built to backtrack over a long subject can take very long
/// in one call.
int OpenSandboxLibraries(lua_State* L);

}  // namespace zandrel::lua

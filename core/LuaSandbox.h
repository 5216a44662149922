#pragma once

// A Lua 5.4 state for a script that is not trusted: a capped allocator, an instruction budget
// kept by a count hook, print captured into a string, and only the libraries a layout script
// needs. No Lua header is needed to use it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct lua_State;

namespace zandrel::lua {

/// A C function the sandbox runs under lua_pcall. A Lua error leaves it by longjmp, so it
/// holds only trivially destructible locals and reaches C++ objects through noexcept helpers.
using ProtectedFunction = int (*)(lua_State*);

/// Bytes the state may hold in all.
inline constexpr size_t kMemoryLimit = size_t{64} << 20;

/// Bytes of printed text kept; what a script prints beyond them is dropped.
inline constexpr size_t kPrintedLimit = size_t{1} << 20;

struct SandboxState;

/// One sandboxed state. Scripts see the base functions without load, loadfile, dofile and
/// collectgarbage, and math, string (without dump), table and utf8; no io, os, package or debug.
class Sandbox {
public:
    /// Throws zandrel::Error when the state cannot be made.
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    lua_State* state() const { return L_; }

    /// Runs `function` protected, with `context` as its only argument (a light userdata), on
    /// an empty stack. Returns Lua's status; after a failure the error object stays on the stack
    /// for errorText().
    int run(ProtectedFunction function, void* context);

    /// The error object the last failed run left, as text: a string as it is, a number as Lua
    /// writes it, anything else by its type (no metamethod runs).
    std::string errorText() const;

    /// Instructions the state may run in all, counted from its creation.
    void setInstructionLimit(int64_t limit);
    int64_t instructionsUsed() const;
    int64_t instructionLimit() const;
    /// The budget ran out; the line that was running then, or -1.
    bool ranTooLong() const;
    int ranTooLongLine() const;

    /// Asks `stillWanted` at the first count hook of a run, then about every 50 ms, whether to
    /// go on; when it answers
    /// false, the run stops with an error that the script cannot catch, and stopped() is true.
    void setInterruption(std::function<bool()> stillWanted);
    bool stopped() const;

    /// The allocator refused a request for staying within kMemoryLimit.
    bool memoryRefused() const;

    /// While on, notes the line of each return from a Lua function that a C function called;
    /// turning it on forgets the last line noted.
    void trackReturns(bool on);
    int lastReturnLine() const;

    /// What the script printed, with a closing note when some of it was dropped.
    std::string printed() const;

private:
    std::unique_ptr<SandboxState> state_;
    lua_State* L_ = nullptr;
};

/// Counts `count` instructions of work done in C on the script's behalf, and raises the
/// ran-too-long error when the budget is spent. Call only from a C function Lua called.
void ChargeInstructions(lua_State* L, int64_t count);

/// Adds text to what the script printed; never raises, never throws.
void AppendPrinted(lua_State* L, const char* text, size_t length) noexcept;

}  // namespace zandrel::lua

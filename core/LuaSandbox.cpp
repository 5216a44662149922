#include "core/LuaSandbox.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/Errors.h"
#include "core/LuaLibraries.h"
#include "core/LuaValue.h"

namespace zandrel::lua {

namespace {

using Clock = std::chrono::steady_clock;

/// Instructions between two calls of the count hook.
constexpr int kHookStep = 1000;

/// The time a run may take besides kNanosecondsPerInstruction for each instruction of its
/// budget. Scripts whose instructions each do much work in C (copying long strings or a
/// million values at a time) exhaust this clock long before their count.
constexpr auto kBaseTime = std::chrono::seconds(2);
constexpr int64_t kNanosecondsPerInstruction = 50;

/// Time between two questions whether the run is still wanted.
constexpr auto kCheckInterval = std::chrono::milliseconds(50);

/// Error texts longer than this are cut: a script can raise a string of megabytes.
constexpr size_t kErrorTextLimit = 2000;

}  // namespace

struct SandboxState {
    size_t memoryUsed = 0;
    bool memoryRefused = false;

    int64_t instructionsUsed = 0;
    int64_t instructionLimit = 0;
    Clock::time_point started = Clock::now();
    Clock::time_point deadline = started;
    int hookStep = kHookStep;
    bool ranTooLong = false;
    int ranTooLongLine = -1;

    std::function<bool()> stillWanted;
    Clock::time_point nextCheck = started;
    bool stopped = false;

    bool trackReturns = false;
    int lastReturnLine = -1;

    std::string printed;
    bool printedCut = false;
};

namespace {

SandboxState* stateOf(lua_State* L) {
    void* state = nullptr;
    lua_getallocf(L, &state);
    return static_cast<SandboxState*>(state);
}

/// Lua's allocator with a cap: a request that would take the state past kMemoryLimit fails,
/// which Lua turns into its "not enough memory" error.
void* allocate(void* userData, void* block, size_t oldSize, size_t newSize) noexcept {
    auto* state = static_cast<SandboxState*>(userData);
    // Without a block, oldSize tells the kind of object, not a size.
    const size_t held = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        state->memoryUsed -= held;
        return nullptr;
    }
    if (newSize > held && newSize - held > kMemoryLimit - state->memoryUsed) {
        state->memoryRefused = true;
        return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (moved == nullptr) {
        // Lua counts on a shrinking block never failing: the old, larger one serves.
        if (newSize <= held)
            moved = block;
        else {
            state->memoryRefused = true;
            return nullptr;
        }
    }
    state->memoryUsed = state->memoryUsed - held + newSize;
    return moved;
}

void hook(lua_State* L, lua_Debug* ar);

void setHook(lua_State* L, const SandboxState& state) {
    const int mask = LUA_MASKCOUNT | (state.trackReturns ? LUA_MASKRET : 0);
    lua_sethook(L, hook, mask, state.hookStep);
}

/// Raises `message`. From then on the hook raises it again at every instruction, so a pcall in
/// the script cannot catch it and carry on.
[[noreturn]] void stopRun(lua_State* L, SandboxState& state, const char* message) {
    state.hookStep = 1;
    setHook(L, state);
    lua_pushstring(L, message);
    lua_error(L);
    std::abort();  // lua_error does not return
}

void stopRunaway(lua_State* L, SandboxState& state, int line) {
    if (!state.ranTooLong) {
        state.ranTooLong = true;
        state.ranTooLongLine = line;
    }
    stopRun(L, state, "the script ran too long");
}

/// Notes the line of a return from a Lua function that a C function called: the line that
/// gave a result to the engine, or to a library function.
void noteReturn(lua_State* L, lua_Debug* ar, SandboxState& state) {
    if (lua_getinfo(L, "l", ar) == 0 || ar->currentline < 0) return;
    lua_Debug caller;
    if (lua_getstack(L, 1, &caller) == 0 || lua_getinfo(L, "S", &caller) == 0) return;
    if (std::strcmp(caller.what, "C") == 0) state.lastReturnLine = ar->currentline;
}

void hook(lua_State* L, lua_Debug* ar) {
    SandboxState& state = *stateOf(L);
    if (ar->event == LUA_HOOKRET) {
        noteReturn(L, ar, state);
        return;
    }
    if (ar->event != LUA_HOOKCOUNT) return;
    state.instructionsUsed += state.hookStep;
    if (state.stopped) stopRun(L, state, "the run was stopped");
    const Clock::time_point now = Clock::now();
    if (state.instructionsUsed > state.instructionLimit || now > state.deadline)
        stopRunaway(L, state, lua_getinfo(L, "l", ar) != 0 ? ar->currentline : -1);
    if (state.stillWanted && now >= state.nextCheck) {
        // No C++ exception may cross Lua's frames: a question that throws stops the run.
        bool wanted = false;
        try {
            wanted = state.stillWanted();
        } catch (...) {
        }
        state.nextCheck = Clock::now() + kCheckInterval;
        if (!wanted) {
            state.stopped = true;
            stopRun(L, state, "the run was stopped");
        }
    }
}

}  // namespace

Sandbox::Sandbox() : state_(std::make_unique<SandboxState>()) {
    L_ = lua_newstate(allocate, state_.get());
    if (L_ == nullptr) throw Error("Lua could not start: not enough memory.");
    setInstructionLimit(10'000'000);
    setHook(L_, *state_);
    if (run(OpenSandboxLibraries, nullptr) != LUA_OK) {
        const std::string why = errorText();
        lua_close(L_);
        throw Error("Lua's libraries could not be opened: " + why);
    }
}

Sandbox::~Sandbox() { lua_close(L_); }

int Sandbox::run(ProtectedFunction function, void* context) {
    lua_settop(L_, 0);
    // A light C function and a light userdata: neither allocates.
    lua_pushcfunction(L_, function);
    lua_pushlightuserdata(L_, context);
    return lua_pcall(L_, 1, 0, 0);
}

std::string Sandbox::errorText() const {
    ValueCopy copy;
    CopyValue(L_, -1, copy);
    if (copy.type == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L_, -1, &length);
        if (length <= kErrorTextLimit) return std::string(text, length);
        return std::string(text, kErrorTextLimit) + "...";
    }
    if (copy.type == LUA_TNUMBER || copy.type == LUA_TNIL || copy.type == LUA_TBOOLEAN)
        return DescribeValue(copy);
    return "(the error is " + DescribeValue(copy) + ", not a message)";
}

void Sandbox::setInstructionLimit(int64_t limit) {
    state_->instructionLimit = limit;
    const auto allowed =
        std::chrono::nanoseconds(std::min<int64_t>(limit, INT64_MAX / 64) * kNanosecondsPerInstruction);
    state_->deadline = state_->started + kBaseTime + allowed;
}

int64_t Sandbox::instructionsUsed() const { return state_->instructionsUsed; }

int64_t Sandbox::instructionLimit() const { return state_->instructionLimit; }

bool Sandbox::ranTooLong() const { return state_->ranTooLong; }

int Sandbox::ranTooLongLine() const { return state_->ranTooLongLine; }

void Sandbox::setInterruption(std::function<bool()> stillWanted) {
    state_->stillWanted = std::move(stillWanted);
    state_->nextCheck = Clock::now();
}

bool Sandbox::stopped() const { return state_->stopped; }

bool Sandbox::memoryRefused() const { return state_->memoryRefused; }

void Sandbox::trackReturns(bool on) {
    state_->trackReturns = on;
    if (on) state_->lastReturnLine = -1;
    setHook(L_, *state_);
}

int Sandbox::lastReturnLine() const { return state_->lastReturnLine; }

std::string Sandbox::printed() const {
    if (!state_->printedCut) return state_->printed;
    return state_->printed + "\n[The script printed more than 1 MiB; the rest was dropped.]\n";
}

void ChargeInstructions(lua_State* L, int64_t count) {
    SandboxState& state = *stateOf(L);
    if (count > state.instructionLimit - state.instructionsUsed) {
        lua_Debug caller;
        int line = -1;
        if (lua_getstack(L, 1, &caller) != 0 && lua_getinfo(L, "l", &caller) != 0) line = caller.currentline;
        stopRunaway(L, state, line);
        return;
    }
    state.instructionsUsed += count;
}

void AppendPrinted(lua_State* L, const char* text, size_t length) noexcept {
    SandboxState& state = *stateOf(L);
    if (state.printedCut) return;
    if (length > kPrintedLimit - state.printed.size()) {
        state.printedCut = true;
        return;
    }
    try {
        state.printed.append(text, length);
    } catch (...) {
        state.printedCut = true;
    }
}

}  // namespace zandrel::lua

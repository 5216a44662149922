#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "LayoutScriptSupport.h"
#include "RecordingProgress.h"
#include "core/Errors.h"
#include "core/LayoutScript.h"

using namespace zandrel;
using namespace zandrel::testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

/// A valid script after `prefix`: one word of one bit fed by cell 0.
std::string withMap(const std::string& prefix) {
    return prefix +
           "\nword_bits = 1\nfunction cell_to_bit(r, c) if r == 0 and c == 0 then return 0, 0 end end\n";
}

}  // namespace

TEST(LayoutScriptSandboxTest, ForbiddenLibrariesAndFunctionsAreAbsent) {
    const std::vector<std::string> absent = {
        "io",        "os",        "package",    "debug",          "load",
        "loadfile",  "dofile",    "require",    "collectgarbage", "string.dump",
        "('').dump", "coroutine", "loadstring", "module",
    };
    for (const std::string& name : absent) {
        EXPECT_EQ(RefusalOf(withMap("assert(" + name + " == nil, [[" + name + " is reachable]])"), 8, 8),
                  "(no error)")
            << name;
    }
    const std::vector<std::string> present = {
        "math.floor",   "string.format", "table.concat", "utf8.char",    "pcall",      "error",
        "pairs",        "ipairs",        "select",       "tostring",     "tonumber",   "rawget",
        "setmetatable", "string.rep",    "table.insert", "table.remove", "table.move", "('').rep",
    };
    for (const std::string& name : present) {
        EXPECT_EQ(
            RefusalOf(withMap("assert(type(" + name + ") == 'function', [[" + name + " is missing]])"), 8, 8),
            "(no error)")
            << name;
    }
}

TEST(LayoutScriptSandboxTest, APrecompiledChunkIsRefused) {
    // Lua 5.4's chunk signature and header start; mode "t" refuses it before reading further.
    const std::string chunk("\x1bLuaT\x00\x19\x93\r\n\x1a\n\x04\x08\x08", 15);
    EXPECT_EQ(RefusalOf(chunk, 8, 8, "dumped.luac"),
              "Layout script \"dumped.luac\": it is a precompiled chunk; only a script's text is taken.");
}

// Each ends with the too-long message, at the line that was running, well within a second or two:
// the grid is small, so the budget is about 10 million instructions.
TEST(LayoutScriptSandboxTest, EndlessRunsEnd) {
    struct Case {
        const char* script;
        const char* message;
    };
    const std::string f = "Layout script \"loop.lua\"";
    const std::vector<Case> cases = {
        {"word_bits = 8\nwhile true do end", ", line 2: the layout script ran too long."},
        {"word_bits = 8\nfunction cell_to_bit(r, c)\n  if r == 1 then\n    while true do end\n  end\nend",
         ", line 4, in cell_to_bit(1, 0): the layout script ran too long."},
        {"word_bits = 8\nwords = 2\nfunction bit_to_cell(w, b)\n  repeat until false\nend",
         ", line 4, in bit_to_cell(0, 0): the layout script ran too long."},
        // A pcall catching the error at each turn does not keep the script going.
        {"while true do\n  pcall(function() while true do end end)\nend",
         ": the layout script ran too long."},
        {"local function f() return f() end\nwhile true do pcall(f) end",
         ": the layout script ran too long."},
        // Library functions whose single call would loop in C without end.
        {"local t = setmetatable({}, {__len = function() return math.maxinteger - 1 end})\n"
         "table.insert(t, 1, 'x')",
         ", line 2: the layout script ran too long."},
        {"local t = setmetatable({}, {__len = function() return math.maxinteger end})\ntable.remove(t, 1)",
         ", line 2: the layout script ran too long."},
        {"table.move({}, 1, math.maxinteger, 2, {})", ", line 1: the layout script ran too long."},
        // Pattern matching that backtracks without end over a long subject, in every function.
        {"string.find(string.rep('a', 5000), '.-.-.-.-b')", ", line 1: the layout script ran too long."},
        {"local s = string.rep('a', 40)\nstring.match(s, string.rep('a*', 40) .. 'b')",
         ", line 2: the layout script ran too long."},
        {"for _ in string.gmatch(string.rep('a', 5000), '.-.-.-.-b') do end",
         ", line 1: the layout script ran too long."},
        {"string.gsub(string.rep('a', 5000), '.-.-.-.-b', '')", ", line 1: the layout script ran too long."},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const std::string message = RefusalOf(c.script, 16, 8, "loop.lua");
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (std::string(c.message).find(", line") == 0)
            EXPECT_EQ(message, f + c.message) << c.script;
        else
            EXPECT_THAT(message, AllOf(StartsWith(f), HasSubstr(c.message))) << c.script;
        EXPECT_LT(seconds, 2.0) << c.script;
    }
}

TEST(LayoutScriptSandboxTest, BudgetGrowsWithTheGrid) {
    // 16,384 cells: the budget is 10 million instructions plus 2,000 a cell, 42.8 million. A loop
    // turn is two instructions: about 1,000 a cell (16 million) passes the 10 million base alone
    // yet fits; about 3,000 a cell (49 million) does not.
    auto script = [](int loops) {
        return "word_bits = 1\nfunction cell_to_bit(r, c)\n  local x = 0\n  for i = 1, " +
               std::to_string(loops) + " do x = x + i end\n  return r * cols + c, 0\nend";
    };
    EXPECT_EQ(MapOf(script(500), 16384, 128).words, 16384);
    EXPECT_THAT(RefusalOf(script(1500), 16384, 128), HasSubstr("ran too long"));
}

TEST(LayoutScriptSandboxTest, MemoryBombsEnd) {
    const std::string f = "Layout script \"bomb.lua\"";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"local t, s = {}, string.rep('x', 4096)\nfor i = 1, 1e9 do t[i] = {s .. i} end",
         ": the layout script asked for too much memory: more than 64 MiB."},
        {"local s = string.rep('x', 1 << 30)",
         ": the layout script asked for too much memory: more than 64 MiB."},
        {"local s = 'x'\nwhile true do s = s .. s end",
         ": the layout script asked for too much memory: more than 64 MiB."},
        {"word_bits = 1\nlocal t, s = {}, string.rep('x', 65536)\nfunction cell_to_bit(r, c)\n"
         "  for i = 1, 1e6 do t[#t + 1] = s .. #t end\nend",
         ", in cell_to_bit(0, 0): the layout script asked for too much memory: more than 64 MiB."},
        // Caught and raised again, it is still the memory message.
        {"local ok, e = pcall(string.rep, 'x', 1 << 30)\nerror(e, 0)",
         ": the layout script asked for too much memory: more than 64 MiB."},
    };
    for (const auto& [script, message] : cases)
        EXPECT_EQ(RefusalOf(script, 16, 8, "bomb.lua"), f + message) << script;

    // A script that catches the refusal and goes on gives its map.
    EXPECT_EQ(RefusalOf(withMap("assert(not pcall(string.rep, 'x', 1 << 30))"), 8, 8), "(no error)");
}

TEST(LayoutScriptSandboxTest, GuardedFunctionsStillWork) {
    EXPECT_EQ(PrintedBy(withMap(
                  "local t = {1, 2, 3}\n"
                  "table.insert(t, 4)\ntable.insert(t, 1, 0)\n"
                  "print(table.concat(t, ','), table.remove(t), table.remove(t, 1), table.concat(t, ','))\n"
                  "print(table.concat(table.move({1, 2, 3}, 1, 3, 2), ','))\n"
                  "print(#string.rep('', math.maxinteger), string.rep('ab', 3, '-'), ('x'):rep(2))\n"
                  "print(getmetatable(setmetatable({}, {__index = {a = 1}})).__index.a)\n"
                  "print(pcall(table.insert, {}, 5, 1))\n"
                  "print(pcall(table.insert, {}, 1, 2, 3))\n")),
              "0,1,2,3,4\t4\t0\t1,2,3\n1,1,2,3\n0\tab-ab-ab\txx\n1\n"
              "false\tbad argument #2 to 'table.insert' (position out of bounds)\n"
              "false\twrong number of arguments to 'insert'\n");
    // Finalizers run with the instruction count off: a __gc field is refused.
    EXPECT_EQ(RefusalOf("setmetatable({}, {__gc = function() while true do end end})", 8, 8),
              "Layout script \"bad.lua\", line 1: a layout script cannot set __gc metamethods.");
}

TEST(LayoutScriptSandboxTest, PatternFunctionsKeepTheirResults) {
    EXPECT_EQ(
        PrintedBy(withMap(
            "print(string.find('hello world', 'o w'), string.find('a.b', '.', 1, true))\n"
            "print(string.match('key = 42', '(%w+)%s*=%s*(%d+)'), ('x'):match('()'))\n"
            "local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end\n"
            "print(table.concat(t, ';'), string.gsub('hello', 'l+', {ll = 'LL'}))\n"
            "print(string.gsub('abc', '%w', '%0%0'), pcall(string.find, 'a', '[a'))\n")),
        // A call that is not the last argument gives its first value only.
        "5\t2\t2\n"
        "key\t1\n"
        "a1;b2\theLLo\t1\n"
        "aabbcc\tfalse\tmalformed pattern (missing ']')\n");
}

TEST(LayoutScriptSandboxTest, PrintedTextIsCapped) {
    const std::string printed =
        PrintedBy(withMap("local s = string.rep('x', 1000)\nfor i = 1, 2000 do print(s) end"));
    EXPECT_LE(printed.size(), (size_t{1} << 20) + 100);
    EXPECT_THAT(printed, HasSubstr("the rest was dropped"));
}

TEST(LayoutScriptSandboxTest, ALongBuildReportsProgressAndStopsWhenAsked) {
    // Slow on purpose, within the budget: about a thousand instructions for each of 65536 cells.
    const std::string slow =
        "word_bits = 8\nfunction cell_to_bit(r, c)\n  local x = 0\n  for i = 1, 600 do x = x + i end\n"
        "  return r * cols + c, 0\nend\n";
    for (const auto& [name, text] :
         {std::pair{"cell_to_bit", slow}, std::pair{"a slow chunk", "for i = 1, 1e9 do end\n" + slow},
          std::pair{"bit_to_cell", std::string("word_bits = 8\nwords = 8192\n"
                                               "function bit_to_cell(w, b)\n"
                                               "  local x = 0\n  for i = 1, 600 do x = x + i end\n"
                                               "  return (w * 8 + b) // 64, (w * 8 + b) % 64\n"
                                               "end\n")}}) {
        SCOPED_TRACE(name);
        RecordingProgress progress(3);
        try {
            BuildScriptLayoutMap(LayoutScript{"slow.lua", text, {}}, 65536, 64, &progress);
            ADD_FAILURE() << "the build was not stopped";
        } catch (const LayoutScriptCancelled& stopped) {
            EXPECT_EQ(std::string(stopped.what()),
                      "Layout script \"slow.lua\": the build of its map was stopped.");
        }
        EXPECT_EQ(progress.tasks, std::vector<std::string>{"Building the map of the layout script slow.lua"});
        EXPECT_EQ(progress.ends, 1);
        ASSERT_EQ(progress.steps.size(), 3u);
        for (size_t k = 1; k < progress.steps.size(); ++k) {
            EXPECT_LE(progress.steps[k - 1].done, progress.steps[k].done);
            EXPECT_LT(progress.steps[k].done, progress.steps[k].total);
        }
    }

    // A user who lets it run gets the map, and the window closes.
    RecordingProgress patient(0);
    const ScriptLayoutMap map = BuildScriptLayoutMap(LayoutScript{"slow.lua", slow, {}}, 64, 8, &patient);
    EXPECT_EQ(map.words, 64);
    EXPECT_EQ(patient.ends, 1);
}

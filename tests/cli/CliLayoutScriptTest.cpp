/*
 * Tests the tool's --layout option from the command line: an export, an info or a project can take
 * its layout from a Lua script instead of the standard layout. Each test runs the CLI with runCli
 * in a temporary directory that holds an 8 by 8 diagonal ROM and a script mapping cell (row, col)
 * to bit row of word col. Checks cover the exported bytes, the script's print output on stderr and
 * the exit status. Status 0 means success, 1 a refused combination of options, and 2 a script that
 * cannot be found or does not finish.
 */
#include <gtest/gtest.h>

#include "CliRunner.h"

using namespace zandrel::clitest;

namespace {

// 8 rows of 8 bits with the diagonal set.
const std::string kDiagonal =
    "10000000\n01000000\n00100000\n00010000\n00001000\n00000100\n00000010\n00000001\n";

// Word w is column w read down the rows, bit b from row b.
const std::string kDown = R"(name = "down"
word_bits = params.word_bits or 8
function cell_to_bit(row, col)
  if row >= word_bits then return nil end
  return col, row
end
print("cols", cols)
)";

class CliLayoutScriptTest : public ::testing::Test {
protected:
    RunResult run(std::vector<std::string> args) { return runCli(args, dir); }
    TempDir dir;
    // rom and script are declared after dir, so they are initialized after it; their initializers
    // write into the temporary directory, which must exist first.
    std::string rom = dir.write("rom.txt", kDiagonal);
    std::string script = dir.write("down.lua", kDown);
};

}  // namespace

TEST_F(CliLayoutScriptTest, ExportsThroughTheScriptAndPrintsToStderr) {
    // Only cell (w, w) is set, and the script sends it to bit w of word w, so word w is 1 << w: 1,
    // 2, 4 … 128. The script's print separates its values with a tab, and its output appears on
    // stderr, here cols as 8.
    RunResult exported = run({"export", rom, "--layout", script, "-o", "-"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, bytes({1, 2, 4, 8, 16, 32, 64, 128}));
    EXPECT_EQ(exported.err, "cols\t8\n");

    // Parameters reach the script, and the order permutes its word bits.
    RunResult nibbles = run({"export", rom, "--layout", script, "--layout-param", "word_bits=4",
                             "--bit-order", "3 2 1 0", "-o", "-"});
    ASSERT_EQ(nibbles.status, 0) << nibbles.err;
    // With word_bits=4 only rows 0 to 3 count, so words 0 to 3 hold bits 0 to 3 and words 4 to 7
    // are empty. The order 3 2 1 0 reverses four bits: word 0's bit 0 becomes bit 3, giving 8,
    // then 4, 2 and 1. Each word still takes a byte, so 8 bytes.
    EXPECT_EQ(nibbles.out, bytes({8, 4, 2, 1, 0, 0, 0, 0}));

    RunResult info = run({"info", rom, "--layout", script, "--layout-param", "word_bits=4"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(infoValue(info.out, "LayoutScript"), script);
    EXPECT_EQ(infoValue(info.out, "LayoutName"), "down");
    EXPECT_EQ(infoValue(info.out, "WordBits"), "4");
    EXPECT_EQ(infoValue(info.out, "Words"), "8");
    EXPECT_EQ(infoValue(info.out, "WordEndian"), "big");
    EXPECT_EQ(infoValue(info.out, "BitsWithoutCell"), "0");
    EXPECT_EQ(infoValue(info.out, "ExportBytes"), "8");
    // Without --layout, info reports LayoutScript as "(missing)".
    EXPECT_EQ(infoValue(run({"info", rom}).out, "LayoutScript"), "(missing)") << "the standard summary stays";
}

TEST_F(CliLayoutScriptTest, UsageAndScriptErrors) {
    // Each of these options refuses to combine with a script, and so does the --endian below, with
    // status 1 before anything is exported.
    for (const char* option : {"--reverse-outputs", "--reverse-within-col"}) {
        EXPECT_EQ(run({"export", rom, "--layout", script, option, "-o", "-"}).status, 1) << option;
    }
    EXPECT_EQ(run({"export", rom, "--layout", script, "--endian", "little", "-o", "-"}).status, 1);
    EXPECT_EQ(run({"export", rom, "--layout-param", "a=1", "-o", "-"}).status, 1)
        << "a parameter needs a script";
    EXPECT_EQ(run({"export", rom, "--layout", script, "--layout-param", "novalue", "-o", "-"}).status, 1);

    RunResult missing = run({"export", rom, "--layout", dir.path("none.lua"), "-o", "-"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("Unable to open the layout script"), std::string::npos) << missing.err;

    const std::string endless =
        dir.write("endless.lua", "word_bits = 8\nfunction cell_to_bit(r, c)\n  while true do end\nend\n");
    RunResult tooLong = run({"export", rom, "--layout", endless, "-o", dir.path("out.bin")});
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_NE(tooLong.err.find("ran too long"), std::string::npos) << tooLong.err;
    // The endless script is cut off with status 2, and no out.bin is left behind.
    EXPECT_FALSE(fileExists(dir.path("out.bin")));
}

TEST_F(CliLayoutScriptTest, LibraryScriptsAreFoundByName) {
    // The diagonal read down the columns by the library's down.lua is the same as by the test's.
    RunResult byName = run({"export", rom, "--layout", "down", "-o", "-"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(byName.out, bytes({1, 2, 4, 8, 16, 32, 64, 128}));
    EXPECT_EQ(byName.err, "");
    RunResult up = run({"export", rom, "--layout", "down", "--layout-param", "direction=up", "-o", "-"});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(up.out, bytes({128, 64, 32, 16, 8, 4, 2, 1}));
    // A file that exists as named comes first: here the test's own down.lua, which prints.
    EXPECT_EQ(run({"export", rom, "--layout", "down.lua", "-o", "-"}).err, "cols\t8\n");

    RunResult list = run({"layouts"});
    ASSERT_EQ(list.status, 0) << list.err;
    for (const char* name : {"banks", "columns", "down", "lookup", "mirrored", "rows"})
        EXPECT_NE(list.out.find(std::string(name) + "\t"), std::string::npos) << name << " in\n" << list.out;

    EXPECT_EQ(run({"export", rom, "--layout", "no-such-layout", "-o", "-"}).status, 2);
}

TEST_F(CliLayoutScriptTest, ProjectKeepsTheScriptItsParametersAndOrder) {
    const std::string project = dir.path("rom.bit");
    RunResult saved = run({"save-project", rom, "--layout", script, "--layout-param", "word_bits=4",
                           "--bit-order", "3 2 1 0", "-o", project});
    ASSERT_EQ(saved.status, 0) << saved.err;

    // The project alone exports as the text did with the script, its parameter and its order.
    RunResult fromProject = run({"export", project, "-o", "-"});
    ASSERT_EQ(fromProject.status, 0) << fromProject.err;
    EXPECT_EQ(fromProject.out, bytes({8, 4, 2, 1, 0, 0, 0, 0}));
    EXPECT_EQ(fromProject.err, "cols\t8\n");
    EXPECT_EQ(infoValue(run({"info", project}).out, "LayoutName"), "down");

    // --standard-layout sets the kept script aside; --layout replaces it.
    RunResult standard = run({"export", project, "--standard-layout", "--bits-per-output", "2", "-o", "-"});
    ASSERT_EQ(standard.status, 0) << standard.err;
    EXPECT_EQ(standard.out,
              run({"export", rom, "--bits-per-output", "2", "--bit-order", "3 2 1 0", "-o", "-"}).out);
    EXPECT_EQ(run({"export", project, "--standard-layout", "--layout", script, "-o", "-"}).status, 1);

    // A project saved with the standard layout is the same file as before scripts existed.
    ASSERT_EQ(run({"save-project", project, "--standard-layout", "-o", dir.path("plain.bit")}).status, 0);
    ASSERT_EQ(run({"save-project", rom, "--bit-order", "3 2 1 0", "-o", dir.path("fromText.bit")}).status, 0);
    // The two projects must be byte for byte equal, so a standard layout adds nothing of the
    // script to the file.
    EXPECT_EQ(readFile(dir.path("plain.bit")), readFile(dir.path("fromText.bit")));
}

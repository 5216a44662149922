/*
 * Tests the solve command, which searches layouts for one whose export meets given known bytes and
 * prints candidate lines that begin with a score. The fixture is a 64 by 64 ROM of bits from a
 * std::mt19937 seeded with 42, so every run sees the same data. One test hides a layout, gives
 * solve 24 of its exported bytes and re-exports with the first candidate's options. It also checks
 * the JSON form, -o and --save-project. The other checks exit status 3 for contradictory known
 * bytes, a weak-signal warning and status 1 or 2 for bad arguments or a missing ROM.
 */
#include <gtest/gtest.h>

#include <random>

#include "CliRunner.h"

using namespace zandrel::clitest;

namespace {

// Two lowercase digits per byte, high nibble first: the byte 0x3a becomes "3a".
std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<uint8_t>(c) >> 4];
        hex += digits[static_cast<uint8_t>(c) & 15];
    }
    return hex;
}

/// The words of the first candidate line of plain output, the score left out.
std::vector<std::string> firstArgs(const std::string& out) {
    std::vector<std::string> words;
    const std::string line = out.substr(0, out.find('\n'));
    // The first word, the score, is skipped by starting at the first space. A word that opens with
    // a single quote runs to the next quote, and its spaces stay inside the word. So 1.0000
    // --bit-order '3 0 1 2' gives --bit-order and 3 0 1 2.
    size_t p = line.find(' ');
    while (p != std::string::npos && p < line.size()) {
        ++p;
        std::string word;
        if (line[p] == '\'') {
            const size_t end = line.find('\'', p + 1);
            word = line.substr(p + 1, end - p - 1);
            p = end + 1;
        } else {
            const size_t end = line.find(' ', p);
            word = line.substr(p, end == std::string::npos ? std::string::npos : end - p);
            p = end;
        }
        words.push_back(word);
    }
    return words;
}

class CliSolveTest : public ::testing::Test {
protected:
    // The fixed seed makes the 4096 bits, and so every export and solve result, the same on each
    // run.
    CliSolveTest() {
        std::mt19937 random(42);
        std::string text;
        for (int row = 0; row < 64; ++row) {
            for (int col = 0; col < 64; ++col) text += random() % 2 ? '1' : '0';
            text += '\n';
        }
        rom = dir.write("rom.txt", text);
    }
    RunResult run(std::vector<std::string> args) { return runCli(args, dir); }

    TempDir dir;
    std::string rom;
};

}  // namespace

// The export of a hidden layout, some of its bytes given: the answer's first line reproduces
// the export, -o writes it and --save-project keeps it.
TEST_F(CliSolveTest, FindsAHiddenLayoutAndItsOptionsReproduceTheExport) {
    const std::vector<std::string> hidden = {"--bits-per-row",    "64",
                                             "--transform",       "rot270",
                                             "--bits-per-output", "4",
                                             "--endian",          "little",
                                             "--bit-order",       "3 0 1 2 7 6 5 4 11 10 9 8 15 14 13 12",
                                             "--invert"};
    std::vector<std::string> exportArgs = {"export", rom, "-o", "-"};
    exportArgs.insert(exportArgs.end(), hidden.begin(), hidden.end());
    const RunResult truth = run(exportArgs);
    ASSERT_EQ(truth.status, 0) << truth.err;

    // Bytes 16 to 39 are given at offset 16: 24 bytes or 192 bits, the known_bits checked in the
    // JSON below. The first line's score is expected to be 1.0000.
    const RunResult solved =
        run({"solve", rom, "--no-library", "--known", "16:" + hexOf(truth.out.substr(16, 24)), "-o",
             dir.path("best.bin"), "--save-project", dir.path("best.bit")});
    ASSERT_EQ(solved.status, 0) << solved.err;
    EXPECT_EQ(solved.out.substr(0, 7), "1.0000 ");
    std::vector<std::string> again = {"export", rom, "-o", "-"};
    const std::vector<std::string> found = firstArgs(solved.out);
    again.insert(again.end(), found.begin(), found.end());
    // The first candidate's options, passed to export, must reproduce the hidden layout's bytes,
    // as must -o's file and the saved project.
    EXPECT_EQ(run(again).out, truth.out) << solved.out;
    EXPECT_EQ(readFile(dir.path("best.bin")), truth.out);
    EXPECT_EQ(run({"export", dir.path("best.bit"), "-o", "-"}).out, truth.out);

    const RunResult json = run({"solve", rom, "--no-library", "--known",
                                "16:" + hexOf(truth.out.substr(16, 24)), "--json", "--top", "2"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.substr(0, 2), "[\n");
    EXPECT_NE(
        json.out.find("\"exact\": true, \"matched_bits\": 192, \"known_bits\": 192, \"free_outputs\": 0"),
        std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"args\": [\"--bits-per-row\", \"64\""), std::string::npos);
}

TEST_F(CliSolveTest, ExitStatusesAndRefusals) {
    // No layout of 8-bit words gives bytes that contradict each other at one address.
    const RunResult none =
        run({"solve", rom, "--no-library", "--word-bits", "8", "--known", "0:00", "--known", "0:ff"});
    EXPECT_EQ(none.status, 3) << none.err;
    EXPECT_NE(none.err.find("No layout meets every known bit"), std::string::npos);
    EXPECT_FALSE(none.out.empty()) << "the closest ones are still listed";

    // Without any known bytes the search still succeeds: the top line starts with ascii, and
    // stderr warns of a weak signal.
    const RunResult weak = run({"solve", rom, "--no-library", "--top", "1"});
    EXPECT_EQ(weak.status, 0);
    EXPECT_EQ(weak.out.substr(0, 6), "ascii ");
    EXPECT_NE(weak.err.find("weak signal"), std::string::npos);

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--known", "x:00"},
             {"--known", "-1:00"},
             {"--known", "0:abc"},
             {"--known", "0:zz"},
             {"--known", "0:0000:ff"},
             {"--known-hex", "123"},
             {"--word-bits", "8,65"},
             {"--bits-per-row", "0"},
             {"--transforms", "sideways"},
         }) {
        std::vector<std::string> args = {"solve", rom, "--no-library"};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(run(args).status, 1) << bad[0] << " " << bad[1];
    }
    EXPECT_EQ(run({"solve", dir.path("missing.txt"), "--known", "0:00"}).status, 2);
}

/*
 * Tests the diff and merge commands, which compare several readings of the same cells given as bit
 * text, raw binary or a project, by cell value alone. diff prints one line per differing cell with
 * its index, its row and column in the first reading's rows, and both values. It exits with 0 when
 * the readings are equal and 3 when they differ. merge writes the majority of each cell, with ties
 * going to the first reading, in the format that -o's extension implies. Usage errors give status
 * 1 and unreadable or mismatched readings give status 2, both with empty stdout.
 */
#include <gtest/gtest.h>

#include "CliRunner.h"

using namespace zandrel::clitest;

namespace {

// Three readings of one 8-bit ROM in rows of 4. The majority is 1100 1011: cells 0, 1, 3 and 7
// are disputed, and with two readings (a, b) cells 1 and 7 are ties.
const std::string kReadingA = "1100\n1010\n";
const std::string kReadingB = "1000\n1011\n";
const std::string kReadingC = "0101\n1011\n";

class CliReadingsTest : public ::testing::Test {
protected:
    RunResult run(std::vector<std::string> args) { return runCli(args, dir); }
    TempDir dir;
    std::string a = dir.write("a.txt", kReadingA);
    std::string b = dir.write("b.txt", kReadingB);
    std::string c = dir.write("c.txt", kReadingC);
};

TEST_F(CliReadingsTest, DiffListsTheDifferingCellsByTheFirstReadingsRows) {
    RunResult diff = run({"diff", a, b});
    EXPECT_EQ(diff.status, 3) << diff.err;
    // Each line is cell, row, column, first value, second value: cell 1 is 1 in a and 0 in b at
    // row 0 column 1, and cell 7 is 0 then 1 at row 1 column 3.
    EXPECT_EQ(diff.out, "Cells: 8\nDiffering: 2\n1 0 1 1 0\n7 1 3 0 1\n");
    EXPECT_EQ(diff.err, "");

    RunResult wider = run({"diff", a, c, "--bits-per-row", "3"});
    EXPECT_EQ(wider.status, 3) << wider.err;
    // In rows of 3, cell 3 falls at row 1 column 0 and cell 7 at row 2 column 1.
    EXPECT_EQ(wider.out, "Cells: 8\nDiffering: 3\n0 0 0 1 0\n3 1 0 0 1\n7 2 1 0 1\n");
}

TEST_F(CliReadingsTest, DiffStopsListingAtMaxLines) {
    struct Case {
        std::string maxLines, out, err;
    };
    const std::string all = "Cells: 8\nDiffering: 3\n0 0 0 1 0\n3 0 3 0 1\n7 1 3 0 1\n";
    // The note counts the lines left out and uses the singular for one. The status stays 3 however
    // many lines are shown.
    const Case cases[] = {
        {"0", "Cells: 8\nDiffering: 3\n",
         "NOTE: 3 more differing cells are not listed (--max-lines sets how many are).\n"},
        {"2", "Cells: 8\nDiffering: 3\n0 0 0 1 0\n3 0 3 0 1\n",
         "NOTE: 1 more differing cell is not listed (--max-lines sets how many are).\n"},
        {"3", all, ""},
        {"1000", all, ""},
    };
    for (const Case& c : cases) {
        // this->c is the fixture's third reading, because c here names the loop's case.
        RunResult diff = run({"diff", a, this->c, "--max-lines", c.maxLines});
        EXPECT_EQ(diff.status, 3) << c.maxLines;
        EXPECT_EQ(diff.out, c.out) << c.maxLines;
        EXPECT_EQ(diff.err, c.err) << c.maxLines;
    }
}

TEST_F(CliReadingsTest, ReadingsOfEveryKindCompareByValueAlone) {
    // Reading a as raw binary (least significant bit first) and as a project whose cells carry
    // selections and other flags besides their values.
    const std::string raw = dir.write("a.bin", bytes({0x53}));
    const std::string project =
        dir.write("a.bit", "BitsPerRow = 2\nBinDataLen = 8\n\n" +
                               bytes({0x05, 0x81, 0x04, 0x00, 0x01, 0x84, 0x01, 0x00}));
    const std::string unnamed = dir.write("a.reading", kReadingA);
    for (const std::vector<std::string>& pair : {std::vector<std::string>{a, raw},
                                                 {raw, project},
                                                 {project, a},
                                                 {a, unnamed, "--input-format", "txt"}}) {
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), pair.begin(), pair.end());
        RunResult diff = run(args);
        EXPECT_EQ(diff.status, 0) << pair[0] << " " << pair[1] << ": " << diff.err;
        EXPECT_EQ(diff.out, "Cells: 8\nDiffering: 0\n");
    }
    // The first reading's rows: the project's 2 bits per row, raw binary's 1024.
    EXPECT_EQ(run({"diff", project, b}).out, "Cells: 8\nDiffering: 2\n1 0 1 1 0\n7 3 1 0 1\n");
    EXPECT_EQ(run({"diff", raw, b}).out, "Cells: 8\nDiffering: 2\n1 0 1 1 0\n7 0 7 0 1\n");
}

TEST_F(CliReadingsTest, ExitStatusesOfUsageAndDataErrors) {
    const std::string longer = dir.write("long.txt", "1100\n1010\n1111\n");
    const std::string oneRow = dir.write("row.txt", "11001010");  // no line feed: BitsPerRow 0
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // a part of stderr
    };
    // diff takes exactly two readings and a non-negative --max-lines. merge takes at least two
    // readings and needs -o.
    const Case cases[] = {
        {{"diff", a}, 1, ""},
        {{"diff", a, b, c}, 1, ""},
        {{"diff", a, b, "--max-lines", "-1"}, 1, ""},
        {{"merge", a, "-o", dir.path("m.txt")}, 1, ""},
        {{"merge", a, b}, 1, ""},
        {{"diff", a, dir.path("missing.txt")}, 2, "Cannot read the reading " + dir.path("missing.txt")},
        {{"merge", a, b, dir.path("missing.bin"), "-o", dir.path("m.txt")}, 2, "missing.bin"},
        {{"diff", a, longer}, 2, "different cell counts: " + a + " has 8, " + longer + " has 12"},
        {{"merge", a, b, longer, "-o", dir.path("m.bit")}, 2, "different cell counts"},
        {{"diff", oneRow, b}, 2, "BitsPerRow is 0"},
        {{"merge", oneRow, b, "-o", dir.path("m.txt")}, 2, "BitsPerRow is 0"},
    };
    for (const Case& c : cases) {
        std::string command;
        for (const std::string& arg : c.args) command += arg + " ";
        RunResult result = run(c.args);
        EXPECT_EQ(result.status, c.status) << command << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << command << result.err;
        EXPECT_EQ(result.out, "") << command;
    }
    // No refused merge creates its output file.
    EXPECT_FALSE(fileExists(dir.path("m.txt")));
    EXPECT_FALSE(fileExists(dir.path("m.bit")));

    // Equal readings need no rows and columns; --bits-per-row gives them.
    EXPECT_EQ(run({"diff", oneRow, a}).status, 0);
    EXPECT_EQ(run({"diff", oneRow, b, "--bits-per-row", "4"}).status, 3);
}

TEST_F(CliReadingsTest, MergeTakesTheMajorityAndTheFirstReadingOnATie) {
    const std::string d = dir.write("d.txt", "0000\n0000\n");
    struct Case {
        std::vector<std::string> readings;
        std::string merged, summary;
    };
    const Case cases[] = {
        {{a, b, c}, "1100\n1011\n", "Cells: 8\nDisputed: 4\nTies: 0\n"},
        {{a, b}, "1100\n1010\n", "Cells: 8\nDisputed: 2\nTies: 2\n"},
        {{b, a}, "1000\n1011\n", "Cells: 8\nDisputed: 2\nTies: 2\n"},
        {{a, b, c, d}, "1100\n1010\n", "Cells: 8\nDisputed: 6\nTies: 3\n"},
        {{d, a, b, c}, "0000\n1010\n", "Cells: 8\nDisputed: 6\nTies: 3\n"},
        {{a, a, a}, kReadingA, "Cells: 8\nDisputed: 0\nTies: 0\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"merge"};
        args.insert(args.end(), c.readings.begin(), c.readings.end());
        args.insert(args.end(), {"-o", dir.path("merged.txt")});
        RunResult merge = run(args);
        EXPECT_EQ(merge.status, 0) << merge.err;
        EXPECT_EQ(merge.out, c.summary);
        EXPECT_EQ(readFile(dir.path("merged.txt")), c.merged);
    }
}

TEST_F(CliReadingsTest, MergedOutputsLoadBackAsTheMajority) {
    const std::string majority = dir.write("majority.txt", "1100\n1011\n");
    // A project selects exactly the disputed cells, with the first reading's layout.
    ASSERT_EQ(run({"merge", a, b, c, "-o", dir.path("m.bit")}).status, 0);
    // Rows of 4 bits hold no output group of 32, so the order is empty.
    const std::string header =
        "BitSizeX = 4\nBitSizeY = 4\nBitGap = 2\nColGap = 4\nBitsPerRow = 4\nBitsPerOutput = 32\n"
        "ReverseOutputs = 0\nReverseWithinOutCol = 0\nROMLayout = 0\nOutputBitOrder = \nBinDataLen = 8\n\n";
    // Bit 0 of each byte is the majority 1100 1011, and 4 marks the disputed cells 0, 1, 3 and 7,
    // for example 5 for disputed cell 0 and 1 for undisputed cell 4.
    EXPECT_EQ(readFile(dir.path("m.bit")), header + bytes({5, 5, 0, 4, 1, 0, 1, 5}));
    // Bit text in the first reading's rows; raw binary 11001011 least significant bit first.
    ASSERT_EQ(run({"merge", a, b, c, "-o", dir.path("m.txt")}).status, 0);
    ASSERT_EQ(run({"merge", a, b, c, "-o", dir.path("m.out")}).status, 0);
    // m.out, like a .bin file, is written as raw binary: 0xD3 is 11010011, giving 1100 1011 least
    // significant bit first.
    EXPECT_EQ(readFile(dir.path("m.out")), bytes({0xD3}));

    for (const char* name : {"m.bit", "m.txt", "m.out"}) {
        RunResult diff = run({"diff", dir.path(name), majority});
        EXPECT_EQ(diff.status, 0) << name << ": " << diff.out << diff.err;
        EXPECT_EQ(infoValue(run({"info", dir.path(name)}).out, "Bits"), "8") << name;
    }
    EXPECT_EQ(infoValue(run({"info", dir.path("m.bit")}).out, "BitsPerRow"), "4");
    EXPECT_EQ(infoValue(run({"info", dir.path("m.txt")}).out, "BitsPerRow"), "4");
}

TEST_F(CliReadingsTest, MergeKeepsTheFirstReadingsLayoutAndOptions) {
    // A project of 10 cells in rows of 5, groups of 2, mirrored outputs; the others are raw binary.
    const std::string first =
        dir.write("first.bit", "BitsPerRow = 5\nBitsPerOutput = 2\nReverseOutputs = 1\nBinDataLen = 10\n\n" +
                                   bytes({1, 0, 1, 0, 1, 1, 1, 0, 0, 0}));
    // Two bytes are 16 cells against the project's 10, so the merge is refused with status 2.
    const std::string second = dir.write("second.bin", bytes({0x00, 0x00}));  // 16 cells: too many
    RunResult refused = run({"merge", first, second, "-o", dir.path("m.bit")});
    EXPECT_EQ(refused.status, 2);

    const std::string third = dir.write("third.txt", "11111\n11111\n");
    ASSERT_EQ(run({"merge", first, third, third, "-o", dir.path("m.bit")}).status, 0);
    const std::string project = run({"info", dir.path("m.bit")}).out;
    EXPECT_EQ(infoValue(project, "BitsPerRow"), "5");
    EXPECT_EQ(infoValue(project, "BitsPerOutput"), "2");
    EXPECT_EQ(infoValue(project, "ReverseOutputs"), "1");

    // Bit text keeps the rows and groups; the command line's layout comes over the first reading's.
    ASSERT_EQ(run({"merge", first, third, "-o", dir.path("m.txt")}).status, 0);
    // With two readings every disputed cell is a tie and goes to first, so the text is first's
    // 10101 11000 in rows of 5 with a space after every 2 bits, its BitsPerOutput.
    EXPECT_EQ(readFile(dir.path("m.txt")), "10 10 1\n11 00 0\n");
    ASSERT_EQ(run({"merge", first, third, "--bits-per-row", "4", "-o", dir.path("m4.txt")}).status, 0);
    EXPECT_EQ(readFile(dir.path("m4.txt")), "10 10\n11 10\n00\n");

    // Raw binary pads the last byte with 0.
    ASSERT_EQ(run({"merge", first, third, third, "-o", dir.path("m.bin")}).status, 0);
    // Three readings make all 10 cells 1: 0xFF for cells 0 to 7, then cells 8 and 9 in 0x03 with
    // six zero bits of padding.
    EXPECT_EQ(readFile(dir.path("m.bin")), bytes({0xFF, 0x03}));
}

TEST_F(CliReadingsTest, MergeToStdoutWritesRawBinaryAndTheSummaryToStderr) {
    RunResult merge = run({"merge", a, b, c, "-o", "-"});
    ASSERT_EQ(merge.status, 0) << merge.err;
    // With -o - the raw bytes take stdout, so the summary moves to stderr.
    EXPECT_EQ(merge.out, bytes({0xD3}));
    EXPECT_EQ(merge.err, "Cells: 8\nDisputed: 4\nTies: 0\n");
}

}  // namespace

/*
 * Checks the hex dump formatter. Each line holds an upper-case hex offset, a colon, up to sixteen
 * " XX" byte fields padded to 48 characters, two spaces, and a character column where bytes 32 to
 * 126 show as themselves and all others as '.'. DumpAddressWidth and DumpLineCount size a dump
 * from its byte count, and DumpLine, AppendDumpLine, AppendDumpLines and DumpText build the text
 * and must agree with one another. The helpers make runs of counting bytes and collect a dump one
 * line per call, as the reference the bulk calls are compared against.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <vector>

#include "core/HexDump.h"

using namespace zandrel;

namespace {

// Bytes run first, first + 1 and so on, wrapping past 255 because iota steps a uint8_t.
std::vector<uint8_t> counting(size_t count, uint8_t first = 0) {
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The loop bound comes from DumpLineCount, so an empty vector still yields one line.
std::vector<std::string> allLines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    const int32_t length = static_cast<int32_t>(bytes.size());
    for (int32_t line = 0; line < DumpLineCount(length); ++line)
        lines.push_back(DumpLine(bytes.data(), length, line));
    return lines;
}

}  // namespace

TEST(HexDumpTest, AddressWidthFollowsTheByteCount) {
    struct Case {
        int32_t length;
        int width;
    };
    // The width is the hex digit count of the length itself, at least 4: 0xFFFF has four digits,
    // 0x10000 five, INT32_MAX eight.
    for (const Case& c : {Case{0, 4}, Case{16, 4}, Case{0xFFFF, 4}, Case{0x10000, 5}, Case{0xFFFFF, 5},
                          Case{0x100000, 6}, Case{INT32_MAX, 8}}) {
        EXPECT_EQ(DumpAddressWidth(c.length), c.width) << c.length;
    }
}

TEST(HexDumpTest, LineCountRoundsUpWithOneLineForNothing) {
    EXPECT_EQ(DumpLineCount(0), 1);
    EXPECT_EQ(DumpLineCount(1), 1);
    EXPECT_EQ(DumpLineCount(16), 1);
    EXPECT_EQ(DumpLineCount(17), 2);
    EXPECT_EQ(DumpLineCount(0x10000), 0x1000);
    // A negative length counts as empty and still gives one line.
    EXPECT_EQ(DumpLineCount(-5), 1);
}

TEST(HexDumpTest, NoBytesGiveTheSeparatorAlone) {
    // With no bytes the line has no offset, only the two separator spaces, and DumpText ends each
    // line with a newline.
    EXPECT_EQ(DumpLine(nullptr, 0, 0), "  ");
    EXPECT_EQ(DumpText(nullptr, 0), "  \n");
}

TEST(HexDumpTest, EighteenBytesGiveAFullAndAPaddedLine) {
    std::vector<uint8_t> bytes = counting(16, 0x41);
    bytes.push_back(0x7E);
    bytes.push_back(0x7F);
    const std::vector<std::string> lines = allLines(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP");
    // Two bytes take 6 characters and 42 spaces pad them to 48, so the character column starts at
    // 5 + 48 + 2 = 55 on both lines.
    EXPECT_EQ(lines[1], "0010: 7E 7F" + std::string(42, ' ') + "  ~.");
    EXPECT_EQ(lines[0].size(), 71u);
    EXPECT_EQ(lines[1].size(), 57u);
    EXPECT_EQ(lines[0].find("ABC"), 55u);
    EXPECT_EQ(lines[1].find("~."), 55u);
}

TEST(HexDumpTest, SixteenBytesMakeOneUnpaddedLine) {
    const std::vector<std::string> lines = allLines(counting(16));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "0000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ................");
}

TEST(HexDumpTest, SeventeenBytesPadTheSecondLine) {
    const std::vector<std::string> lines = allLines(counting(17, 0x30));
    ASSERT_EQ(lines.size(), 2u);
    // The single byte takes 3 characters and 45 spaces pad the rest.
    EXPECT_EQ(lines[1], "0010: 40" + std::string(45, ' ') + "  @");
}

TEST(HexDumpTest, CharacterColumnShowsOnlyPrintableBytes) {
    const std::vector<uint8_t> bytes = {31, 32, 126, 127, 255, 0x80, 'a', 0};
    EXPECT_EQ(DumpLine(bytes.data(), 8, 0),
              "0000: 1F 20 7E 7F FF 80 61 00" + std::string(24, ' ') + "  . ~...a.");
}

TEST(HexDumpTest, OffsetsTakeTheWidthOfTheCountNotOfTheLastOffset) {
    const std::vector<uint8_t> wide(0x10000, 0xAB);
    // 0x10000 needs five digits, so even offset 0 is written "00000", while a dump of 0xFFFF bytes
    // keeps four digits on its last line.
    EXPECT_EQ(DumpLine(wide.data(), 0x10000, 0).substr(0, 6), "00000:");
    EXPECT_EQ(DumpLine(wide.data(), 0x10000, 0xFFF).substr(0, 6), "0FFF0:");
    const std::vector<uint8_t> narrow(0xFFFF, 0xAB);
    EXPECT_EQ(DumpLine(narrow.data(), 0xFFFF, 0xFFF).substr(0, 5), "FFF0:");
    // That last line starts at 0xFFF0 and holds 0xFFFF - 0xFFF0 = 15 bytes.
    EXPECT_EQ(DumpLine(narrow.data(), 0xFFFF, 0xFFF).size(), 4u + 1 + 48 + 2 + 15);
}

TEST(HexDumpTest, LineLengthCountsOffsetPaddedBytesAndCharacters) {
    struct Case {
        int width;
        int32_t bytes;
        int32_t length;
    };
    // "0000:" + " XX" x 16 + "  " + 16 characters is 5 + 48 + 2 + 16; a short line keeps the
    // padded byte column; no bytes at all leave the separator alone.
    for (const Case& c : {Case{4, 16, 71}, Case{5, 16, 72}, Case{8, 16, 75}, Case{4, 1, 56}, Case{5, 15, 71},
                          Case{4, 0, 2}, Case{4, 17, 71}, Case{4, -3, 2}}) {
        // Byte counts above 16 count as 16, and zero or negative counts leave only the two
        // separator spaces.
        EXPECT_EQ(DumpLineLength(c.width, c.bytes), c.length)
            << c.width << " digits, " << c.bytes << " bytes";
    }
    EXPECT_EQ(DumpLineLength(6), 73);  // a full line unless told otherwise
}

TEST(HexDumpTest, LinesOutsideTheDumpAppendNothing) {
    const std::vector<uint8_t> bytes = counting(20);
    std::string out = "x";
    AppendDumpLine(out, bytes.data(), 20, 2, 4);
    AppendDumpLine(out, bytes.data(), 20, -1, 4);
    EXPECT_EQ(out, "x");
}

TEST(HexDumpTest, TooNarrowWidthIsWidened) {
    const std::vector<uint8_t> bytes(0x20000, 1);
    std::string out;
    // The requested width of 1 becomes the five digits that a count of 0x20000 needs.
    AppendDumpLine(out, bytes.data(), 0x20000, 0x1FFF, 1);
    EXPECT_EQ(out.substr(0, 6), "1FFF0:");
}

TEST(HexDumpTest, BulkLinesEqualSingleLines) {
    for (int32_t length : {0, 1, 15, 16, 17, 33, 1000}) {
        const std::vector<uint8_t> bytes = counting(static_cast<size_t>(length), 7);
        std::string expected;
        for (const std::string& line : allLines(bytes)) expected += line + "\n";
        EXPECT_EQ(DumpText(bytes.data(), length), expected) << length;

        // A window of lines in the middle and one running past the end.
        std::string window;
        AppendDumpLines(window, bytes.data(), length, 1, 2, DumpAddressWidth(length), '|');
        std::string expectedWindow;
        for (int32_t line = 1; line < std::min(3, DumpLineCount(length)); ++line)
            expectedWindow += DumpLine(bytes.data(), length, line) + "|";
        EXPECT_EQ(window, expectedWindow) << length;
    }
    std::string none;
    // A count of INT32_MAX is clipped to the single line of an empty dump, and without a separator
    // argument that line ends in a newline.
    AppendDumpLines(none, nullptr, 0, 0, INT32_MAX, 4);
    EXPECT_EQ(none, "  \n");
    // A start and count of INT32_MIN select no line, so the string stays unchanged.
    AppendDumpLines(none, nullptr, 0, INT32_MIN, INT32_MIN, 4);
    EXPECT_EQ(none, "  \n");
}

TEST(HexDumpTest, EveryByteValueInFullLinesOfEveryWidth) {
    // The lengths are chosen so that the offsets take 4, 5 and 6 digits.
    for (int32_t length : {256, 0x10000 + 256, 0x100000 + 256}) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        // Multiplying by the odd number 7 visits all 256 byte values in each block of 256, and
        // adding i / 256 shifts the later blocks.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
        const int width = DumpAddressWidth(length);
        const std::string text = DumpText(bytes.data(), length);
        size_t at = 0;
        for (int32_t line = 0; line < DumpLineCount(length); ++line) {
            char expected[128];
            int size =
                std::snprintf(expected, sizeof expected, "%0*X:", width, static_cast<unsigned>(line * 16));
            std::string chars;
            for (int i = 0; i < 16; ++i) {
                const uint8_t b = bytes[static_cast<size_t>(line * 16 + i)];
                size +=
                    std::snprintf(expected + size, sizeof expected - static_cast<size_t>(size), " %02X", b);
                chars.push_back(b >= 32 && b <= 126 ? static_cast<char>(b) : '.');
            }
            const std::string wanted = std::string(expected) + "  " + chars + "\n";
            ASSERT_EQ(text.substr(at, wanted.size()), wanted) << "line " << line;
            at += wanted.size();
        }
        EXPECT_EQ(at, text.size());
    }
}

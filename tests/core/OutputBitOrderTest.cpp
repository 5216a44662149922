/*
 * Tests the output bit order's 1024-entry array. OutputBitOrderStrToArray reads text into the
 * array. Document::OutputBitOrderText writes the first OutputsPerRow entries back as text within a
 * size limit. OutputBitOrderIsPermutation checks those same entries, and OutputBitOrderWarning
 * builds the message that names the expected range. The helpers set OutputsPerRow through a row
 * layout and single entries through ChangeOptions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "core/OutputBitOrder.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

/// An order whose entries all hold `fill`, so untouched entries show.
OutputBitOrderArray filledWith(int32_t fill) {
    OutputBitOrderArray order;
    order.fill(fill);
    return order;
}

/// The text of the order of `doc` after reading a layout of `outputs` outputs per row.
std::string TextFor(Document& doc, int32_t outputs, int32_t size = kOutputBitOrderSize) {
    // With one bit per output the row width is the output count, so OutputsPerRow becomes
    // `outputs`.
    doc.ReadLayoutParams(RowLayout(outputs, 1));
    return doc.OutputBitOrderText(size);
}

void SetOrderEntry(Document& doc, size_t entry, int32_t value) {
    ChangeOptions(doc, [&](ExportOptions& options) { options.OutputBitOrder[entry] = value; });
}

}  // namespace

// Text that ends right after a number leaves the next entry alone. Leftover text after the last
// number ("3 2 1 0 ", "12ab", "0,1,2") zeroes the one entry after the counted ones without
// counting it. The prefixes follow C: 0x is hexadecimal and a leading 0 is octal, so "08" reads 0
// and then 8. Values wrap to 32 bits, so 4294967295 becomes -1. Without the s suffix the string
// stops at the NUL, so "5\0" "6" reads as "5".
TEST(OutputBitOrderTest, ReadsTheTextNumberByNumber) {
    struct Case {
        std::string text;
        int32_t count;
        std::vector<int32_t> entries;  // entries 0 .. size - 1 afterwards; the rest must still hold 77
    };
    const std::vector<Case> cases = {
        {"0 1 2 3 4 5 6 7", 8, {0, 1, 2, 3, 4, 5, 6, 7, 77}},
        {"3 2 1 0 ", 4, {3, 2, 1, 0, 0, 77}},
        {"0 1 2 3\n", 4, {0, 1, 2, 3, 0, 77}},
        {"0x1F 010 7", 3, {31, 8, 7, 77}},
        {"  -1 +2", 2, {-1, 2, 77}},
        {"0,1,2", 1, {0, 0, 77}},
        {"abc", 0, {0, 77}},
        {"", 0, {77}},
        {"08", 2, {0, 8, 77}},
        {"12ab", 1, {12, 0, 77}},
        {"0x", 1, {0, 0, 77}},
        {"0xg", 1, {0, 0, 77}},
        {"-0X1a\t\r\v\f9", 2, {-26, 9, 77}},
        {"- 5", 0, {0, 77}},
        {"5\0"
         "6",
         1,
         {5, 77}},
        {"4294967295 2147483648", 2, {-1, INT32_MIN, 77}},
    };
    for (const Case& c : cases) {
        OutputBitOrderArray order = filledWith(77);
        EXPECT_EQ(OutputBitOrderStrToArray(c.text, order), c.count) << c.text;
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(order[i], c.entries[i]) << c.text << " #" << i;
        // The last entry stays 77: no case writes that far.
        EXPECT_EQ(order[1023], 77) << c.text;
    }
}

// Of 1100 numbers only 1024 are read. Number i + 1 goes to entry i, so entry 1023 holds 1024.
TEST(OutputBitOrderTest, ReadsAtMost1024Numbers) {
    std::string text;
    for (int i = 0; i < 1100; ++i) text += std::to_string(i + 1) + " ";
    OutputBitOrderArray order = filledWith(-5);
    EXPECT_EQ(OutputBitOrderStrToArray(text, order), 1024);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1023], 1024);
}

// The default order is the identity. Zero or negative outputs give empty text, and INT32_MIN is
// written in full.
TEST(OutputBitOrderTest, FormatsTheFirstOutputsPerRowEntries) {
    Document doc;
    EXPECT_EQ(TextFor(doc, 8), "0 1 2 3 4 5 6 7");
    EXPECT_EQ(doc.OutputsPerRow(), 8);
    EXPECT_EQ(TextFor(doc, 0), "");
    EXPECT_EQ(TextFor(doc, -3), "");
    SetOrderEntry(doc, 1, INT32_MIN);
    EXPECT_EQ(TextFor(doc, 3), "0 -2147483648 2");
}

// A layout whose reading fails leaves OutputsPerRow as the last good reading left it: the text
// still has that many entries.
TEST(OutputBitOrderTest, TextAfterAFailedLayoutReadingKeepsTheLastOutputsPerRow) {
    Document doc;
    ASSERT_EQ(TextFor(doc, 3), "0 1 2");
    EXPECT_THROW(doc.ReadLayoutParams(RowLayout(8, 0)), DivisionByZero);
    EXPECT_EQ(doc.BitsPerOutput(), 0);
    EXPECT_EQ(doc.BitsPerRow(), 8);
    EXPECT_EQ(doc.OutputBitOrderText(), "0 1 2");
}

TEST(OutputBitOrderTest, FormattingKeepsWithinTheSizeAndCutsNoNumber) {
    Document doc;
    // 283 outputs need 1021 characters, 284 need 1025: the last number is left out whole.
    EXPECT_EQ(TextFor(doc, 283).size(), 1021u);
    const std::string cut = TextFor(doc, 284);
    EXPECT_EQ(cut.size(), 1021u);
    EXPECT_EQ(cut.substr(cut.size() - 4), " 282");
    // The text must fit size − 1 characters, as in a C buffer with its terminating NUL: size 4
    // leaves 3, room for "0 1" but not for " 2".
    for (int32_t size : {-1, 0, 1, 2, 3, 4, 5}) {
        const std::string text = TextFor(doc, 8, size);
        EXPECT_LE(static_cast<int32_t>(text.size()), std::max(0, size - 1)) << size;
    }
    EXPECT_EQ(TextFor(doc, 8, 4), "0 1");
}

// 5000 outputs exceed the 1024 entries, so the text stops at entry 1023. Reading it back must give
// exactly the held array.
TEST(OutputBitOrderTest, FormattingNeverGoesPastTheArray) {
    Document doc;
    const std::string whole = TextFor(doc, 5000, kOutputBitOrderWholeTextSize);
    EXPECT_EQ(whole.substr(whole.size() - 5), " 1023");
    OutputBitOrderArray readBack = filledWith(-1);
    EXPECT_EQ(OutputBitOrderStrToArray(whole, readBack), 1024);
    EXPECT_EQ(readBack, doc.OutputBitOrder());
}

// Only the first `outputs` entries must hold 0 .. outputs − 1, each once, so the trailing 9 9 is
// ignored. Zero or negative outputs always count as a permutation, and the identity array passes
// at 1024 but not at 1025.
TEST(OutputBitOrderTest, PermutationTest) {
    struct Case {
        std::vector<int32_t> entries;
        int32_t outputs;
        bool valid;
    };
    const std::vector<Case> cases = {
        {{3, 2, 1, 0}, 4, true},
        {{0, 1, 1, 3}, 4, false},
        {{0, 1, 2, 4}, 4, false},
        {{0, 1, 2, -1}, 4, false},
        {{3, 2, 1, 0, 9, 9}, 4, true},
        {{}, 0, true},
        {{5}, -2, true},
        {{0}, 1, true},
        {{1}, 1, false},
    };
    for (const Case& c : cases) {
        ExportOptions options;
        std::copy(c.entries.begin(), c.entries.end(), options.OutputBitOrder.begin());
        Document doc = DocumentWith({}, options);
        SetLayoutFields(doc, LayoutFields{Layout{}, c.outputs, 0});
        EXPECT_EQ(doc.OutputBitOrderIsPermutation(), c.valid) << c.outputs;
    }
    Document identity;
    SetLayoutFields(identity, LayoutFields{Layout{}, 1024, 0});
    EXPECT_TRUE(identity.OutputBitOrderIsPermutation());
    SetLayoutFields(identity, LayoutFields{Layout{}, 1025, 0});
    EXPECT_FALSE(identity.OutputBitOrderIsPermutation());
}

// The range ends one below the count: 4 names 0 .. 3.
TEST(OutputBitOrderTest, WarningNamesTheRange) {
    EXPECT_EQ(OutputBitOrderWarning(4),
              "The Output bit order is not correct!\n\nThe Output bits include the range 0 .. 3\n\n"
              "Do you want to continue even though the exported data will be invalid?");
    EXPECT_NE(OutputBitOrderWarning(32).find("0 .. 31\n"), std::string::npos);
    EXPECT_NE(OutputBitOrderWarning(INT32_MIN).find("0 .. 2147483647\n"), std::string::npos);
}

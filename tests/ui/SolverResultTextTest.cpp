/*
 * Tests the solver result text helpers against fixed inputs and exact expected strings or vectors:
 * a candidate's score text, the hex and character heads of an export, the notes shown with a
 * result, and the row widths a search tries.
 */
#include <gtest/gtest.h>

#include "ui/SolverResultText.h"

using namespace zandrel;

namespace {

// The candidate is marked exact only when every known bit matched.
SolverCandidate scored(int64_t matched, int64_t known) {
    SolverCandidate candidate;
    candidate.matchedBits = matched;
    candidate.knownBits = known;
    candidate.exact = matched == known;
    return candidate;
}

}  // namespace

TEST(ScoreText, IsAShareOfTheKnownBitsRoundedDown) {
    struct Case {
        int64_t matched, known;
        const char* text;
    };
    // Shares are rounded down, not to nearest: 2 of 3 is 66.66..., shown as 66.6% rather than
    // 66.7%, and 1999 of 2000 shows as 99.9% rather than 100%; whole shares drop the decimal, as
    // 0% and 100% show.
    const Case cases[] = {{32, 32, "100%"}, {28, 32, "87.5%"}, {1999, 2000, "99.9%"},
                          {0, 8, "0%"},     {1, 3, "33.3%"},   {2, 3, "66.6%"}};
    for (const Case& c : cases) EXPECT_EQ(ScoreText(scored(c.matched, c.known), false), c.text) << c.text;
}

TEST(ScoreText, WithoutConstraintsIsTheLongestPrintableRun) {
    SolverCandidate candidate;
    candidate.asciiRun = 12;
    // Passing true scores by asciiRun alone, so the candidate's match counts are never read.
    EXPECT_EQ(ScoreText(candidate, true), "12 chars");
}

TEST(ExportHead, ShowsTheFirstBytesAsHexAndAsCharacters) {
    const std::vector<uint8_t> bytes = {'H', 'i', 0x00, 0x7F, 0xFF, '~', ' '};
    EXPECT_EQ(HexHead(bytes, 4), "48 69 00 7F");
    EXPECT_EQ(HexHead(bytes, 100), "48 69 00 7F FF 7E 20");
    // Bytes outside printable ASCII (0x00, 0x7F, 0xFF) each show as a dot, while space and tilde,
    // the ends of the printable range, show as themselves.
    EXPECT_EQ(AsciiHead(bytes, 100), "Hi...~ ");
    EXPECT_EQ(HexHead({}, 16), "");
}

TEST(ResultNotes, SayWhatTheUserShouldKnowOfTheAnswer) {
    SolverCandidate free = scored(8, 8);
    free.freeOutputs = 3;
    struct Case {
        const char* what;
        SolverResult result;
        int32_t unread;
        std::vector<std::string> notes;
    };
    // Each case differs from the settled one in a single field or in its unread count, and expects
    // exactly the one note that field brings, or none.
    const Case cases[] = {
        {"settled", {{scored(8, 8)}, 8, false, 1, false}, 0, {}},
        {"nothing found", {{}, 8, false, 0, false}, 0, {"No layout was found."}},
        {"none exact",
         {{scored(6, 8)}, 8, false, 0, false},
         0,
         {"No candidate meets every known bit: the closest are listed."}},
        {"weak",
         {{SolverCandidate{}}, 0, true, 0, false},
         0,
         {"No bytes are known, so the candidates are ranked by the longest printable text: a weak signal."}},
        {"different exports",
         {{scored(8, 8), scored(8, 8), scored(8, 8)}, 8, false, 3, false},
         0,
         {"3 different exports meet every known bit: more known bytes would settle it."}},
        {"free outputs",
         {{free}, 8, false, 0, false},
         0,
         {"The best candidate leaves 3 outputs free: more known bytes would settle their order."}},
        {"stopped",
         {{scored(8, 8)}, 8, false, 1, true},
         0,
         {"The search was stopped: these are the candidates found before."}},
        {"unread scripts",
         {{scored(8, 8)}, 8, false, 1, false},
         2,
         {"2 scripts of the layout library could not be read and were left out."}},
    };
    for (const Case& c : cases) EXPECT_EQ(ResultNotes(c.result, c.unread), c.notes) << c.what;
}

TEST(RowWidthsToTry, AreTheDocumentsWidthThenThePowersOfTwoThatDivideTheCells) {
    // After the document's width come the powers of two from 16 that divide the cell count and are
    // smaller than it: 1024 cells try 16 to 512, and 48 cells try only 16, since 32 does not
    // divide 48.
    EXPECT_EQ(RowWidthsToTry(1024, 1024), (std::vector<int32_t>{1024, 16, 32, 64, 128, 256, 512}));
    EXPECT_EQ(RowWidthsToTry(100, 8192),
              (std::vector<int32_t>{100, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096}));
    EXPECT_EQ(RowWidthsToTry(24, 48), (std::vector<int32_t>{24, 16}));
    // A zero width yields no widths at all, even though 16 would divide 24; zero cells leave just
    // the width.
    EXPECT_EQ(RowWidthsToTry(0, 24), (std::vector<int32_t>{}));
    EXPECT_EQ(RowWidthsToTry(8, 0), (std::vector<int32_t>{8}));
}

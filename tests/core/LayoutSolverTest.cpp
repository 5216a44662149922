#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "StopAtOnce.h"
#include "core/Document.h"
#include "core/LayoutScript.h"
#include "core/LayoutSolver.h"

using namespace zandrel;

namespace {

constexpr int32_t kSide = 96;  // rows of 96 cells take words of 4, 8, 12, 16, 24 and 32 bits

std::vector<uint8_t> randomCells(std::mt19937& random, int32_t count) {
    std::vector<uint8_t> cells(static_cast<size_t>(count));
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() & 1);
    return cells;
}

std::vector<uint8_t> exportOf(const std::vector<uint8_t>& cells, const SolverCandidate& c) {
    return CandidateExport(RealizeCandidate(cells, c, Layout{}, ExportOptions{}));
}

/// A random layout of the standard family over a kSide x kSide grid.
SolverCandidate randomStandard(std::mt19937& random) {
    static constexpr GridTransform kTransforms[] = {GridTransform::Identity,  GridTransform::Rot90,
                                                    GridTransform::Rot180,    GridTransform::Rot270,
                                                    GridTransform::FlipX,     GridTransform::FlipY,
                                                    GridTransform::Transpose, GridTransform::AntiTranspose};
    static constexpr int32_t kWords[] = {4, 8, 12, 16, 24, 32};
    SolverCandidate c;
    c.bitsPerRow = kSide;
    c.transform = kTransforms[random() % 8];
    c.invert = random() % 2;
    c.wordBits = kWords[random() % 6];
    c.bitsPerOutput = kSide / c.wordBits;
    c.reverseWithinCol = random() % 2;
    c.bigEndian = random() % 2;
    c.order.resize(static_cast<size_t>(c.wordBits));
    std::iota(c.order.begin(), c.order.end(), 0);
    std::shuffle(c.order.begin(), c.order.end(), random);
    return c;
}

SolverSpace standardSpace() {
    SolverSpace space;
    space.rowWidths = {kSide};
    return space;
}

/// Known bytes from `truth`: `count` bytes from `start` on.
SolverConstraints knownFrom(const std::vector<uint8_t>& truth, size_t start, size_t count) {
    KnownBytesAt known;
    known.address = static_cast<int64_t>(start);
    known.bytes.assign(truth.begin() + static_cast<ptrdiff_t>(start),
                       truth.begin() + static_cast<ptrdiff_t>(std::min(truth.size(), start + count)));
    known.mask.assign(known.bytes.size(), 0xFF);
    return SolverConstraints{{known}, {}};
}

/// Adds known bytes four at a time until the best candidate's export is the truth; the bytes
/// it took, or 0 when even `most` did not settle it.
size_t bytesToSettle(const std::vector<uint8_t>& cells, const std::vector<uint8_t>& truth,
                     const SolverSpace& space, size_t start, size_t most) {
    for (size_t count = 4; count <= most; count += 4) {
        const SolverResult result = SolveLayout(cells, knownFrom(truth, start, count), space, 3);
        if (result.candidates.empty()) return 0;
        const SolverCandidate& best = result.candidates.front();
        EXPECT_TRUE(best.exact) << "the true layout meets every known bit";
        if (best.freeOutputs == 0 && result.settledButDifferent == 1 && exportOf(cells, best) == truth)
            return count;
    }
    return 0;
}

}  // namespace

// Random layouts of the standard family: known bytes taken from the true export settle it, and
// then the best candidate exports exactly the true bytes.
TEST(LayoutSolverTest, FindsRandomStandardLayoutsFromKnownBytes) {
    std::mt19937 random(1212);
    int solved = 0;
    const int cases = 24;
    for (int k = 0; k < cases; ++k) {
        const std::vector<uint8_t> cells = randomCells(random, kSide * kSide);
        const SolverCandidate truth = randomStandard(random);
        const std::vector<uint8_t> bytes = exportOf(cells, truth);
        const size_t start = random() % (bytes.size() / 2);
        const size_t needed = bytesToSettle(cells, bytes, standardSpace(), start, 64);
        EXPECT_GT(needed, 0u) << truth.description();
        std::printf("[ solver ] %2d-bit words: settled by %zu known bytes\n", truth.wordBits, needed);
        solved += needed > 0 ? 1 : 0;
    }
    std::printf("[ solver ] %d of %d random standard layouts solved\n", solved, cases);
}

// A library script with its bit order solved: words down the columns, 16 bits, wired in a
// scrambled order.
TEST(LayoutSolverTest, FindsALibraryScriptWithItsOrderSolved) {
    std::mt19937 random(77);
    const std::vector<uint8_t> cells = randomCells(random, kSide * kSide);
    SolverCandidate truth;
    truth.bitsPerRow = kSide;
    truth.transform = GridTransform::FlipX;
    const LayoutScript down = ReadLayoutScriptFile(std::string(ZANDREL_LAYOUTS_DIR) + "/down.lua", {});
    truth.script = std::make_shared<const LayoutScript>(
        LayoutScript{down.fileName, down.text, {{"direction", "up"}, {"word_bits", "16"}}});
    truth.wordBits = 16;
    truth.order.resize(16);
    std::iota(truth.order.begin(), truth.order.end(), 0);
    std::shuffle(truth.order.begin(), truth.order.end(), random);
    const std::vector<uint8_t> bytes = exportOf(cells, truth);

    SolverSpace space = standardSpace();
    space.wordBits = {8};
    space.scripts = {std::make_shared<const LayoutScript>(down)};
    EXPECT_GT(bytesToSettle(cells, bytes, space, 40, 64), 0u);
    const SolverResult result = SolveLayout(cells, knownFrom(bytes, 40, 64), space, 1);
    ASSERT_FALSE(result.candidates.empty());
    EXPECT_NE(result.candidates.front().script, nullptr);
}

// Too few known bytes for 16-bit words: the answer says the order is not settled.
TEST(LayoutSolverTest, FewKnownBytesLeaveOutputsFreeAndSaySo) {
    std::mt19937 random(5);
    const std::vector<uint8_t> cells = randomCells(random, kSide * kSide);
    SolverCandidate truth = randomStandard(random);
    truth.wordBits = 16;
    truth.bitsPerOutput = kSide / 16;
    truth.order.resize(16);
    std::iota(truth.order.begin(), truth.order.end(), 0);
    std::shuffle(truth.order.begin(), truth.order.end(), random);
    const std::vector<uint8_t> bytes = exportOf(cells, truth);
    const SolverResult result = SolveLayout(cells, knownFrom(bytes, 10, 4), standardSpace(), 5);
    ASSERT_FALSE(result.candidates.empty());
    const SolverCandidate& best = result.candidates.front();
    EXPECT_TRUE(best.exact);
    EXPECT_TRUE(best.freeOutputs > 0 || result.settledButDifferent > 1);
    // Whatever order it reports meets every known bit it claims.
    const std::vector<uint8_t> reported = exportOf(cells, best);
    EXPECT_TRUE(std::equal(bytes.begin() + 10, bytes.begin() + 14, reported.begin() + 10));
}

// Strings anywhere, a mask, and no constraint at all.
TEST(LayoutSolverTest, StringsAnywhereMasksAndTheWeakSignal) {
    std::mt19937 random(9);
    std::vector<uint8_t> cells = randomCells(random, kSide * kSide);
    SolverCandidate truth;
    truth.bitsPerRow = kSide;
    truth.transform = GridTransform::Rot90;
    truth.wordBits = 8;
    truth.bitsPerOutput = kSide / 8;
    truth.order = {3, 1, 2, 0, 4, 5, 7, 6};
    // Write a text into the cells where the true layout reads bytes 300 on: set each cell it
    // reads from, found by flipping one cell at a time.
    const std::string text = "COPYRIGHT 1987 ZANDREL";
    std::vector<uint8_t> bytes = exportOf(cells, truth);
    for (size_t cell = 0; cell < cells.size(); ++cell) {
        cells[cell] ^= 1;
        const std::vector<uint8_t> flipped = exportOf(cells, truth);
        for (size_t k = 0; k < text.size(); ++k)
            if (flipped[300 + k] != bytes[300 + k] && ((flipped[300 + k] ^ static_cast<uint8_t>(text[k])) &
                                                       (flipped[300 + k] ^ bytes[300 + k])) == 0)
                bytes = flipped;  // this flip moves the byte toward the text
        if (bytes != flipped) cells[cell] ^= 1;
    }
    ASSERT_EQ(std::string(bytes.begin() + 300, bytes.begin() + 300 + static_cast<ptrdiff_t>(text.size())),
              text);

    SolverConstraints anywhere;
    anywhere.anywhere = {std::vector<uint8_t>(text.begin(), text.end())};
    SolverSpace space = standardSpace();
    space.wordBits = {8};
    const SolverResult found = SolveLayout(cells, anywhere, space, 3);
    ASSERT_FALSE(found.candidates.empty());
    EXPECT_TRUE(found.candidates.front().exact);
    EXPECT_EQ(exportOf(cells, found.candidates.front()), bytes);

    // A mask: only the low nibble of each byte is known, and the high one is wrong on purpose.
    KnownBytesAt masked{300, {}, {}};
    for (const char c : text) {
        masked.bytes.push_back(static_cast<uint8_t>(c ^ 0xF0));
        masked.mask.push_back(0x0F);
    }
    const SolverResult maskedResult = SolveLayout(cells, SolverConstraints{{masked}, {}}, space, 3);
    ASSERT_FALSE(maskedResult.candidates.empty());
    EXPECT_TRUE(maskedResult.candidates.front().exact);
    EXPECT_EQ(maskedResult.candidates.front().knownBits, static_cast<int64_t>(text.size()) * 4);

    const SolverResult weak = SolveLayout(cells, {}, space, 3);
    EXPECT_TRUE(weak.weakSignal);
    ASSERT_FALSE(weak.candidates.empty());
    EXPECT_FALSE(weak.candidates.front().exact);
    EXPECT_GE(weak.candidates.front().asciiRun, 4);
}

// A progress that answers "stop" ends the search early and says so.
TEST(LayoutSolverTest, StopsWhenAsked) {
    zandrel::testing::StopAtOnce stop;
    std::mt19937 random(3);
    const std::vector<uint8_t> cells = randomCells(random, kSide * kSide);
    SolverSpace space = standardSpace();
    space.threads = 1;
    const SolverResult result = SolveLayout(cells, knownFrom(cells, 0, 4), space, 3, &stop);
    EXPECT_TRUE(result.stopped);
}

#include "core/Readings.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/Document.h"
#include "core/Errors.h"

namespace zandrel {

namespace {

/// Words handled per block: a lane counter of one byte takes 255 words' 0s and 1s before it
/// overflows, and a block's vote counts stay in the first-level cache.
constexpr size_t kBlockWords = 255;

/// The most readings whose votes the word-at-a-time merge counts: a cell's count, up to 127,
/// keeps bit 7 of its byte lane free for the comparisons below.
constexpr size_t kMaxLaneReadings = 127;

/// Byte lanes that are not 0: 1 in lane k when lane k of `lanes` (each at most 127) is not 0.
constexpr uint64_t nonZeroLanes(uint64_t lanes) {
    return ((lanes + 0x7F * kCellValueLanes) >> 7) & kCellValueLanes;
}

/// The sum of the eight byte lanes of `lanes`.
constexpr uint64_t laneSum(uint64_t lanes) {
    uint64_t sum = (lanes & 0x00FF00FF00FF00FFULL) + ((lanes >> 8) & 0x00FF00FF00FF00FFULL);
    sum = (sum & 0x0000FFFF0000FFFFULL) + ((sum >> 16) & 0x0000FFFF0000FFFFULL);
    return (sum & 0xFFFFFFFFULL) + (sum >> 32);
}

void storeEight(uint8_t* cells, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(cells, &word, sizeof word);
}

void requireSameCount(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (a.size() != b.size())
        throw Error("The readings have different cell counts: " + std::to_string(a.size()) + " and " +
                    std::to_string(b.size()) + ".");
}

/// Merges the cells `begin` .. `end` - 1 one at a time: any number of readings, and the cells after
/// the last whole word.
void mergeCells(std::span<const std::span<const uint8_t>> readings, size_t begin, size_t end,
                MergedReadings& merged) {
    const size_t n = readings.size();
    for (size_t i = begin; i < end; ++i) {
        size_t ones = 0;
        for (const std::span<const uint8_t> reading : readings) ones += reading[i] & CELL_VALUE;
        const bool tie = 2 * ones == n;
        const bool disputed = ones != 0 && ones != n;
        const bool value = tie ? (readings[0][i] & CELL_VALUE) != 0 : 2 * ones > n;
        merged.cells[i] = static_cast<uint8_t>((value ? CELL_VALUE : 0) | (disputed ? CELL_SELECTED : 0));
        merged.disputed += disputed;
        merged.ties += tie;
    }
}

/// Merges the first `words` words, eight cells each, of at most kMaxLaneReadings readings. Lane k of
/// a vote word counts the readings whose cell k of that word is 1; each lane is then compared with
/// the reading count and its half, all eight at once.
void mergeWords(std::span<const std::span<const uint8_t>> readings, size_t words, MergedReadings& merged) {
    const uint64_t n = readings.size();
    const uint64_t allSayOne = n * kCellValueLanes;
    const uint64_t halfSayOne = n / 2 * kCellValueLanes;
    // A lane is above half the readings when adding this sets its bit 7.
    const uint64_t aboveHalfBias = (0x7F - n / 2) * kCellValueLanes;
    // Only an even number of readings can tie.
    const uint64_t tieLanes = n % 2 == 0 ? kCellValueLanes : 0;

    std::array<uint64_t, kBlockWords> votes;
    for (size_t block = 0; block < words; block += kBlockWords) {
        const size_t blockWords = std::min(kBlockWords, words - block);
        const size_t firstCell = 8 * block;
        votes.fill(0);
        for (const std::span<const uint8_t> reading : readings) {
            const uint8_t* cells = reading.data() + firstCell;
            for (size_t w = 0; w < blockWords; ++w)
                votes[w] += LoadEightCells(cells + 8 * w) & kCellValueLanes;
        }

        const uint8_t* first = readings[0].data() + firstCell;
        uint8_t* out = merged.cells.data() + firstCell;
        uint64_t disputedLanes = 0, tiedLanes = 0;  // at most 255 per lane within a block
        for (size_t w = 0; w < blockWords; ++w) {
            const uint64_t ones = votes[w];
            const uint64_t aboveHalf = ((ones + aboveHalfBias) >> 7) & kCellValueLanes;
            const uint64_t disputed = nonZeroLanes(ones) & nonZeroLanes(ones ^ allSayOne);
            const uint64_t tie = (kCellValueLanes ^ nonZeroLanes(ones ^ halfSayOne)) & tieLanes;
            const uint64_t value = aboveHalf | (tie & LoadEightCells(first + 8 * w));
            storeEight(out + 8 * w, value | disputed * CELL_SELECTED);
            disputedLanes += disputed;
            tiedLanes += tie;
        }
        merged.disputed += static_cast<int64_t>(laneSum(disputedLanes));
        merged.ties += static_cast<int64_t>(laneSum(tiedLanes));
    }
}

}  // namespace

int64_t CountDifferingCells(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    requireSameCount(a, b);
    const size_t words = a.size() / 8;
    int64_t count = 0;
    // Differences add up in byte lanes, a block at a time, and the lanes are summed after each.
    for (size_t block = 0; block < words; block += kBlockWords) {
        const size_t end = std::min(words, block + kBlockWords);
        uint64_t lanes = 0;
        for (size_t w = block; w < end; ++w)
            lanes += (LoadEightCells(a.data() + 8 * w) ^ LoadEightCells(b.data() + 8 * w)) & kCellValueLanes;
        count += static_cast<int64_t>(laneSum(lanes));
    }
    for (size_t i = 8 * words; i < a.size(); ++i) count += (a[i] ^ b[i]) & CELL_VALUE;
    return count;
}

std::vector<int32_t> DifferingCells(std::span<const uint8_t> a, std::span<const uint8_t> b, size_t limit) {
    requireSameCount(a, b);
    if (a.size() > static_cast<size_t>(INT32_MAX)) throw Error("The readings have too many cells to list.");
    // Counted first, so that the list is filled in place without growing; eight slots to spare
    // take the unconditional writes below.
    const size_t count = std::min(static_cast<size_t>(CountDifferingCells(a, b)), limit);
    std::vector<int32_t> cells(count + 8);
    size_t listed = 0;
    const size_t words = a.size() / 8;
    for (size_t w = 0; w < words && listed < count; ++w) {
        const uint64_t differ =
            (LoadEightCells(a.data() + 8 * w) ^ LoadEightCells(b.data() + 8 * w)) & kCellValueLanes;
        if (differ == 0) continue;
        // Every cell of the word is written and kept only when it differs: no branch to mispredict
        // where differences are many.
        for (int k = 0; k < 8; ++k) {
            cells[listed] = static_cast<int32_t>(8 * w + static_cast<size_t>(k));
            listed += (differ >> (8 * k)) & 1;
        }
    }
    for (size_t i = 8 * words; i < a.size() && listed < count; ++i)
        if ((a[i] ^ b[i]) & CELL_VALUE) cells[listed++] = static_cast<int32_t>(i);
    cells.resize(count);  // a last word may have given more than the limit
    return cells;
}

MergedReadings MergeReadings(std::span<const std::span<const uint8_t>> readings) {
    if (readings.empty()) throw Error("There is no reading to merge.");
    for (const std::span<const uint8_t> reading : readings) requireSameCount(readings[0], reading);
    const size_t count = readings[0].size();
    MergedReadings merged;
    merged.cells.resize(count);
    size_t done = 0;
    if (readings.size() <= kMaxLaneReadings) {
        mergeWords(readings, count / 8, merged);
        done = count / 8 * 8;
    }
    mergeCells(readings, done, count, merged);
    return merged;
}

}  // namespace zandrel

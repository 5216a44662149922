/*
 * Reads a candidate's grid and words without moving any cell. GridView turns an index of the
 * transformed grid into an index of the stored cells through row and column coordinates. Both
 * families read a word's output values through it in raw, and in locate they map a bit of an
 * exported byte back to a word bit. StandardFamily derives both from the row width and the word
 * size; ScriptFamily looks cells up in the script map's cellOfBit table.
 */
#include "core/SolverFamilies.h"

namespace zandrel::solver {

// rows0_ rounds up, so 20 cells in rows of 8 give 3 rows. The four turning transforms swap the
// axes, so the transformed width is rows0_.
GridView::GridView(std::span<const uint8_t> cells, int32_t width0, bool msbFirst, GridTransform transform,
                   bool invert)
    : cells_(cells.data()),
      count_(static_cast<int64_t>(cells.size())),
      width0_(width0),
      rows0_((static_cast<int64_t>(cells.size()) + width0 - 1) / width0),
      msbFirst_(msbFirst),
      transform_(transform),
      invert_(invert ? 1 : 0) {
    const bool turns = transform == GridTransform::Rot90 || transform == GridTransform::Rot270 ||
                       transform == GridTransform::Transpose || transform == GridTransform::AntiTranspose;
    width_ = turns ? rows0_ : width0_;
}

// Maps transformed (r, c) back to untransformed (r0, c0): with Rot90 and R = 3, transformed (0, 2)
// reads untransformed (0, 0).
int GridView::value(int64_t s) const {
    if (s < 0) return 0;
    const int64_t r = s / width_, c = s % width_;
    const int64_t R = rows0_, C = width0_;
    int64_t r0 = r, c0 = c;
    switch (transform_) {
        case GridTransform::Identity:
        case GridTransform::MsbFirst:
            break;
        case GridTransform::Rot90:
            r0 = R - 1 - c, c0 = r;
            break;
        case GridTransform::Rot180:
            r0 = R - 1 - r, c0 = C - 1 - c;
            break;
        case GridTransform::Rot270:
            r0 = c, c0 = C - 1 - r;
            break;
        case GridTransform::FlipX:
            c0 = C - 1 - c;
            break;
        case GridTransform::FlipY:
            r0 = R - 1 - r;
            break;
        case GridTransform::Transpose:
            r0 = c, c0 = r;
            break;
        case GridTransform::AntiTranspose:
            r0 = R - 1 - c, c0 = C - 1 - r;
            break;
    }
    int64_t index = r0 * C + c0;
    // Applied to the index in the untransformed grid, so index 3 reads cell 4 and index 9 reads
    // cell 14.
    if (msbFirst_) index ^= 7;  // cells 8k .. 8k + 7 reversed
    // Coordinates in the unfilled part of the last row, or past the cells after the msbfirst swap,
    // read 0.
    if (index < 0 || index >= count_) return 0;
    return (cells_[index] & 1) ^ invert_;
}

// words_ counts whole bytes of cells only: 100 cells with 12-bit words use 96 bits, which gives 8
// words. groupBytes_ is the number of bytes a word takes, 2 here.
StandardFamily::StandardFamily(int64_t width, int64_t cellCount, int32_t wordBits, bool reverseWithinCol,
                               bool bigEndian)
    : width_(width),
      perRow_(width / wordBits),
      wordBits_(wordBits),
      reverseWithinCol_(reverseWithinCol),
      bigEndian_(bigEndian),
      byteCount_(cellCount / 8),
      words_((cellCount / 8 * 8 + wordBits - 1) / wordBits),
      groupBytes_((wordBits + 7) / 8) {}

// With width 32 and 8-bit words, perRow_ is 4. Word 5 is then row 1, k 1, so its outputs come from
// cells 33, 37, ..., 61.
OutputSet StandardFamily::raw(const GridView& grid, int64_t n) const {
    // Word k of a row takes column k of each output group (from the right with the reversal).
    const int64_t row = n / perRow_, k = n % perRow_;
    const int64_t column = reverseWithinCol_ ? perRow_ - 1 - k : k;
    const int64_t base = row * width_ + column;
    OutputSet bits = 0;
    for (int32_t o = 0; o < wordBits_; ++o)
        bits |= static_cast<OutputSet>(grid.value(base + o * perRow_)) << o;
    return bits;
}

WordBit StandardFamily::locate(int64_t byte, int32_t bit) const {
    if (byte < 0 || byte >= byteCount_) return {};
    int64_t p = byte;
    // Big endian reverses each whole group of bytes; a shorter last group keeps its order.
    if (bigEndian_ && groupBytes_ > 1) {
        const int64_t start = byte - byte % groupBytes_;
        // With 2-byte groups and 5 bytes, bytes 0 and 1 swap, bytes 2 and 3 swap, and byte 4
        // stays.
        if (start + groupBytes_ <= byteCount_) p = start + (groupBytes_ - 1 - byte % groupBytes_);
    }
    // Bits are counted as one stream across words: byte 3 bit 2 with 12-bit words is stream bit
    // 26, which is word 2 bit 2.
    const int64_t i = p * 8 + bit;
    return {WordBit::Kind::Word, i / wordBits_, static_cast<int32_t>(i % wordBits_)};
}

ScriptFamily::ScriptFamily(const ScriptLayoutMap& map, int64_t cellCount)
    : map_(map), cellCount_(cellCount), wordBytes_((map.wordBits + 7) / 8) {}

OutputSet ScriptFamily::raw(const GridView& grid, int64_t n) const {
    OutputSet bits = 0;
    const int32_t* feeders = map_.cellOfBit.data() + n * map_.wordBits;
    for (int32_t s = 0; s < map_.wordBits; ++s) {
        const int32_t cell = feeders[s];
        // A bit without a cell, or fed from past the cells, is 0 whatever the script inverts.
        if (cell < 0 || cell >= cellCount_) continue;
        // The grid's inversion and the script's invert both apply, so with both set the value read
        // is unchanged.
        bits |= static_cast<OutputSet>(grid.value(cell) ^ (map_.invert ? 1 : 0)) << s;
    }
    return bits;
}

WordBit ScriptFamily::locate(int64_t byte, int32_t bit) const {
    if (byte < 0) return {};
    const int64_t word = byte / wordBytes_;
    if (word >= map_.words) return {};
    const int32_t m = static_cast<int32_t>(byte % wordBytes_);
    const int32_t fromLow = map_.bigEndian ? wordBytes_ - 1 - m : m;
    const int32_t b = fromLow * 8 + bit;
    // Bit positions at or above wordBits in a word's last byte, such as bits 12 to 15 of a 12-bit
    // word, are Zero whatever the order.
    if (b >= map_.wordBits) return {WordBit::Kind::Zero, word, b};
    return {WordBit::Kind::Word, word, b};
}

}  // namespace zandrel::solver

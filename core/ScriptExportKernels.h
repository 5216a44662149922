#pragma once

// The fast paths of the export through a layout script's map. A word whose exported bits come
// from neighbouring cells in order is read as one run of cells. Otherwise byte k of eight
// consecutive words is taken together: maps of real ROMs repeat themselves from word to word, so
// the 64 source cells of such a block are usually cells[j] + i * delta for bit j of word i. Then
// 8 loads give all 8 bytes, whether the words lie side by side (delta 1: a transposition; two
// such blocks in a row go 16 words at a time) or each byte's bits do (runs of 8 cells).

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/CellWords.h"

namespace zandrel::scriptexport {

/// Eight cells ending at `last`, the one at `last` in byte 0.
inline uint64_t loadCellsDown(const uint8_t* last) { return __builtin_bswap64(LoadEightCells(last - 7)); }

/// The value bits of eight cells as one byte, the cell of byte j in bit j. The multiplication
/// moves bit 8j to bit 56 + j; its other products land on distinct lower bits, so nothing
/// carries into the top byte.
inline uint64_t gatherBits(uint64_t eightCells) {
    return ((eightCells & kCellValueLanes) * 0x0102040810204080ull) >> 56;
}

enum class BlockKind : uint8_t {
    Mixed,      // no common pattern: byte by byte
    Zero,       // no bit has a cell
    Transpose,  // delta 1 or -1: bit j of the 8 words from 8 neighbouring cells
    RunsUp,     // cells[j] = cells[0] + j: each word's byte from 8 neighbouring cells
    RunsDown,   // cells[j] = cells[0] - j
    Gather,     // any other delta: 64 single loads
};

struct Block {
    int32_t cells[8] = {};  // the source of bit j of the first word
    int32_t delta = 0;      // from one word's source to the next word's
    int32_t highest = -1;   // the highest of the 64 sources; -1 for Zero
    BlockKind kind = BlockKind::Mixed;
    uint8_t bits = 0;  // bits 0 .. bits - 1 have cells, the others none
};

/// The block whose word i takes bit j from sources[i][j] (a cell, or -1 for none). Cells are
/// at most 2^31 - 2.
Block MakeBlock(const int32_t (&sources)[8][8]);

/// True when `next`, the same byte of the next 8 words, continues `block` as a transposition
/// with delta 1: then the two go together through ExportTransposedPair.
bool ContinuesTransposition(const Block& block, const Block& next);

/// Writes byte k of words 0 .. 7 (at out[k], out[k + wordBytes], ...) for k = 0 .. wordBytes - 1
/// from blocks[k], none of them Mixed. Every cell up to their highest must exist.
void ExportBlocks(const Block* blocks, int32_t wordBytes, const uint8_t* cells, bool invert, uint8_t* out);

/// ExportBlocks for 16 words: blocks[k] serves words 0 .. 7 and blocks[wordBytes + k] words
/// 8 .. 15, each pair joined by ContinuesTransposition.
void ExportTransposedPair(const Block* blocks, int32_t wordBytes, const uint8_t* cells, bool invert,
                          uint8_t* out);

/// Writes `words` words of `wordBits` bits (1 .. 64), word i taking exported bit e from cell
/// starts[i] + e, as ceil(wordBits / 8) bytes each from `out` on. Every cell read must exist.
void ExportRuns(const uint8_t* cells, const int32_t* starts, int32_t words, int32_t wordBits, bool bigEndian,
                bool invert, uint8_t* out);

}  // namespace zandrel::scriptexport

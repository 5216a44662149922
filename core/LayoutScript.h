#pragma once

// Layout scripts: a Lua 5.4 script that says which cell of the grid feeds which bit of which
// word. The script runs sandboxed (no io, os, package or debug; no loading of code; a budget of
// instructions and 64 MiB of memory) with the globals rows, cols, bits and params set. It sets
// word_bits and defines either cell_to_bit(row, col) -> word, bit or bit_to_cell(word, bit) ->
// row, col (then it also sets words); it may set endian, invert, name, description and
// parameters.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Progress.h"

namespace zandrel {

/// The widest word a script may give.
inline constexpr int32_t kMaxScriptWordBits = 64;

/// A script and what the user gave it.
struct LayoutScript {
    /// The name messages use for the script, usually its file's name.
    std::string fileName;
    /// The Lua source; a precompiled chunk is refused.
    std::string text;
    /// The params table: name -> value. A value that reads as an integer (decimal with an
    /// optional sign, or hexadecimal after 0x, within 64 bits) reaches the script as an
    /// integer, any other as a string.
    std::vector<std::pair<std::string, std::string>> params;
};

/// The map a script built, with its settings.
struct ScriptLayoutMap {
    int32_t wordBits = 0;  // 1 .. 64
    int32_t words = 0;     // >= 1
    bool bigEndian = true;
    bool invert = false;
    std::string name, description;
    /// What the script printed: tab-separated values, each print ending with a newline.
    std::string printed;
    /// The values the script suggests for each parameter, as text, ordered by parameter name.
    std::vector<std::pair<std::string, std::vector<std::string>>> parameters;
    /// For word bit (w, b) at w * wordBits + b: the index (row * cols + col) of the cell that
    /// feeds it, or -1. Cells of the grid at or beyond the cell count may appear.
    std::vector<int32_t> cellOfBit;
    /// Entries of cellOfBit that are -1.
    int64_t bitsWithoutCell = 0;
    /// rows * cols: every index in cellOfBit is below it.
    int32_t gridCells = 0;
};

/// Runs `script` on a grid of `cols` cells a row holding `bits` cells (the last row may be
/// partial) and returns its map. Throws zandrel::Error for cols < 1, bits < 0 or a grid beyond
/// 2^31 - 1 cells, and LayoutScriptError (core/Errors.h) for a script that does not load,
/// raises an error, runs too long, asks for too much memory or gives a map it must not; the
/// message names the script, the line when known and the cell or word bit at fault. `progress`,
/// when given, follows the calls of the script's function (cells or word bits done); when it
/// answers that the user wants to stop, the build throws LayoutScriptCancelled.
ScriptLayoutMap BuildScriptLayoutMap(const LayoutScript& script, int32_t bits, int32_t cols,
                                     Progress* progress = nullptr);

/// The values a script's `parameters` table suggests, by parameter name, from running its main
/// chunk alone on the grid: the parameters to try even when the values the script was given do
/// not make a map. Nothing when the chunk fails or the table is malformed.
std::vector<std::pair<std::string, std::vector<std::string>>> LayoutScriptParameters(
    const LayoutScript& script, int32_t bits, int32_t cols);

/// The script in the file at `path` (named by that path in messages) with `params`. Throws Error
/// "Unable to open the layout script "<path>"." when the file cannot be read.
LayoutScript ReadLayoutScriptFile(const std::string& path,
                                  std::vector<std::pair<std::string, std::string>> params);

}  // namespace zandrel

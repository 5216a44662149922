#pragma once

// The options of zandrel-cli solve, read from their texts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/GridTransform.h"
#include "core/LayoutSolver.h"

namespace zandrel::cli {

/// What `solve` was asked, as typed; finishSolveOptions reads it.
struct SolveOptions {
    std::vector<std::string> known, knownStrings, knownHex;
    std::string bitsPerRow, transforms, wordBits;
    std::vector<std::string> layoutDirs;
    bool noLibrary = false;
    int32_t top = 10;
    bool json = false;
    std::string output, saveProject;

    // Read from the texts above.
    SolverConstraints constraints;
    std::optional<std::vector<int32_t>> rowWidths;
    std::optional<std::vector<GridTransform>> geometric;
    std::optional<std::vector<int32_t>> wordWidths;
};

/// "ADDR:HEX[:MASK]": the bytes HEX at byte offset ADDR, the bits of MASK known. Throws Error with
/// the reason for anything else.
KnownBytesAt ParseKnownAt(const std::string& text);

/// Bytes written as pairs of hex digits. Throws Error for an odd count or another character.
std::vector<uint8_t> ParseHexBytes(const std::string& text);

/// Numbers separated by commas, each by the text-to-integer rule and at least `least`.
std::vector<int32_t> ParseNumberList(const std::string& text, int32_t least);

}  // namespace zandrel::cli

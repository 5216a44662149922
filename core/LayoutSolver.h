#pragma once

// The layout solver: finds the layouts under which the export holds bytes the user knows.
//
// A candidate is a grid (the cells, msbfirst or not, in rows of a width, then one geometric
// transform), cells inverted or not, and a word family over the transformed grid: the standard
// export with words of w bits (BitsPerOutput = width / w, ReverseWithinOutCol on or off, either
// endian), or a layout script with values for its parameters. The family fixes, for every word,
// which cell feeds each of its w "outputs" (the output groups, or the script's word bits), and
// where each bit of a word lands in the export. The output bit order, the permutation that says
// which output feeds which bit of the word, is not searched but solved: for each bit position
// the outputs whose values agree with every known bit there, then a matching of positions to
// outputs.
//
// ReverseOutputs is never needed: mirroring the groups after the order is one more
// permutation, which the solved order already covers with the same bytes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/ExportOptions.h"
#include "core/GridTransform.h"
#include "core/Layout.h"
#include "core/LayoutScript.h"
#include "core/Progress.h"

namespace zandrel {

/// Bytes the export holds at a known byte offset; `mask` (as long as `bytes`) marks the known
/// bits, 1 = known.
struct KnownBytesAt {
    int64_t address = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> mask;
};

/// What the user knows of the export.
struct SolverConstraints {
    std::vector<KnownBytesAt> at;
    /// Byte strings that appear somewhere in the export, at any offset.
    std::vector<std::vector<uint8_t>> anywhere;

    bool empty() const { return at.empty() && anywhere.empty(); }
};

/// Where the solver looks.
struct SolverSpace {
    /// Row widths of the grid before the transform.
    std::vector<int32_t> rowWidths;
    /// The geometric transforms (Identity for none); MsbFirst is not one of them.
    std::vector<GridTransform> transforms = {GridTransform::Identity,  GridTransform::Rot90,
                                             GridTransform::Rot180,    GridTransform::Rot270,
                                             GridTransform::FlipX,     GridTransform::FlipY,
                                             GridTransform::Transpose, GridTransform::AntiTranspose};
    /// Each transform also after msbfirst (raw binary input).
    bool alsoMsbFirst = false;
    /// Word widths of the standard family.
    std::vector<int32_t> wordBits = {4, 8, 12, 16, 24, 32};
    /// Layout scripts; each is tried with every combination of the values its `parameters`
    /// table declares (and the parameters it was given, which those combinations extend).
    std::vector<std::shared_ptr<const LayoutScript>> scripts;
    /// Threads to search with; 0 for as many as the machine has.
    int threads = 0;
};

/// One layout the solver found.
struct SolverCandidate {
    // The grid.
    int32_t bitsPerRow = 0;  ///< before the transform
    bool msbFirst = false;
    GridTransform transform = GridTransform::Identity;
    bool invert = false;
    // The family: the standard export (script null) or a layout script.
    std::shared_ptr<const LayoutScript> script;
    int32_t wordBits = 0;           ///< outputs per row, or the script's word bits
    int32_t bitsPerOutput = 0;      ///< standard: the transformed width / wordBits
    bool reverseWithinCol = false;  ///< standard
    bool bigEndian = true;          ///< standard (the script says its own)
    /// The solved order: exported bit b of a word is output order[b]; wordBits entries.
    std::vector<int32_t> order;

    // How well it meets what is known.
    int64_t knownBits = 0;
    int64_t matchedBits = 0;
    bool exact = false;  ///< meets every known bit
    /// Bit positions whose output differs between orders that meet every known bit.
    int32_t freeOutputs = 0;
    /// Without constraints: the longest run of printable ASCII in the export.
    int64_t asciiRun = 0;

    double score() const;
    /// The zandrel-cli export options that give this candidate's export, one word each.
    std::vector<std::string> args() const;
    /// A readable summary.
    std::string description() const;
};

/// What a search found, best first.
struct SolverResult {
    std::vector<SolverCandidate> candidates;
    int64_t knownBits = 0;
    /// No constraint was given: candidates rank by their longest printable ASCII run.
    bool weakSignal = false;
    /// Distinct exports among the candidates that meet every known bit with no free output;
    /// more than one means more known bytes are needed to choose.
    int32_t settledButDifferent = 0;
    /// The search was stopped before it ended; the candidates are those found so far.
    bool stopped = false;
};

/// Searches `space` for the layouts of `cells` (one byte per cell, CELL_VALUE the value) that
/// meet `constraints`, and returns the best `top` distinct ones. `progress` follows the search
/// and may stop it. Throws Error for a space with nothing to try.
SolverResult SolveLayout(std::span<const uint8_t> cells, const SolverConstraints& constraints,
                         const SolverSpace& space, int32_t top, Progress* progress = nullptr);

/// A candidate made into a document's content: the cells transformed (and inverted), the layout
/// (BitsPerRow and BitsPerOutput after the transform, over `layout`'s other values) and the
/// export options (over `options`: order, reversals, endian, script).
struct RealizedCandidate {
    std::vector<uint8_t> cells;
    Layout layout;
    ExportOptions options;
};
RealizedCandidate RealizeCandidate(std::span<const uint8_t> cells, const SolverCandidate& candidate,
                                   const Layout& layout, const ExportOptions& options);

/// The export of a realized candidate.
std::vector<uint8_t> CandidateExport(const RealizedCandidate& realized);

}  // namespace zandrel

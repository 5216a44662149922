#pragma once

// The words and numbers of the "Find layout" window's results, apart from the widgets.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/LayoutSolver.h"

namespace zandrel {

/// The candidate's score as a share of the known bits met: "100%" only when every one is met,
/// otherwise rounded down to a tenth ("87.5%", "99.9%"). Without constraints, the longest run of
/// printable ASCII it ranked by ("12 chars").
std::string ScoreText(const SolverCandidate& candidate, bool weakSignal);

/// The first `count` bytes as hex, two digits each, separated by spaces.
std::string HexHead(std::span<const uint8_t> bytes, size_t count);

/// The first `count` bytes as characters, "." for any byte that is not printable ASCII.
std::string AsciiHead(std::span<const uint8_t> bytes, size_t count);

/// What the user should know of a whole answer, one sentence each: a weak signal, candidates
/// that differ and meet every known bit, outputs left free, a stopped search, nothing found, and
/// library scripts that could not be read.
std::vector<std::string> ResultNotes(const SolverResult& result, int32_t unreadScripts);

/// The row widths to try for a document of `cellCount` cells shown in rows of `currentWidth`:
/// that width first (when it is above 0), then every power of two from 16 to 4096 that divides
/// the cell count, each once.
std::vector<int32_t> RowWidthsToTry(int32_t currentWidth, int64_t cellCount);

}  // namespace zandrel

#pragma once

// Solving the output bit order: which output (output group, or script word bit) feeds each bit
// position of a word, from what the known bits allow. Positions and outputs number 0 .. n - 1,
// n at most 64; a set of outputs is a 64-bit mask.

#include <cstdint>
#include <optional>
#include <vector>

namespace zandrel::solver {

using OutputSet = uint64_t;

/// The set of all n outputs.
inline OutputSet AllOutputs(int n) { return n >= 64 ? ~OutputSet{0} : (OutputSet{1} << n) - 1; }

/// An order that gives each position an output it allows, each output once: order[b] is the
/// output of position b. None when there is no such order.
std::optional<std::vector<int32_t>> AnyOrder(const std::vector<OutputSet>& allowed);

/// The order that gives each position, from 0 up, the lowest-numbered output that still leaves
/// an order for the positions after it. None when there is no order at all.
std::optional<std::vector<int32_t>> LowestOrder(const std::vector<OutputSet>& allowed);

/// The positions whose output differs between at least two of the orders, given one of them.
int32_t FreePositions(const std::vector<OutputSet>& allowed, const std::vector<int32_t>& order);

/// The order with the most agreements, where weight[b][o] counts the known bits at position b
/// that output o meets; its total in `total`.
std::vector<int32_t> HeaviestOrder(const std::vector<std::vector<int64_t>>& weight, int64_t& total);

}  // namespace zandrel::solver

/*
 * Checks the solver's order functions against brute force over every permutation of up to six
 * positions. In an order, position b takes output order[b], and that output's bit must be set in
 * allowed[b]. The tests compare AnyOrder's existence result, LowestOrder with the
 * lexicographically first valid order, FreePositions with the number of positions whose output
 * varies among valid orders, and HeaviestOrder's total with the best total over all permutations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "core/SolverOrder.h"

using namespace zandrel::solver;

namespace {

/// Every order that `allowed` admits, in lexicographic order.
std::vector<std::vector<int32_t>> allOrders(const std::vector<OutputSet>& allowed) {
    // Starting from the sorted order lets next_permutation visit all n! orders in lexicographic
    // order, so the first one kept is the lowest.
    std::vector<int32_t> order(allowed.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::vector<int32_t>> orders;
    do {
        bool fits = true;
        for (size_t b = 0; b < order.size(); ++b) fits = fits && ((allowed[b] >> order[b]) & 1);
        if (fits) orders.push_back(order);
    } while (std::next_permutation(order.begin(), order.end()));
    return orders;
}

}  // namespace

// Against every permutation: whether an order exists, the lowest one, the free positions and the
// heaviest total.
TEST(SolverOrderTest, MatchesEnumerationOfEveryPermutation) {
    std::mt19937 random(20261212);
    for (int round = 0; round < 400; ++round) {
        // With at most 6 positions a round enumerates at most 720 permutations. Each bit is
        // allowed with chance density / 5, which runs from sparse sets that often admit no order
        // to dense ones.
        const int n = 1 + static_cast<int>(random() % 6);
        const int density = 1 + static_cast<int>(random() % 4);
        std::vector<OutputSet> allowed(static_cast<size_t>(n), 0);
        std::vector<std::vector<int64_t>> weight(static_cast<size_t>(n),
                                                 std::vector<int64_t>(static_cast<size_t>(n)));
        for (int b = 0; b < n; ++b)
            for (int o = 0; o < n; ++o) {
                if (static_cast<int>(random() % 5) < density)
                    allowed[static_cast<size_t>(b)] |= OutputSet{1} << o;
                // Weights ignore allowed, so HeaviestOrder is compared with the maximum over every
                // permutation.
                weight[static_cast<size_t>(b)][static_cast<size_t>(o)] = static_cast<int64_t>(random() % 7);
            }
        const auto orders = allOrders(allowed);
        const auto any = AnyOrder(allowed);
        const auto lowest = LowestOrder(allowed);
        ASSERT_EQ(any.has_value(), !orders.empty()) << "round " << round;
        ASSERT_EQ(lowest.has_value(), !orders.empty());
        if (!orders.empty()) {
            EXPECT_EQ(*lowest, orders.front()) << "round " << round;
            int32_t free = 0;
            for (int b = 0; b < n; ++b) {
                bool differs = false;
                // Comparing with the first valid order is enough, because a position whose outputs
                // are not all equal differs from the first somewhere.
                for (const auto& order : orders) differs = differs || order[b] != orders.front()[b];
                free += differs ? 1 : 0;
            }
            EXPECT_EQ(FreePositions(allowed, *any), free) << "round " << round;
        }
        int64_t best = -1;
        std::vector<int32_t> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        do {
            int64_t total = 0;
            for (int b = 0; b < n; ++b)
                total += weight[static_cast<size_t>(b)][static_cast<size_t>(order[static_cast<size_t>(b)])];
            best = std::max(best, total);
        } while (std::next_permutation(order.begin(), order.end()));
        int64_t total = 0;
        const std::vector<int32_t> heaviest = HeaviestOrder(weight, total);
        EXPECT_EQ(total, best) << "round " << round;
        std::vector<int32_t> sorted = heaviest;
        std::sort(sorted.begin(), sorted.end());
        // When next_permutation returns false it has restored the sorted order, so order is the
        // identity here, and the result must hold each output exactly once.
        EXPECT_EQ(sorted, order) << "a permutation";
    }
}

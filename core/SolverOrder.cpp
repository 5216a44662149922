#include "core/SolverOrder.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace zandrel::solver {

namespace {

/// Bipartite matching of positions to outputs by augmenting paths (Kuhn).
class Matcher {
public:
    explicit Matcher(const std::vector<OutputSet>& allowed)
        : allowed_(allowed), n_(static_cast<int>(allowed.size())), holder_(64, -1) {}

    /// Matches every position from `first` on, avoiding the outputs of `taken`. The order in
    /// `order` (entries from `first` on are overwritten).
    bool matchFrom(int first, OutputSet taken, std::vector<int32_t>& order) {
        std::fill(holder_.begin(), holder_.end(), -1);
        for (int b = first; b < n_; ++b) {
            OutputSet seen = taken;
            if (!augment(b, seen, taken)) return false;
        }
        for (int o = 0; o < 64; ++o)
            if (holder_[static_cast<size_t>(o)] >= 0)
                order[static_cast<size_t>(holder_[static_cast<size_t>(o)])] = o;
        return true;
    }

private:
    bool augment(int b, OutputSet& seen, OutputSet taken) {
        OutputSet options = allowed_[static_cast<size_t>(b)] & ~seen;
        while (options != 0) {
            const int o = std::countr_zero(options);
            options &= options - 1;
            seen |= OutputSet{1} << o;
            int& holder = holder_[static_cast<size_t>(o)];
            if (holder < 0 || augment(holder, seen, taken)) {
                holder = b;
                return true;
            }
        }
        return false;
    }

    const std::vector<OutputSet>& allowed_;
    int n_;
    std::vector<int> holder_;  // the position each output is matched to, or -1
};

}  // namespace

std::optional<std::vector<int32_t>> AnyOrder(const std::vector<OutputSet>& allowed) {
    std::vector<int32_t> order(allowed.size(), -1);
    Matcher matcher(allowed);
    if (!matcher.matchFrom(0, 0, order)) return std::nullopt;
    return order;
}

std::optional<std::vector<int32_t>> LowestOrder(const std::vector<OutputSet>& allowed) {
    const int n = static_cast<int>(allowed.size());
    std::vector<int32_t> order(allowed.size(), -1);
    Matcher matcher(allowed);
    if (!matcher.matchFrom(0, 0, order)) return std::nullopt;
    // Positions before b are settled; position b takes the lowest output with which the rest
    // can still be matched.
    OutputSet taken = 0;
    for (int b = 0; b < n; ++b) {
        OutputSet options = allowed[static_cast<size_t>(b)] & ~taken;
        bool placed = false;
        while (options != 0 && !placed) {
            const int o = std::countr_zero(options);
            options &= options - 1;
            std::vector<int32_t> trial = order;
            if (matcher.matchFrom(b + 1, taken | (OutputSet{1} << o), trial)) {
                order[static_cast<size_t>(b)] = o;
                taken |= OutputSet{1} << o;
                placed = true;
            }
        }
        if (!placed) return std::nullopt;  // cannot happen once a first order exists
    }
    return order;
}

int32_t FreePositions(const std::vector<OutputSet>& allowed, const std::vector<int32_t>& order) {
    // Output u leads to output v when the position that holds u could take v instead. Position b
    // can change its output exactly when one of the other outputs it allows lies on a cycle
    // through its own: the same strongly connected component.
    const int n = static_cast<int>(allowed.size());
    std::vector<OutputSet> reach(64, 0);
    for (int b = 0; b < n; ++b) {
        const int o = order[static_cast<size_t>(b)];
        reach[static_cast<size_t>(o)] = allowed[static_cast<size_t>(b)] | (OutputSet{1} << o);
    }
    // The transitive closure over at most 64 outputs, by repeated widening.
    for (bool grew = true; grew;) {
        grew = false;
        for (int u = 0; u < 64; ++u) {
            OutputSet next = reach[static_cast<size_t>(u)];
            for (OutputSet rest = reach[static_cast<size_t>(u)]; rest != 0; rest &= rest - 1)
                next |= reach[static_cast<size_t>(std::countr_zero(rest))];
            if (next != reach[static_cast<size_t>(u)]) {
                reach[static_cast<size_t>(u)] = next;
                grew = true;
            }
        }
    }
    int32_t free = 0;
    for (int b = 0; b < n; ++b) {
        const int o = order[static_cast<size_t>(b)];
        OutputSet others = allowed[static_cast<size_t>(b)] & ~(OutputSet{1} << o);
        bool moves = false;
        for (; others != 0 && !moves; others &= others - 1) {
            const int v = std::countr_zero(others);
            moves = (reach[static_cast<size_t>(v)] >> o) & 1;
        }
        free += moves ? 1 : 0;
    }
    return free;
}

std::vector<int32_t> HeaviestOrder(const std::vector<std::vector<int64_t>>& weight, int64_t& total) {
    // The Hungarian method on costs -weight, rows = positions, columns = outputs (square).
    const int n = static_cast<int>(weight.size());
    constexpr int64_t kInfinity = std::numeric_limits<int64_t>::max() / 4;
    std::vector<int64_t> u(static_cast<size_t>(n) + 1, 0), v(static_cast<size_t>(n) + 1, 0);
    std::vector<int> p(static_cast<size_t>(n) + 1, 0), way(static_cast<size_t>(n) + 1, 0);
    auto cost = [&](int i, int j) { return -weight[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)]; };
    for (int i = 1; i <= n; ++i) {
        p[0] = i;
        int j0 = 0;
        std::vector<int64_t> minv(static_cast<size_t>(n) + 1, kInfinity);
        std::vector<char> used(static_cast<size_t>(n) + 1, 0);
        do {
            used[static_cast<size_t>(j0)] = 1;
            const int i0 = p[static_cast<size_t>(j0)];
            int64_t delta = kInfinity;
            int j1 = 0;
            for (int j = 1; j <= n; ++j) {
                if (used[static_cast<size_t>(j)]) continue;
                const int64_t cur = cost(i0, j) - u[static_cast<size_t>(i0)] - v[static_cast<size_t>(j)];
                if (cur < minv[static_cast<size_t>(j)]) {
                    minv[static_cast<size_t>(j)] = cur;
                    way[static_cast<size_t>(j)] = j0;
                }
                if (minv[static_cast<size_t>(j)] < delta) {
                    delta = minv[static_cast<size_t>(j)];
                    j1 = j;
                }
            }
            for (int j = 0; j <= n; ++j) {
                if (used[static_cast<size_t>(j)]) {
                    u[static_cast<size_t>(p[static_cast<size_t>(j)])] += delta;
                    v[static_cast<size_t>(j)] -= delta;
                } else {
                    minv[static_cast<size_t>(j)] -= delta;
                }
            }
            j0 = j1;
        } while (p[static_cast<size_t>(j0)] != 0);
        do {
            const int j1 = way[static_cast<size_t>(j0)];
            p[static_cast<size_t>(j0)] = p[static_cast<size_t>(j1)];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int32_t> order(static_cast<size_t>(n), 0);
    total = 0;
    for (int j = 1; j <= n; ++j) {
        const int i = p[static_cast<size_t>(j)];
        order[static_cast<size_t>(i - 1)] = j - 1;
        total += weight[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)];
    }
    return order;
}

}  // namespace zandrel::solver

#include "core/LayoutSolver.h"

namespace zandrel {

SolverResult SolveLayout(std::span<const uint8_t>, const SolverConstraints&, const SolverSpace&, int32_t,
                         Progress*) {
    return {};
}

}  // namespace zandrel

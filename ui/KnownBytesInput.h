#pragma once

// What the user knows of the export, as typed in the "Find layout" window, read into the
// solver's constraints.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/HexText.h"
#include "core/LayoutSolver.h"

namespace zandrel {

/// One row of the known-bytes table, its texts as typed.
struct KnownBytesRow {
    std::string address;
    std::string hex;
    std::string mask;
};

/// One row of the table of bytes that appear anywhere: a text, hex digits, or both.
struct AnywhereRow {
    std::string text;
    std::string hex;
};

/// The constraints the rows spell; rows left empty are skipped. The address is read by
/// StrToInt. Throws Error for the first row that cannot be read: an address that is no number
/// or is negative, hex that ReadHexText refuses, a mask not as long as its hex, or a row with an
/// address or mask but no hex.
SolverConstraints ReadConstraints(const std::vector<KnownBytesRow>& known,
                                  const std::vector<AnywhereRow>& anywhere);

}  // namespace zandrel

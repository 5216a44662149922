#pragma once

#include <cstdint>
#include <string>

#include "core/ExportedBit.h"
#include "core/Layout.h"

namespace zandrel {

/// Where a cell sits in the grid, every count from 0.
struct CellPlace {
    int32_t cell = 0;
    int32_t row = 0;
    int32_t column = 0;
    int32_t group = 0;         ///< output group: columns group * BitsPerOutput onwards
    int32_t placeInGroup = 0;  ///< column within the output group

    bool operator==(const CellPlace&) const = default;
};

/// The place of `cell` in rows of BitsPerRow cells (at least 1) and output groups of
/// BitsPerOutput columns; one group over the whole row when BitsPerOutput is below 1.
CellPlace PlaceOfCell(const Layout& layout, int32_t cell);

/// The status line for a cell: its place, its value and where its bit goes in the export, e.g.
/// "Cell 1025  row 1, col 1  group 0, place 1  value 1  ->  byte 0x80 bit 1". A word address and
/// bit follow when words are wider than 8 bits; "not exported" for a cell that feeds no byte;
/// "(+n more)" when it feeds several places, the first shown.
std::string CellStatusText(const CellPlace& place, bool value, const CellDestinations& destinations);

}  // namespace zandrel

#pragma once

#include <cstdint>
#include <vector>

namespace zandrel {

/// One place in the export that a cell's value lands in.
struct ExportedBit {
    int32_t byte = 0;     ///< offset of the byte in the export
    int32_t bit = 0;      ///< bit within that byte, 0 the least significant
    int32_t word = 0;     ///< address of the word that holds the byte
    int32_t wordBit = 0;  ///< bit within the word's value, 0 the least significant

    bool operator==(const ExportedBit&) const = default;
    auto operator<=>(const ExportedBit&) const = default;
};

/// Where one cell's value lands in the export: every place, in rising order (none for a cell
/// that feeds no byte), with the width of the export's words.
struct CellDestinations {
    int32_t wordBits = 8;
    std::vector<ExportedBit> bits;
    /// False when the layout's rows are too long for the lookup table: the places are unknown.
    bool known = true;

    bool operator==(const CellDestinations&) const = default;
};

}  // namespace zandrel

/*
 * Builds the status line for one cell. PlaceOfCell splits a cell index into row, column, output
 * group and place in that group. CellStatusText joins these with the cell's value and a short
 * account of where its bit lands in the export.
 */
#include "render/CellStatus.h"

#include <cstdio>

namespace zandrel {

namespace {

// The value is cast to unsigned, so a negative number prints as its 64-bit two's complement; 24
// characters hold "0x", 16 digits and the terminator.
std::string hex(int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string destinationText(const CellDestinations& destinations) {
    // An unknown place is checked before the empty list, so "not exported" is said only when the
    // place is known.
    if (!destinations.known) return "place in the export unknown";
    if (destinations.bits.empty()) return "not exported";
    const ExportedBit& first = destinations.bits.front();
    std::string text = "byte " + hex(first.byte) + " bit " + std::to_string(first.bit);
    if (destinations.wordBits > 8)
        text += ", word " + hex(first.word) + " bit " + std::to_string(first.wordBit);
    if (destinations.bits.size() > 1) text += " (+" + std::to_string(destinations.bits.size() - 1) + " more)";
    return text;
}

}  // namespace

CellPlace PlaceOfCell(const Layout& layout, int32_t cell) {
    CellPlace place;
    place.cell = cell;
    // A BitsPerRow below 1 counts as 1 so the division cannot fail; then each cell is its own row,
    // e.g. cell 7 gives row 7, column 0.
    const int32_t rowBits = layout.BitsPerRow >= 1 ? layout.BitsPerRow : 1;
    place.row = cell / rowBits;
    place.column = cell % rowBits;
    if (layout.BitsPerOutput >= 1) {
        place.group = place.column / layout.BitsPerOutput;
        place.placeInGroup = place.column % layout.BitsPerOutput;
    } else {
        // With no usable group width, group stays 0 and the whole row acts as one group.
        place.placeInGroup = place.column;
    }
    return place;
}

std::string CellStatusText(const CellPlace& place, bool value, const CellDestinations& destinations) {
    return "Cell " + std::to_string(place.cell) + "   row " + std::to_string(place.row) + ", col " +
           std::to_string(place.column) + "   group " + std::to_string(place.group) + ", place " +
           std::to_string(place.placeInGroup) + "   value " + (value ? "1" : "0") + "   ->  " +
           destinationText(destinations);
}

}  // namespace zandrel

/*
 * Reads the rows typed in the find-layout window into SolverConstraints. Rows are read in order,
 * and the first bad known-bytes row throws an Error that quotes its text. An anywhere row can add
 * up to two separate byte patterns.
 */
#include "ui/KnownBytesInput.h"

#include <cctype>

#include "core/Errors.h"
#include "core/HexText.h"
#include "core/StrToInt.h"

namespace zandrel {

namespace {

bool isBlank(std::string_view text) {
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

KnownBytesAt readKnownRow(const KnownBytesRow& row) {
    // Hex is checked before the address, so a row with an address but blank hex reports the
    // missing hex.
    if (isBlank(row.hex))
        throw Error("The known bytes at address " + quoted(row.address) + " have no hex text.");
    const std::optional<int32_t> address = StrToInt(row.address);
    if (!address) throw Error("The address " + quoted(row.address) + " is not a number.");
    if (*address < 0) throw Error("The address " + quoted(row.address) + " is negative.");
    KnownBytesAt at;
    at.address = *address;
    at.bytes = ReadHexText(row.hex);
    if (isBlank(row.mask)) {
        // A blank mask means every bit counts: two hex bytes get the mask {0xFF, 0xFF}.
        at.mask.assign(at.bytes.size(), 0xFF);
    } else {
        at.mask = ReadHexText(row.mask);
        if (at.mask.size() != at.bytes.size())
            throw Error("The mask " + quoted(row.mask) + " is not as long as the hex text " +
                        quoted(row.hex) + ".");
    }
    return at;
}

}  // namespace

SolverConstraints ReadConstraints(const std::vector<KnownBytesRow>& known,
                                  const std::vector<AnywhereRow>& anywhere) {
    SolverConstraints constraints;
    for (const KnownBytesRow& row : known) {
        // Only rows that are all whitespace are skipped.
        if (isBlank(row.address) && isBlank(row.hex) && isBlank(row.mask)) continue;
        constraints.at.push_back(readKnownRow(row));
    }
    for (const AnywhereRow& row : anywhere) {
        // The text is tested with empty() rather than isBlank, so text that is only spaces still
        // becomes a pattern of space bytes.
        if (!row.text.empty()) constraints.anywhere.emplace_back(row.text.begin(), row.text.end());
        if (!isBlank(row.hex)) constraints.anywhere.push_back(ReadHexText(row.hex));
    }
    return constraints;
}

}  // namespace zandrel

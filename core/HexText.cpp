/*
 * Turns typed hexadecimal text into bytes: ReadHexText skips whitespace, maps every other
 * character through HexDigitValue and pairs the digits high then low. On a bad character or a
 * leftover digit it throws Error quoting the whole text.
 */
#include "core/HexText.h"

#include <cctype>
#include <string>

#include "core/Errors.h"

namespace zandrel {

namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<uint8_t> ReadHexText(std::string_view hex) {
    std::vector<uint8_t> bytes;
    int high = -1;  // the first digit of a byte, while its second is awaited
    for (const char c : hex) {
        // Whitespace is skipped before the pairing, so blanks may even split a byte: "A 1" gives
        // 0xA1.
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int digit = HexDigitValue(c);
        if (digit < 0)
            throw Error("The hex text " + quoted(hex) + " holds " + quoted(std::string(1, c)) +
                        ", which is not a hex digit.");
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) throw Error("The hex text " + quoted(hex) + " has an odd number of digits.");
    return bytes;
}

}  // namespace zandrel

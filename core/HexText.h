#pragma once

// Bytes written as hexadecimal digits, as users type them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zandrel {

/// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

/// The bytes that `hex` spells, two digits a byte; blanks between the digits are allowed.
/// Throws Error, in the program's words, for an odd number of digits or a character that is
/// no hex digit.
std::vector<uint8_t> ReadHexText(std::string_view hex);

}  // namespace zandrel

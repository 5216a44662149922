/*
 * Parses an offset typed by a user. The text is trimmed of white space, and a hexadecimal marker
 * ("0x", "$" or a trailing "h") selects base 16 and is cut off. The remaining digits then go to a
 * helper that rejects an empty string, any other character, or a value past INT32_MAX.
 */
#include "core/OffsetText.h"

#include <cctype>

namespace zandrel {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::optional<int32_t> digits(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        const int lower = std::tolower(static_cast<unsigned char>(c));
        int digit;
        if (lower >= '0' && lower <= '9')
            digit = lower - '0';
        else if (base == 16 && lower >= 'a' && lower <= 'f')
            digit = lower - 'a' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // The check runs after each digit, so the 64-bit sum is at most INT32_MAX * 16 + 15 when
        // tested and never overflows. A bare "h" or "0x" leaves no digits and gives none.
        if (value > INT32_MAX) return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

std::optional<int32_t> ParseOffset(std::string_view text) {
    text = trimmed(text);
    if (text.starts_with("0x") || text.starts_with("0X")) return digits(text.substr(2), 16);
    if (text.starts_with("$")) return digits(text.substr(1), 16);
    if (text.ends_with("h") || text.ends_with("H")) return digits(text.substr(0, text.size() - 1), 16);
    return digits(text, 10);
}

}  // namespace zandrel

/*
 * Converts a document's output bit order between its array and a space-separated text, and tests
 * whether the order is a permutation. ReadOrderNumber takes one number and its length.
 * OutputBitOrderStrToArray calls it again and again, each time advancing past what it took.
 * OutputBitOrderText writes the entries back. The text form and the permutation test both take
 * their entry count from orderEntries, which depends on whether a layout script is set and mapped.
 */
#include "core/OutputBitOrder.h"

#include <charconv>
#include <vector>

#include "core/Document.h"
#include "core/Int32.h"

namespace zandrel {

namespace {

bool isOrderSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above every base used here, so a non-digit ends the digit loop and fails the
    // hex-prefix test.
    return 99;
}

/// Entries that the text form and the permutation test look at: never past the array.
int32_t usedEntries(int32_t outputsPerRow) {
    if (outputsPerRow <= 0) return 0;
    return outputsPerRow < kOutputBitOrderSize ? outputsPerRow : kOutputBitOrderSize;
}

}  // namespace

std::string OutputBitOrderWarning(int32_t outputsPerRow) {
    return "The Output bit order is not correct!\n\nThe Output bits include the range 0 .. " +
           std::to_string(i32::sub(outputsPerRow, 1)) +
           "\n\nDo you want to continue even though the exported data will be invalid?";
}

std::optional<OrderNumber> ReadOrderNumber(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && isOrderSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && text[pos] == '0') {
        // "0x" counts as a prefix only when a hexadecimal digit follows; else the "0" is the number.
        if (pos + 2 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
            digitValue(text[pos + 2]) < 16) {
            base = 16;
            pos += 2;
        } else {
            // The "0" is left in place as the first octal digit, so "0" alone reads as 0 with
            // length 1. "08" reads as 0, and the next call reads "8".
            base = 8;
        }
    }
    const size_t digitsStart = pos;
    uint32_t magnitude = 0;
    while (pos < text.size() && digitValue(text[pos]) < base) {
        // Unsigned arithmetic wraps modulo 2^32 rather than overflowing into undefined behaviour.
        magnitude = magnitude * static_cast<uint32_t>(base) + static_cast<uint32_t>(digitValue(text[pos]));
        ++pos;
    }
    if (pos == digitsStart) return std::nullopt;
    // The sign is applied in unsigned form: "-5" becomes 2^32 - 5, which casts to -5, and
    // "4294967295" casts to -1.
    const uint32_t value = negative ? 0u - magnitude : magnitude;
    return OrderNumber{static_cast<int32_t>(value), pos};
}

int32_t OutputBitOrderStrToArray(std::string_view text, OutputBitOrderArray& order) {
    text = text.substr(0, text.find('\0'));
    int32_t count = 0;
    while (count < kOutputBitOrderSize && !text.empty()) {
        const std::optional<OrderNumber> number = ReadOrderNumber(text);
        // The failing slot is zeroed but not counted. For example, "1 2 " reads 1 and 2, then the
        // trailing space starts no number, so entry 2 becomes 0 and the count is 2.
        order[static_cast<size_t>(count)] = number ? number->value : 0;
        if (!number) break;
        ++count;
        text.remove_prefix(number->length);
    }
    return count;
}

std::string Document::OutputBitOrderText(int32_t size) const {
    // One byte of `size` is kept for a terminating NUL. A size of 0 or below gives an empty text.
    const size_t room = size > 0 ? static_cast<size_t>(size) - 1 : 0;
    std::string text;
    const int32_t entries = usedEntries(orderEntries());
    // Holds a separator plus the longest int32, "-2147483648", which is 11 characters.
    char piece[16];
    for (int32_t b = 0; b < entries; ++b) {
        char* end = piece;
        if (b > 0) *end++ = ' ';
        end = std::to_chars(end, piece + sizeof piece, OutputBitOrder()[static_cast<size_t>(b)]).ptr;
        const size_t length = static_cast<size_t>(end - piece);
        // Only whole numbers go in: a cut number would read back as another value.
        if (text.size() + length > room) break;
        text.append(piece, length);
    }
    return text;
}

int32_t Document::orderEntries() const {
    if (!options_.script) return OutputsPerRow();
    // A map counts only if it was made for the script now in the options. A map left over from
    // another script is ignored.
    const bool scriptMapped = scriptLayout_ && scriptLayoutKey_.script == options_.script;
    // Before the map says how wide the words are, every entry a word could use.
    return scriptMapped ? scriptLayout_->wordBits : kMaxScriptWordBits;
}

bool Document::OutputBitOrderIsPermutation() const {
    const int32_t outputs = orderEntries();
    // With no entries there is nothing to check, which counts as a permutation.
    if (outputs <= 0) return true;
    if (outputs > kOutputBitOrderSize) return false;
    std::vector<bool> seen(static_cast<size_t>(outputs), false);
    for (int32_t b = 0; b < outputs; ++b) {
        const int32_t entry = OutputBitOrder()[static_cast<size_t>(b)];
        // Each entry must lie in 0 .. outputs - 1 and appear once. With 4 outputs, "3 1 0 2"
        // passes, while "3 1 1 2" fails at the second 1.
        if (entry < 0 || entry >= outputs || seen[static_cast<size_t>(entry)]) return false;
        seen[static_cast<size_t>(entry)] = true;
    }
    return true;
}

}  // namespace zandrel

/*
 * Parses the texts of solve's options: hex byte strings, ADDR:HEX[:MASK] known-byte entries and
 * comma-separated number lists. Each parser throws Error quoting the text it could not read, and
 * never returns a partial result. ParseKnownAt reads both its bytes and its mask through
 * ParseHexBytes.
 */
#include "cli/SolveOptions.h"

#include "core/Errors.h"
#include "core/HexText.h"
#include "core/StrToInt.h"

namespace zandrel::cli {

std::vector<uint8_t> ParseHexBytes(const std::string& text) {
    // An empty HEX or MASK field fails here, before ReadHexText is reached.
    if (text.empty()) throw Error("no hex digits");
    return ReadHexText(text);
}

KnownBytesAt ParseKnownAt(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw Error("not ADDR:HEX[:MASK]: '" + text + "'");
    // For "16:41:0F" the first colon is at 2 and the second at 5, so HEX is "41" and MASK is "0F".
    // A third colon stays inside the mask text.
    const size_t second = text.find(':', colon + 1);
    const std::string address = text.substr(0, colon);
    const std::optional<int32_t> at = StrToInt(address);
    // A negative address or one StrToInt cannot read is rejected, since the address is a byte
    // offset.
    if (!at || *at < 0)
        throw Error("the address \"" + address + "\" is no byte offset (decimal, or hex after $, x or 0x)");
    KnownBytesAt known;
    known.address = *at;
    known.bytes = ParseHexBytes(
        text.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1));
    if (second != std::string::npos) {
        known.mask = ParseHexBytes(text.substr(second + 1));
        if (known.mask.size() != known.bytes.size())
            throw Error("the mask of '" + text + "' is not as long as its bytes");
    } else {
        // Without a mask, every bit of every given byte is known.
        known.mask.assign(known.bytes.size(), 0xFF);
    }
    return known;
}

std::vector<int32_t> ParseNumberList(const std::string& text, int32_t least) {
    std::vector<int32_t> numbers;
    size_t start = 0;
    while (true) {
        // Each item runs to the next comma or to the end. "8,16" with least 1 gives {8, 16}, while
        // "8,0" with least 1 throws on "0".
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::optional<int32_t> number = StrToInt(item);
        if (!number || *number < least)
            throw Error("\"" + item + "\" is not a number of at least " + std::to_string(least));
        numbers.push_back(*number);
        if (comma == std::string::npos) return numbers;
        start = comma + 1;
    }
}

}  // namespace zandrel::cli

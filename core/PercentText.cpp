/*
 * Keeps text on one line. PercentEscaped writes each byte below 0x20, DEL, '%' and each character
 * the caller names as '%' and two uppercase hex digits. PercentUnescaped turns every such triple
 * back into its byte.
 */
#include "core/PercentText.h"

#include "core/HexText.h"

namespace zandrel {

std::string PercentEscaped(std::string_view text, std::string_view alsoEscaped) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes 0x80 and above pass through unchanged, so UTF-8 text keeps its bytes.
        if (c >= 0x20 && c != 0x7F && c != '%' && alsoEscaped.find(ch) == std::string_view::npos) {
            out.push_back(ch);
            continue;
        }
        out.push_back('%');
        // The high nibble comes first: '=' (0x3D) becomes "%3D".
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

std::optional<std::string> PercentUnescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end fails, while "%41" gives 'A'.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

}  // namespace zandrel

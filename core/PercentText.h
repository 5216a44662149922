#pragma once

// Text kept on one line of a file whatever it holds: every control character, '%' and any other
// character the line's format gives a meaning to are written as '%' and two hex digits.

#include <optional>
#include <string>
#include <string_view>

namespace zandrel {

/// `text` with control characters, DEL, '%' and the characters of `alsoEscaped` percent-encoded.
std::string PercentEscaped(std::string_view text, std::string_view alsoEscaped = {});

/// The text that PercentEscaped wrote; none when a '%' is not followed by two hex digits.
std::optional<std::string> PercentUnescaped(std::string_view text);

}  // namespace zandrel

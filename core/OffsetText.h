#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zandrel {

/// An offset as a user types it: decimal ("4096"), or hexadecimal after "0x" or "$" or before
/// "h" ("0x1000", "$1000", "1000h"); spaces around it are ignored. None for any other text or a
/// value beyond 2^31 - 1.
std::optional<int32_t> ParseOffset(std::string_view text);

}  // namespace zandrel

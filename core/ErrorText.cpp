#include "core/ErrorText.h"

namespace zandrel {

std::string WithFullStop(std::string_view message) {
    std::string text(message);
    // Unsigned, so that a character above 127 counts as after "." on every platform.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

}  // namespace zandrel

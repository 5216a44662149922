#pragma once

#include <string>
#include <string_view>

namespace zandrel {

/// An error message as it is shown: with a full stop appended when it is not empty and its
/// last character, compared as an unsigned 8-bit value, comes after "." (a letter, a digit, "/"
/// or any character above 127 gets one; ".", "!", ")" and "-" do not).
std::string WithFullStop(std::string_view message);

}  // namespace zandrel

#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace zandrel {

/// An error that abandons the command that raised it; its text is shown to the user as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

/// An integer division whose divisor is 0, as a layout value of 0 causes it.
class DivisionByZero : public Error {
public:
    DivisionByZero() : Error("Division by zero") {}
};

/// A layout script that does not load, fails, or gives a map the engine refuses. Its text names
/// the script's file and, where known, the line and the cell or word bit at fault; it also
/// carries what the script printed before it stopped.
class LayoutScriptError : public Error {
public:
    LayoutScriptError(const std::string& message, std::string printed)
        : Error(message), printed_(std::move(printed)) {}

    const std::string& printed() const { return printed_; }

private:
    std::string printed_;
};

/// The user stopped the build of a layout script's map; nothing needs to be shown.
class LayoutScriptCancelled : public LayoutScriptError {
public:
    explicit LayoutScriptCancelled(const std::string& message) : LayoutScriptError(message, "") {}
};

}  // namespace zandrel

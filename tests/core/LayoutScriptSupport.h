#pragma once

// Running layout scripts in tests: the map of a script, or the message it is refused with.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/LayoutScript.h"

namespace zandrel::testing {

using ScriptParams = std::vector<std::pair<std::string, std::string>>;

inline ScriptLayoutMap MapOf(const std::string& text, int32_t bits, int32_t cols, ScriptParams params = {}) {
    return BuildScriptLayoutMap(LayoutScript{"test.lua", text, std::move(params)}, bits, cols);
}

/// The message a script is refused with, or "(no error)".
inline std::string RefusalOf(const std::string& text, int32_t bits, int32_t cols,
                             const std::string& fileName = "bad.lua") {
    try {
        BuildScriptLayoutMap(LayoutScript{fileName, text, {}}, bits, cols);
    } catch (const LayoutScriptError& error) {
        return error.what();
    }
    return "(no error)";
}

/// What a script printed before it gave its map.
inline std::string PrintedBy(const std::string& text, ScriptParams params = {}) {
    return MapOf(text, 8, 8, std::move(params)).printed;
}

}  // namespace zandrel::testing

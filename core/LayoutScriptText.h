#pragma once

// The wording of layout script messages: "Layout script "F", line L, in WHERE: DETAIL."

#include <cstdint>
#include <string>

#include "core/LayoutScriptCalls.h"

namespace zandrel::layoutscript {

/// A message of Lua's about the script, split into its line (-1 when it names none) and text.
struct LuaMessage {
    int line = -1;
    std::string text;
};
LuaMessage SplitLuaMessage(const std::string& message);

/// The whole message: the script's name, the line when above 0, the place when not empty,
/// and the detail, ending with a full stop.
std::string ScriptMessage(const std::string& fileName, int line, const std::string& where,
                          const std::string& detail);

/// "cell_to_bit(2, 3)" and "bit_to_cell(12, 5)": a call of the script's function.
std::string CellCallText(int64_t row, int64_t col);
std::string BitCallText(int64_t word, int64_t bit);

/// "bit 5 of word 12".
std::string WordBitText(int64_t word, int64_t bit);

/// "(2, 3)".
std::string CellText(int64_t row, int64_t col);

/// What went wrong with the results of the call the context stopped at.
std::string CellCallFaultText(const CellCallContext& c);
std::string BitCallFaultText(const BitCallContext& c);

/// What is wrong with the parameters table.
std::string ParametersFaultText(const SettingsContext& c);

}  // namespace zandrel::layoutscript

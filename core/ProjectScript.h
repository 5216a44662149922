#pragma once

// The layout script a project keeps: a section after the cells, which readers that stop at the
// last cell never see. A project without a script has no section at all.
//
//   [LayoutScript]
//   File = down.lua
//   Param = word_bits=16
//   Bytes = 1234
//   <empty line>
//   <the script's text, exactly Bytes bytes>
//
// File, and each parameter's name and value, are percent-encoded ("%25" for '%', "%3D" for '=',
// and every control character), so that each stays on its line whatever it holds.

#include <memory>
#include <string>
#include <string_view>

#include "core/LayoutScript.h"

namespace zandrel {

/// The section that keeps `script`.
std::string ProjectScriptSection(const LayoutScript& script);

/// The most bytes a project's script section may take; a longer one is not read.
inline constexpr size_t kMaxProjectScriptSection = size_t{64} << 20;

/// The script in `section`, the bytes after a project's cells. None when they do not begin a
/// script section (older files may end with other bytes), and none with `unreadable` set when
/// they begin one that this reader cannot read.
struct ProjectScriptRead {
    std::shared_ptr<const LayoutScript> script;
    bool unreadable = false;
    /// The bytes of `section` the script's section takes; what follows belongs to other sections.
    size_t end = 0;
};
ProjectScriptRead ReadProjectScriptSection(std::string_view section);

}  // namespace zandrel

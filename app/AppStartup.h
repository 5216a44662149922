#pragma once

#include <optional>
#include <string>

class QApplication;

namespace zandrel {

/// Makes the four windows in their order, shows the main window with its first refresh, opens
/// `file` when given as the open command opens a chosen file, and runs the event loop until the
/// main window closes. An error during start-up is shown and ends the program. Returns 0.
int RunZandrel(QApplication& application, const std::optional<std::string>& file);

}  // namespace zandrel

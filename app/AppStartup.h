#pragma once

class QApplication;

namespace zandrel {

/// Makes the four windows in their order, shows the main window with its first refresh and
/// runs the event loop until the main window closes. An error during start-up is shown and
/// ends the program. Returns 0.
int RunZandrel(QApplication& application);

}  // namespace zandrel

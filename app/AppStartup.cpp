#include "app/AppStartup.h"

#include <QApplication>
#include <memory>

#include "app/SettingsPlace.h"
#include "ui/ErrorReport.h"
#include "ui/ProgramWindows.h"
#include "ui/QtDialogs.h"
#include "ui/Text.h"

namespace zandrel {

int RunZandrel(QApplication& application, const std::optional<std::string>& file) {
    QtDialogs dialogs;
    ScopedErrorReporter errorBox(ErrorBoxReporter(dialogs));
    try {
        // The place is chosen once: a run writes its settings where the next run looks for them.
        const SettingsPlace settings = SettingsPlaceOf(ToStdString(QApplication::applicationFilePath()));
        const TMainForm::SettingsOpener openSettings = [settings] { return OpenSettings(settings); };
        ProgramWindows windows(dialogs, openSettings, file);
        application.exec();
    } catch (const std::exception& error) {
        dialogs.reportError(error.what());
    } catch (...) {
        dialogs.reportError("");
    }
    return 0;
}

}  // namespace zandrel

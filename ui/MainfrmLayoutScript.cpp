// Choosing the layout the export follows: a layout script, or the standard layout.

#include <QLabel>

#include "core/Errors.h"
#include "core/Path.h"
#include "ui/Mainfrm.h"
#include "ui/Text.h"

namespace zandrel {

const FileDialogSettings& TMainForm::LayoutScriptDialogSettings() {
    static const FileDialogSettings settings{
        {{"Layout scripts (*.lua)", "*.lua"}}, ".lua", false, true, true, ""};
    return settings;
}

void TMainForm::Layoutscript1Click() {
    PrepareOpenDialog(LayoutScriptDialog, workingDir_);
    const std::optional<std::string> path =
        dialogs_.openFile(LayoutScriptDialogSettings(), LayoutScriptDialog);
    if (!path) return;
    LayoutScriptDialog.FileName = *path;
    workingDir_ = DirectoryPart(*path);

    ExportOptions options = doc_.options();
    try {
        options.script = std::make_shared<const LayoutScript>(ReadLayoutScriptFile(*path, {}));
    } catch (const Error& error) {
        dialogs_.message(error.what(), "Error");
        return;
    }
    changeLayoutScript(options);
}

void TMainForm::Standardlayout1Click() {
    ExportOptions options = doc_.options();
    options.script = nullptr;
    changeLayoutScript(options);
}

void TMainForm::changeLayoutScript(const ExportOptions& options) {
    DocumentEdit edit = OptionsEdit{options, {}};
    doc_.apply(edit);
    try {
        DrawBitsButtonClick();
    } catch (const LayoutScriptError& error) {
        // The script's own words and place; the layout in force before stays in force.
        doc_.revert(edit);
        std::string message = error.what();
        if (!error.printed().empty()) message += "\n\n" + error.printed();
        dialogs_.message(message, "Error");
        DrawBitsButtonClick();
    }
    showLayoutInForce();
}

void TMainForm::showLayoutInForce() {
    const LayoutScript* script = doc_.options().script.get();
    if (!script) {
        LayoutLabel->setText("Standard layout");
        LayoutLabel->setToolTip("The export follows the output groups");
        return;
    }
    const ScriptLayoutMap* map = doc_.scriptLayoutMap();
    const std::string name = map && !map->name.empty() ? map->name : script->fileName;
    LayoutLabel->setText(ToQString(name));
    LayoutLabel->setToolTip(ToQString("Layout script " + script->fileName +
                                      (map && !map->description.empty() ? "\n" + map->description : "")));
}

}  // namespace zandrel

// Choosing the layout the export follows: a layout script, or the standard layout.

#include <QLabel>

#include "core/Errors.h"
#include "core/Path.h"
#include "ui/LayoutScriptForm.h"
#include "ui/Mainfrm.h"
#include "ui/Text.h"

namespace zandrel {

// The script must exist: no overwrite prompt, and both path and file must exist.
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
    // The dialog's file name and the working folder are kept before the script is read, so they
    // stay even when reading fails.
    LayoutScriptDialog.FileName = *path;
    workingDir_ = DirectoryPart(*path);
    UseLayoutScriptFile(*path);
}

void TMainForm::UseLayoutScriptFile(const std::string& path) {
    ExportOptions options = doc_.options();
    try {
        // The script is read into a copy of the options; the second argument is empty, so no
        // parameters come with it, and a read error leaves the document's options untouched.
        options.script = std::make_shared<const LayoutScript>(ReadLayoutScriptFile(path, {}));
    } catch (const Error& error) {
        dialogs_.message(error.what(), "Error");
        return;
    }
    changeLayoutScript(options);
}

void TMainForm::Layoutparameters1Click() {
    const std::shared_ptr<const LayoutScript> script = doc_.options().script;
    if (!script) return;
    // The map stays null when the script fails to build one, and the window is given null then.
    const ScriptLayoutMap* map = nullptr;
    try {
        map = doc_.scriptLayoutMap();
    } catch (const Error&) {
        // The window still offers the parameters, which may be what makes the script fail.
    }
    TLayoutScriptForm form(*script, map, this);
    if (dialogs_.showModal(form) != QDialog::Accepted) return;
    TLayoutScriptForm::Params params = form.params();
    // Accepting the same parameters makes no edit and no redraw.
    if (params == script->params) return;
    ExportOptions options = doc_.options();
    // A new script object is made with the same file name and text, since the one shared in the
    // options is const.
    options.script =
        std::make_shared<const LayoutScript>(LayoutScript{script->fileName, script->text, std::move(params)});
    changeLayoutScript(options);
}

void TMainForm::Standardlayout1Click() {
    ExportOptions options = doc_.options();
    options.script = nullptr;
    changeLayoutScript(options);
}

// The options are applied first and the redraw runs the script; on a script error the edit is
// taken back and drawn again, so the layout in force before is what is shown. Errors of other
// kinds go on to the caller.
void TMainForm::changeLayoutScript(const ExportOptions& options) {
    DocumentEdit edit = OptionsEdit{options, {}};
    doc_.apply(edit);
    try {
        DrawBitsButtonClick();
    } catch (const LayoutScriptError& error) {
        // The script's own words and place (or nothing, when the user stopped it); the layout
        // in force before stays in force.
        takeBack(edit);
        if (!dynamic_cast<const LayoutScriptCancelled*>(&error)) showScriptError(error, "");
        DrawBitsButtonClick();
    }
    showLayoutInForce();
}

// A project whose script fails or is stopped still opens, under the standard layout, rather than
// being refused.
void TMainForm::refreshAfterOpen() {
    try {
        DrawBitsButtonClick();
    } catch (const LayoutScriptCancelled&) {
        useStandardLayoutAfterOpen();
    } catch (const LayoutScriptError& error) {
        showScriptError(error, "\n\nThe standard layout is in force.");
        useStandardLayoutAfterOpen();
    }
    showLayoutInForce();
}

// In openFile the history is cleared only after this runs, so the fallback to the standard layout
// is part of the opened document and no undo takes it back.
void TMainForm::useStandardLayoutAfterOpen() {
    ExportOptions options = doc_.options();
    options.script = nullptr;
    DocumentEdit edit = OptionsEdit{options, {}};
    doc_.apply(edit);
    DrawBitsButtonClick();
}

void TMainForm::showScriptError(const LayoutScriptError& error, const std::string& after) {
    std::string message = error.what();
    // What the script printed follows its message after a blank line, then the caller's note.
    if (!error.printed().empty()) message += "\n\n" + error.printed();
    dialogs_.message(message + after, "Error");
}

void TMainForm::showLayoutName(const std::string& name) {
    // A long name is cut to the label's width; the whole of it stays the label's accessible name.
    const QString whole = ToQString(name);
    LayoutLabel->setAccessibleName(whole);
    LayoutLabel->setText(LayoutLabel->fontMetrics().elidedText(whole, Qt::ElideRight, LayoutLabel->width()));
}

void TMainForm::showLayoutInForce() {
    const LayoutScript* script = doc_.options().script.get();
    Layoutparameters1->setEnabled(script != nullptr);
    if (!script) {
        showLayoutName("Standard layout");
        LayoutLabel->setToolTip("The export follows the output groups");
        return;
    }
    const ScriptLayoutMap* map = doc_.scriptLayoutMap();
    // The label shows the name the script gave its layout, or the script's file name when it gave
    // none.
    const std::string name = map && !map->name.empty() ? map->name : script->fileName;
    showLayoutName(name);
    std::string tip = "Layout script " + script->fileName;
    if (map && !map->description.empty()) tip += "\n" + map->description;
    // What the script printed belongs with the layout; the parameters window shows all of it.
    constexpr size_t kPrintedInTip = 1000;
    // At most 1000 characters of the printed text go into the tip, with "..." when there were
    // more: 1500 printed characters show the first 1000 and the dots.
    if (map && !map->printed.empty())
        tip += "\n\nPrinted:\n" + map->printed.substr(0, kPrintedInTip) +
               (map->printed.size() > kPrintedInTip ? "..." : "");
    LayoutLabel->setToolTip(ToQString(tip));
}

}  // namespace zandrel

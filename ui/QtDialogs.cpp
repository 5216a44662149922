/*
 * Implements the Dialogs interface with Qt. Message and question boxes go through runBox, and open
 * and save go through runFileDialog. Each dialog belongs to owner(): the given parent, or else the
 * active window. QtNameFilters turns the settings' filter list into QFileDialog's name-filter
 * strings.
 */
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "ui/Text.h"

namespace zandrel {

namespace {

// Plain-text format keeps markup in the text from being read as rich text. The int that exec
// returns is cast back to the button that was pressed.
QMessageBox::StandardButton runBox(QWidget* owner, QMessageBox::Icon icon, std::string_view text,
                                   std::string_view caption, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, ToQString(caption), ToQString(text), buttons, owner);
    box.setDefaultButton(defaultButton);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QStringList QtNameFilters(const FileDialogSettings& settings) {
    // QFileDialog takes the patterns from an entry's last parentheses, separated by spaces;
    // the dialog hides those (HideNameFilterDetails), so each entry shows its text as given.
    QStringList filters;
    for (const FileFilter& filter : settings.Filters) {
        // Semicolons become spaces and runs of whitespace collapse. For example, "*.bin; *.dat"
        // becomes "*.bin *.dat", and the entry reads "Description (*.bin *.dat)".
        const QString patterns = ToQString(filter.Patterns).replace(';', ' ').simplified();
        filters << ToQString(filter.Description) + " (" + patterns + ")";
    }
    return filters;
}

// With no parent and no active window this is null, and the dialogs then open without an owner.
QWidget* QtDialogs::owner() const { return parent_ ? parent_ : QApplication::activeWindow(); }

void QtDialogs::message(std::string_view text, std::string_view caption) {
    runBox(owner(), QMessageBox::NoIcon, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(std::string_view text, std::string_view caption) {
    return runBox(owner(), QMessageBox::NoIcon, text, caption, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) == QMessageBox::Yes;
}

Dialogs::Answer QtDialogs::askYesNoCancel(std::string_view text, std::string_view caption) {
    const auto button = runBox(owner(), QMessageBox::NoIcon, text, caption,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Any result other than Yes or No, including Cancel itself, maps to Answer::Cancel.
    return button == QMessageBox::Yes ? Answer::Yes : button == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void QtDialogs::showError(std::string_view text, std::string_view title) {
    runBox(owner(), QMessageBox::Critical, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

std::optional<std::string> QtDialogs::openFile(const FileDialogSettings& settings, const DialogStart& start) {
    return runFileDialog(settings, start, false);
}

std::optional<std::string> QtDialogs::saveFile(const FileDialogSettings& settings, const DialogStart& start) {
    return runFileDialog(settings, start, true);
}

std::optional<std::string> QtDialogs::runFileDialog(const FileDialogSettings& settings,
                                                    const DialogStart& start, bool save) {
    QFileDialog dialog(owner(), ToQString(settings.Title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving, or opening when the file need not exist, accepts any name; otherwise only existing
    // files can be chosen.
    dialog.setFileMode(save || !settings.FileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt's own dialog adds the default extension before it checks for an existing file, so
    // the overwrite prompt names the file that will be written.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The option is the inverse of the setting: the prompt appears only when OverwritePrompt is
    // set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.OverwritePrompt);
    QString suffix = ToQString(settings.DefaultExt);
    // setDefaultSuffix takes the extension without its dot, so ".txt" becomes "txt".
    if (suffix.startsWith('.')) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    const QStringList filters = QtNameFilters(settings);
    // With no filters the dialog keeps its default filter and its details are not hidden.
    if (!filters.isEmpty()) {
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setNameFilters(filters);
    }

    // A file name that holds a folder opens there; otherwise the dialog opens in InitialDir.
    const QString fileName = ToQString(start.FileName);
    const QString initialDir = ToQString(start.InitialDir);
    // The file name alone places the dialog only when DirectoryPart finds a folder in it;
    // InitialDir is then ignored.
    if (!fileName.isEmpty() && !DirectoryPart(start.FileName).empty()) {
        dialog.selectFile(fileName);
    } else {
        if (!initialDir.isEmpty()) dialog.setDirectory(initialDir);
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
    }

    // After a rejected folder the dialog opens again with its state kept. Closing or cancelling it
    // returns nullopt.
    while (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return std::nullopt;
        // The path is converted to native separators; it is returned only once the folder check
        // below passes.
        const std::string path = ToStdString(QDir::toNativeSeparators(chosen.front()));
        if (settings.PathMustExist && !QDir(QFileInfo(chosen.front()).absolutePath()).exists()) {
            message("The folder of the chosen file does not exist.", "ERROR");
            continue;
        }
        // The chosen path goes through WithDefaultExt with the settings' extension before it is
        // returned.
        return WithDefaultExt(path, settings.DefaultExt);
    }
    return std::nullopt;
}

}  // namespace zandrel

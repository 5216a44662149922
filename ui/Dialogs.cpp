/*
 * Gives a file name without an extension the default one, and supplies the base behaviour for
 * running a modal dialog and creating the progress window.
 */
#include "ui/Dialogs.h"

#include <QDialog>

#include "ui/ProgressWindow.h"

namespace zandrel {

std::string WithDefaultExt(const std::string& path, std::string_view defaultExt) {
    if (defaultExt.starts_with('.')) defaultExt.remove_prefix(1);
    if (defaultExt.empty() || path.empty()) return path;
    const size_t nameStart = path.find_last_of(":\\/");
    const size_t dot = path.find_last_of('.');
    // Only a dot after the last ':', '\' or '/' counts, so "dir.v2/name" still gets the extension.
    const bool hasExtension = dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart);
    if (hasExtension) return path;
    return path + "." + std::string(defaultExt);
}

int Dialogs::showModal(QDialog& dialog) { return dialog.exec(); }

std::unique_ptr<Progress> Dialogs::makeProgress(QWidget* parent) {
    return std::make_unique<ProgressWindow>(parent);
}

}  // namespace zandrel

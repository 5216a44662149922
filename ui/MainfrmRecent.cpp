// "Open recent": the last files opened, kept in the settings file in a section of their own.

#include <QAction>
#include <QMenu>

#include "ui/ErrorReport.h"
#include "ui/Mainfrm.h"
#include "ui/SettingsStore.h"
#include "ui/Text.h"

namespace zandrel {

namespace {

constexpr const char* kRecentSection = "RecentFiles";

std::string recentKey(size_t index) { return "File" + std::to_string(index + 1); }

}  // namespace

void TMainForm::buildRecentMenu() {
    Openrecent1 = new QMenu("Open &recent", File1);
    Openrecent1->setObjectName("Openrecent1");
    File1->insertMenu(Openphoto1, Openrecent1);
    updateRecentMenu();
}

void TMainForm::updateRecentMenu() {
    Openrecent1->clear();
    const std::vector<std::string>& paths = recentFiles_.paths();
    for (size_t i = 0; i < paths.size(); ++i) {
        // The number is the item's accelerator; "&" in a path must not become one.
        QString path = ToQString(paths[i]);
        path.replace("&", "&&");
        QAction* action = Openrecent1->addAction(QString("&%1 %2").arg(i + 1).arg(path));
        connect(action, &QAction::triggered, this,
                [this, file = paths[i]] { RunCommand([&] { openFile(file); }); });
    }
    Openrecent1->setEnabled(!paths.empty());
}

void TMainForm::rememberRecentFile(const std::string& path) {
    recentFiles_.remember(path);
    updateRecentMenu();
}

void TMainForm::readRecentFiles(const SettingsStore& settings) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < RecentFiles::kMaxFiles; ++i)
        paths.push_back(settings.ReadString(kRecentSection, recentKey(i), ""));
    recentFiles_.assign(paths);
    updateRecentMenu();
}

void TMainForm::writeRecentFiles(SettingsStore& settings) const {
    // Without recent files the section is left out, and the file holds only the window's keys.
    const std::vector<std::string>& paths = recentFiles_.paths();
    if (paths.empty()) return;
    for (size_t i = 0; i < RecentFiles::kMaxFiles; ++i)
        settings.WriteString(kRecentSection, recentKey(i), i < paths.size() ? paths[i] : "");
}

}  // namespace zandrel

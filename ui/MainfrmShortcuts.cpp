// The usual keyboard shortcuts, on the menu items where there is one and on window-wide actions
// for the commands that only have a button.

#include <QAction>
#include <QKeySequence>

#include "ui/BitView.h"
#include "ui/ErrorReport.h"
#include "ui/Mainfrm.h"

namespace zandrel {

namespace {

/// How much one Ctrl+plus or Ctrl+minus zooms, as one notch of the wheel does.
constexpr double kZoomStep = 1.25;

}  // namespace

void TMainForm::bindShortcuts() {
    Openfile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveBin1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    Unselect1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    Invertselectedbits1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    Byteviewhex1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Commands without a menu item of their own get an action of the window.
    auto windowAction = [this](const char* name, QList<QKeySequence> keys, std::function<void()> command) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [command = std::move(command)] { RunCommand(command); });
        addAction(action);
        return action;
    };
    SaveBinShortcut = windowAction("SaveBinShortcut", {QKeySequence(Qt::CTRL | Qt::Key_E)},
                                   [this] { SaveBinButtonClick(); });
    // Ctrl+= as well, for keyboards where plus needs Shift.
    ZoomInShortcut = windowAction(
        "ZoomInShortcut", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { zoomAboutCentre(BitImageEnView->ZoomX() * kZoomStep); });
    ZoomOutShortcut = windowAction("ZoomOutShortcut", {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                                   [this] { zoomAboutCentre(BitImageEnView->ZoomX() / kZoomStep); });
    ZoomResetShortcut = windowAction("ZoomResetShortcut", {QKeySequence(Qt::CTRL | Qt::Key_0)},
                                     [this] { zoomAboutCentre(100.0); });
}

void TMainForm::zoomAboutCentre(double percent) {
    BitImageEnView->setZoom(percent, BitImageEnView->viewport()->rect().center());
}

}  // namespace zandrel

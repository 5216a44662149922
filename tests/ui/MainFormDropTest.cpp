// A file dropped on the main window opens as if chosen in the open dialog.

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "MainFormFixture.h"
#include "ShownState.h"
#include "ui/RadioGroup.h"

using namespace zandrel;
using zandrel::testing::MainFormTest;

namespace {

// The actions a file manager offers for a dragged file. The case that may only be moved passes
// MoveAction alone, so a drop cannot be answered with a copy.
constexpr Qt::DropActions kFileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

/// Drags `data` over the window's point `at` and drops it there, delivering the events as the
/// window system does: to the widget under the point or its nearest parent that takes drops.
/// Then lets the events posted by the drop run. Returns whether the drag was taken.
bool dragAndDrop(QWidget& window, QPoint at, const QMimeData& data,
                 Qt::DropActions actions = kFileManagerActions) {
    // childAt gives the deepest child under the point, or null where no child covers it; then the
    // window itself is the starting widget.
    QWidget* target = window.childAt(at);
    if (!target) target = &window;
    while (!target->isWindow() && !target->acceptDrops()) target = target->parentWidget();
    // The walk stops at the window even when the window takes no drops, so this catches a window
    // that refuses them.
    if (!target->acceptDrops()) return false;
    // The drag events carry positions in the target widget's own coordinates, not the window's.
    const QPoint local = target->mapFrom(&window, at);
    QDragEnterEvent enter(local, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As with the window system, the drop is sent only after the enter event was accepted; a
    // refused enter means the drag was not taken.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(local, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // A move answer would let the drag source delete the file after the drop.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the dropped file must stay where it is";
    // Runs the events the drop posted, so the caller sees the state after the open, not before it.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// The caller owns the returned object; the tests hold it in a unique_ptr.
QMimeData* withUrls(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

}  // namespace

class MainFormDropTest : public MainFormTest {
protected:
    // The visible state of the main window, the byte view and the dialogs as one string, so two
    // runs can be compared with a single EXPECT_EQ.
    std::string shownState() const { return zandrel::testing::ShownState(*main, *hexForm, dialogs); }

    /// The window point at the middle of `widget`.
    QPoint middleOf(const QWidget* widget) const { return widget->mapTo(main, widget->rect().center()); }

    QUrl fileUrl(const std::string& name) const {
        return QUrl::fromLocalFile(QString::fromStdString(path(name)));
    }
};

// The state after the open command is the reference. Each drop then starts fresh windows, so no
// drop sees what an earlier one opened.
TEST_F(MainFormDropTest, AFileDroppedAnywhereOnTheWindowOpensAsIfChosenInTheOpenDialog) {
    writeFile("rom.txt", "0101 1100\n1111 0000\n");
    start();
    open("rom.txt");
    const std::string byOpenCommand = shownState();
    closeWindows();

    struct Place {
        const char* name;
        std::function<const QWidget*(const TMainForm&)> widget;
    };
    const Place places[] = {
        {"the bit view", [](const TMainForm& form) -> const QWidget* { return form.BitImageEnView; }},
        {"a button", [](const TMainForm& form) -> const QWidget* { return form.SaveImageButton; }},
        {"the radio group", [](const TMainForm& form) -> const QWidget* { return form.ActionRadioGroup; }},
        {"a label", [](const TMainForm& form) -> const QWidget* { return form.Label9; }},
    };
    // One data object serves all four places, because dragAndDrop only reads it.
    const std::unique_ptr<QMimeData> data(withUrls({fileUrl("rom.txt")}));
    for (const Place& place : places) {
        // Emptied before each start, so the check after the drop sees only file dialogs that the
        // drop itself showed.
        dialogs.fileDialogs.clear();
        start();
        EXPECT_TRUE(dragAndDrop(*main, middleOf(place.widget(*main)), *data)) << place.name;
        EXPECT_EQ(shownState(), byOpenCommand) << place.name;
        EXPECT_TRUE(dialogs.fileDialogs.empty()) << place.name;
        closeWindows();
    }
}

// Each case is a drag that must be refused, and the shown state must equal the state before the
// drag.
TEST_F(MainFormDropTest, OnlyADragOfOneFileThatCanBeCopiedIsTaken) {
    writeFile("a.bin", "\x01");
    writeFile("b.bin", "\x02");
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        const char* name;
        std::function<QMimeData*()> data;
        Qt::DropActions actions;
    };
    const Case cases[] = {
        {"two files",
         [&] {
             return withUrls({fileUrl("a.bin"), fileUrl("b.bin")});
         },
         kFileManagerActions},
        {"a folder", [&] { return withUrls({fileUrl("folder")}); }, kFileManagerActions},
        {"a file that is gone", [&] { return withUrls({fileUrl("gone.bin")}); }, kFileManagerActions},
        {"a web address", [] { return withUrls({QUrl("https://example.org/rom.bin")}); },
         kFileManagerActions},
        {"text",
         [&] {
             auto* data = new QMimeData;
             data->setText(QString::fromStdString(path("a.bin")));
             return data;
         },
         kFileManagerActions},
        {"a file that may only be moved", [&] { return withUrls({fileUrl("a.bin")}); }, Qt::MoveAction},
    };
    start();
    const std::string before = shownState();
    for (const Case& c : cases) {
        // A new object for each case, built by the case's factory and freed at the end of the
        // iteration.
        const std::unique_ptr<QMimeData> data(c.data());
        EXPECT_FALSE(dragAndDrop(*main, middleOf(main->BitImageEnView), *data, c.actions)) << c.name;
        EXPECT_EQ(shownState(), before) << c.name;
    }
}

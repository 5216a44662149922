// Undo and redo: each command's edits are one step of the history; and the question before
// unsaved changes are closed.

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>

#include "core/Errors.h"
#include "core/Loaders.h"
#include "ui/Mainfrm.h"
#include "ui/Text.h"

namespace zandrel {

// Edits made while the command runs are collected in the document's journal, and finishStep turns
// them into one named entry of the history.
void TMainForm::runStep(const std::string& name, const std::function<void()>& command) {
    // A command run inside another (a key during a drag) belongs to that one's step.
    const bool outer = !doc_.journalOpen();
    if (outer) doc_.openJournal();
    RunCommand(command);
    if (outer) finishStep(name);
}

// Without an open journal nothing is recorded, so callers such as undo may call this whether or
// not a drag is still going on.
void TMainForm::finishStep(const std::string& name) {
    if (!doc_.journalOpen()) return;
    history_.record(name, doc_.closeJournal());
    updateUndoItems();
}

// The edits are reverted newest first, since each later edit was made over the earlier ones; the
// journal is then opened again, so the running step goes on with nothing in it.
void TMainForm::rollbackStep() {
    std::vector<DocumentEdit> edits = doc_.closeJournal();
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) doc_.revert(*edit);
    doc_.openJournal();
}

// With a step open, this takes back the whole step so far, not only the given edit; with none
// open, it reverts just that edit.
void TMainForm::takeBack(DocumentEdit& edit) {
    if (doc_.journalOpen())
        rollbackStep();
    else
        doc_.revert(edit);
}

void TMainForm::Undo1Click() { stepThroughHistory(true); }

void TMainForm::Redo1Click() { stepThroughHistory(false); }

void TMainForm::stepThroughHistory(bool back) {
    // Closing a drag's step first means the undo takes back the drag itself rather than the step
    // before it.
    finishStep(pointerStepName_);  // a drag still open ends here
    if (back ? !history_.canUndo() : !history_.canRedo()) return;
    const bool layoutChanged = back ? history_.undo(doc_) : history_.redo(doc_);
    // The layout edits are the authority for the layout: they show what the step put back.
    if (layoutChanged) {
        LayoutTexts texts = layoutTexts();
        const Layout& layout = doc_.layout();
        WriteInto(LayoutUpdate{layout.BitSizeX, layout.BitSizeY, layout.BitGap, layout.ColGap,
                               layout.BitsPerRow, layout.BitsPerOutput},
                  texts);
        setEditTexts(texts);
    }
    updateUndoItems();
    DrawBitsButtonClick();
    showLayoutInForce();
    // The document counts as unchanged again only when the history is back at the place it had
    // when last saved or opened.
    if (history_.mark() == savedMark_) markClean();
}

void TMainForm::updateUndoItems() {
    Undo1->setEnabled(history_.canUndo());
    Undo1->setText(ToQString(history_.canUndo() ? "&Undo " + history_.undoName() : "&Undo"));
    Redo1->setEnabled(history_.canRedo());
    Redo1->setText(ToQString(history_.canRedo() ? "&Redo " + history_.redoName() : "&Redo"));
}

// Edits still in the journal are dropped unrecorded, and the empty history becomes the saved
// place, so undo cannot go back past the file just opened.
void TMainForm::startNewHistory() {
    if (doc_.journalOpen()) doc_.closeJournal();
    history_.clear();
    savedMark_ = history_.mark();
    updateUndoItems();
}

void TMainForm::markClean() { cleanRevision_ = doc_.revision(); }

void TMainForm::markSaved(const std::string& projectPath) {
    projectPath_ = projectPath;
    savedMark_ = history_.mark();
    markClean();
}

// Changed means the document's revision differs from the one noted by the last markClean.
bool TMainForm::documentChanged() const { return doc_.revision() != cleanRevision_; }

bool TMainForm::saveBeforeClose() {
    std::optional<std::string> path = projectPath_;
    // An empty project path means the document was never saved as a project, so the user is asked
    // for one; cancelling that dialog stops the close.
    if (path->empty()) path = runProjectSaveDialog();
    if (!path) return false;
    try {
        // A result of 0 or less counts as a failed save; errors are reported here rather than
        // thrown out of the close handling.
        if (SaveBitProject(doc_, readLayout(), *path, feedback_, photoFitTrailer(*path)) <= 0) return false;
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    markSaved(*path);
    rememberRecentFile(*path);
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (documentChanged()) {
        switch (
            dialogs_.askYesNoCancel("Save the changes to the project before closing?", kApplicationTitle)) {
            case Dialogs::Answer::Yes:
                // A save that fails keeps the window open, as Cancel does; No closes without
                // saving.
                if (saveBeforeClose()) break;
                event->ignore();
                return;
            case Dialogs::Answer::No:
                break;
            case Dialogs::Answer::Cancel:
                event->ignore();
                return;
        }
    }
    QMainWindow::closeEvent(event);
    // The whole application quits, not only this window.
    QCoreApplication::quit();
}

}  // namespace zandrel

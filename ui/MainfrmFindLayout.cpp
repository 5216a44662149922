// The "Find layout" window, and the one way a layout it found becomes the document's.

#include "core/Errors.h"
#include "core/LayoutSolver.h"
#include "ui/FindLayoutForm.h"
#include "ui/Mainfrm.h"

namespace zandrel {

// The window is made on the first click only and then kept, so later clicks bring back the same
// window with whatever it held; applying what it found goes through the two callbacks handed to it
// here.
void TMainForm::Findlayout1Click() {
    if (!findLayoutForm_) {
        findLayoutForm_ = new TFindLayoutForm(
            doc_, dialogs_,
            TFindLayoutForm::Owner{[this] { return readLayout(); },
                                   [this](const RealizedCandidate& realized) {
                                       // Applying a found layout runs as one named step of the
                                       // history, so a single undo takes back everything the apply
                                       // changed.
                                       runStep("Apply found layout", [&] { applySolvedLayout(realized); });
                                   }},
            this);
    }
    findLayoutForm_->show();
    findLayoutForm_->raise();
    findLayoutForm_->activateWindow();
}

// The fields' texts are kept before anything changes, so that a redraw that fails can put back
// both the document and the fields.
void TMainForm::applySolvedLayout(const RealizedCandidate& realized) {
    const LayoutTexts before = layoutTexts();
    DocumentEdit edit = ReplaceEdit{realized.cells, realized.options};
    doc_.apply(edit);
    BitsPerRowEdit->setText(QString::number(realized.layout.BitsPerRow));
    BitsPerOutputEdit->setText(QString::number(realized.layout.BitsPerOutput));
    // Inside a step, takeBack rolls back every edit made so far in that step, not only this one;
    // the fields and the drawing then follow the restored document.
    auto putBack = [&] {
        takeBack(edit);
        setEditTexts(before);
        DrawBitsButtonClick();
        showLayoutInForce();
    };
    try {
        DrawBitsButtonClick();
    } catch (const LayoutScriptError& error) {
        putBack();
        // A script the user stopped is put back without a message; any other script error is shown
        // with what the script printed.
        if (!dynamic_cast<const LayoutScriptCancelled*>(&error)) showScriptError(error, "");
        return;
    } catch (const Error&) {
        // The general error report says why; the document is as it was.
        putBack();
        throw;
    }
    showLayoutInForce();
}

}  // namespace zandrel

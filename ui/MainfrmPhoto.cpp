// The "Read from photo" window, and how its reading becomes the document's cells.

#include "core/LayoutSolver.h"
#include "ui/Mainfrm.h"
#include "ui/PhotoForm.h"

namespace zandrel {

void TMainForm::Openphoto1Click() {
    auto* form = findChild<TPhotoForm*>("PhotoForm");
    if (!form) {
        form =
            new TPhotoForm(dialogs_, TPhotoForm::Owner{[this](const PhotoCells& read) {
                               // The cells under the export options in force, in rows as wide as the array
                               // and outputs as wide as its column groups: one step, as a layout found is
                               // applied.
                               runStep("Read from photo", [&] {
                                   Layout layout = readLayout();
                                   layout.BitsPerRow = read.bitsPerRow;
                                   layout.BitsPerOutput = read.bitsPerOutput;
                                   applySolvedLayout(RealizedCandidate{read.cells, layout, doc_.options()});
                               });
                           }},
                           this);
    }
    form->show();
    form->raise();
    form->activateWindow();
}

}  // namespace zandrel

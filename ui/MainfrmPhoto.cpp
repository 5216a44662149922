// The "Read from photo" window, how its reading becomes the document's cells, and the photo kept
// with the project: the cells and the photo linked both ways.

#include <filesystem>

#include "core/LayoutSolver.h"
#include "core/LoadMessages.h"
#include "ui/BitView.h"
#include "ui/Mainfrm.h"
#include "ui/PhotoForm.h"

namespace zandrel {

TPhotoForm* TMainForm::photoForm() {
    if (photoForm_) return photoForm_;
    TPhotoForm::Owner owner;
    owner.apply = [this](const PhotoCells& read) {
        // The cells under the export options in force, in rows as wide as the array and outputs as
        // wide as its column groups: one step, as a layout found is applied.
        runStep("Read from photo", [&] {
            Layout layout = readLayout();
            layout.BitsPerRow = read.bitsPerRow;
            layout.BitsPerOutput = read.bitsPerOutput;
            applySolvedLayout(RealizedCandidate{read.cells, layout, doc_.options()});
        });
        photoFit_ = read.fit;
    };
    owner.showCell = [this](int64_t row, int64_t col) { showPhotoCellInBitView(row, col); };
    // A child of this window, it lives as long as this window does.
    photoForm_ = new TPhotoForm(dialogs_, std::move(owner), this);
    return photoForm_;
}

void TMainForm::Openphoto1Click() {
    TPhotoForm* form = photoForm();
    form->show();
    form->raise();
    form->activateWindow();
}

void TMainForm::takePhotoFitOf(std::string_view trailer, const std::string& path) {
    const photo::PhotoFitRead read = photo::ReadPhotoFitSection(trailer, path);
    photoFit_ = read.fit;
    if (read.unreadable) {
        dialogs_.message("The photo and grid fit kept in the project " + path +
                             " cannot be read. The cells open without them.",
                         messages::kWarning);
        return;
    }
    if (!photoFit_) return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(photoFit_->photoPath, error)) {
        // The fit stays with the project, for when the photo is back where it was.
        dialogs_.message("The photo " + photoFit_->photoPath + " that the project " + path +
                             " was read from cannot be found. The cells open without it.",
                         messages::kWarning);
        return;
    }
    TPhotoForm* form = photoForm();
    form->showFit(*photoFit_);
    form->show();
}

std::string TMainForm::photoFitTrailer(const std::string& projectPath) const {
    // Cells of another count (those an undo of "Read from photo" brought back, say) were not read
    // from the photo.
    if (!documentHasTheArraysCellCount()) return {};
    return photo::PhotoFitSection(*photoFit_, projectPath);
}

bool TMainForm::documentHasTheArraysCellCount() const {
    return photoFit_ && int64_t{doc_.BinDataLen()} == photoFit_->shape.cols * photoFit_->shape.rows;
}

bool TMainForm::cellsAreFromPhoto() const {
    // The link holds while the document has as many cells as the array, in rows as wide.
    return documentHasTheArraysCellCount() && doc_.BitsPerRow() == photoFit_->shape.cols;
}

std::optional<std::pair<int64_t, int64_t>> TMainForm::photoCellOf(int32_t cell) const {
    if (!cellsAreFromPhoto() || cell < 0 || cell >= doc_.BinDataLen()) return std::nullopt;
    return std::make_pair(cell / photoFit_->shape.cols, cell % photoFit_->shape.cols);
}

void TMainForm::showCellOnPhoto(std::optional<int32_t> cell, bool centred) const {
    // Called on every pointer move: the window is held, not searched for.
    if (!photoForm_ || !photoForm_->isVisible() || !cell) return;
    const auto at = photoCellOf(*cell);
    if (!at) return;
    if (centred)
        photoForm_->showCell(at->first, at->second);
    else
        photoForm_->markCell(at->first, at->second);
}

void TMainForm::showPhotoCellInBitView(int64_t row, int64_t col) {
    if (!cellsAreFromPhoto() || row < 0 || col < 0 || row >= photoFit_->shape.rows ||
        col >= photoFit_->shape.cols)
        return;
    const int64_t cell = row * photoFit_->shape.cols + col;
    BitImageEnView->setOverlayCells({static_cast<int32_t>(cell)});
    BitImageEnView->centreOnCell(static_cast<int32_t>(cell));
    // F3 goes on from the cell shown.
    lastDifferenceShown_ = static_cast<int32_t>(cell);
}

}  // namespace zandrel

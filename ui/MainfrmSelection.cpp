// The commands on the cells: select all, unselect all, invert selected bits, select pattern, and
// the grid transforms.

#include <QLineEdit>

#include "ui/Mainfrm.h"
#include "ui/Selpatfrm.h"
#include "ui/Text.h"

namespace zandrel {

void TMainForm::SelAllButtonClick() {
    doc_.ReadLayoutParams(readLayout());
    SelectAllCells(doc_);
    DrawBitsButtonClick();
}

void TMainForm::ClearSelButtonClick() {
    doc_.ReadLayoutParams(readLayout());
    UnselectAllCells(doc_);
    DrawBitsButtonClick();
}

void TMainForm::InvertSelButtonClick() {
    doc_.ReadLayoutParams(readLayout());
    InvertSelectedCells(doc_);
    DrawBitsButtonClick();
}

void TMainForm::Selectpattern1Click() {
    if (!selPatForm_) return;
    if (dialogs_.showModal(*selPatForm_) != TSelPatForm::kModalResultOK) return;
    const std::string pattern = ToStdString(selPatForm_->PatEdit->text());
    if (pattern.empty()) return;
    const std::vector<uint8_t> bits = PatternBits(pattern);
    doc_.ReadLayoutParams(readLayout());
    SelectPatternColumns(doc_, bits);
    DrawBitsButtonClick();
}

void TMainForm::TransformClick(GridTransform transform) {
    // Only the row width matters here, so output-group fields that cannot be read yet stop nothing.
    DocumentEdit edit = TransformEdit{transform, readLayout().BitsPerRow};
    doc_.apply(edit);
    BitsPerRowEdit->setText(QString::number(std::get<TransformEdit>(edit).newBitsPerRow));
    DrawBitsButtonClick();
}

}  // namespace zandrel

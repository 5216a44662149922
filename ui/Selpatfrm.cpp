#include "ui/Selpatfrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ui/FormBounds.h"

namespace zandrel {

TSelPatForm::TSelPatForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SelPatForm");
    setWindowTitle("Select pattern");
    SetFormBounds(*this, 718, 118, 439, 135);

    PatEdit = new QLineEdit(this);
    PatEdit->setObjectName("PatEdit");
    PatEdit->setGeometry(160, 16, 257, 21);

    Label1 = new QLabel("Column selection pattern (hex):", this);
    Label1->setObjectName("Label1");
    Label1->move(8, 20);
    Label1->adjustSize();

    // The form leaves the label 152 pixels before the edit box, too few for its text in many
    // fonts. The box moves right to leave the label its text's width and a gap as wide as the
    // form's margin, keeping its own width; the form widens by as much, and the buttons stay
    // centred in it.
    const int margin = Label1->x();
    const int shift = std::max(0, margin + Label1->width() + margin - PatEdit->x());
    PatEdit->move(PatEdit->x() + shift, PatEdit->y());
    resize(width() + shift, height());

    OKBitBtn = new QPushButton("OK", this);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setGeometry(122 + shift / 2, 64, 75, 25);
    OKBitBtn->setDefault(true);
    connect(OKBitBtn, &QPushButton::clicked, this, [this] { done(kModalResultOK); });

    CancelBitBtn = new QPushButton("Cancel", this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setGeometry(226 + shift / 2, 64, 75, 25);
    connect(CancelBitBtn, &QPushButton::clicked, this, [this] { done(kModalResultCancel); });

    setTabOrder(PatEdit, OKBitBtn);
    setTabOrder(OKBitBtn, CancelBitBtn);
    PatEdit->setFocus();
}

}  // namespace zandrel

/*
 * Checks that the column selection pattern form places its label, edit box and OK and Cancel
 * buttons without overlap under the default font and three pixel sizes. The application font is
 * swapped for each pass by a guard object that restores the previous font when the pass ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Selpatfrm.h"

using namespace zandrel;

namespace {

/// Sets the application's font for the lifetime of the object.
class ApplicationFont {
public:
    // The current font is saved before it is replaced, so the destructor can put it back; copying
    // is deleted so that only one object ever restores it.
    explicit ApplicationFont(const QFont& font) : previous_(QApplication::font()) {
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(previous_); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont previous_;
};

QFont withPixelSize(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

TEST(SelPatFormTest, TheLabelEndsBeforeTheEditBoxInEveryFont) {
    for (const QFont& font : {QApplication::font(), withPixelSize(8), withPixelSize(11), withPixelSize(20)}) {
        SCOPED_TRACE(font.toString().toStdString());
        const ApplicationFont applied(font);
        // The form is built after the font is applied, so it is laid out in that font.
        TSelPatForm form;
        EXPECT_EQ(form.Label1->text(), "Column selection pattern (hex):");
        const QRect label = form.Label1->geometry();
        const QRect edit = form.PatEdit->geometry();
        EXPECT_GE(label.width(), form.Label1->sizeHint().width());
        EXPECT_LT(label.right(), edit.left());
        // The box keeps its size and its margin to the form's right edge, and never moves left.
        EXPECT_EQ(edit.size(), QSize(257, 21));
        // The box may move right to make room for a wide label but never starts left of 160; with
        // width 257 and a right margin of 6, its right edge sits at the form's width less 7.
        EXPECT_GE(edit.left(), 160);
        EXPECT_EQ(form.width() - 1 - edit.right(), 6);
        for (const QPushButton* button : {form.OKBitBtn, form.CancelBitBtn})
            EXPECT_TRUE(form.rect().contains(button->geometry())) << button->text().toStdString();
    }
}

}  // namespace

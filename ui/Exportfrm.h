#pragma once

#include <QSizeF>
#include <QWidget>
#include <functional>

#include "core/Document.h"
#include "core/LayoutTexts.h"
#include "ui/CheckBox.h"
#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/RadioGroup.h"

class QGroupBox;
class QLabel;

namespace zandrel {

/// The export options window: shows the document's export options when it opens, hands each
/// change to the owner as the document's new options and then refreshes the export and the byte
/// view. It holds no document state of its own; closing it only hides it.
class TExportForm : public QWidget {
    Q_OBJECT

public:
    /// What the window needs from the window that owns the document.
    struct Owner {
        /// Reads the layout edits into the document's layout fields (ReadLayoutParams).
        std::function<void()> readLayout;
        /// Makes `options` the document's export options.
        std::function<void(const ExportOptions&)> setOptions;
        /// Runs ExportBin and, when it returned more than 0, ShowBytes on the byte view.
        std::function<void()> refresh;
    };

    TExportForm(const Document& document, Dialogs& dialogs, Owner owner, QWidget* parent = nullptr);

    RadioGroup* ROMLayoutRadioGroup;
    QGroupBox* AdditionalOptionsGroupBox;
    QLabel* OutputBitOrderLabel;
    /// Names the layout script in force, while one is; empty with the standard layout.
    QLabel* LayoutScriptLabel;
    CheckBox* ReverseOutputsCheckbox;
    CheckBox* ReverseWithinOutColCheckbox;
    Edit* OutputBitOrderEdit;
    RadioGroup* EndianRadioGroup;

    /// Loads the controls from the document as the window becomes visible; a control whose
    /// state changes runs its click handler.
    void FormShow();
    /// Reads the order edit; an empty or unreadable one restores the identity order. An order
    /// that is no permutation asks; any answer but Yes sets CanClose to false.
    void FormCloseQuery(bool& CanClose);
    /// Writes every control into the document and refreshes.
    void FormClose();

    void ReverseOutputsCheckboxClick();
    void ReverseWithinOutColCheckboxClick();
    void OutputBitOrderEditExit();
    /// Enter (Key '\r') runs OutputBitOrderEditExit; the key goes on to the edit.
    void OutputBitOrderEditKeyPress(char& Key);
    void ROMLayoutRadioGroupClick();
    void EndianRadioGroupClick();

    /// Enables the two reversal boxes, the order edit and its label.
    void EnableAdditionalOptions();

    /// How much the form's places and sizes were enlarged so that every text fits in the font
    /// used; (1, 1) where the form's own font is at hand.
    QSizeF designScale() const { return scale_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void placeControls();
    /// With a layout script in force only the order applies: the other options are greyed.
    void showLayoutInForce();
    void showOrderText();
    void refresh();
    /// Hands the document's options, as `change` alters them, to the owner.
    void changeOptions(const std::function<void(ExportOptions&)>& change);
    /// The order warning when the order is no permutation; true when the caller may go on.
    bool orderAccepted();

    const Document& document_;
    Dialogs& dialogs_;
    Owner owner_;
    QSizeF scale_{1.0, 1.0};
};

}  // namespace zandrel

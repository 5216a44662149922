/*
 * Shows a document's export options in a stay-on-top window and passes every change back through
 * the owner's callbacks, since the form holds the document read-only. Each control handler copies
 * the document's current options, alters the field that control governs, hands the copy to
 * owner_.setOptions and then calls owner_.refresh; a missing callback drops that step. On showing,
 * the controls are loaded from the document and disabled while a layout script is in force. On
 * closing, the bit order text is parsed and, if it is not a permutation, confirmed with the user;
 * only then are all control states written back in one change.
 */
#include "ui/Exportfrm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>

#include "core/OutputBitOrder.h"
#include "ui/ErrorReport.h"
#include "ui/FormBounds.h"
#include "ui/Text.h"

namespace zandrel {

TExportForm::TExportForm(const Document& document, Dialogs& dialogs, Owner owner, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      document_(document),
      dialogs_(dialogs),
      owner_(std::move(owner)) {
    buildControls();
    ROMLayoutRadioGroup->OnClick = [this] { ROMLayoutRadioGroupClick(); };
    EndianRadioGroup->OnClick = [this] { EndianRadioGroupClick(); };
    ReverseOutputsCheckbox->OnClick = [this] { ReverseOutputsCheckboxClick(); };
    ReverseWithinOutColCheckbox->OnClick = [this] { ReverseWithinOutColCheckboxClick(); };
    OutputBitOrderEdit->OnExit = [this] { OutputBitOrderEditExit(); };
    OutputBitOrderEdit->OnKeyPress = [this](char& Key) { OutputBitOrderEditKeyPress(Key); };
}

void TExportForm::buildControls() {
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(QStringLiteral("Export options"));
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setStyleHint(QFont::SansSerif);
    formFont.setPointSize(8);
    setFont(formFont);

    // The item indexes of the form: set before the handlers are bound, so nothing runs.
    ROMLayoutRadioGroup = new RadioGroup(QStringLiteral("ROM layout"),
                                         {QStringLiteral("Standard (1 bit per output column)"),
                                          QStringLiteral("Mirrored halves (1 bit per output column)")},
                                         1, this);
    ROMLayoutRadioGroup->setObjectName(QStringLiteral("ROMLayoutRadioGroup"));
    ROMLayoutRadioGroup->setItemIndex(0);

    AdditionalOptionsGroupBox = new QGroupBox(QStringLiteral("Additional options"), this);
    AdditionalOptionsGroupBox->setObjectName(QStringLiteral("AdditionalOptionsGroupBox"));

    OutputBitOrderLabel = new QLabel(QStringLiteral("Output bit order:"), AdditionalOptionsGroupBox);
    OutputBitOrderLabel->setObjectName(QStringLiteral("OutputBitOrderLabel"));

    ReverseOutputsCheckbox =
        new CheckBox(QStringLiteral("Reverse output bit order (bit 0 = rightmost output column)"),
                     AdditionalOptionsGroupBox);
    ReverseOutputsCheckbox->setObjectName(QStringLiteral("ReverseOutputsCheckbox"));

    ReverseWithinOutColCheckbox = new CheckBox(
        QStringLiteral("Addresses run right-to-left (byte 0 = rightmost bit within output column)"),
        AdditionalOptionsGroupBox);
    ReverseWithinOutColCheckbox->setObjectName(QStringLiteral("ReverseWithinOutColCheckbox"));

    OutputBitOrderEdit = new Edit(AdditionalOptionsGroupBox);
    OutputBitOrderEdit->setObjectName(QStringLiteral("OutputBitOrderEdit"));
    OutputBitOrderLabel->setBuddy(OutputBitOrderEdit);

    EndianRadioGroup = new RadioGroup(QStringLiteral("Endianness"),
                                      {QStringLiteral("Little endian (least significant byte first)"),
                                       QStringLiteral("Big endian (most significant byte first)")},
                                      1, this);
    EndianRadioGroup->setObjectName(QStringLiteral("EndianRadioGroup"));

    LayoutScriptLabel = new QLabel(this);
    LayoutScriptLabel->setObjectName(QStringLiteral("LayoutScriptLabel"));
    // Preselects big endian; because FormShow never loads this group, this index or the user's
    // last pick is what FormClose writes.
    EndianRadioGroup->setItemIndex(1);

    placeControls();

    QWidget* order[] = {ROMLayoutRadioGroup->button(0),
                        ROMLayoutRadioGroup->button(1),
                        ReverseOutputsCheckbox,
                        ReverseWithinOutColCheckbox,
                        OutputBitOrderEdit,
                        EndianRadioGroup->button(0),
                        EndianRadioGroup->button(1)};
    // Chains the seven widgets pairwise, in six setTabOrder calls, so Tab visits each radio button
    // on its own in the order listed.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TExportForm::placeControls() {
    // Places and sizes in the form's pixels; the controls in the group box relative to it.
    const std::pair<QWidget*, QRect> design[] = {
        {ROMLayoutRadioGroup, {8, 8, 225, 65}},      {AdditionalOptionsGroupBox, {248, 8, 372, 113}},
        {ReverseOutputsCheckbox, {16, 24, 297, 17}}, {ReverseWithinOutColCheckbox, {16, 48, 349, 17}},
        {OutputBitOrderLabel, {8, 84, 76, 13}},      {OutputBitOrderEdit, {88, 80, 275, 21}},
        {EndianRadioGroup, {8, 96, 225, 49}},        {LayoutScriptLabel, {248, 128, 372, 17}}};
    // Each control first gets its design rectangle, and later the same rectangle scaled by scale_,
    // so positions and sizes grow by one factor.
    for (const auto& [control, rect] : design) control->setGeometry(rect);
    scale_ = TextFitScale({{ROMLayoutRadioGroup, {225, 65}},
                           {EndianRadioGroup, {225, 49}},
                           {ReverseOutputsCheckbox, {297, 17}},
                           {ReverseWithinOutColCheckbox, {349, 17}},
                           {OutputBitOrderLabel, {76, 13}},
                           {OutputBitOrderEdit, {0, 21}}});
    for (const auto& [control, rect] : design) control->setGeometry(ScaledRect(rect, scale_));
    SetFormBounds(*this, 553, 122, 651, 190);
    // The size the form has after SetFormBounds is scaled by that same factor, so the form grows
    // with its scaled controls.
    resize(ScaledRect(QRect(QPoint(0, 0), size()), scale_).size());
}

void TExportForm::showOrderText() {
    // The owner's readLayout, when set, runs before the document's order text is read.
    if (owner_.readLayout) owner_.readLayout();
    OutputBitOrderEdit->setText(ToQString(document_.OutputBitOrderText(kOutputBitOrderSize)));
    OutputBitOrderEdit->setCursorPosition(0);  // the order's start in sight, as an edit shows a new text
}

// Works on a copy of the document's options: unless owner_.setOptions is set, the change reaches
// nothing and the control's edit is lost.
void TExportForm::changeOptions(const std::function<void(ExportOptions&)>& change) {
    ExportOptions options = document_.options();
    change(options);
    if (owner_.setOptions) owner_.setOptions(options);
}

void TExportForm::refresh() {
    if (owner_.refresh) owner_.refresh();
}

// A permutation passes without a question; otherwise the user's yes accepts the order and a no
// rejects it.
bool TExportForm::orderAccepted() {
    if (document_.OutputBitOrderIsPermutation()) return true;
    return dialogs_.askYesNo(OutputBitOrderWarning(document_.OutputsPerRow()), kOutputBitOrderWarningCaption);
}

// --- Opening and closing ----------------------------------------------------------------------

void TExportForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Becoming visible, not coming back from being minimised.
    if (!event->spontaneous()) RunCommand([this] { FormShow(); });
}

void TExportForm::closeEvent(QCloseEvent* event) {
    // An error in either step abandons the close: the window stays open.
    bool closes = false;
    // closes becomes true only when the query allows closing and FormClose returns without
    // throwing.
    RunCommand([&] {
        bool CanClose = true;
        FormCloseQuery(CanClose);
        if (!CanClose) return;
        FormClose();
        closes = true;
    });
    if (closes) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TExportForm::FormShow() {
    ReverseOutputsCheckbox->setChecked(document_.ReverseOutputs() != 0);
    ReverseWithinOutColCheckbox->setChecked(document_.ReverseWithinOutCol() != 0);
    showOrderText();
    ROMLayoutRadioGroup->setItemIndex(document_.ROMLayout());
    // The endianness group is never loaded: it is the only writer of EndianMode.
    showLayoutInForce();
}

void TExportForm::showLayoutInForce() {
    // A null script means no layout script is in force: the four choices are enabled and the label
    // is emptied; otherwise they are disabled and the label names the script's file.
    const LayoutScript* script = document_.options().script.get();
    for (QWidget* option :
         {static_cast<QWidget*>(ROMLayoutRadioGroup), static_cast<QWidget*>(EndianRadioGroup),
          static_cast<QWidget*>(ReverseOutputsCheckbox), static_cast<QWidget*>(ReverseWithinOutColCheckbox)})
        option->setEnabled(script == nullptr);
    LayoutScriptLabel->setText(script ? ToQString("Layout script in force: " + script->fileName) : QString());
}

void TExportForm::FormCloseQuery(bool& CanClose) {
    CanClose = true;
    int32_t read = 0;
    changeOptions([&](ExportOptions& options) {
        // read is the parser's result for the edit's text, written into the copy's order; zero is
        // handled as no order given.
        read = OutputBitOrderStrToArray(ToStdString(OutputBitOrderEdit->text()), options.OutputBitOrder);
        if (read != 0) return;
        // The identity for the current outputs, never past the entries of the order.
        const int32_t outputs = std::clamp(document_.OutputsPerRow(), 0, kOutputBitOrderSize);
        // With 8 outputs per row, entries 0 to 7 become 0 to 7; entries from 8 on are not touched
        // here.
        for (int32_t k = 0; k < outputs; ++k) options.OutputBitOrder[static_cast<size_t>(k)] = k;
    });
    // A text that gave no order is replaced by the document's order text, and the close goes ahead
    // without the permutation check.
    if (read == 0) {
        showOrderText();
        return;
    }
    // The parsed order has already been passed to the owner before the question; a no only keeps
    // the window open.
    if (!orderAccepted()) CanClose = false;
}

void TExportForm::FormClose() {
    changeOptions([this](ExportOptions& options) {
        // All four choices are written in one change, so a single setOptions call carries the
        // state of every control at closing.
        options.ReverseOutputs = ReverseOutputsCheckbox->Checked() ? 1 : 0;
        options.ReverseWithinOutCol = ReverseWithinOutColCheckbox->Checked() ? 1 : 0;
        // ItemIndex is narrowed to int8_t for ROMLayout; the two layout items give 0 or 1.
        options.ROMLayout = static_cast<int8_t>(ROMLayoutRadioGroup->ItemIndex());
        options.EndianMode = EndianRadioGroup->ItemIndex();
    });
    // Runs after the options are handed over, re-enabling the order edit, its label and both
    // checkboxes before the refresh.
    EnableAdditionalOptions();
    refresh();
}

// --- The controls -----------------------------------------------------------------------------

void TExportForm::ReverseOutputsCheckboxClick() {
    changeOptions([this](ExportOptions& options) {
        options.ReverseOutputs = ReverseOutputsCheckbox->Checked() ? 1 : 0;
    });
    refresh();
}

void TExportForm::ReverseWithinOutColCheckboxClick() {
    changeOptions([this](ExportOptions& options) {
        options.ReverseWithinOutCol = ReverseWithinOutColCheckbox->Checked() ? 1 : 0;
    });
    refresh();
}

void TExportForm::OutputBitOrderEditExit() {
    changeOptions([this](ExportOptions& options) {
        OutputBitOrderStrToArray(ToStdString(OutputBitOrderEdit->text()), options.OutputBitOrder);
    });
    // When the user rejects an order that is not a permutation, the refresh is skipped, yet the
    // parsed order was already handed to the owner.
    if (!orderAccepted()) return;
    refresh();
}

void TExportForm::OutputBitOrderEditKeyPress(char& Key) {
    // Enter applies the edit's text just as leaving the edit does; Key itself is not altered.
    if (Key == '\r') OutputBitOrderEditExit();
}

void TExportForm::ROMLayoutRadioGroupClick() {
    changeOptions([this](ExportOptions& options) {
        options.ROMLayout = static_cast<int8_t>(ROMLayoutRadioGroup->ItemIndex());
    });
    EnableAdditionalOptions();
    refresh();
}

void TExportForm::EndianRadioGroupClick() {
    // EndianMode takes the item index as it stands: 0 for little endian, 1 for big endian.
    changeOptions([this](ExportOptions& options) { options.EndianMode = EndianRadioGroup->ItemIndex(); });
    refresh();
}

// Enables the two checkboxes, the order edit and its label whatever layout is chosen, undoing any
// earlier disabling of them.
void TExportForm::EnableAdditionalOptions() {
    ReverseOutputsCheckbox->setEnabled(true);
    ReverseWithinOutColCheckbox->setEnabled(true);
    OutputBitOrderEdit->setEnabled(true);
    OutputBitOrderLabel->setEnabled(true);
}

}  // namespace zandrel

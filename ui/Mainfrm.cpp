/*
 * Builds the main window: fixed-position layout edits and buttons, a menu bar and the bit view
 * below them, which is kept sized to the client area through an event filter. bindCommands routes
 * every button and menu item through RunCommand, or through runStep with a step name when the
 * command changes the document, so undo history follows menu captions. The layout edits are read
 * as texts and turned into a layout; refresh_ redraws the bit view and, after attachWindows, the
 * byte view from it. The constructor needs the widgets before menus, bindings and refresh_, and
 * the progress installed before FormCreate runs.
 */
#include "ui/Mainfrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include "core/LayoutLibrary.h"
#include "core/StrToInt.h"
#include "render/CellGeometry.h"
#include "render/HitTest.h"
#include "render/PointerReadout.h"
#include "ui/BitView.h"
#include "ui/DocumentRefresh.h"
#include "ui/ErrorReport.h"
#include "ui/Exportfrm.h"
#include "ui/FileDrop.h"
#include "ui/FormBounds.h"
#include "ui/Hexfrm.h"
#include "ui/Selpatfrm.h"
#include "ui/Text.h"

namespace zandrel {

namespace {

// The main window's outer frame as the form gives it.
constexpr int kFormLeft = 191;
constexpr int kFormTop = 119;
constexpr int kFormWidth = 1260;
constexpr int kFormHeight = 368;

// The bit view fills the client area below the controls, 2 pixels from the sides, 3 from the bottom.
constexpr int kViewLeft = 2;
// 52 puts the view just below the second row of controls, which starts at y 26 and is 21 high (26
// + 21 = 47).
constexpr int kViewTop = 52;
constexpr int kViewRightMargin = 2;
constexpr int kViewBottomMargin = 3;

// adjustSize fits the width to the text, so an empty readout label would shrink to nothing without
// the minimum width set later.
QLabel* makeLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->setFixedHeight(13);
    label->adjustSize();
    return label;
}

// Every layout edit has the same fixed size of 41 by 21.
Edit* makeEdit(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* edit = new Edit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setText(QString::fromLatin1(text));
    edit->setGeometry(left, top, 41, 21);
    return edit;
}

/// A transform's menu item: its object name and caption.
struct TransformCaption {
    GridTransform transform;
    const char* name;
    const char* text;
};

/// A menu caption as a step's name: without the accelerator's "&" and a closing "...".
std::string withoutAccelerator(std::string caption) {
    std::erase(caption, '&');
    if (caption.ends_with("...")) caption.resize(caption.size() - 3);
    return caption;
}

// A linear search of the table; a transform missing from it gets the Identity caption.
const TransformCaption& TransformCaptionOf(GridTransform transform) {
    static const TransformCaption kCaptions[] = {
        {GridTransform::Identity, "Identity1", "&Identity"},
        {GridTransform::Rot90, "Rotate90clockwise1", "Rotate 90 degrees &clockwise"},
        {GridTransform::Rot180, "Rotate1801", "Rotate 1&80 degrees"},
        {GridTransform::Rot270, "Rotate90counterclockwise1", "Rotate 90 degrees c&ounter-clockwise"},
        {GridTransform::FlipX, "Mirrorlefttoright1", "Mirror &left to right"},
        {GridTransform::FlipY, "Mirrortoptobottom1", "Mirror &top to bottom"},
        {GridTransform::Transpose, "Transpose1", "T&ranspose"},
        {GridTransform::AntiTranspose, "Antitranspose1", "&Anti-transpose"},
        {GridTransform::MsbFirst, "MSBfirst1", "&MSB first (reverse each 8 bits)"},
    };
    for (const TransformCaption& caption : kCaptions)
        if (caption.transform == transform) return caption;
    return kCaptions[0];
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, 75, 21);
    // With autoDefault off, a focused button does not become the default button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TMainForm::TMainForm(Dialogs& dialogs, SettingsOpener openSettings, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      feedback_(dialogs, [this](std::string_view caption) { setCaption(caption); }),
      openSettings_(std::move(openSettings)) {
    buildControls();
    buildStatusBar();
    buildMenu();
    buildRecentMenu();
    bindCommands();
    bindShortcuts();
    // refresh_ needs the bit view, so it is made after buildControls.
    refresh_ = std::make_unique<DocumentRefresh>(doc_, *BitImageEnView);
    mapProgress_ = dialogs_.makeProgress(this);
    // doc_ gets only the raw pointer, so mapProgress_ must stay alive as long as doc_ may report
    // progress.
    doc_.setProgress(mapProgress_.get());
    // Errors of FormCreate are shown and the window is made all the same.
    RunCommand([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
    RunCommand([this] { FormDestroy(); });
}

// Any of the three windows may be null. Without a byte view, refresh_ gets null and Save .bin has
// no menu hook.
void TMainForm::attachWindows(TExportForm* exportForm, THexForm* hexForm, TSelPatForm* selPatForm) {
    exportForm_ = exportForm;
    hexForm_ = hexForm;
    selPatForm_ = selPatForm;
    refresh_->setByteView(hexForm_);
    if (hexForm_) hexForm_->SaveBinCommand = [this] { SaveBinButtonClick(); };
    linkByteView();
}

// --- The form -----------------------------------------------------------------------------------

void TMainForm::buildControls() {
    setObjectName("MainForm");
    setWindowTitle(kApplicationTitle);
    // The form was laid out for "MS Sans Serif"; where it is missing, a narrow sans serif keeps
    // the texts within the form's places.
    QFont formFont;
    // Families are tried in order, so the first narrow sans serif installed takes the place of MS
    // Sans Serif.
    formFont.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans Narrow",
                          "Nimbus Sans Narrow", "DejaVu Sans Condensed", "Arial Narrow"});
    formFont.setStyleHint(QFont::SansSerif);
    formFont.setPixelSize(11);
    setFont(formFont);

    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Button);
    setCentralWidget(client);
    // The filter lets eventFilter resize the bit view whenever the client area changes size.
    client->installEventFilter(this);

    Label1 = makeLabel(client, "Label1", "Bit Size X", 10, 5);
    BitSizeXEdit = makeEdit(client, "BitSizeXEdit", "4", 64, 2);
    Label2 = makeLabel(client, "Label2", "Bit Size Y", 10, 29);
    BitSizeYEdit = makeEdit(client, "BitSizeYEdit", "4", 64, 26);
    Label7 = makeLabel(client, "Label7", "Bit Gap", 138, 5);
    BitGapEdit = makeEdit(client, "BitGapEdit", "2", 178, 2);
    Label8 = makeLabel(client, "Label8", "Column Gap:", 112, 29);
    ColGapEdit = makeEdit(client, "ColGapEdit", "4", 178, 26);
    Label5 = makeLabel(client, "Label5", "Bits per Row:", 240, 5);
    BitsPerRowEdit = makeEdit(client, "BitsPerRowEdit", "1024", 308, 2);
    Label6 = makeLabel(client, "Label6", "Cols per Output:", 227, 29);
    BitsPerOutputEdit = makeEdit(client, "BitsPerOutputEdit", "32", 308, 26);
    OpenBinFileButton = makeButton(client, "OpenBinFileButton", "Open file", 360, 2);
    SaveBitProjButton = makeButton(client, "SaveBitProjButton", "Save project", 360, 26);
    SaveImageButton = makeButton(client, "SaveImageButton", "Save image", 440, 2);
    SaveBinButton = makeButton(client, "SaveBinButton", "Save .bin", 440, 26);
    ByteViewButton = makeButton(client, "ByteViewButton", "Byte view (hex)", 520, 2);
    ExportOptsButton = makeButton(client, "ExportOptsButton", "Export options", 520, 26);
    SelAllButton = makeButton(client, "SelAllButton", "Select all", 600, 2);
    ClearSelButton = makeButton(client, "ClearSelButton", "Unselect all", 600, 26);
    InvertSelButton = makeButton(client, "InvertSelButton", "Invert sel.", 680, 2);
    LayoutLabel = makeLabel(client, "LayoutLabel", "Standard layout", 682, 30);
    LayoutLabel->setFixedWidth(80);
    LayoutLabel->setAccessibleName("Standard layout");

    ActionRadioGroup =
        new RadioGroup(QString(), {"Select Bit", "Select Row", "Select Column", "Set Bit"}, 2, client);
    ActionRadioGroup->setObjectName("ActionRadioGroup");
    ActionRadioGroup->setGeometry(768, 0, 217, 48);

    Label9 = makeLabel(client, "Label9", "Bit Number:", 1001, 8);
    BitNumberLabel = makeLabel(client, "BitNumberLabel", "", 1060, 8);
    Label13 = makeLabel(client, "Label13", "Group:", 1112, 8);
    GroupLabel = makeLabel(client, "GroupLabel", "", 1148, 8);
    Label11 = makeLabel(client, "Label11", "Row:", 1192, 8);
    RowLabel = makeLabel(client, "RowLabel", "", 1224, 8);
    Label14 = makeLabel(client, "Label14", "Col:", 1126, 24);
    FullColLabel = makeLabel(client, "FullColLabel", "", 1148, 24);
    Label12 = makeLabel(client, "Label12", "Col:", 1199, 24);
    ColLabel = makeLabel(client, "ColLabel", "", 1224, 24);
    // These readouts start empty, and the minimum width keeps them from collapsing to zero width.
    for (QLabel* readout : {BitNumberLabel, GroupLabel, RowLabel, FullColLabel, ColLabel})
        readout->setMinimumWidth(40);

    BitImageEnView = new BitView(client);
    BitImageEnView->setObjectName("BitImageEnView");
    BitImageEnView->setGeometry(kViewLeft, kViewTop, 1240, 255);

    // The tab order of the form.
    QWidget* order[] = {BitImageEnView,    BitSizeXEdit,     BitSizeYEdit,      BitGapEdit,
                        ColGapEdit,        BitsPerRowEdit,   BitsPerOutputEdit, OpenBinFileButton,
                        SaveBitProjButton, SaveImageButton,  SelAllButton,      ClearSelButton,
                        InvertSelButton,   ActionRadioGroup, ExportOptsButton,  SaveBinButton,
                        ByteViewButton};
    // Each call links one widget to the next, so 17 widgets take 16 calls.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    SetFormBounds(*this, kFormLeft, kFormTop, kFormWidth, kFormHeight);
}

void TMainForm::buildMenu() {
    auto item = [this](QMenu* menu, const char* name, const char* text) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    File1 = menuBar()->addMenu("&File");
    File1->setObjectName("File1");
    Openfile1 = item(File1, "Openfile1", "&Open file...");
    Openphoto1 = item(File1, "Openphoto1", "Open &photo...");
    SaveBin1 = item(File1, "SaveBin1", "&Save project...");
    SaveImage1 = item(File1, "SaveImage1", "Save &image...");
    Exportbinary1 = item(File1, "Exportbinary1", "Export &binary...");
    Comparewith1 = item(File1, "Comparewith1", "&Compare with...");
    Exit1 = item(File1, "Exit1", "E&xit");
    Edit1 = menuBar()->addMenu("&Edit");
    Edit1->setObjectName("Edit1");
    Undo1 = item(Edit1, "Undo1", "&Undo");
    Undo1->setShortcut(QKeySequence::Undo);
    Redo1 = item(Edit1, "Redo1", "&Redo");
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    Edit1->addSeparator();
    Nextdifference1 = item(Edit1, "Nextdifference1", "&Next difference");
    Nextdifference1->setShortcut(QKeySequence(Qt::Key_F3));
    SelectAll1 = item(Edit1, "SelectAll1", "Select &all");
    Unselect1 = item(Edit1, "Unselect1", "U&nselect all");
    Selectpattern1 = item(Edit1, "Selectpattern1", "Select &pattern...");
    Bits1 = menuBar()->addMenu("&Bits");
    Bits1->setObjectName("Bits1");
    Invertselectedbits1 = item(Bits1, "Invertselectedbits1", "&Invert selected bits");
    Layoutscript1 = item(Bits1, "Layoutscript1", "Layout &script...");
    Layoutlibrary1 = Bits1->addMenu("Layout librar&y");
    Layoutlibrary1->setObjectName("Layoutlibrary1");
    // Each script found gets an item that runs as the step "Layout script <name>". Path and name
    // are captured by value, so the item keeps working after the loop.
    for (const LibraryScript& script : ListLayoutLibrary(LayoutLibraryFolders(RunningExecutablePath()))) {
        QAction* action = Layoutlibrary1->addAction(ToQString(script.name));
        action->setToolTip(ToQString(script.path));
        connect(action, &QAction::triggered, this, [this, path = script.path, name = script.name] {
            runStep("Layout script " + name, [&] { UseLayoutScriptFile(path); });
        });
        LayoutLibraryItems.push_back(action);
    }
    // An empty library leaves the submenu disabled rather than empty.
    Layoutlibrary1->setEnabled(!LayoutLibraryItems.empty());
    Layoutparameters1 = item(Bits1, "Layoutparameters1", "Layout script &parameters...");
    Standardlayout1 = item(Bits1, "Standardlayout1", "&Standard layout");
    Findlayout1 = item(Bits1, "Findlayout1", "Find &layout...");
    Transform1 = Bits1->addMenu("&Transform");
    Transform1->setObjectName("Transform1");
    for (const GridTransform transform : AllGridTransforms()) {
        // Identity gets no menu item.
        if (transform == GridTransform::Identity) continue;
        const TransformCaption& caption = TransformCaptionOf(transform);
        QAction* action = item(Transform1, caption.name, caption.text);
        connect(action, &QAction::triggered, this, [this, transform, name = std::string(caption.text)] {
            // The step is named after the caption: "Rotate 90 degrees &clockwise" becomes "Rotate
            // 90 degrees clockwise".
            runStep(withoutAccelerator(name), [&] { TransformClick(transform); });
        });
        TransformItems.push_back(action);
    }
    View1 = menuBar()->addMenu("&View");
    View1->setObjectName("View1");
    Byteviewhex1 = item(View1, "Byteviewhex1", "Byte view... (&hex)");
    Exportoptions1 = item(View1, "Exportoptions1", "Export options...");
}

void TMainForm::bindCommands() {
    // A command that changes the document is one step of the history, named as its menu item.
    auto bind = [this](QObject* sender, void (TMainForm::*handler)(), const char* step = nullptr) {
        // A step name makes the handler one history step; without one it runs only under
        // RunCommand's handling. A sender that is neither a button nor an action is not connected.
        auto run = [this, handler, step] {
            if (step)
                runStep(step, [&] { (this->*handler)(); });
            else
                RunCommand([&] { (this->*handler)(); });
        };
        if (auto* button = qobject_cast<QPushButton*>(sender))
            connect(button, &QPushButton::clicked, this, run);
        else if (auto* action = qobject_cast<QAction*>(sender))
            connect(action, &QAction::triggered, this, run);
    };
    bind(OpenBinFileButton, &TMainForm::OpenBinFileButtonClick);
    bind(Openfile1, &TMainForm::OpenBinFileButtonClick);
    bind(SaveBitProjButton, &TMainForm::SaveBitProjButtonClick);
    bind(SaveBin1, &TMainForm::SaveBitProjButtonClick);
    bind(SaveImageButton, &TMainForm::SaveImageButtonClick);
    bind(SaveImage1, &TMainForm::SaveImageButtonClick);
    bind(SaveBinButton, &TMainForm::SaveBinButtonClick);
    bind(ByteViewButton, &TMainForm::Byteviewhex1Click);
    bind(Byteviewhex1, &TMainForm::Byteviewhex1Click);
    bind(ExportOptsButton, &TMainForm::ExportOptsButtonClick);
    bind(Exportbinary1, &TMainForm::ExportOptsButtonClick);
    bind(Exportoptions1, &TMainForm::ExportOptsButtonClick);
    bind(SelAllButton, &TMainForm::SelAllButtonClick, "Select all");
    bind(SelectAll1, &TMainForm::SelAllButtonClick, "Select all");
    bind(ClearSelButton, &TMainForm::ClearSelButtonClick, "Unselect all");
    bind(Unselect1, &TMainForm::ClearSelButtonClick, "Unselect all");
    bind(InvertSelButton, &TMainForm::InvertSelButtonClick, "Invert selected bits");
    bind(Invertselectedbits1, &TMainForm::InvertSelButtonClick, "Invert selected bits");
    bind(Selectpattern1, &TMainForm::Selectpattern1Click, "Select pattern");
    bind(Layoutscript1, &TMainForm::Layoutscript1Click, "Layout script");
    bind(Layoutparameters1, &TMainForm::Layoutparameters1Click, "Layout script parameters");
    bind(Standardlayout1, &TMainForm::Standardlayout1Click, "Standard layout");
    bind(Findlayout1, &TMainForm::Findlayout1Click);
    bind(Openphoto1, &TMainForm::Openphoto1Click);
    bind(Exit1, &TMainForm::Exit1Click);
    bind(Undo1, &TMainForm::Undo1Click);
    bind(Comparewith1, &TMainForm::Comparewith1Click, "Compare");
    bind(Nextdifference1, &TMainForm::Nextdifference1Click);
    bind(Redo1, &TMainForm::Redo1Click);

    for (Edit* edit : {BitSizeXEdit, BitSizeYEdit, BitGapEdit, ColGapEdit, BitsPerRowEdit, BitsPerOutputEdit})
        edit->OnKeyPress = [this](char& Key) {
            // Enter in any layout edit redraws as the step "Layout change". Other keys go straight
            // to BitsPerRowEditKeyPress, which ignores them.
            if (Key == '\r')
                runStep("Layout change", [&] { BitsPerRowEditKeyPress(Key); });
            else
                BitsPerRowEditKeyPress(Key);
        };

    // One press, drag and release of the pointer is one step, named by the action chosen.
    BitImageEnView->OnMouseDown = [this](int button, int x, int y) {
        // A press while the journal is already open continues the step that is open. The step is
        // named by the chosen radio caption, or "Pointer" when ItemIndex is -1.
        if (!doc_.journalOpen()) {
            doc_.openJournal();
            const int action = ActionRadioGroup->ItemIndex();
            pointerStepName_ =
                action >= 0 ? ToStdString(ActionRadioGroup->button(action)->text()) : "Pointer";
        }
        RunCommand([&] { BitImageEnViewMouseDown(button, x, y); });
    };
    BitImageEnView->OnMouseMove = [this](int x, int y) {
        RunCommand([&] { BitImageEnViewMouseMove(x, y); });
    };
    BitImageEnView->OnMouseUp = [this](int button, int x, int y) {
        RunCommand([&] { BitImageEnViewMouseUp(button, x, y); });
        // Closing the step on release makes one press, drag and release one entry in the history.
        finishStep(pointerStepName_);
    };

    // A file dropped on the window opens as if it was chosen in the open dialog.
    new FileDropOpener(*this, [this](const std::string& path) { RunCommand([&] { openFile(path); }); });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        // The bit view is anchored to all four sides; the other controls keep their places.
        const QSize client = static_cast<QResizeEvent*>(event)->size();
        // For a client area of 1000 by 300, the view is 996 wide and 245 high (300 - 52 - 3).
        // std::max keeps a very small window from giving a negative size.
        BitImageEnView->setGeometry(kViewLeft, kViewTop,
                                    std::max(0, client.width() - kViewLeft - kViewRightMargin),
                                    std::max(0, client.height() - kViewTop - kViewBottomMargin));
    }
    // The event is still passed on, so the filter only adds to the normal handling.
    return QMainWindow::eventFilter(watched, event);
}

LayoutTexts TMainForm::layoutTexts() const {
    LayoutTexts texts;
    texts.BitSizeXEdit = ToStdString(BitSizeXEdit->text());
    texts.BitSizeYEdit = ToStdString(BitSizeYEdit->text());
    texts.BitGapEdit = ToStdString(BitGapEdit->text());
    texts.ColGapEdit = ToStdString(ColGapEdit->text());
    texts.BitsPerRowEdit = ToStdString(BitsPerRowEdit->text());
    texts.BitsPerOutputEdit = ToStdString(BitsPerOutputEdit->text());
    return texts;
}

void TMainForm::setEditTexts(const LayoutTexts& texts) {
    auto set = [](Edit* edit, const std::string& text) {
        // An edit whose text already matches is left untouched.
        if (ToStdString(edit->text()) != text) edit->setText(ToQString(text));
    };
    set(BitSizeXEdit, texts.BitSizeXEdit);
    set(BitSizeYEdit, texts.BitSizeYEdit);
    set(BitGapEdit, texts.BitGapEdit);
    set(ColGapEdit, texts.ColGapEdit);
    set(BitsPerRowEdit, texts.BitsPerRowEdit);
    set(BitsPerOutputEdit, texts.BitsPerOutputEdit);
}

void TMainForm::setCaption(std::string_view caption) { setWindowTitle(ToQString(caption)); }

void TMainForm::FormShow() {
    // A start that fails must leave the settings file as it was, for the next start.
    startFailed_ = true;
    DrawBitsButtonClick();
    startFailed_ = false;
    // What the start read from the settings is no change of the user's.
    markClean();
    updateUndoItems();
}

void TMainForm::Exit1Click() { close(); }

void TMainForm::BitsPerRowEditKeyPress(char& Key) {
    if (Key != '\r') return;
    // Clearing the key keeps the edit from also handling Enter.
    Key = '\0';
    DrawBitsButtonClick();
}

void TMainForm::DrawBitsButtonClick() {
    // Redraws the whole bit view from the edits' layout, while RefreshExport below only remakes
    // the export.
    refresh_->refresh(readLayout());
    updateCellStatus();
}

void TMainForm::RefreshExport() {
    refresh_->refreshExport(readLayout());
    updateCellStatus();
}

void TMainForm::Byteviewhex1Click() {
    // The export is remade even when no byte view is attached.
    refresh_->showWholeExport(readLayout());
    if (!hexForm_) return;
    hexForm_->show();
    hexForm_->raise();
    hexForm_->activateWindow();
}

void TMainForm::ExportOptsButtonClick() {
    if (!exportForm_) return;
    exportForm_->show();
    exportForm_->raise();
    exportForm_->activateWindow();
}

void TMainForm::setExportOptions(const ExportOptions& options) {
    // Equal options return early, so nothing is added to the history.
    if (options == doc_.options()) return;
    runStep("Export options", [&] { doc_.apply(DocumentEdit(OptionsEdit{options, {}})); });
}

}  // namespace zandrel

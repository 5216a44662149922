#pragma once

#include <QMainWindow>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CellOps.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "core/GridTransform.h"
#include "core/History.h"
#include "core/Layout.h"
#include "core/LayoutTexts.h"
#include "core/Path.h"
#include "core/RecentFiles.h"
#include "core/photo/PhotoFitSection.h"
#include "render/PointerReadout.h"
#include "ui/Dialogs.h"
#include "ui/DialogsFeedback.h"
#include "ui/Edit.h"
#include "ui/RadioGroup.h"
#include "ui/SettingsStore.h"
#include "ui/StatusText.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace zandrel {

class BitView;
class DocumentRefresh;
class TExportForm;
class TFindLayoutForm;
class THexForm;
class TPhotoForm;

struct RealizedCandidate;
class TSelPatForm;

/// The main window: it owns the document, shows the bit map and binds every command.
///
/// A command changes the document through its edits and then runs the full refresh,
/// DrawBitsButtonClick, which brings the picture, the export cache and the byte view up to date
/// from what the document's change notices recorded (DocumentRefresh).
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    /// Opens the settings file; the window reads it in FormCreate and writes it in FormDestroy.
    using SettingsOpener = std::function<std::unique_ptr<SettingsStore>()>;

    /// Builds the controls, sets the document's start values and runs FormCreate.
    TMainForm(Dialogs& dialogs, SettingsOpener openSettings, QWidget* parent = nullptr);
    /// Runs FormDestroy.
    ~TMainForm() override;

    /// Connects the secondary windows, made after the main window.
    void attachWindows(TExportForm* exportForm, THexForm* hexForm, TSelPatForm* selPatForm);

    Document& document() { return doc_; }
    const Document& document() const { return doc_; }

    /// The texts of the six layout edits.
    LayoutTexts layoutTexts() const;
    /// The layout those texts spell: how every command reads the layout edits.
    Layout readLayout() const { return ParseLayout(layoutTexts()); }

    /// The mouse button held since a press that hit a cell (1 left, 2 right, 3 middle), else 0.
    int32_t DragMode() const { return dragMode_; }
    /// The folder the file dialogs start in.
    const std::string& WorkingDir() const { return workingDir_; }

    // Controls, named as the form names them.
    QLabel* Label1;
    Edit* BitSizeXEdit;
    QLabel* Label2;
    Edit* BitSizeYEdit;
    QLabel* Label7;
    Edit* BitGapEdit;
    QLabel* Label8;
    Edit* ColGapEdit;
    QLabel* Label5;
    Edit* BitsPerRowEdit;
    QLabel* Label6;
    Edit* BitsPerOutputEdit;
    QPushButton* OpenBinFileButton;
    QPushButton* SaveBitProjButton;
    QPushButton* SaveImageButton;
    QPushButton* SaveBinButton;
    QPushButton* ByteViewButton;
    QPushButton* ExportOptsButton;
    QPushButton* SelAllButton;
    QPushButton* ClearSelButton;
    QPushButton* InvertSelButton;
    RadioGroup* ActionRadioGroup;
    QLabel* Label9;
    QLabel* BitNumberLabel;
    QLabel* Label13;
    QLabel* GroupLabel;
    QLabel* Label11;
    QLabel* RowLabel;
    QLabel* Label14;
    QLabel* FullColLabel;
    QLabel* Label12;
    QLabel* ColLabel;
    /// Which layout the export follows: the standard one or a layout script, by its name.
    QLabel* LayoutLabel;
    BitView* BitImageEnView;
    /// The status bar's text: the cell under the pointer and where its bit goes in the export.
    StatusText* CellStatusLabel;

    // Menu items.
    QMenu* File1;
    QAction* Openfile1;
    /// The last files opened, the latest first; greyed without one.
    QMenu* Openrecent1;
    /// The "Read from photo" window: the bits read off a die photo become the document's cells.
    QAction* Openphoto1;
    QAction* SaveBin1;
    QAction* SaveImage1;
    QAction* Exportbinary1;
    QAction* Exit1;
    /// Another reading of the ROM: the cells where it differs become the selection.
    QAction* Comparewith1;
    QMenu* Edit1;
    /// Undo and redo, each naming the step it would take back or do again; greyed without one.
    QAction* Undo1;
    QAction* Redo1;
    /// F3: scrolls the bit view to the next selected cell.
    QAction* Nextdifference1;
    QAction* SelectAll1;
    QAction* Unselect1;
    QAction* Selectpattern1;
    QMenu* Bits1;
    QAction* Invertselectedbits1;
    /// The grid transforms, one item each, in the order of AllGridTransforms (identity left out).
    QMenu* Transform1;
    std::vector<QAction*> TransformItems;
    QAction* Layoutscript1;
    /// The scripts of the layout library, one item each by name.
    QMenu* Layoutlibrary1;
    std::vector<QAction*> LayoutLibraryItems;
    /// The layout script window: parameters and what the script printed; greyed without a script.
    QAction* Layoutparameters1;
    QAction* Standardlayout1;
    /// The "Find layout" window: the layout solver over the cells.
    QAction* Findlayout1;
    QMenu* View1;
    QAction* Byteviewhex1;
    QAction* Exportoptions1;

    // Window-wide shortcuts of commands without a menu item: Ctrl+E "Save .bin", Ctrl+plus,
    // Ctrl+minus and Ctrl+0 the zoom of the bit view (0 back to 100 %).
    QAction* SaveBinShortcut;
    QAction* ZoomInShortcut;
    QAction* ZoomOutShortcut;
    QAction* ZoomResetShortcut;

    // The file dialogs' state: each keeps its folder and file name from one use to the next.
    DialogStart FileOpenDialog;
    DialogStart BitFileSaveDialog;
    DialogStart JpgSaveDialog;
    DialogStart BinSaveDialog;
    DialogStart LayoutScriptDialog;
    DialogStart CompareDialog;

    // Handlers. Each may raise an error, which the event binding sends to the general error report.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    /// The full refresh: layout, bit map, view, export and byte view.
    void DrawBitsButtonClick();
    void OpenBinFileButtonClick();
    /// Opens `path` as the open command opens the file chosen in its dialog: the dialog and the
    /// working folder remember it, its name chooses the loader, and the refresh follows.
    void openFile(const std::string& path);
    void SaveBitProjButtonClick();
    void SaveImageButtonClick();
    void SaveBinButtonClick();
    void Byteviewhex1Click();
    void ExportOptsButtonClick();
    void SelAllButtonClick();
    void ClearSelButtonClick();
    void InvertSelButtonClick();
    void Selectpattern1Click();
    /// Rotates, mirrors or transposes the grid (rows of the "Bits per Row" edit), or reverses each
    /// run of eight cells; the edit then holds the new row width.
    void TransformClick(GridTransform transform);
    /// Chooses a layout script (.lua) in an open dialog and exports through it; a script that
    /// fails is shown with its message and place, and the layout in force stays.
    void Layoutscript1Click();
    /// Exports through the layout script at `path` (a file of the library, or one chosen).
    void UseLayoutScriptFile(const std::string& path);
    /// Shows the layout script window; its parameters, when changed, rebuild the map.
    void Layoutparameters1Click();
    /// Back to the standard export.
    void Standardlayout1Click();
    /// Shows the "Find layout" window, made the first time.
    void Findlayout1Click();
    /// Shows the "Read from photo" window, made the first time; its "Read bits" replaces the cells
    /// and sets the row width and output columns in one step of the history.
    void Openphoto1Click();
    /// Makes a layout the solver found the document's: its cells, options and script in one edit,
    /// its row width and output columns in the layout edits, then the full refresh. A script that
    /// fails there is shown, and the document and the edits go back to what they were.
    void applySolvedLayout(const RealizedCandidate& realized);
    void Exit1Click();
    void Undo1Click();
    void Comparewith1Click();
    void Nextdifference1Click();
    void Redo1Click();
    /// Enter in a layout edit refreshes and is swallowed.
    void BitsPerRowEditKeyPress(char& Key);
    void BitImageEnViewMouseDown(int button, int x, int y);
    void BitImageEnViewMouseMove(int x, int y);
    void BitImageEnViewMouseUp(int button, int x, int y);

    /// Runs ExportBin and, when it brought new bytes, ShowBytes on the byte view: the step that
    /// every change of an export option ends with.
    void RefreshExport();

    /// Reads the layout edits into the document's layout fields.
    void ReadLayoutParams() { doc_.ReadLayoutParams(readLayout()); }

    /// Applies the export options window's settings to the document (one edit, none when they
    /// are unchanged).
    void setExportOptions(const ExportOptions& options);

    // The file dialogs' fixed settings.
    static const FileDialogSettings& OpenDialogSettings();
    static const FileDialogSettings& LayoutScriptDialogSettings();
    static const FileDialogSettings& ProjectSaveDialogSettings();
    static const FileDialogSettings& ImageSaveDialogSettings();
    static const FileDialogSettings& BinSaveDialogSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Closing the main window ends the program, whatever other windows are open.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void bindCommands();
    void setEditTexts(const LayoutTexts& texts);
    void setCaption(std::string_view caption);
    void showReadout(const PointerReadout& readout);

    // Shortcuts and recent files (ui/MainfrmShortcuts.cpp, ui/MainfrmRecent.cpp).
    void bindShortcuts();
    void zoomAboutCentre(double percent);
    void buildRecentMenu();
    void updateRecentMenu();
    void rememberRecentFile(const std::string& path);
    void readRecentFiles(const SettingsStore& settings);
    void writeRecentFiles(SettingsStore& settings) const;

    // The linked views (ui/MainfrmLinkedViews.cpp).
    void linkByteView();
    void markPointerByte(const CellDestinations& destinations);
    std::vector<int32_t> cellsOfSelectedBytes() const;
    /// Outlines in the bit view the cells of the bytes selected in the byte view.
    void showCellsOfSelectedBytes();
    /// Makes the cells of the selected bytes the selection, and only them.
    void selectCellsOfSelectedBytes();
    std::optional<std::string> askOffset();
    void goToOffset();

    // The status bar (ui/MainfrmCellStatus.cpp).
    void buildStatusBar();
    /// The cell at client (x, y) of the bit view, as Select Bit hits it; none off the cells.
    std::optional<int32_t> cellUnderPointer(int x, int y) const;
    /// The status bar again for the pointer where it last was, after a refresh.
    void updateCellStatus();
    void showCellStatus(std::optional<int32_t> cell);

    // The photo the cells were read from (ui/MainfrmPhoto.cpp).
    /// The "Read from photo" window, made the first time.
    TPhotoForm* photoForm();
    /// After a file was opened: the photo and fit its `trailer` keeps are shown again, or none is
    /// kept any longer. A photo that cannot be found is reported; its fit stays with the project.
    void takePhotoFitOf(std::string_view trailer, const std::string& path);
    /// What a project saved to `projectPath` keeps after its cells: the photo and its fit, while
    /// the document has as many cells as the array.
    std::string photoFitTrailer(const std::string& projectPath) const;
    /// Whether there is a fit and the document has as many cells as its array.
    bool documentHasTheArraysCellCount() const;
    /// Whether the document's cells are those of the array read from the photo, row by row.
    bool cellsAreFromPhoto() const;
    /// The array cell of document cell `cell`, while the cells are those read from the photo.
    std::optional<std::pair<int64_t, int64_t>> photoCellOf(int32_t cell) const;
    /// Marks document cell `cell` on the photo, and centres the photo on it when `centred`.
    void showCellOnPhoto(std::optional<int32_t> cell, bool centred) const;
    /// Shows array cell (row, col) in the bit view: centred and outlined.
    void showPhotoCellInBitView(int64_t row, int64_t col);
    /// Makes `options` the document's (with their layout script) and refreshes; a script that
    /// fails puts the earlier options back and shows why.
    void changeLayoutScript(const ExportOptions& options);
    /// After a project was opened: a kept layout script that fails is shown, and the standard
    /// layout takes its place so that the cells can be worked on.
    void refreshAfterOpen();
    void useStandardLayoutAfterOpen();

    // The history (ui/MainfrmHistory.cpp).
    /// Runs `command` as one step named `name`: what it changes is undone in one go.
    void runStep(const std::string& name, const std::function<void()>& command);
    void finishStep(const std::string& name);
    /// Takes back what the step under way has changed so far; it goes on from there.
    void rollbackStep();
    /// Takes back `edit`, the last one applied: the whole step so far while one is under way.
    void takeBack(DocumentEdit& edit);
    void stepThroughHistory(bool back);
    void updateUndoItems();
    /// A file was opened: its history starts empty and it counts as unchanged.
    void startNewHistory();
    void markClean();
    void markSaved(const std::string& projectPath);
    /// Whether the cells, layout or options changed since the last open or save.
    bool documentChanged() const;
    /// Saves the project before the window closes: to its file, or one chosen; true on success.
    bool saveBeforeClose();
    std::optional<std::string> runProjectSaveDialog();
    /// The script's message, what it printed, then `after`, in a message box.
    void showScriptError(const LayoutScriptError& error, const std::string& after);
    void showLayoutInForce();
    void showLayoutName(const std::string& name);
    /// The hit test and the action for the pointer at client (x, y); true on a hit.
    bool actOnPointer(int x, int y, int32_t dragMode);
    void writeSettings(SettingsStore& settings);
    /// The layout the settings file keeps: the edits' numbers, or those of the last refresh that
    /// ran to its end when a text is no number or the layout cannot be shown.
    Layout layoutToKeep() const;
    /// The window's outer frame size, as the settings file keeps it.
    int outerWidth() const;
    int outerHeight() const;
    /// A layout edit's number, or `fallback` when its text is not a number.
    static int32_t editNumber(const Edit* edit, int32_t fallback);

    Document doc_;
    Dialogs& dialogs_;
    DialogsFeedback feedback_;
    SettingsOpener openSettings_;
    TExportForm* exportForm_ = nullptr;
    THexForm* hexForm_ = nullptr;
    TSelPatForm* selPatForm_ = nullptr;
    /// Made on first use, a child window of this one.
    TFindLayoutForm* findLayoutForm_ = nullptr;

    int32_t dragMode_ = 0;
    /// Whether the first refresh, which shows the window at start, failed.
    bool startFailed_ = false;
    std::string workingDir_;
    RecentFiles recentFiles_;

    std::unique_ptr<DocumentRefresh> refresh_;
    /// The steps to undo and redo; the mark and revision of the document as last opened or saved.
    History history_;
    uint64_t savedMark_ = 0;
    uint64_t cleanRevision_ = 0;
    /// The project file the document was opened from or saved to; empty for none.
    std::string projectPath_;
    /// The name of the pointer's step while a press lasts.
    std::string pointerStepName_;
    /// Where the pointer last moved over the bit view, in client coordinates.
    std::optional<QPoint> lastPointer_;
    /// The cell Next difference showed last; -1 for none.
    int32_t lastDifferenceShown_ = -1;

    /// The photo and fit the cells were read from, kept with the project; none for other cells.
    std::optional<photo::PhotoFitRecord> photoFit_;
    /// The "Read from photo" window, once made.
    TPhotoForm* photoForm_ = nullptr;

    /// Follows the builds of layout script maps.
    std::unique_ptr<Progress> mapProgress_;
};

}  // namespace zandrel

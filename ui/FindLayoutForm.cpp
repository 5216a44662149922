/*
 * Searches in the background for a layout that turns the document's cells into an export holding
 * the bytes the user knows, and lets the user apply one of the layouts found. The user fills the
 * known-bytes and anywhere grids and ticks word widths, transforms and the library option.
 * SearchButtonClick turns these into a LayoutSearchRequest, keeps a snapshot of the cell values,
 * layout and options it searched, and starts search_, while pollTimer_ feeds the progress bar.
 * When search_ emits ended, the outcome fills the results grid. Selecting a row previews that
 * export's head. ApplyButtonClick passes the realized candidate to the owner only while the cells
 * still hold the searched values.
 */
#include "ui/FindLayoutForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Errors.h"
#include "core/HexDump.h"
#include "core/LayoutLibrary.h"
#include "ui/ErrorReport.h"
#include "ui/SolverResultText.h"
#include "ui/Text.h"

namespace zandrel {

namespace {

// The progress bar runs from 0 to this value. pollProgress scales search_.fraction() by it, so a
// fraction of 0.25 shows as 250, and searchEnded sets the bar to the full 1000 however the search
// ended.
constexpr int kProgressSteps = 1000;
// The interval of pollTimer_, which showRunning starts only while a search runs.
constexpr int kPollMs = 50;
/// Bytes of each export the results list shows.
constexpr size_t kListedBytes = 16;

// The column order of ResultsGrid; kResultColumns comes after the last column and counts the
// others.
enum ResultColumn { kScore, kExact, kFree, kDescription, kHex, kAscii, kResultColumns };

// Builds a table with the given headers and number of empty rows; its last column stretches to the
// width and its row numbers are hidden.
QTableWidget* makeGrid(QWidget* parent, const char* name, const QStringList& headers, int rows) {
    auto* grid = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setVisible(false);
    // Rows one line high, so that the tables show several at once.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    return grid;
}

// QTableWidget holds no item in a cell nobody has edited, so such a cell reads as empty text.
QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

/// A grid that always keeps one empty row at its end, so the user never runs out of rows.
void keepSpareRow(QTableWidget* grid) {
    // Only text entered into the last row appends a row. For example, typing into row 7 of an
    // 8-row grid makes it 9 rows, while edits to earlier rows, or clearing a cell, change nothing.
    QObject::connect(grid, &QTableWidget::itemChanged, grid, [grid](QTableWidgetItem* item) {
        if (item->row() == grid->rowCount() - 1 && !item->text().isEmpty()) grid->insertRow(grid->rowCount());
    });
}

QCheckBox* makeBox(QWidget* parent, const QString& name, const QString& text, bool checked) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

// The flags leave out Qt::ItemIsEditable, so the cell can be selected but not edited.
QTableWidgetItem* readOnlyItem(const std::string& text) {
    auto* item = new QTableWidgetItem(ToQString(text));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Each of the candidate's arguments follows a space, and an argument containing a space is wrapped
// in double quotes.
std::string commandLine(const SolverCandidate& candidate) {
    std::string line = "zandrel-cli export INPUT";
    for (const std::string& word : candidate.args())
        line += " " + (word.find(' ') == std::string::npos ? word : "\"" + word + "\"");
    return line;
}

// Keeps only the CELL_VALUE bits of each cell, so that the snapshot compared at apply time ignores
// a cell's other bits.
std::vector<uint8_t> cellValues(std::span<const uint8_t> cells) {
    std::vector<uint8_t> values(cells.size());
    std::transform(cells.begin(), cells.end(), values.begin(),
                   [](uint8_t cell) { return cell & CELL_VALUE; });
    return values;
}

// The four-iterator std::equal also requires equal lengths, so a cell count that changed since the
// search gives false.
bool sameValues(std::span<const uint8_t> cells, const std::vector<uint8_t>& values) {
    return std::equal(cells.begin(), cells.end(), values.begin(), values.end(),
                      [](uint8_t cell, uint8_t value) { return (cell & CELL_VALUE) == value; });
}

/// The scripts of the layout library, read now; `unread` counts those that could not be.
std::vector<std::shared_ptr<const LayoutScript>> readLibrary(int32_t& unread) {
    std::vector<std::shared_ptr<const LayoutScript>> scripts;
    unread = 0;
    // The library's folders are found from the running executable's path, and the library is read
    // on every search.
    for (const LibraryScript& entry : ListLayoutLibrary(LayoutLibraryFolders(RunningExecutablePath()))) {
        // A script that fails with an Error is counted and skipped, so one bad file leaves the
        // rest of the library in the search.
        try {
            scripts.push_back(std::make_shared<const LayoutScript>(ReadLayoutScriptFile(entry.path, {})));
        } catch (const Error&) {
            ++unread;
        }
    }
    return scripts;
}

}  // namespace

// solve_ is the function search_.start receives with each request; it starts as SolveLayout.
TFindLayoutForm::TFindLayoutForm(const Document& document, Dialogs& dialogs, Owner owner, QWidget* parent)
    : QWidget(parent, Qt::Window),
      document_(document),
      dialogs_(dialogs),
      owner_(std::move(owner)),
      solve_(SolveLayout) {
    buildControls();
    bindCommands();
    // This runs after buildControls because it uses the buttons: Search starts enabled, and Cancel
    // and Apply start disabled, since there is no outcome yet.
    showRunning(false);
}

// Stops a running search and waits for it, so that it has finished before the form's members are
// destroyed.
TFindLayoutForm::~TFindLayoutForm() { search_.stopAndWait(); }

void TFindLayoutForm::buildControls() {
    setObjectName("FindLayoutForm");
    setWindowTitle("Find layout");
    resize(900, 720);
    auto* column = new QVBoxLayout(this);

    // What is known.
    auto* known = new QGroupBox("Known bytes", this);
    auto* knownLayout = new QHBoxLayout(known);
    // Eight rows to start with, and keepSpareRow adds more as the last one fills.
    KnownBytesGrid = makeGrid(known, "KnownBytesGrid", {"Address", "Hex", "Mask"}, 8);
    KnownBytesGrid->setToolTip(
        "The export holds these bytes at this byte address (decimal, or hex after $ or 0x).\n"
        "The mask, as long as the hex, marks the bits known (1 = known); empty: all of them.");
    AnywhereGrid = makeGrid(known, "AnywhereGrid", {"Text", "Hex"}, 4);
    AnywhereGrid->setToolTip("The export holds this text or these bytes somewhere, at any address.");
    keepSpareRow(KnownBytesGrid);
    keepSpareRow(AnywhereGrid);
    knownLayout->addWidget(KnownBytesGrid, 3);
    knownLayout->addWidget(AnywhereGrid, 2);
    column->addWidget(known, 3);

    // What to try.
    auto* tries = new QGroupBox("Try", this);
    auto* triesLayout = new QGridLayout(tries);
    triesLayout->addWidget(new QLabel("Word bits:", tries), 0, 0);
    int place = 1;
    // One checked box per entry of kWordBits, in the same order; chosenSpace relies on
    // WordBitsBoxes[i] standing for kWordBits[i].
    for (const int32_t bits : kWordBits) {
        QCheckBox* box = makeBox(tries, QString("WordBits%1Box").arg(bits), QString::number(bits), true);
        WordBitsBoxes.push_back(box);
        triesLayout->addWidget(box, 0, place++);
    }
    triesLayout->addWidget(new QLabel("Transforms:", tries), 1, 0);
    place = 1;
    // MsbFirst gets no box among the transforms, because MsbFirstBox offers it after each
    // transform. TransformBoxes therefore follows AllGridTransforms without MsbFirst, and
    // chosenSpace repeats this exact walk to pair the boxes with their transforms.
    for (const GridTransform transform : AllGridTransforms()) {
        if (transform == GridTransform::MsbFirst) continue;
        const QString name = ToQString(GridTransformName(transform));
        QCheckBox* box = makeBox(tries, name + "Box", name, true);
        TransformBoxes.push_back(box);
        triesLayout->addWidget(box, 1, place++);
    }
    MsbFirstBox =
        makeBox(tries, "MsbFirstBox", "Each also after msbfirst (bits of each byte reversed)", false);
    triesLayout->addWidget(MsbFirstBox, 2, 1, 1, 5);
    LibraryBox = makeBox(tries, "LibraryBox", "The scripts of the layout library", true);
    triesLayout->addWidget(LibraryBox, 2, 6, 1, 4);
    column->addWidget(tries);

    // The search.
    auto* searchRow = new QHBoxLayout;
    SearchButton = new QPushButton("&Search", this);
    SearchButton->setObjectName("SearchButton");
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    SearchProgressBar = new QProgressBar(this);
    SearchProgressBar->setObjectName("SearchProgressBar");
    SearchProgressBar->setRange(0, kProgressSteps);
    searchRow->addWidget(SearchButton);
    searchRow->addWidget(CancelButton);
    searchRow->addWidget(SearchProgressBar, 1);
    column->addLayout(searchRow);

    NotesLabel = new QLabel(this);
    NotesLabel->setObjectName("NotesLabel");
    NotesLabel->setWordWrap(true);
    column->addWidget(NotesLabel);

    // What was found.
    ResultsGrid =
        makeGrid(this, "ResultsGrid", {"Score", "Exact", "Free outputs", "Description", "Hex", "ASCII"}, 0);
    ResultsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Description stretches instead of the last column, so the hex and ASCII columns keep the
    // width of their contents.
    ResultsGrid->horizontalHeader()->setStretchLastSection(false);
    ResultsGrid->horizontalHeader()->setSectionResizeMode(kDescription, QHeaderView::Stretch);
    column->addWidget(ResultsGrid, 3);

    PreviewMemo = new QPlainTextEdit(this);
    PreviewMemo->setObjectName("PreviewMemo");
    PreviewMemo->setReadOnly(true);
    PreviewMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    PreviewMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(PreviewMemo, 3);

    auto* applyRow = new QHBoxLayout;
    PreviewNoteLabel = new QLabel(this);
    PreviewNoteLabel->setObjectName("PreviewNoteLabel");
    ApplyButton = new QPushButton("&Apply", this);
    ApplyButton->setObjectName("ApplyButton");
    ApplyButton->setToolTip(
        "Makes the chosen layout the document's: the cells as it reads them, its layout "
        "and its export options");
    applyRow->addWidget(PreviewNoteLabel, 1);
    applyRow->addWidget(ApplyButton);
    column->addLayout(applyRow);
}

void TFindLayoutForm::bindCommands() {
    connect(SearchButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { SearchButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { RunCommand([this] { CancelButtonClick(); }); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { RunCommand([this] { ApplyButtonClick(); }); });
    connect(ResultsGrid, &QTableWidget::itemSelectionChanged, this,
            [this] { RunCommand([this] { ResultsGridSelect(); }); });
    connect(&search_, &LayoutSearch::ended, this,
            [this](const std::shared_ptr<const LayoutSearchOutcome>& outcome) {
                RunCommand([&] { searchEnded(outcome); });
            });
    // The timer only updates the bar, so it does not go through RunCommand.
    connect(&pollTimer_, &QTimer::timeout, this, [this] { pollProgress(); });
    pollTimer_.setInterval(kPollMs);
}

// --- Reading the input --------------------------------------------------------------------------

std::vector<KnownBytesRow> TFindLayoutForm::knownRows() const {
    std::vector<KnownBytesRow> rows;
    for (int row = 0; row < KnownBytesGrid->rowCount(); ++row)
        rows.push_back({ToStdString(cellText(KnownBytesGrid, row, 0)),
                        ToStdString(cellText(KnownBytesGrid, row, 1)),
                        ToStdString(cellText(KnownBytesGrid, row, 2))});
    return rows;
}

std::vector<AnywhereRow> TFindLayoutForm::anywhereRows() const {
    std::vector<AnywhereRow> rows;
    for (int row = 0; row < AnywhereGrid->rowCount(); ++row)
        rows.push_back(
            {ToStdString(cellText(AnywhereGrid, row, 0)), ToStdString(cellText(AnywhereGrid, row, 1))});
    return rows;
}

// Returns nothing, after telling the user why, when no transform is ticked, or when no word width
// is ticked and the library gave no script. A library that is ticked but where every script fails
// to read counts as giving none.
std::optional<SolverSpace> TFindLayoutForm::chosenSpace() {
    SolverSpace space;
    space.wordBits.clear();
    for (size_t i = 0; i < WordBitsBoxes.size(); ++i)
        if (WordBitsBoxes[i]->isChecked()) space.wordBits.push_back(kWordBits[i]);
    space.transforms.clear();
    size_t box = 0;
    for (const GridTransform transform : AllGridTransforms()) {
        if (transform == GridTransform::MsbFirst) continue;
        if (TransformBoxes[box++]->isChecked()) space.transforms.push_back(transform);
    }
    space.alsoMsbFirst = MsbFirstBox->isChecked();
    // readLibrary overwrites unreadScripts_ with the count of this reading.
    if (LibraryBox->isChecked()) space.scripts = readLibrary(unreadScripts_);
    if (space.transforms.empty()) {
        dialogs_.message("Choose at least one transform to try.", "Error");
        return std::nullopt;
    }
    if (space.wordBits.empty() && space.scripts.empty()) {
        dialogs_.message("Choose at least one word width to try, or the scripts of the layout library.",
                         "Error");
        return std::nullopt;
    }
    // The row widths to try come from BitsPerRow in the owner's layout edits and from the
    // document's cell count.
    space.rowWidths = RowWidthsToTry(owner_.readLayout().BitsPerRow, document_.BinDataLen());
    return space;
}

// --- The search ---------------------------------------------------------------------------------

void TFindLayoutForm::SearchButtonClick() {
    // A click while a search runs does nothing, even if the button was somehow still enabled.
    if (search_.running()) return;
    LayoutSearchRequest request;
    try {
        // The constraints are parsed before the empty-document check, so a typing error is
        // reported first.
        request.constraints = ReadConstraints(knownRows(), anywhereRows());
    } catch (const Error& error) {
        dialogs_.message(error.what(), "Error");
        return;
    }
    if (document_.BinDataLen() == 0) {
        dialogs_.message("There are no cells to search: open a file first.", "Error");
        return;
    }
    // Reset here because chosenSpace sets it only when the library is ticked; without this a
    // search without the library would report the unread scripts of an earlier search.
    unreadScripts_ = 0;
    std::optional<SolverSpace> space = chosenSpace();
    if (!space) return;
    request.space = std::move(*space);
    // The request gets its own copy of the cells.
    request.cells.assign(document_.Cells().begin(), document_.Cells().end());
    request.layout = owner_.readLayout();
    request.options = document_.options();
    request.top = kTop;

    // The snapshot of what was searched. ApplyButtonClick compares the cells with searchedValues_
    // and realizes the candidate against this layout and these options, not against those in force
    // when Apply is pressed.
    searchedValues_ = cellValues(request.cells);
    searchedLayout_ = request.layout;
    searchedOptions_ = request.options;
    // Drops the previous outcome_, so chosenLayout gives null and Apply stays disabled until this
    // search ends.
    clearResults();
    NotesLabel->setText("Searching...");
    search_.start(std::move(request), solve_);
    showRunning(true);
}

// Only Cancel is disabled here. The other buttons change when searchEnded or closeEvent calls
// showRunning(false).
void TFindLayoutForm::CancelButtonClick() {
    if (!search_.running()) return;
    search_.stop();
    CancelButton->setEnabled(false);
    NotesLabel->setText("Stopping...");
}

void TFindLayoutForm::showRunning(bool running) {
    SearchButton->setEnabled(!running);
    CancelButton->setEnabled(running);
    // Apply needs both a finished search and a selected result row.
    ApplyButton->setEnabled(!running && chosenLayout() != nullptr);
    if (running) {
        SearchProgressBar->setValue(0);
        pollTimer_.start();
    } else {
        pollTimer_.stop();
    }
}

void TFindLayoutForm::pollProgress() {
    SearchProgressBar->setValue(static_cast<int>(search_.fraction() * kProgressSteps));
}

void TFindLayoutForm::searchEnded(const std::shared_ptr<const LayoutSearchOutcome>& outcome) {
    outcome_ = outcome;
    SearchProgressBar->setValue(kProgressSteps);
    showResults();
    showRunning(false);
    // A failed search shows its error twice: in NotesLabel, through showResults, and as a message.
    if (!outcome->error.empty()) dialogs_.message(outcome->error, "Error");
}

void TFindLayoutForm::closeEvent(QCloseEvent* event) {
    // A search nobody watches is stopped; its answer is dropped.
    if (search_.running()) {
        search_.stopAndWait();
        NotesLabel->setText("The search was stopped when the window closed.");
        showRunning(false);
    }
    QWidget::closeEvent(event);
}

// --- The results --------------------------------------------------------------------------------

void TFindLayoutForm::clearResults() {
    // Dropping outcome_ makes chosenLayout give null, so neither a preview nor Apply can use stale
    // results.
    outcome_.reset();
    ResultsGrid->setRowCount(0);
    PreviewMemo->clear();
    PreviewNoteLabel->clear();
    NotesLabel->clear();
}

void TFindLayoutForm::showResults() {
    ResultsGrid->setRowCount(0);
    if (!outcome_->error.empty()) {
        NotesLabel->setText(ToQString(outcome_->error));
        return;
    }
    const SolverResult& result = outcome_->result;
    // There is one row per found layout, in the order of outcome_->found, and chosenLayout maps a
    // row index straight back to it.
    ResultsGrid->setRowCount(static_cast<int>(outcome_->found.size()));
    for (int row = 0; row < ResultsGrid->rowCount(); ++row) {
        const FoundLayout& found = outcome_->found[static_cast<size_t>(row)];
        const SolverCandidate& candidate = found.candidate;
        std::string description = candidate.description();
        // A layout whose export fails is still listed, with its error added to the description.
        if (!found.exportError.empty()) description += " (its export fails: " + found.exportError + ")";
        ResultsGrid->setItem(row, kScore, readOnlyItem(ScoreText(candidate, result.weakSignal)));
        ResultsGrid->setItem(row, kExact, readOnlyItem(candidate.exact ? "yes" : "no"));
        ResultsGrid->setItem(row, kFree, readOnlyItem(std::to_string(candidate.freeOutputs)));
        QTableWidgetItem* described = readOnlyItem(description);
        // The whole description, and the command that gives the same export.
        described->setToolTip(ToQString(description + "\n\n" + commandLine(candidate)));
        ResultsGrid->setItem(row, kDescription, described);
        // The list shows only the first 16 bytes (kListedBytes) of each export head; the preview
        // shows the whole head.
        ResultsGrid->setItem(row, kHex, readOnlyItem(HexHead(found.exportHead, kListedBytes)));
        ResultsGrid->setItem(row, kAscii, readOnlyItem(AsciiHead(found.exportHead, kListedBytes)));
    }
    for (const int narrow : {kScore, kExact, kFree}) ResultsGrid->resizeColumnToContents(narrow);
    ResultsGrid->resizeColumnToContents(kHex);
    ResultsGrid->resizeColumnToContents(kAscii);
    std::string notes;
    // The notes, which include the count of unread library scripts, are joined with line breaks.
    for (const std::string& note : ResultNotes(result, unreadScripts_))
        notes += (notes.empty() ? "" : "\n") + note;
    NotesLabel->setText(ToQString(notes));
}

const FoundLayout* TFindLayoutForm::chosenLayout() const {
    if (!outcome_) return nullptr;
    const QList<QTableWidgetItem*> chosen = ResultsGrid->selectedItems();
    if (chosen.isEmpty()) return nullptr;
    // With single-row selection, every selected item lies in one row, so the first item gives that
    // row.
    const auto row = static_cast<size_t>(chosen.front()->row());
    // Gives null when there is no outcome or no selection, or when the row lies beyond found.
    return row < outcome_->found.size() ? &outcome_->found[row] : nullptr;
}

void TFindLayoutForm::ResultsGridSelect() {
    const FoundLayout* found = chosenLayout();
    ApplyButton->setEnabled(found != nullptr && !search_.running());
    if (!found) {
        PreviewMemo->clear();
        PreviewNoteLabel->clear();
        return;
    }
    if (!found->exportError.empty()) {
        PreviewMemo->setPlainText(ToQString(found->exportError));
        PreviewNoteLabel->setText("This layout's export fails.");
        return;
    }
    const std::vector<uint8_t>& head = found->exportHead;
    PreviewMemo->setPlainText(ToQString(DumpText(head.data(), static_cast<int32_t>(head.size()))));
    // For example, a 64-byte head of a 4096-byte export reads "The first 64 of 4096 bytes...".
    // When the head holds the whole export, only its length is shown.
    PreviewNoteLabel->setText(found->exportLength > static_cast<int64_t>(head.size())
                                  ? ToQString("The first " + std::to_string(head.size()) + " of " +
                                              std::to_string(found->exportLength) +
                                              " bytes; the byte view shows them all after Apply.")
                                  : ToQString(std::to_string(found->exportLength) + " bytes."));
}

void TFindLayoutForm::ApplyButtonClick() {
    const FoundLayout* found = chosenLayout();
    // The same conditions that enable Apply, checked again when it is pressed.
    if (!found || search_.running()) return;
    if (!found->exportError.empty()) {
        dialogs_.message("This layout's export fails: " + found->exportError, "Error");
        return;
    }
    const std::span<const uint8_t> cells = document_.Cells();
    // Cells edited since the search could make the found layout wrong for them, so Apply is
    // refused. Only the value bits are compared, so changes to other bits of a cell do not block
    // it.
    if (!sameValues(cells, searchedValues_)) {
        dialogs_.message("The cells changed after the search. Search again to find their layout.", "Error");
        return;
    }
    // The document's own cells (their selection kept) read as the search read them.
    owner_.apply(RealizeCandidate(cells, found->candidate, searchedLayout_, searchedOptions_));
}

}  // namespace zandrel

/*
 * Reads a grid of bits from a photo: a background worker loads one channel of a photo file as a
 * plane, four corner points place a grid of cells on it, and each cell's sample becomes a bit, or
 * is marked doubtful when it lies near the threshold. Every edit, drag or threshold choice goes
 * through scheduleReading, which starts the worker or, while the worker runs, records the request
 * in pending_. workEnded then hands the outcome to photoOpened or readingMade and starts what was
 * pending. Read bits passes the cells to the owner only while readingCurrent_ says they still
 * match the fields.
 */
#include "ui/PhotoForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "core/CellOps.h"
#include "core/Errors.h"
#include "core/photo/PhotoSampling.h"
#include "ui/ErrorReport.h"
#include "ui/PhotoHistogram.h"
#include "ui/PhotoView.h"
#include "ui/Text.h"

namespace zandrel {

namespace {

constexpr int kProgressSteps = 1000;
// While work runs, the timer polls the worker's progress every this many milliseconds.
constexpr int kPollMs = 50;
/// A new photo's corners start this share of its size in from its edges.
constexpr double kStartInset = 0.1;

// The channel box's items. The chosen text goes to ParseChannel and into a kept fit, and showFit
// picks an item by that text.
const char* const kChannels[] = {"luma", "red", "green", "blue"};

// Three decimals for sample levels, so 0.12345 shows as 0.123; coordinate below gives two
// decimals, for pixel positions.
std::string level(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setToolTip(tip);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

/// A whole number of at least 2 from an edit; throws Error naming the field otherwise.
int64_t cellCount(const QLineEdit* edit, const std::string& what) {
    bool ok = false;
    // Spaces around the number are ignored, and the range runs from 2 to 2^31 inclusive, so "1"
    // and "2147483649" both throw.
    const qlonglong value = edit->text().trimmed().toLongLong(&ok);
    if (!ok || value < 2 || value > (int64_t{1} << 31))
        throw Error("The " + what + " must be a whole number from 2 to 2147483648.");
    return value;
}

/// A number of at least 0 from an edit, or none when it is empty; throws Error otherwise.
std::optional<double> optionalNumber(const QLineEdit* edit, const std::string& what) {
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The negated comparison also turns away NaN, which fails every comparison; isfinite turns
    // away infinity.
    if (!ok || !(value >= 0) || !std::isfinite(value))
        throw Error("The " + what + " must be a number of at least 0, or empty for automatic.");
    return value;
}

// Empty text means no groups; any other text is parsed by ParseGroupSpacing.
std::optional<photo::GroupSpacing> groups(const QLineEdit* edit) {
    const std::string text = ToStdString(edit->text().trimmed());
    if (text.empty()) return std::nullopt;
    return photo::ParseGroupSpacing(text);
}

}  // namespace

TPhotoForm::TPhotoForm(Dialogs& dialogs, Owner owner, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), owner_(std::move(owner)) {
    buildControls();
    bindCommands();
    // Greys Cancel and Read bits, and Refine too while there is no photo.
    showRunning(false);
}

// Stops the worker and waits for it, so no work is left running once the form is gone.
TPhotoForm::~TPhotoForm() { worker_.stopAndWait(); }

void TPhotoForm::buildControls() {
    setObjectName("PhotoForm");
    setWindowTitle("Read from photo");
    resize(1200, 800);
    auto* row = new QHBoxLayout(this);
    View = new PhotoView(this);
    // The photo view takes all the spare width; the controls stack in a column beside it.
    row->addWidget(View, 1);

    auto* side = new QVBoxLayout;
    row->addLayout(side);
    auto* photoRow = new QHBoxLayout;
    OpenPhotoButton = makeButton(this, "OpenPhotoButton", "&Open photo...");
    PhotoLabel = new QLabel("No photo", this);
    PhotoLabel->setObjectName("PhotoLabel");
    photoRow->addWidget(OpenPhotoButton);
    photoRow->addWidget(PhotoLabel, 1);
    side->addLayout(photoRow);

    auto* array = new QGroupBox("The array", this);
    auto* arrayForm = new QFormLayout(array);
    ColsEdit = makeEdit(array, "ColsEdit", "32", "Columns of cells");
    RowsEdit = makeEdit(array, "RowsEdit", "32", "Rows of cells");
    ColGroupsEdit = makeEdit(array, "ColGroupsEdit", "",
                             "SIZE:GAP: columns in groups of SIZE, with GAP extra column pitches between "
                             "groups. Empty: no groups.");
    RowGroupsEdit = makeEdit(array, "RowGroupsEdit", "",
                             "SIZE:GAP: rows in groups of SIZE, with GAP extra row pitches between groups. "
                             "Empty: no groups.");
    CornersEdit = makeEdit(array, "CornersEdit", "",
                           "The centres of the corner cells: top-left, top-right, bottom-right, bottom-left. "
                           "Drag the handles on the photo, or type them here.");
    arrayForm->addRow("Columns:", ColsEdit);
    arrayForm->addRow("Rows:", RowsEdit);
    arrayForm->addRow("Column groups:", ColGroupsEdit);
    arrayForm->addRow("Row groups:", RowGroupsEdit);
    arrayForm->addRow("Corners:", CornersEdit);
    side->addWidget(array);

    auto* sampling = new QGroupBox("Sampling", this);
    auto* samplingForm = new QFormLayout(sampling);
    ChannelBox = new QComboBox(sampling);
    ChannelBox->setObjectName("ChannelBox");
    for (const char* channel : kChannels) ChannelBox->addItem(channel);
    SampleRadiusEdit = makeEdit(sampling, "SampleRadiusEdit", "",
                                "Pixels around each cell centre that are averaged. Empty: a quarter of the "
                                "cell pitch, at least 0.75.");
    AmbiguityEdit = makeEdit(sampling, "AmbiguityEdit", "",
                             "A cell this close to the threshold is doubtful. Empty: 10 % of the distance "
                             "between the means of the two classes.");
    DarkIsOneBox = new QCheckBox("Dark cells are 1s", sampling);
    DarkIsOneBox->setObjectName("DarkIsOneBox");
    samplingForm->addRow("Channel:", ChannelBox);
    samplingForm->addRow("Sample radius:", SampleRadiusEdit);
    samplingForm->addRow("Ambiguity:", AmbiguityEdit);
    samplingForm->addRow(DarkIsOneBox);
    side->addWidget(sampling);

    Histogram = new PhotoHistogram(this);
    side->addWidget(Histogram);
    auto* thresholdRow = new QHBoxLayout;
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName("SummaryLabel");
    SummaryLabel->setWordWrap(true);
    AutoThresholdButton = makeButton(this, "AutoThresholdButton", "&Automatic threshold");
    thresholdRow->addWidget(SummaryLabel, 1);
    thresholdRow->addWidget(AutoThresholdButton);
    side->addLayout(thresholdRow);

    auto* workRow = new QHBoxLayout;
    RefineButton = makeButton(this, "RefineButton", "Re&fine fit");
    RefineButton->setToolTip("Moves each corner up to half a cell to where the bits stand out best.");
    CancelButton = makeButton(this, "CancelButton", "Cancel");
    WorkProgressBar = new QProgressBar(this);
    WorkProgressBar->setObjectName("WorkProgressBar");
    WorkProgressBar->setRange(0, kProgressSteps);
    workRow->addWidget(RefineButton);
    workRow->addWidget(CancelButton);
    workRow->addWidget(WorkProgressBar, 1);
    side->addLayout(workRow);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setWordWrap(true);
    side->addWidget(StatusLabel);
    CellLabel = new QLabel(this);
    CellLabel->setObjectName("CellLabel");
    side->addWidget(CellLabel);

    side->addWidget(new QLabel("Doubtful cells:", this));
    DoubtfulList = new QListWidget(this);
    DoubtfulList->setObjectName("DoubtfulList");
    side->addWidget(DoubtfulList, 1);
    auto* readRow = new QHBoxLayout;
    NextDoubtfulButton = makeButton(this, "NextDoubtfulButton", "&Next doubtful");
    NextDoubtfulButton->setShortcut(QKeySequence(Qt::Key_F3));
    ReadBitsButton = makeButton(this, "ReadBitsButton", "&Read bits");
    ReadBitsButton->setToolTip(
        "Makes the reading the document's cells, rows as wide as the array, the doubtful cells selected");
    readRow->addWidget(NextDoubtfulButton);
    readRow->addStretch(1);
    readRow->addWidget(ReadBitsButton);
    side->addLayout(readRow);
}

void TPhotoForm::bindCommands() {
    auto onClick = [this](QPushButton* button, void (TPhotoForm::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunCommand([&] { (this->*handler)(); }); });
    };
    onClick(OpenPhotoButton, &TPhotoForm::OpenPhotoButtonClick);
    onClick(RefineButton, &TPhotoForm::RefineButtonClick);
    onClick(CancelButton, &TPhotoForm::CancelButtonClick);
    onClick(AutoThresholdButton, &TPhotoForm::AutoThresholdButtonClick);
    onClick(NextDoubtfulButton, &TPhotoForm::NextDoubtfulButtonClick);
    onClick(ReadBitsButton, &TPhotoForm::ReadBitsButtonClick);
    // A change to the shape, the groups or the radius asks for a full reading, because every cell
    // must be sampled again. Changes to the ambiguity and to dark-is-one, below, only reclassify
    // the samples.
    for (QLineEdit* edit : {ColsEdit, RowsEdit, ColGroupsEdit, RowGroupsEdit, SampleRadiusEdit})
        connect(edit, &QLineEdit::editingFinished, this, [this] { scheduleReading(); });
    connect(AmbiguityEdit, &QLineEdit::editingFinished, this, [this] { scheduleReading(Pending::Classify); });
    connect(CornersEdit, &QLineEdit::editingFinished, this, [this] {
        // Text that ParseCorners refuses leaves the corners as they were, shows why, and starts no
        // reading.
        try {
            corners_ = photo::ParseCorners(ToStdString(CornersEdit->text()));
            hasCorners_ = true;
        } catch (const Error& error) {
            StatusLabel->setText(ToQString(error.what()));
            return;
        }
        scheduleReading();
    });
    // Choosing a channel before any photo is open does nothing; the next opening reads the box.
    connect(ChannelBox, &QComboBox::currentIndexChanged, this, [this] {
        // Another channel is another plane of the photo.
        if (!photoPath_.empty()) openPhoto(photoPath_);
    });
    connect(DarkIsOneBox, &QCheckBox::toggled, this, [this] { scheduleReading(Pending::Classify); });
    connect(View, &PhotoView::cornerDragged, this,
            [this](int index, double x, double y) { moveCorner(index, x, y); });
    connect(Histogram, &PhotoHistogram::thresholdChosen, this,
            [this](double level) { chooseThreshold(level); });
    connect(DoubtfulList, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list reports row -1, which is ignored. The row and column come from the
        // item data that showReading stored.
        if (row < 0) return;
        const QListWidgetItem* item = DoubtfulList->item(row);
        const int64_t cellRow = item->data(Qt::UserRole).toLongLong();
        const int64_t cellCol = item->data(Qt::UserRole + 1).toLongLong();
        View->showCell(cellRow, cellCol);
        if (owner_.showCell) owner_.showCell(cellRow, cellCol);
    });
    connect(View, &PhotoView::cellMarked, this, [this](qint64 row, qint64 col) { showMarkedCell(row, col); });
    connect(View, &PhotoView::cellClicked, this, [this](qint64 row, qint64 col) {
        if (owner_.showCell) RunCommand([&] { owner_.showCell(row, col); });
    });
    connect(&worker_, &PhotoWorker::ended, this, [this](const std::shared_ptr<const PhotoOutcome>& outcome) {
        RunCommand([&] { workEnded(outcome); });
    });
    connect(&pollTimer_, &QTimer::timeout, this, [this] { pollProgress(); });
    pollTimer_.setInterval(kPollMs);
}

// --- Commands -----------------------------------------------------------------------------------

void TPhotoForm::OpenPhotoButtonClick() {
    static const FileDialogSettings kSettings{
        {{"Photos (*.png;*.jpg;*.jpeg;*.tif;*.tiff)", "*.png;*.jpg;*.jpeg;*.tif;*.tiff"}, {"All files", "*"}},
        "",
        false,
        true,
        true,
        "Open photo"};
    const std::optional<std::string> path = dialogs_.openFile(kSettings, photoDialog_);
    if (!path) return;
    const std::filesystem::path chosen(*path);
    // Remembers the chosen folder and file name for the next time the dialog opens.
    photoDialog_ = {chosen.parent_path().string(), chosen.filename().string()};
    // A photo opened by hand takes no saved corners. photoOpened keeps the present corners for the
    // same photo at the same size, and places fresh ones otherwise.
    cornersOfOpening_.reset();
    openPhoto(*path);
}

void TPhotoForm::openPhoto(const std::string& path) {
    // The reading shown stays that of the photo shown until another photo has been opened.
    worker_.stopAndWait();
    // A reading asked for the old photo is dropped; photoOpened asks for a new one once the plane
    // arrives.
    pending_ = Pending::None;
    // Kept so that photoOpened can record which channel the plane holds, and a failed opening can
    // set the box back.
    openingChannel_ = ChannelBox->currentIndex();
    const auto channel = photo::ParseChannel(ToStdString(ChannelBox->currentText()));
    StatusLabel->setText(ToQString("Opening " + path + "..."));
    worker_.start([path, channel](Progress& progress) { return LoadPhotoWork(path, channel, progress); });
    showRunning(true);
}

void TPhotoForm::RefineButtonClick() { scheduleReading(Pending::Refine); }

void TPhotoForm::CancelButtonClick() {
    // The worker is told to stop without waiting. Its outcome arrives later, marked as stopped,
    // and workEnded reports it, with no pending request to follow.
    if (!worker_.running()) return;
    pending_ = Pending::None;
    worker_.stop();
    enableButton(CancelButton, false);
    StatusLabel->setText("Stopping...");
}

void TPhotoForm::AutoThresholdButtonClick() {
    // With no manual threshold the request carries none, and the summary calls the threshold
    // automatic.
    manualThreshold_.reset();
    scheduleReading(Pending::Classify);
}

void TPhotoForm::chooseThreshold(double level) {
    // A level chosen on the histogram stays the manual threshold for this reading and later ones,
    // until Automatic threshold drops it.
    manualThreshold_ = level;
    scheduleReading(Pending::Classify);
}

void TPhotoForm::showFit(const photo::PhotoFitRecord& fit) {
    auto groupText = [](const std::optional<photo::GroupSpacing>& groups) {
        // Seventeen significant digits are enough for the text to read back as the same double.
        return groups ? QString::number(groups->size) + ":" + QString::number(groups->gap, 'g', 17)
                      : QString();
    };
    // setText does not emit editingFinished, so filling these edits schedules no reading.
    ColsEdit->setText(QString::number(fit.shape.cols));
    RowsEdit->setText(QString::number(fit.shape.rows));
    ColGroupsEdit->setText(groupText(fit.shape.colGroups));
    RowGroupsEdit->setText(groupText(fit.shape.rowGroups));
    SampleRadiusEdit->setText(fit.sampleRadius ? QString::number(*fit.sampleRadius, 'g', 17) : QString());
    AmbiguityEdit->setText(fit.ambiguityChosen ? QString::number(fit.ambiguity, 'g', 17) : QString());
    {
        // The photo is opened below, once, in the fit's channel.
        const QSignalBlocker channelQuiet(ChannelBox), darkQuiet(DarkIsOneBox);
        ChannelBox->setCurrentText(ToQString(fit.channel));
        DarkIsOneBox->setChecked(fit.darkIsOne);
    }
    // A threshold found from the samples is found again, the same from the same photo and fit.
    manualThreshold_.reset();
    if (fit.thresholdChosen) manualThreshold_ = fit.threshold;
    corners_ = fit.corners;
    hasCorners_ = true;
    // cornersOfOpening_ makes photoOpened use these corners, once, in place of the ones it would
    // keep or place.
    cornersOfOpening_ = fit.corners;
    // photoOpened leaves a Read pending, so a reading follows the opening without any further
    // call.
    openPhoto(fit.photoPath);
}

void TPhotoForm::showCell(int64_t row, int64_t col) const { View->showCell(row, col); }

void TPhotoForm::markCell(int64_t row, int64_t col) const { View->markCell(row, col); }

void TPhotoForm::moveCorner(int index, double x, double y) {
    // Indices outside 0 to 3 are ignored, and so is a drag before any corners exist.
    if (index < 0 || index >= 4 || !hasCorners_) return;
    corners_[static_cast<size_t>(index)] = {x, y};
    showCorners();
    scheduleReading();
}

void TPhotoForm::NextDoubtfulButtonClick() {
    const int count = DoubtfulList->count();
    if (count == 0) return;
    // Steps down the list and wraps around. With 5 items, row 4 goes to 0, and having no current
    // row (-1) also goes to 0.
    DoubtfulList->setCurrentRow((DoubtfulList->currentRow() + 1) % count);
}

void TPhotoForm::ReadBitsButtonClick() {
    // A reading is current only when no field has changed since it was asked for.
    if (!reading_ || !readingCurrent_) {
        dialogs_.message("The reading is not up to date yet: wait until the photo has been read.", "Error");
        return;
    }
    // Both the cell count and the row width must fit in int32_t, which the casts below need.
    if (reading_->cells.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        readShape_.cols > std::numeric_limits<int32_t>::max()) {
        dialogs_.message("A document holds at most 2147483647 cells.", "Error");
        return;
    }
    // The outputs are one column group wide, capped at the row: 40 columns in groups of 8 give 8,
    // and without groups the count is 40.
    const int64_t outputs =
        readShape_.colGroups ? std::min(readShape_.colGroups->size, readShape_.cols) : readShape_.cols;
    owner_.apply(PhotoCells{reading_->cells, static_cast<int32_t>(readShape_.cols),
                            static_cast<int32_t>(outputs), fitOfReading()});
}

// Called only while reading_ is set, as Read bits checks. The shape and threshold come from the
// reading, and the rest comes from the fields.
photo::PhotoFitRecord TPhotoForm::fitOfReading() const {
    // A current reading was made with the fields as they are now.
    photo::PhotoFitRecord fit;
    fit.photoPath = photoPath_;
    fit.shape = readShape_;
    fit.corners = corners_;
    fit.channel = ToStdString(ChannelBox->currentText());
    try {
        // A radius that does not parse leaves the fit's radius empty, and the cells are still
        // handed on.
        fit.sampleRadius = optionalNumber(SampleRadiusEdit, "sample radius");
    } catch (const Error&) {
    }
    fit.threshold = reading_->threshold;
    fit.darkIsOne = DarkIsOneBox->isChecked();
    fit.ambiguity = reading_->ambiguity;
    // Only a threshold set by hand is marked as chosen, so showFit restores just that one. The
    // ambiguity counts as chosen when its field has text.
    fit.thresholdChosen = manualThreshold_.has_value();
    fit.ambiguityChosen = !AmbiguityEdit->text().trimmed().isEmpty();
    return fit;
}

void TPhotoForm::closeEvent(QCloseEvent* event) {
    // Work nobody watches is stopped; what it would have made is dropped.
    if (worker_.running()) {
        worker_.stopAndWait();
        pending_ = Pending::None;
        // Read bits stays off until a new reading has been made.
        readingCurrent_ = false;
        StatusLabel->setText("The work was stopped when the window closed.");
        showRunning(false);
    }
    QWidget::closeEvent(event);
}

// --- The work -----------------------------------------------------------------------------------

std::optional<PhotoReadRequest> TPhotoForm::readRequest() {
    PhotoReadRequest request;
    // Any field that does not parse ends the request: the status label shows the Error's text and
    // no work starts.
    try {
        request.plane = plane_;
        request.shape = photo::GridShape{cellCount(ColsEdit, "columns"), cellCount(RowsEdit, "rows"),
                                         groups(ColGroupsEdit), groups(RowGroupsEdit)};
        request.corners = corners_;
        request.settings.sampleRadius = optionalNumber(SampleRadiusEdit, "sample radius");
        // A given radius is checked here, before any work starts.
        if (request.settings.sampleRadius) photo::CheckSampleRadius(*request.settings.sampleRadius);
        request.settings.ambiguity = optionalNumber(AmbiguityEdit, "ambiguity");
        request.settings.threshold = manualThreshold_;
        request.settings.darkIsOne = DarkIsOneBox->isChecked();
    } catch (const Error& error) {
        StatusLabel->setText(ToQString(error.what()));
        return std::nullopt;
    }
    return request;
}

void TPhotoForm::scheduleReading(Pending what) {
    // Any change marks the shown reading stale first, even when no work can start, so Read bits
    // cannot hand on cells that no longer match the fields.
    readingCurrent_ = false;
    enableButton(ReadBitsButton, false);
    // Only a Classify keeps the samples; any other request means every cell must be sampled again.
    if (what != Pending::Classify) samplesCurrent_ = false;
    // Without a photo or corners the request is dropped; the next opening queues a reading itself.
    if (!plane_ || !hasCorners_) return;
    if (what == Pending::Read) previewCellsInSight();
    if (worker_.running()) {
        // While work runs, only the larger of the two requests in Pending's order is kept, and
        // workEnded starts it.
        pending_ = std::max(pending_, what);
        return;
    }
    std::optional<PhotoReadRequest> request = readRequest();
    if (!request) return;
    // A Classify with stale samples, or with no reading yet, falls through to a full reading.
    if (what == Pending::Classify && samplesCurrent_ && reading_) {
        // Only how the samples become bits changed: no cell is sampled again.
        StatusLabel->setText("Reading...");
        worker_.start([samples = reading_->samples, settings = request->settings](Progress&) {
            return ClassifyPhotoWork(samples, settings);
        });
        showRunning(true);
        return;
    }
    request->refine = what == Pending::Refine;
    View->setFit(request->shape, corners_);
    // readShape_ describes the reading now being made, and later gives each of its cells a row and
    // a column.
    readShape_ = request->shape;
    StatusLabel->setText(request->refine ? "Refining the fit..." : "Reading...");
    worker_.start(
        [request = std::move(*request)](Progress& progress) { return ReadPhotoWork(request, progress); });
    showRunning(true);
}

void TPhotoForm::previewCellsInSight() {
    // While the worker samples every cell, the few in sight are read here at once, with the
    // threshold and doubt of the last reading, so that a corner being dragged shows its bits as it
    // moves. The worker's reading then takes their place.
    if (!reading_) return;
    const std::optional<PhotoReadRequest> asked = readRequest();
    // The preview writes into the last reading's cells by index, so it needs the same cell count.
    // A 32 by 32 reading has 1024 cells, and changing the columns to 33 skips the preview.
    if (!asked || static_cast<int64_t>(reading_->cells.size()) != asked->shape.cols * asked->shape.rows)
        return;
    const PhotoReadRequest& request = *asked;
    const PhotoView::CellsInSight sight = View->cellsInSight();
    if (sight.rows.empty() || sight.cols.empty()) return;
    try {
        const photo::PhotoGrid grid(request.shape, request.corners, plane_->width, plane_->height);
        photo::ReadSettings settings = request.settings;
        // Fields left empty take the last reading's threshold and ambiguity, so the preview
        // matches that reading's classes.
        settings.threshold = settings.threshold.value_or(reading_->threshold);
        settings.ambiguity = settings.ambiguity.value_or(reading_->ambiguity);
        const photo::PhotoReading part = photo::ClassifySamples(
            photo::SampleCells(*plane_, grid, sight.rows, sight.cols, settings.sampleRadius), settings);
        std::vector<uint8_t> cells = reading_->cells;
        size_t next = 0;
        for (const int64_t row : sight.rows)
            for (const int64_t col : sight.cols)
                cells[static_cast<size_t>(row * request.shape.cols + col)] = part.cells[next++];
        View->setCells(std::move(cells));
    } catch (const Error&) {
        // A fit that makes no grid, or cells all alike: the worker's reading says so.
    }
}

void TPhotoForm::workEnded(const std::shared_ptr<const PhotoOutcome>& outcome) {
    showRunning(false);
    // An outcome that carries a photo path is an opening, and it failed when it was stopped or
    // carries an error.
    const bool openingFailed = !outcome->photoPath.empty() && (outcome->stopped || !outcome->error.empty());
    if (openingFailed && plane_) {
        // The photo shown stays, and so does the channel it shows.
        const QSignalBlocker quiet(ChannelBox);
        // Blocked so that setting the box back does not open the photo again.
        ChannelBox->setCurrentIndex(planeChannel_);
    }
    if (outcome->stopped) {
        // A stopped opening leaves the photo shown before, if any.
        StatusLabel->setText(outcome->photoPath.empty() ? "Stopped. The fit is as it was."
                                                        : "Stopped. The photo was not opened.");
    } else if (!outcome->error.empty()) {
        if (!outcome->photoPath.empty()) {
            StatusLabel->clear();
            dialogs_.message(outcome->error, "Error");
        } else {
            // A fit being dragged through places that make no grid is no error to box.
            StatusLabel->setText(ToQString(outcome->error));
            // The failed reading's cells are cleared from the view, the histogram and the list.
            reading_.reset();
            showReading();
        }
    } else if (outcome->plane) {
        // photoOpened queues the first reading in pending_, which the lines below start.
        photoOpened(*outcome);
    } else {
        readingMade(*outcome);
    }
    // Read and cleared before scheduleReading runs, since that call may record a new pending
    // request of its own.
    const Pending next = pending_;
    pending_ = Pending::None;
    if (next != Pending::None) scheduleReading(next);
}

void TPhotoForm::photoOpened(const PhotoOutcome& outcome) {
    // The same path at the same size, as when only the channel changed, keeps the corners the user
    // placed.
    const bool samePhoto = outcome.photoPath == photoPath_ && plane_ &&
                           plane_->width == outcome.plane->width && plane_->height == outcome.plane->height;
    plane_ = outcome.plane;
    planeChannel_ = openingChannel_;
    photoPath_ = outcome.photoPath;
    PhotoLabel->setText(ToQString(std::filesystem::path(photoPath_).filename().string() + " (" +
                                  std::to_string(plane_->width) + " x " + std::to_string(plane_->height) +
                                  ")"));
    PhotoLabel->setToolTip(ToQString(photoPath_));
    View->setPicture(outcome.picture);
    if (cornersOfOpening_) {
        corners_ = *cornersOfOpening_;
        cornersOfOpening_.reset();
    } else if (!samePhoto) {
        // A new photo's grid starts inside it, for the user to drag onto the array.
        const double w = static_cast<double>(plane_->width), h = static_cast<double>(plane_->height);
        // A 1000 by 800 photo, for example, starts with corners at (100, 80), (900, 80), (900,
        // 720) and (100, 720), clockwise from the top left.
        corners_ = {{{w * kStartInset, h * kStartInset},
                     {w * (1 - kStartInset), h * kStartInset},
                     {w * (1 - kStartInset), h * (1 - kStartInset)},
                     {w * kStartInset, h * (1 - kStartInset)}}};
        hasCorners_ = true;
    }
    showCorners();
    StatusLabel->setText("Drag the four corner handles onto the centres of the corner cells.");
    // workEnded starts this reading once photoOpened returns.
    pending_ = Pending::Read;
}

void TPhotoForm::readingMade(const PhotoOutcome& outcome) {
    if (outcome.refinedCorners) {
        // Refined corners replace the dragged ones, and the status lists how far each corner
        // moved, to two decimals.
        corners_ = *outcome.refinedCorners;
        showCorners();
        std::string moves = "Refined: the corners moved ";
        for (size_t i = 0; i < 4; ++i) moves += (i ? ", " : "") + coordinate(outcome.moves[i]);
        StatusLabel->setText(ToQString(moves + " pixels."));
    } else {
        StatusLabel->clear();
    }
    reading_ = outcome.reading;
    // pending_ still holds whatever was asked during the work. Anything pending leaves the reading
    // stale, and the samples stay current only when what waits comes before Read in Pending's
    // order.
    readingCurrent_ = pending_ == Pending::None;
    samplesCurrent_ = pending_ < Pending::Read;
    showReading();
}

void TPhotoForm::showReading() {
    DoubtfulList->clear();
    enableButton(ReadBitsButton, reading_ && readingCurrent_);
    if (!reading_) {
        Histogram->clear();
        SummaryLabel->clear();
        View->setCells({});
        return;
    }
    const photo::PhotoReading& reading = *reading_;
    Histogram->setSamples(reading.samples, reading.threshold, reading.ambiguity);
    View->setCells(reading.cells);
    SummaryLabel->setText(
        ToQString(std::to_string(reading.cells.size()) + " cells; threshold " + level(reading.threshold) +
                  (manualThreshold_ ? " (by hand)" : " (automatic)") + "; dark mean " +
                  (reading.darkMean ? level(*reading.darkMean) : "none") + ", bright mean " +
                  (reading.brightMean ? level(*reading.brightMean) : "none") + "; " +
                  std::to_string(reading.doubtful) + " doubtful"));
    const int64_t cols = readShape_.cols;
    // The list stops at kListedDoubtful items. Doubtful cells are those with CELL_SELECTED set,
    // and each index is split by the read width, so with 32 columns cell 70 is row 2, column 6.
    for (size_t cell = 0; cell < reading.cells.size() && DoubtfulList->count() < kListedDoubtful; ++cell) {
        if (!(reading.cells[cell] & CELL_SELECTED)) continue;
        const int64_t row = static_cast<int64_t>(cell) / cols, col = static_cast<int64_t>(cell) % cols;
        auto* item =
            new QListWidgetItem(ToQString("Row " + std::to_string(row) + ", column " + std::to_string(col) +
                                          ": " + level(reading.samples[cell])));
        item->setData(Qt::UserRole, static_cast<qlonglong>(row));
        item->setData(Qt::UserRole + 1, static_cast<qlonglong>(col));
        DoubtfulList->addItem(item);
    }
}

void TPhotoForm::showCorners() {
    std::string text;
    // Written as x,y pairs with two decimals, separated by semicolons, in the edit that
    // ParseCorners reads.
    for (size_t i = 0; i < 4; ++i)
        text += (i ? ";" : "") + coordinate(corners_[i].x) + "," + coordinate(corners_[i].y);
    CornersEdit->setText(ToQString(text));
    // Shape fields that do not parse leave the view's grid as it was.
    try {
        View->setFit(photo::GridShape{cellCount(ColsEdit, "columns"), cellCount(RowsEdit, "rows"),
                                      groups(ColGroupsEdit), groups(RowGroupsEdit)},
                     corners_);
    } catch (const Error&) {
        // The fields say why when the reading asks for them.
    }
}

void TPhotoForm::showMarkedCell(int64_t row, int64_t col) {
    std::string text = "Row " + std::to_string(row) + ", column " + std::to_string(col);
    const auto cell = static_cast<size_t>(row * readShape_.cols + col);
    // The column check stops a column past the read width from naming a cell in the next row; the
    // size check covers rows past the reading.
    if (reading_ && col < readShape_.cols && cell < reading_->cells.size()) {
        const uint8_t bit = reading_->cells[cell];
        text += ": sample " + level(reading_->samples[cell]) + ", read as " +
                ((bit & CELL_VALUE) ? "1" : "0") + ((bit & CELL_SELECTED) ? ", doubtful" : "");
    }
    CellLabel->setText(ToQString(text));
}

void TPhotoForm::enableButton(QPushButton* button, bool enabled) {
    // A focused control that is greyed hands the focus on to the next one, and the list of
    // doubtful cells, taking it, would choose its first cell and move both views there.
    if (!enabled && button->hasFocus()) View->setFocus();
    button->setEnabled(enabled);
}

void TPhotoForm::showRunning(bool running) {
    enableButton(CancelButton, running);
    // Refine stays enabled during work whenever a photo is open; clicking it then only records a
    // pending request.
    enableButton(RefineButton, plane_ != nullptr);
    enableButton(ReadBitsButton, !running && reading_ && readingCurrent_);
    if (running) {
        WorkProgressBar->setValue(0);
        pollTimer_.start();
    } else {
        pollTimer_.stop();
        WorkProgressBar->setValue(0);
    }
}

void TPhotoForm::pollProgress() {
    // A fraction of 0.5, for example, shows as 500 of 1000.
    WorkProgressBar->setValue(static_cast<int>(worker_.fraction() * kProgressSteps));
}

}  // namespace zandrel

// The "Read from photo" window through its real widgets, on synthetic die photos whose bits are
// known: opening a photo, placing and dragging the corners, the threshold, the doubtful cells,
// refinement and its Cancel, and reading the bits into the document as one step of the history.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "MainFormFixture.h"
#include "SyntheticPhoto.h"
#include "core/CellOps.h"
#include "render/CellGeometry.h"
#include "ui/PhotoForm.h"
#include "ui/PhotoHistogram.h"
#include "ui/PhotoView.h"

using namespace zandrel;
using zandrel::testing::MainFormTest;

namespace {

zandrel::testing::SyntheticDie smallDie() {
    zandrel::testing::SyntheticDie die;
    die.cols = 24;
    die.rows = 16;
    die.colGroups = photo::GroupSpacing{8, 1.5};
    die.pitch = 9;
    die.rotationDegrees = 1.5;
    die.tilt = 0.04;
    die.seed = 7;
    return die;
}

// Keeps only the value flag of each cell, so readings compare with the true bits whatever doubtful
// cells are selected.
std::vector<uint8_t> valuesOf(std::span<const uint8_t> cells) {
    std::vector<uint8_t> values;
    for (const uint8_t cell : cells) values.push_back(cell & CELL_VALUE);
    return values;
}

// Corners are compared through their text form, as the corners field shows them.
std::string cornersText(const photo::Corners& corners) { return zandrel::testing::CornersText(corners); }

double distance(photo::Point a, photo::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// Sends a mouse event to `widget` at `at` with `buttons` held, as a user's hand does.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    // The event carries the floating-point position, so points from widgetOf reach the view
    // unrounded; the global point is mapped from the widget.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// Adds the synthetic photo with its true corners and bits, and the photo window found after
// opening.
class PhotoFormTest : public MainFormTest {
protected:
    /// Draws `die`, writes it as die.png and opens it in the window, the array's size and groups
    /// typed in first; waits for the first reading.
    void openPhotoOf(const zandrel::testing::SyntheticDie& die) {
        start();
        // The photo is drawn in memory and written to die.png, then opened through the file dialog
        // answer queued below.
        truth = zandrel::testing::DrawSyntheticPhoto(die);
        zandrel::testing::WriteSyntheticPhoto(truth.plane, path("die.png"), {});
        main->Openphoto1->trigger();
        form = main->findChild<TPhotoForm*>("PhotoForm");
        ASSERT_NE(form, nullptr);
        form->ColsEdit->setText(QString::number(die.cols));
        form->RowsEdit->setText(QString::number(die.rows));
        // Column groups are typed as size:gap, e.g. "8:1.5"; a die without groups leaves the field
        // empty.
        form->ColGroupsEdit->setText(
            die.colGroups ? QString("%1:%2").arg(die.colGroups->size).arg(die.colGroups->gap) : QString());
        dialogs.fileAnswers.push_back(path("die.png"));
        QTest::mouseClick(form->OpenPhotoButton, Qt::LeftButton);
        waitForReading();
    }

    /// Types corners into the corners field, as a user places them precisely.
    void typeCorners(const photo::Corners& corners) {
        form->CornersEdit->setText(QString::fromStdString(cornersText(corners)));
        // Return in the corners field applies the corners typed and starts a new reading.
        QTest::keyClick(form->CornersEdit, Qt::Key_Return);
        waitForReading();
    }

    void waitForReading() {
        // Waits up to 20 seconds for the worker to finish with a reading that matches the current
        // settings. On failure the status text explains why.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->busy() && form->readingCurrent(); }, 20000))
            << form->StatusLabel->text().toStdString();
    }

    // The values read from the photo, without the doubtful flag.
    std::vector<uint8_t> readBits() const { return valuesOf(form->reading()->cells); }

    /// Saves the document as project `name` and returns the file's bytes.
    std::string savedProject(const std::string& name) {
        // The project name goes through the queued file dialog answer; the file is then read back
        // whole.
        dialogs.fileAnswers.push_back(path(name));
        main->SaveBitProjButtonClick();
        std::ifstream file(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // Set by openPhotoOf: the drawn plane, its corners and the bits it encodes.
    zandrel::testing::SyntheticPhoto truth;
    TPhotoForm* form = nullptr;
};

// The first grid lies a tenth in from the edges, so corner 0 has x = 0.1 * width and corner 2 has
// y = 0.9 * height. The reading has 24 * 16 = 384 cells.
TEST_F(PhotoFormTest, TheFileMenuOpensOneWindowThatShowsThePhotoAndStartsAGridInsideIt) {
    openPhotoOf(smallDie());
    EXPECT_EQ(main->Openphoto1->text(), "Open &photo...");
    EXPECT_TRUE(main->File1->actions().contains(main->Openphoto1));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->PhotoLabel->text().toStdString(), "die.png (" + std::to_string(truth.plane.width) +
                                                          " x " + std::to_string(truth.plane.height) + ")");
    // The first grid lies a tenth of the photo in from its edges.
    EXPECT_NEAR(form->corners()[0].x, 0.1 * truth.plane.width, 1e-9);
    EXPECT_NEAR(form->corners()[2].y, 0.9 * truth.plane.height, 1e-9);
    EXPECT_EQ(form->reading()->cells.size(), 24u * 16u);
    main->Openphoto1->trigger();
    EXPECT_EQ(main->findChildren<TPhotoForm*>().size(), 1) << "the one window is shown again";
}

// A small text file is loaded first, so the undo has cells to return to that differ from the
// reading.
TEST_F(PhotoFormTest, ReadBitsMakesTheReadingTheDocumentsCellsAndLayoutInOneUndoStep) {
    openPhotoOf(smallDie());
    typeCorners(truth.corners);
    ASSERT_EQ(readBits(), truth.bits);
    writeFile("small.txt", "0110\n");
    open("small.txt");
    const std::vector<uint8_t> before = cellsNow();
    const QString rowWidthBefore = main->BitsPerRowEdit->text();

    QTest::mouseClick(form->ReadBitsButton, Qt::LeftButton);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(valuesOf(main->document().Cells()), truth.bits);
    EXPECT_EQ(cellsNow(), form->reading()->cells) << "the doubtful cells come selected";
    // Rows of 24, and outputs of 8 since the die's column groups hold 8 columns each.
    EXPECT_EQ(main->BitsPerRowEdit->text(), "24");
    EXPECT_EQ(main->BitsPerOutputEdit->text(), "8") << "an output column for each column group";
    EXPECT_EQ(main->Undo1->text(), "&Undo Read from photo");

    main->Undo1->trigger();
    EXPECT_EQ(cellsNow(), before);
    EXPECT_EQ(main->BitsPerRowEdit->text(), rowWidthBefore);
    // The cells the undo brought back were not read from the photo: their project keeps no fit.
    EXPECT_EQ(savedProject("before.bit").find("[PhotoFit]"), std::string::npos);
    main->Redo1->trigger();
    EXPECT_EQ(valuesOf(main->document().Cells()), truth.bits);
    EXPECT_EQ(main->BitsPerRowEdit->text(), "24");
    EXPECT_NE(savedProject("read.bit").find("[PhotoFit]\nPhoto = die.png\n"), std::string::npos);
}

// Corner 2 is typed off by (+4, -3), then dragged back onto its true place in two moves with the
// left button held.
TEST_F(PhotoFormTest, DraggingACornerHandleMovesThatCornerAndReadsAgain) {
    openPhotoOf(smallDie());
    photo::Corners off = truth.corners;
    off[2].x += 4;
    off[2].y -= 3;
    typeCorners(off);
    PhotoView* view = form->View;
    const QPointF from = view->widgetOf(off[2]);
    const QPointF to = view->widgetOf(truth.corners[2]);
    sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    waitForReading();
    // The drop lands within a screen pixel of where it was aimed.
    EXPECT_LT(distance(form->corners()[2], truth.corners[2]), 1.0 / view->scale() + 1e-9);
    EXPECT_LT(distance(form->corners()[0], truth.corners[0]), 1e-9) << "the other corners stay";
    EXPECT_EQ(readBits(), truth.bits);
    // The corners field shows where the handles are, to the hundredth of a pixel.
    const photo::Corners shown = photo::ParseCorners(form->CornersEdit->text().toStdString());
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(distance(shown[i], form->corners()[i]), 0.01) << i;
}

TEST_F(PhotoFormTest, PressingOnTheHistogramChoosesTheThresholdAndAutomaticGivesItBack) {
    openPhotoOf(smallDie());
    typeCorners(truth.corners);
    const double automatic = form->reading()->threshold;
    PhotoHistogram* histogram = form->Histogram;
    // A press at a fifth of the histogram's width sets the threshold to the level there, among the
    // dark cells.
    const QPoint at(histogram->width() / 5, histogram->height() / 2);
    QTest::mousePress(histogram, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(histogram, Qt::LeftButton, Qt::NoModifier, at);
    waitForReading();
    EXPECT_NEAR(form->reading()->threshold, histogram->levelAt(at.x()), 1.0 / histogram->width())
        << "the level under the pointer, to a pixel";
    EXPECT_NE(form->SummaryLabel->text().indexOf("(by hand)"), -1);
    EXPECT_NE(readBits(), truth.bits) << "a threshold among the dark cells reads some of them as 1s";

    // Automatic gives back the threshold found before the hand choice, and the true bits with it.
    QTest::mouseClick(form->AutoThresholdButton, Qt::LeftButton);
    waitForReading();
    EXPECT_DOUBLE_EQ(form->reading()->threshold, automatic);
    EXPECT_EQ(readBits(), truth.bits);
}

TEST_F(PhotoFormTest, TheDoubtfulCellsAreListedAndNextDoubtfulShowsEachInTurn) {
    zandrel::testing::SyntheticDie die = smallDie();
    // Noise at 0.25 leaves some cells near the threshold, enough for more than one doubtful cell.
    die.noise = 0.25;
    openPhotoOf(die);
    typeCorners(truth.corners);
    const photo::PhotoReading& reading = *form->reading();
    ASSERT_GT(reading.doubtful, 1);
    // The list shows at most kListedDoubtful cells, however many the reading marked.
    EXPECT_EQ(form->DoubtfulList->count(), std::min<int64_t>(reading.doubtful, TPhotoForm::kListedDoubtful));
    // Each listed cell is one the reading marked doubtful.
    for (int row = 0; row < form->DoubtfulList->count(); ++row) {
        const QListWidgetItem* item = form->DoubtfulList->item(row);
        // Each item stores its row in UserRole and its column in UserRole + 1; row * 24 + column
        // indexes the reading's cells.
        const auto cell =
            item->data(Qt::UserRole).toLongLong() * die.cols + item->data(Qt::UserRole + 1).toLongLong();
        EXPECT_TRUE(reading.cells[static_cast<size_t>(cell)] & CELL_SELECTED) << item->text().toStdString();
    }
    EXPECT_EQ(form->NextDoubtfulButton->shortcut(), QKeySequence(Qt::Key_F3));
    // Each press of Next doubtful moves to the next row of the list: 0, then 1.
    QTest::mouseClick(form->NextDoubtfulButton, Qt::LeftButton);
    EXPECT_EQ(form->DoubtfulList->currentRow(), 0);
    QTest::mouseClick(form->NextDoubtfulButton, Qt::LeftButton);
    EXPECT_EQ(form->DoubtfulList->currentRow(), 1);
}

TEST_F(PhotoFormTest, RefineFitBringsCornersGivenOffTogetherBackAndCancelLeavesThemAsTheyWere) {
    openPhotoOf(smallDie());
    photo::Corners off = truth.corners;
    // All four corners are shifted by (3, 2), a whole grid moved off together.
    for (photo::Point& corner : off) {
        corner.x += 3;
        corner.y += 2;
    }
    typeCorners(off);

    // Cancelled at once: the worker stops at its first step and the fit stays.
    QTest::mouseClick(form->RefineButton, Qt::LeftButton);
    EXPECT_TRUE(form->CancelButton->isEnabled());
    // Cancel is pressed while the refinement runs; the corners are then as typed, to the hundredth
    // shown.
    QTest::mouseClick(form->CancelButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->busy(); }, 20000));
    EXPECT_EQ(form->StatusLabel->text(), "Stopped. The fit is as it was.");
    EXPECT_EQ(cornersText(form->corners()), cornersText(off));

    QTest::mouseClick(form->RefineButton, Qt::LeftButton);
    waitForReading();
    const double pitch = smallDie().pitch;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT(distance(form->corners()[i], truth.corners[i]), 0.1 * pitch) << i;
    EXPECT_EQ(readBits(), truth.bits);
    EXPECT_NE(form->StatusLabel->text().indexOf("Refined: the corners moved"), -1);
}

TEST_F(PhotoFormTest, APhotoThatCannotBeReadIsReportedAndTheWindowStaysUsable) {
    start();
    // The file has a .png name but no image data, so the open fails.
    writeFile("broken.png", "not a photo at all");
    main->Openphoto1->trigger();
    form = main->findChild<TPhotoForm*>("PhotoForm");
    ASSERT_NE(form, nullptr);
    dialogs.fileAnswers.push_back(path("broken.png"));
    QTest::mouseClick(form->OpenPhotoButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->busy(); }, 20000));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("broken.png"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(form->PhotoLabel->text(), "No photo");
    QTest::mouseClick(form->ReadBitsButton, Qt::LeftButton);
    // Read bits is greyed with no reading, so the click adds no box.
    EXPECT_EQ(dialogs.boxes.size(), 1u) << "Read bits is greyed without a reading";
}

TEST_F(PhotoFormTest, AfterReadBitsTheCellsAndThePhotoShowEachOther) {
    zandrel::testing::SyntheticDie die = smallDie();
    die.noise = 0.25;  // some doubtful cells for F3 to walk to
    openPhotoOf(die);
    typeCorners(truth.corners);
    QTest::mouseClick(form->ReadBitsButton, Qt::LeftButton);
    ASSERT_GT(form->reading()->doubtful, 0);

    // A click on a cell of the photo centres and outlines it in the bit view.
    PhotoView* view = form->View;
    // Showing cell (0, 0) zooms in far enough for a click to land on a single cell.
    view->showCell(0, 0);  // close enough to click single cells
    const photo::PhotoGrid grid(photo::GridShape{die.cols, die.rows, die.colGroups, {}}, form->corners(),
                                truth.plane.width, truth.plane.height);
    // Row 2, column 3 of 24 columns is cell 2 * 24 + 3 = 51 in the bit view.
    const QPointF at = view->widgetOf(grid.cellCentre(2, 3));
    sendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(main->BitImageEnView->overlayCells(), std::vector<int32_t>{2 * 24 + 3});

    // The pointer over a cell of the bit view marks it on the photo.
    const CellRect r =
        CellGeometry(main->document().layout(), main->document().ShownCellCount()).rect(5 * 24 + 7);
    const QPoint p = clientOf((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    main->BitImageEnView->OnMouseMove(p.x(), p.y());
    EXPECT_TRUE(form->CellLabel->text().startsWith("Row 5, column 7: sample "))
        << form->CellLabel->text().toStdString();

    // F3 in the main window goes on from the cell clicked to the next doubtful one, in both views.
    const std::vector<uint8_t>& cells = form->reading()->cells;
    // The search starts after the clicked cell 51 and wraps at the end of the cells to the first
    // doubtful one.
    size_t next = 2 * 24 + 4;
    while (!(cells[next % cells.size()] & CELL_SELECTED)) ++next;
    next %= cells.size();
    main->Nextdifference1->trigger();
    const QString shown = form->CellLabel->text();
    EXPECT_TRUE(shown.startsWith(QString("Row %1, column %2: ").arg(next / 24).arg(next % 24)) &&
                shown.endsWith(", doubtful"))
        << shown.toStdString() << ", cell " << next;
}

TEST_F(PhotoFormTest, AProjectKeepsThePhotoAndItsFitAndShowsThemAgainWhenOpened) {
    openPhotoOf(smallDie());
    typeCorners(truth.corners);
    // An ambiguity typed with Return starts a new reading, so the project has it to keep.
    form->AmbiguityEdit->setText("0.125");
    QTest::keyClick(form->AmbiguityEdit, Qt::Key_Return);
    waitForReading();
    QTest::mouseClick(form->ReadBitsButton, Qt::LeftButton);
    const std::vector<uint8_t> read = cellsNow();
    savedProject("read.bit");
    closeWindows();

    // Opening the project at start brings the photo window back with its fit, its fields and the
    // same reading.
    start(path("read.bit"));
    form = main->findChild<TPhotoForm*>("PhotoForm");
    ASSERT_NE(form, nullptr) << "the photo window opens with the project";
    EXPECT_TRUE(form->isVisible());
    waitForReading();
    EXPECT_EQ(cellsNow(), read);
    EXPECT_EQ(cornersText(form->corners()), cornersText(truth.corners));
    EXPECT_EQ(form->ColsEdit->text(), "24");
    EXPECT_EQ(form->RowsEdit->text(), "16");
    EXPECT_EQ(form->ColGroupsEdit->text(), "8:1.5");
    EXPECT_EQ(form->AmbiguityEdit->text(), "0.125");
    EXPECT_NE(form->SummaryLabel->text().indexOf("(automatic)"), -1) << "a threshold found is found again";
    EXPECT_EQ(form->reading()->cells, read) << "the same reading, doubtful cells and all";
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    closeWindows();

    // Without its photo the project still opens; the fit stays with it when saved again.
    std::filesystem::remove(path("die.png"));
    start(path("read.bit"));
    EXPECT_EQ(cellsNow(), read);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("die.png"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_NE(dialogs.boxes[0].text.find("cannot be found"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(main->findChild<TPhotoForm*>("PhotoForm"), nullptr);
    EXPECT_NE(savedProject("again.bit").find("[PhotoFit]\nPhoto = die.png\nCols = 24\n"), std::string::npos);
}

TEST_F(PhotoFormTest, WhileTheGridMovesTheCellsInSightShowTheirBitsBeforeTheWorkerHasReadThemAll) {
    openPhotoOf(smallDie());
    typeCorners(truth.corners);
    // Zoomed in so that every cell in sight is drawn with its bit mark.
    form->View->showCell(0, 0);  // close enough for every cell in sight to be marked
    const QImage before = form->View->grab().toImage();
    // The grid one pitch to the right: each cell in sight now stands on its right neighbour.
    const double pitch = smallDie().pitch;
    // Moving each corner one pitch right puts every cell in sight on its right neighbour's place.
    for (int i = 0; i < 4; ++i) form->moveCorner(i, form->corners()[i].x + pitch, form->corners()[i].y);
    // Grabbed at once, before the worker can send its reading; it must already match the grab
    // taken after the reading.
    const QImage moving = form->View->grab().toImage();
    waitForReading();
    const QImage read = form->View->grab().toImage();
    EXPECT_NE(read, before);
    EXPECT_EQ(moving, read) << "the bits in sight were read before the worker's reading came";
}

TEST_F(PhotoFormTest, CancelGreyedUnderTheFocusChoosesNoDoubtfulCell) {
    zandrel::testing::SyntheticDie die = smallDie();
    die.noise = 0.25;
    openPhotoOf(die);
    typeCorners(truth.corners);
    ASSERT_GT(form->DoubtfulList->count(), 0);
    // The window must be active for the focus placed on Cancel to take effect.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::mouseClick(form->RefineButton, Qt::LeftButton);
    form->CancelButton->setFocus();
    // Cancel turns grey once the run stops while it still has the focus. The checks show that no
    // row of the doubtful list was chosen and no cell was shown.
    QTest::mouseClick(form->CancelButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->busy(); }, 20000));
    EXPECT_EQ(form->DoubtfulList->currentRow(), -1) << "no doubtful cell was chosen";
    EXPECT_EQ(form->CellLabel->text(), "") << "nor shown on the photo";
}

TEST_F(PhotoFormTest, AnotherChannelThatCannotBeOpenedLeavesThePhotoItsChannelAndItsReading) {
    openPhotoOf(smallDie());
    typeCorners(truth.corners);
    // The file is overwritten so that reopening it for another channel fails.
    writeFile("die.png", "no longer a photo");
    form->ChannelBox->setCurrentText("red");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->busy(); }, 20000));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // After the failure the channel box goes back to luma. The reading still matches the photo
    // shown, so Read bits stays enabled.
    EXPECT_EQ(form->ChannelBox->currentText(), "luma");
    EXPECT_TRUE(form->readingCurrent());
    EXPECT_TRUE(form->ReadBitsButton->isEnabled()) << "the reading shown is still that of the photo shown";
    EXPECT_EQ(readBits(), truth.bits);
}

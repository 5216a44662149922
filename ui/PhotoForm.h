#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/photo/PhotoFitSection.h"
#include "core/photo/PhotoGrid.h"
#include "core/photo/PhotoReading.h"
#include "ui/Dialogs.h"
#include "ui/PhotoWork.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zandrel {

class PhotoHistogram;
class PhotoView;

/// The cells a reading gives the document, and the layout they are read with.
struct PhotoCells {
    /// CELL_VALUE for a 1, CELL_SELECTED for a doubtful cell, row by row.
    std::vector<uint8_t> cells;
    int32_t bitsPerRow = 0;
    int32_t bitsPerOutput = 0;
    /// The photo and the fit the cells were read with, for the project to keep.
    photo::PhotoFitRecord fit;
};

/// The "Read from photo" window: the die photo with the grid over it, its four corners dragged
/// into place, the array's rows, columns and groups, how the cells are sampled, the histogram of
/// the samples with the threshold, and the doubtful cells to review. Every change reads the photo
/// again on a worker over copies, so the window never waits; "Read bits" hands the reading to the
/// owner, which makes it the document's. The window never changes the document itself.
class TPhotoForm : public QWidget {
    Q_OBJECT

public:
    struct Owner {
        /// Makes the reading the document's cells and layout.
        std::function<void(const PhotoCells&)> apply;
        /// Shows the cell at `row`, `col` of the array in the owner's view of the cells.
        std::function<void(int64_t row, int64_t col)> showCell;
    };

    TPhotoForm(Dialogs& dialogs, Owner owner, QWidget* parent = nullptr);
    ~TPhotoForm() override;

    QPushButton* OpenPhotoButton;
    QLabel* PhotoLabel;
    QLineEdit* ColsEdit;
    QLineEdit* RowsEdit;
    /// "SIZE:GAP", or empty for none.
    QLineEdit* ColGroupsEdit;
    QLineEdit* RowGroupsEdit;
    /// The corner cells' centres, "X0,Y0;X1,Y1;X2,Y2;X3,Y3", as the handles place them.
    QLineEdit* CornersEdit;
    QComboBox* ChannelBox;
    /// Pixels; empty for a quarter of each cell's pitch.
    QLineEdit* SampleRadiusEdit;
    /// Empty for 10 % of the distance between the class means.
    QLineEdit* AmbiguityEdit;
    QCheckBox* DarkIsOneBox;
    PhotoHistogram* Histogram;
    QPushButton* AutoThresholdButton;
    QPushButton* RefineButton;
    QPushButton* CancelButton;
    QProgressBar* WorkProgressBar;
    QLabel* StatusLabel;
    QLabel* SummaryLabel;
    /// The cell marked on the photo: where it is, its sample and its bit.
    QLabel* CellLabel;
    QListWidget* DoubtfulList;
    QPushButton* NextDoubtfulButton;
    QPushButton* ReadBitsButton;
    PhotoView* View;

    /// Doubtful cells listed at most; the view and the document's selection have them all.
    static constexpr int kListedDoubtful = 1000;

    /// Chooses a photo in an open dialog and opens it.
    void OpenPhotoButtonClick();
    /// Opens the photo at `path` on the worker.
    void openPhoto(const std::string& path);
    void RefineButtonClick();
    void CancelButtonClick();
    void AutoThresholdButtonClick();
    /// Selects the next doubtful cell of the list, which shows it on the photo.
    void NextDoubtfulButtonClick();
    /// Hands the reading to the owner; refused while it is not up to date.
    void ReadBitsButtonClick();
    /// Moves corner `index` (0 top-left, then clockwise) to photo point (x, y).
    void moveCorner(int index, double x, double y);
    /// Chooses the threshold by hand.
    void chooseThreshold(double level);
    /// Takes the fields, corners and threshold of `fit` and opens its photo.
    void showFit(const photo::PhotoFitRecord& fit);
    /// Centres the photo on the cell at `row`, `col` and marks it.
    void showCell(int64_t row, int64_t col) const;
    /// Marks the cell at `row`, `col` where it is on the photo.
    void markCell(int64_t row, int64_t col) const;

    bool busy() const { return worker_.running(); }
    /// Whether the reading shown is that of the fields and corners as they are now.
    bool readingCurrent() const { return readingCurrent_; }
    const std::optional<photo::PhotoReading>& reading() const { return reading_; }
    const photo::Corners& corners() const { return corners_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    /// Work waiting for the running work to end, the larger asking for more: Classify reads the
    /// bits again from the samples taken, Read samples the cells again, Refine moves the fit first.
    enum class Pending { None, Classify, Read, Refine };

    void buildControls();
    void bindCommands();
    /// Something the reading depends on changed: read again now, or once the running work ends.
    /// A change of how samples become bits (Classify) takes the samples already taken.
    void scheduleReading(Pending what = Pending::Read);
    /// The fit the reading shown was made with, for the project to keep.
    photo::PhotoFitRecord fitOfReading() const;
    /// The request the fields spell; none (with the reason shown) when they spell none.
    std::optional<PhotoReadRequest> readRequest();
    /// Reads the cells in sight at once, as a foretaste of the worker's reading.
    void previewCellsInSight();
    void workEnded(const std::shared_ptr<const PhotoOutcome>& outcome);
    void photoOpened(const PhotoOutcome& outcome);
    void readingMade(const PhotoOutcome& outcome);
    void showReading();
    void showCorners();
    void showMarkedCell(int64_t row, int64_t col);
    void showRunning(bool running);
    void enableButton(QPushButton* button, bool enabled);
    void pollProgress();

    Dialogs& dialogs_;
    Owner owner_;
    PhotoWorker worker_;
    QTimer pollTimer_;
    DialogStart photoDialog_;

    std::string photoPath_;
    std::shared_ptr<const photo::PhotoPlane> plane_;
    /// The channel box's entry for the plane shown, and for the photo being opened.
    int planeChannel_ = 0;
    int openingChannel_ = 0;
    photo::Corners corners_{};
    bool hasCorners_ = false;
    /// Corners that the photo being opened takes instead of a new photo's starting ones.
    std::optional<photo::Corners> cornersOfOpening_;
    std::optional<double> manualThreshold_;
    std::optional<photo::PhotoReading> reading_;
    photo::GridShape readShape_;
    bool readingCurrent_ = false;
    /// Whether the reading's samples are those of the photo, fit and sampling fields as they are now.
    bool samplesCurrent_ = false;
    Pending pending_ = Pending::None;
};

}  // namespace zandrel

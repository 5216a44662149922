#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/Document.h"
#include "core/LayoutSolver.h"
#include "ui/Dialogs.h"
#include "ui/KnownBytesInput.h"
#include "ui/LayoutSearch.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace zandrel {

/// The "Find layout" window: the user enters bytes the export is known to hold, chooses the word
/// widths and transforms to try, and searches; the search runs on a worker over a copy of the
/// cells while the window stays responsive. A result chosen in the list shows its bytes; Apply
/// hands it to the owner, which makes it the document's layout. The window never changes the
/// document itself, and closing it (which only hides it) stops a running search.
class TFindLayoutForm : public QWidget {
    Q_OBJECT

public:
    /// What the window needs from the window that owns the document.
    struct Owner {
        /// The layout the layout edits spell.
        std::function<Layout()> readLayout;
        /// Makes a realized candidate the document's content and layout.
        std::function<void(const RealizedCandidate&)> apply;
    };

    TFindLayoutForm(const Document& document, Dialogs& dialogs, Owner owner, QWidget* parent = nullptr);
    ~TFindLayoutForm() override;

    /// Known bytes at addresses: address, hex, mask.
    QTableWidget* KnownBytesGrid;
    /// Bytes that appear anywhere: a text, hex digits, or both.
    QTableWidget* AnywhereGrid;
    /// The word widths to try, kWordBits in order.
    std::vector<QCheckBox*> WordBitsBoxes;
    /// The transforms to try, AllGridTransforms in order without MsbFirst.
    std::vector<QCheckBox*> TransformBoxes;
    /// Each transform also after msbfirst, as dumps written most significant bit first need.
    QCheckBox* MsbFirstBox;
    /// The scripts of the layout library are tried too.
    QCheckBox* LibraryBox;
    QPushButton* SearchButton;
    QPushButton* CancelButton;
    QProgressBar* SearchProgressBar;
    QLabel* NotesLabel;
    /// Score, exact, free outputs, description, first bytes as hex and as characters.
    QTableWidget* ResultsGrid;
    /// The chosen result's bytes, as the byte view would show them.
    QPlainTextEdit* PreviewMemo;
    /// Says when the preview holds only the start of a longer export.
    QLabel* PreviewNoteLabel;
    QPushButton* ApplyButton;

    static constexpr int32_t kWordBits[] = {4, 8, 12, 16, 24, 32};
    /// Candidates asked of the solver.
    static constexpr int32_t kTop = 50;

    /// Replaces the search function (SolveLayout at first); for tests.
    void setSolver(LayoutSolverFunction solve) { solve_ = std::move(solve); }

    /// Reads the input, refuses what cannot be read with a message, and starts the search.
    void SearchButtonClick();
    /// Asks the running search to stop; it ends with the candidates found so far.
    void CancelButtonClick();
    /// Makes the chosen result the document's layout.
    void ApplyButtonClick();
    /// Shows the chosen result's bytes.
    void ResultsGridSelect();

    bool searching() const { return search_.running(); }
    /// The result chosen in the list, if any.
    const FoundLayout* chosenLayout() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void bindCommands();
    std::vector<KnownBytesRow> knownRows() const;
    std::vector<AnywhereRow> anywhereRows() const;
    /// The space the boxes choose; an empty optional after a refusal was shown.
    std::optional<SolverSpace> chosenSpace();
    void showRunning(bool running);
    void pollProgress();
    void searchEnded(const std::shared_ptr<const LayoutSearchOutcome>& outcome);
    void showResults();
    void clearResults();

    const Document& document_;
    Dialogs& dialogs_;
    Owner owner_;
    LayoutSolverFunction solve_;
    LayoutSearch search_;
    QTimer pollTimer_;
    /// The cell values the shown results were found for, and what they were realized over.
    std::vector<uint8_t> searchedValues_;
    Layout searchedLayout_;
    ExportOptions searchedOptions_;
    std::shared_ptr<const LayoutSearchOutcome> outcome_;
    int32_t unreadScripts_ = 0;
};

}  // namespace zandrel

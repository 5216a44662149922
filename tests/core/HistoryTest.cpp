#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/CellOps.h"
#include "core/History.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

/// Runs `command` on `doc` with its journal open and records it in `history` as `name`.
template <class Command>
void recordStep(Document& doc, History& history, const std::string& name, Command command) {
    doc.openJournal();
    command(doc);
    history.record(name, doc.closeJournal());
}

}  // namespace

TEST(HistoryTest, UndoAndRedoWalkTheStepsAndNameThem) {
    Document doc = DocumentWith(std::vector<uint8_t>(64, 0), {});
    doc.ReadLayoutParams(RowLayout(8, 1));
    History history;
    const auto start = HeldCells(doc);
    recordStep(doc, history, "Select all", [](Document& d) { SelectAllCells(d); });
    const auto selected = HeldCells(doc);
    recordStep(doc, history, "Set Bit", [](Document& d) { SetCell(d, 5, CELL_VALUE); });
    recordStep(doc, history, "Nothing", [](Document&) {});  // no edit, no step
    EXPECT_EQ(history.undoName(), "Set Bit");

    EXPECT_TRUE(history.undo(doc) == false);  // no layout edit in it
    EXPECT_EQ(HeldCells(doc), selected);
    EXPECT_EQ(history.redoName(), "Set Bit");
    history.undo(doc);
    EXPECT_EQ(HeldCells(doc), start);
    EXPECT_FALSE(history.canUndo());
    history.redo(doc);
    EXPECT_EQ(HeldCells(doc), selected);

    // A new step forgets what could be redone.
    recordStep(doc, history, "Invert selected bits", [](Document& d) { InvertSelectedCells(d); });
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoName(), "Invert selected bits");
}

TEST(HistoryTest, TheOldestStepsGoBeyondTheLimitButTheNewestStays) {
    Document doc = DocumentWith(std::vector<uint8_t>(10000, 0), {});
    doc.ReadLayoutParams(RowLayout(100, 1));
    History history(50000);  // room for about two steps of 10000 cells (before and after)
    for (int k = 0; k < 6; ++k)
        recordStep(doc, history, "Step " + std::to_string(k), [](Document& d) { InvertCellValues(d); });
    EXPECT_LE(history.bytes(), 50000u);
    EXPECT_EQ(history.steps(), 2u);
    EXPECT_EQ(history.undoName(), "Step 5");

    History tiny(10);
    recordStep(doc, tiny, "Large", [](Document& d) { InvertCellValues(d); });
    EXPECT_TRUE(tiny.canUndo()) << "the command just done can always be undone";
}

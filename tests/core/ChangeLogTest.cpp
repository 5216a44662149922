#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ExportTestSupport.h"
#include "core/CellOps.h"
#include "core/ChangeLog.h"
#include "core/Document.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

/// 100 cells in rows of 10, the layout read for them.
Document RowsDocument() {
    Document doc = DocumentWithCells(100);
    doc.ReadLayoutParams(RowLayout(10, 2));
    return doc;
}

}  // namespace

TEST(ChangeLogTest, StartsWithEverythingAndGathersCellEditsAfterAClear) {
    Document doc = RowsDocument();
    ChangeLog log(doc);
    EXPECT_TRUE(log.everything());
    EXPECT_TRUE(log.cells().empty());
    EXPECT_EQ(log.cellCount(), 0);

    // While everything is to be redone, cell edits add nothing.
    SetCells(doc, 3, {1, 1});
    EXPECT_TRUE(log.everything());
    EXPECT_TRUE(log.cells().empty());

    log.clear();
    EXPECT_FALSE(log.everything());
    EXPECT_TRUE(log.cells().empty());
    EXPECT_EQ(log.cellCount(), 0);

    SetCells(doc, 3, {0, 0, 1, 1});
    const CellChange column = ApplyPointerAction(doc, PointerAction::SelectColumn, 14, 1);
    ASSERT_EQ(column, (CellChange{4, 10, 10}));
    ApplyPointerAction(doc, PointerAction::SelectBit, 99, 2);  // touches cell 99, though it is clear already
    EXPECT_TRUE(ApplyPointerAction(doc, PointerAction::SelectBit, 100, 1).empty());  // touches nothing
    EXPECT_FALSE(log.everything());
    EXPECT_EQ(log.cells(), (CellChangeList{CellChange::range(3, 4), column, CellChange::range(99, 1)}));
    EXPECT_EQ(log.cellCount(), 4 + 10 + 1);  // cell 4 twice

    // A revert is a change of the same cells.
    DocumentEdit edit = CellsEdit{CellChange::range(50, 5), {1, 1, 1, 1, 1}, {}};
    doc.apply(edit);
    log.clear();
    doc.revert(edit);
    EXPECT_EQ(log.cells(), CellChangeList{CellChange::range(50, 5)});
    EXPECT_EQ(log.cellCount(), 5);

    // The same layout read again is no change at all.
    log.clear();
    doc.ReadLayoutParams(RowLayout(10, 2));
    EXPECT_FALSE(log.everything());
    EXPECT_TRUE(log.cells().empty());
}

TEST(ChangeLogTest, ALayoutOptionsOrReplaceEditMeansEverything) {
    const struct {
        const char* what;
        std::function<void(Document&)> change;
    } cases[] = {
        {"layout reading", [](Document& doc) { doc.ReadLayoutParams(RowLayout(20, 2)); }},
        {"layout fields", [](Document& doc) { SetLayoutFields(doc, doc.layoutFields()); }},
        {"options", [](Document& doc) { ChangeOptions(doc, [](ExportOptions& o) { o.EndianMode = 0; }); }},
        {"same options", [](Document& doc) { ChangeOptions(doc, [](ExportOptions&) {}); }},
        {"replacement", [](Document& doc) { ReplaceCells(doc, std::vector<uint8_t>(7, 1)); }},
        {"replacement by the same cells", [](Document& doc) { ReplaceCells(doc, HeldCells(doc)); }},
    };
    for (const auto& c : cases) {
        Document doc = RowsDocument();
        ChangeLog log(doc);
        log.clear();
        SelectAllCells(doc);
        ASSERT_EQ(log.cellCount(), 100);
        c.change(doc);
        EXPECT_TRUE(log.everything()) << c.what;
        EXPECT_TRUE(log.cells().empty()) << c.what;
        EXPECT_EQ(log.cellCount(), 0) << c.what;
        // Cell edits after it add nothing to everything.
        SetCell(doc, 0, CELL_VALUE);
        EXPECT_TRUE(log.everything()) << c.what;
        EXPECT_TRUE(log.cells().empty()) << c.what;
    }
}

TEST(ChangeLogTest, EachLogFollowsItsOwnDocumentUntilItGoes) {
    Document doc = RowsDocument();
    ChangeLog first(doc);
    {
        ChangeLog second(doc);
        first.clear();
        second.clear();
        SetCell(doc, 5, CELL_VALUE);
        EXPECT_EQ(first.cellCount(), 1);
        EXPECT_EQ(second.cellCount(), 1);
    }
    // The log that went no longer listens; the other still does.
    SetCell(doc, 6, CELL_VALUE);
    EXPECT_EQ(first.cells(), (CellChangeList{CellChange::range(5, 1), CellChange::range(6, 1)}));

    Document copy = doc;  // a copy takes no observers along
    SetCell(copy, 7, CELL_VALUE);
    EXPECT_EQ(first.cellCount(), 2);
}

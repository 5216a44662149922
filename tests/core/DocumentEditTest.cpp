// The edits a document takes: each applied edit carries what it replaced, so reverting the edits
// in reverse order walks the document back through every state it had; each change is counted
// and told to the observers; an edit the document cannot take changes nothing.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ExportTestSupport.h"
#include "GridTransformSupport.h"
#include "core/CellOps.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "core/OutputBitOrder.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

using Kind = DocumentChange::Kind;

/// Records the changes a document tells, and the state the document had when it told them.
struct Listener {
    explicit Listener(Document& doc) {
        doc.subscribe([this, &doc](const DocumentChange& change) {
            told.push_back(change);
            seen.push_back(StateOf(doc));
        });
    }
    void clear() {
        told.clear();
        seen.clear();
    }
    std::vector<DocumentChange> told;
    std::vector<DocumentState> seen;
};

/// The kind of change applying `edit` tells.
Kind KindOf(const DocumentEdit& edit) {
    static constexpr Kind kinds[] = {Kind::Cells, Kind::Layout, Kind::Options, Kind::Replaced,
                                     Kind::Replaced};
    return kinds[edit.index()];
}

/// An edit and the state the document must have once it is applied.
struct PlannedEdit {
    std::string what;
    DocumentEdit edit;
    DocumentState after;
};

/// Makes random edits of every kind for a document, the cell edits through the real cell
/// operations (run on a copy, whose result becomes a cells edit) and directly.
class EditMaker {
public:
    explicit EditMaker(uint32_t seed) : random_(seed) {}

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::vector<uint8_t> randomCells(int32_t count) {
        std::vector<uint8_t> cells(static_cast<size_t>(count));
        for (uint8_t& cell : cells)
            cell = static_cast<uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : pick(0, 1) * 5);
        return cells;
    }

    Layout randomLayout() {
        return Layout{pick(-2, 9), pick(-2, 9), pick(-1, 4), pick(-1, 6), pick(-10, 70), pick(-3, 9)};
    }

    ExportOptions randomOptions() {
        ExportOptions options;
        options.EndianMode = pick(0, 2);
        options.ReverseOutputs = pick(0, 1);
        options.ReverseWithinOutCol = pick(0, 3);
        options.ROMLayout = static_cast<int8_t>(pick(-128, 127));
        const int32_t outputs = pick(1, 40);
        std::shuffle(options.OutputBitOrder.begin(), options.OutputBitOrder.begin() + outputs, random_);
        if (pick(0, 3) == 0) options.OutputBitOrder[static_cast<size_t>(pick(0, 1023))] = pick(-9, 5000);
        return options;
    }

    /// The next edit for `doc` as it stands.
    PlannedEdit next(const Document& doc) {
        const DocumentState now = StateOf(doc);
        switch (pick(0, 12)) {
            case 0:
                return throughOperation(doc, "select all", SelectAllCells);
            case 1:
                return throughOperation(doc, "unselect all", UnselectAllCells);
            case 2:
                return throughOperation(doc, "invert selected", InvertSelectedCells);
            case 3:
                return throughOperation(doc, "invert values", InvertCellValues);
            case 4:
            case 5: {
                const auto action = static_cast<PointerAction>(pick(0, 3));
                const int32_t hit = pick(-2, doc.ShownCellCount() + 1);
                const int32_t dragMode = pick(0, 3);
                return throughOperation(doc, "pointer action", [=](Document& d) {
                    return ApplyPointerAction(d, action, hit, dragMode);
                });
            }
            case 6: {
                std::string pattern;
                for (int i = pick(1, 4); i > 0; --i) pattern += "0123456789abcdef"[pick(0, 15)];
                return throughOperation(doc, "pattern " + pattern, [pattern](Document& d) {
                    return SelectPatternColumns(d, PatternBits(pattern));
                });
            }
            case 7:
                if (doc.BinDataLen() > 0) return rawCells(doc);
                [[fallthrough]];
            case 8: {
                // The layout reading, run on a copy: its fields become a layout edit.
                Document copy = doc;
                try {
                    copy.ReadLayoutParams(randomLayout());
                } catch (const DivisionByZero&) {
                    // The six values are taken even so.
                }
                DocumentState after = now;
                after.layout = copy.layoutFields();
                return {"layout reading", LayoutEdit{copy.layoutFields(), {}}, after};
            }
            case 9: {
                LayoutFields fields{randomLayout(), pick(-5, 80), pick(-20, doc.BinDataLen() + 20)};
                DocumentState after = now;
                after.layout = fields;
                return {"layout fields", LayoutEdit{fields, {}}, after};
            }
            case 10: {
                ExportOptions options = randomOptions();
                DocumentState after = now;
                after.options = options;
                return {"options", OptionsEdit{options, {}}, after};
            }
            case 11:
                if (doc.BinDataLen() > 0) return transform(doc);
                [[fallthrough]];
            default: {
                std::vector<uint8_t> cells = randomCells(pick(0, 3) == 0 ? pick(0, 8) : pick(50, 700));
                ExportOptions options = pick(0, 1) ? randomOptions() : doc.options();
                DocumentState after{cells, now.layout, options};
                return {"replacement", ReplaceEdit{std::move(cells), std::move(options)}, after};
            }
        }
    }

private:
    /// The cells edit that `operation` makes on `doc`: the region it reports, with the flags it
    /// leaves there. The state after is the copy's: the region must hold every change it made.
    PlannedEdit throughOperation(const Document& doc, std::string what,
                                 const std::function<CellChange(Document&)>& operation) {
        Document copy = doc;
        CellChange where;
        try {
            where = operation(copy);
        } catch (const DivisionByZero&) {
            what += " (refused)";
        }
        CellsEdit edit{where, {}, {}};
        for (int32_t k = 0; k < where.count; ++k)
            edit.after.push_back(copy.Cells()[static_cast<size_t>(where.cell(k))]);
        return {std::move(what), std::move(edit), StateOf(copy)};
    }

    /// New flags for a random range or a random run of cells a stride apart, up or down.
    PlannedEdit rawCells(const Document& doc) {
        const int32_t n = doc.BinDataLen();
        const int32_t strides[] = {1, 1, 2, 3, 17, -1, -4, std::max(doc.BitsPerRow(), 1)};
        const int32_t stride = strides[pick(0, 7)];
        const int32_t first = pick(0, n - 1);
        const int32_t room = stride > 0 ? (n - 1 - first) / stride + 1 : first / -stride + 1;
        const int32_t count = pick(1, std::min(room, 300));
        CellsEdit edit{CellChange{first, count, stride}, randomCells(count), {}};
        DocumentState after = StateOf(doc);
        for (int32_t k = 0; k < count; ++k)
            after.cells[static_cast<size_t>(edit.where.cell(k))] = edit.after[static_cast<size_t>(k)];
        return {"cells", std::move(edit), std::move(after)};
    }

    /// A transform of the grid in rows of a width that divides the cell count.
    PlannedEdit transform(const Document& doc) {
        const int32_t n = doc.BinDataLen();
        std::vector<int32_t> widths;
        for (int32_t w = 1; w <= n; ++w)
            if (n % w == 0) widths.push_back(w);
        const int32_t width = widths[static_cast<size_t>(pick(0, static_cast<int>(widths.size()) - 1))];
        const auto transforms = AllGridTransforms();
        GridTransform transform =
            transforms[static_cast<size_t>(pick(0, static_cast<int>(transforms.size()) - 1))];
        if (transform == GridTransform::MsbFirst && n % 8 != 0) transform = GridTransform::Rot90;
        DocumentState after = StateOf(doc);
        after.cells = TransformGrid(doc.Cells(), width, transform).cells;
        return {"transform " + std::string(GridTransformName(transform)), TransformEdit{transform, width},
                after};
    }

    std::mt19937 random_;
};

/// A document with cells, a layout read for them and options of its own.
Document StartDocument(EditMaker& maker) {
    Document doc = DocumentWith(maker.randomCells(400), maker.randomOptions());
    doc.ReadLayoutParams(RowLayout(24, 3));
    return doc;
}

}  // namespace

TEST(DocumentEditTest, RevertingEveryEditInReverseOrderRestoresEveryState) {
    EditMaker maker(20240917);
    Document doc = StartDocument(maker);
    Listener listener(doc);
    std::vector<DocumentEdit> applied;
    std::vector<DocumentState> states = {StateOf(doc)};

    for (int step = 0; step < 600; ++step) {
        PlannedEdit planned = maker.next(doc);
        const std::string what = "step " + std::to_string(step) + ", " + planned.what;
        const bool noCells = std::holds_alternative<CellsEdit>(planned.edit) &&
                             std::get<CellsEdit>(planned.edit).where.empty();
        const uint64_t revision = doc.revision();
        listener.clear();

        doc.apply(planned.edit);

        ASSERT_EQ(StateOf(doc), planned.after) << what;
        if (noCells) {
            // An edit of no cells changes nothing; whatever it tells must match the count.
            ASSERT_EQ(listener.told.size(), doc.revision() - revision) << what;
        } else {
            ASSERT_EQ(doc.revision(), revision + 1) << what;
            ASSERT_EQ(listener.told.size(), 1u) << what;
            const DocumentChange& change = listener.told[0];
            EXPECT_EQ(change.kind, KindOf(planned.edit)) << what;
            EXPECT_EQ(change.revision, doc.revision()) << what;
            EXPECT_EQ(listener.seen[0], planned.after) << what << ": told before the change was made";
            if (change.kind == Kind::Cells) {
                EXPECT_EQ(change.cells, std::get<CellsEdit>(planned.edit).where) << what;
            }
        }
        applied.push_back(std::move(planned.edit));
        states.push_back(StateOf(doc));

        if (step % 7 == 0) {
            // An edit the document refuses on the way leaves no trace.
            DocumentEdit outside = CellsEdit{CellChange::range(doc.BinDataLen(), 1), {CELL_VALUE}, {}};
            const uint64_t kept = doc.revision();
            ASSERT_THROW(doc.apply(outside), Error) << what;
            ASSERT_EQ(StateOf(doc), states.back()) << what;
            ASSERT_EQ(doc.revision(), kept) << what;
        }
    }

    for (size_t i = applied.size(); i-- > 0;) {
        const uint64_t revision = doc.revision();
        listener.clear();
        doc.revert(applied[i]);
        ASSERT_EQ(StateOf(doc), states[i]) << "reverting edit " << i;
        // A revert is a change like any other: the picture and the export must follow it.
        const CellsEdit* cells = std::get_if<CellsEdit>(&applied[i]);
        if (cells != nullptr && cells->where.empty()) continue;
        ASSERT_EQ(doc.revision(), revision + 1) << "reverting edit " << i;
        ASSERT_EQ(listener.told.size(), 1u) << "reverting edit " << i;
        EXPECT_EQ(listener.told[0].kind, KindOf(applied[i])) << "reverting edit " << i;
        if (cells != nullptr) {
            EXPECT_EQ(listener.told[0].cells, cells->where) << "reverting edit " << i;
        }
    }
    EXPECT_EQ(StateOf(doc), states.front());
}

// Once reverted, an edit is as it was before it was applied: applying it again redoes it.
TEST(DocumentEditTest, ARevertedEditAppliesAgain) {
    EditMaker maker(77);
    Document doc = StartDocument(maker);
    std::vector<DocumentEdit> applied;
    for (int step = 0; step < 200; ++step) {
        applied.push_back(maker.next(doc).edit);
        doc.apply(applied.back());
    }
    const DocumentState last = StateOf(doc);
    for (size_t i = applied.size(); i-- > 0;) doc.revert(applied[i]);
    for (size_t i = 0; i < applied.size(); ++i) doc.apply(applied[i]);
    EXPECT_EQ(StateOf(doc), last);

    // One edit of each kind, looked at directly.
    Document small = DocumentWith({0, 1, 0});
    DocumentEdit edits[] = {
        CellsEdit{CellChange::range(1, 2), {5, 5}, {}},
        LayoutEdit{LayoutFields{Layout{}, 32, 3}, {}},
        OptionsEdit{ExportOptions{.EndianMode = 0}, {}},
        ReplaceEdit{{1, 1, 1, 1}, ExportOptions{.ReverseOutputs = 1}},
    };
    for (DocumentEdit& edit : edits) {
        const DocumentState before = StateOf(small);
        small.apply(edit);
        const DocumentState after = StateOf(small);
        small.revert(edit);
        ASSERT_EQ(StateOf(small), before) << "edit kind " << edit.index();
        small.apply(edit);
        EXPECT_EQ(StateOf(small), after) << "edit kind " << edit.index() << " applied again";
    }
}

// Whatever region apply takes, revert puts back what was there, also when the region names one
// cell more than once (a stride of 0); a document may also refuse such a region outright.
TEST(DocumentEditTest, ARegionNamingACellTwiceIsRevertedOrRefused) {
    Document doc = DocumentWith({0, 1, 0, 1});
    const DocumentState before = StateOf(doc);
    DocumentEdit edit = CellsEdit{CellChange{2, 3, 0}, {4, 5, 7}, {}};
    try {
        doc.apply(edit);
    } catch (const Error&) {
        EXPECT_EQ(StateOf(doc), before) << "refused, yet changed";
        return;
    }
    EXPECT_EQ(doc.Cells()[2], 7) << "the last flags named win";
    doc.revert(edit);
    EXPECT_EQ(StateOf(doc), before);
}

TEST(DocumentEditTest, ACellsEditOutsideTheCellsThrowsAndChangesNothing) {
    const struct {
        const char* what;
        CellChange where;
        size_t flags;
    } cases[] = {
        {"before the first cell", {-1, 2, 1}, 2},         {"past the last cell", {9, 2, 1}, 2},
        {"starting at the cell count", {10, 1, 1}, 1},    {"far past", {INT32_MAX, 1, 1}, 1},
        {"a stride that leaves the cells", {0, 3, 5}, 3}, {"a stride down below 0", {4, 3, -3}, 3},
        {"a huge stride", {1, 2, INT32_MAX}, 2},          {"a huge count", {0, INT32_MAX, 1}, 0},
        {"fewer flags than cells", {2, 3, 1}, 2},         {"more flags than cells", {2, 3, 1}, 4},
        {"more flags than strided cells", {0, 2, 4}, 3},
    };
    for (const auto& c : cases) {
        Document doc = DocumentWith({1, 0, 5, 4, 1, 0, 1, 0, 0, 1});
        doc.ReadLayoutParams(RowLayout(5, 1));
        Listener listener(doc);
        const DocumentState before = StateOf(doc);
        const uint64_t revision = doc.revision();
        DocumentEdit edit = CellsEdit{c.where, std::vector<uint8_t>(c.flags, CELL_SELECTED), {}};
        EXPECT_THROW(doc.apply(edit), Error) << c.what;
        EXPECT_EQ(StateOf(doc), before) << c.what;
        EXPECT_EQ(doc.revision(), revision) << c.what;
        EXPECT_TRUE(listener.told.empty()) << c.what;
    }
    // An empty document has no cell to edit.
    Document empty;
    DocumentEdit edit = CellsEdit{CellChange::range(0, 1), {1}, {}};
    EXPECT_THROW(empty.apply(edit), Error);
    EXPECT_TRUE(empty.Cells().empty());
}

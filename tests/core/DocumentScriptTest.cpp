// The document's export with a layout script in force: the same cache rules as the standard
// export, through the script's map.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "ExportTestSupport.h"
#include "core/Errors.h"
#include "core/LayoutScript.h"
#include "core/ScriptExport.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

// Word w is column w read down the rows: bit b from row b.
constexpr const char* kDown = R"(
name = "down"
word_bits = params.word_bits or 8
function cell_to_bit(row, col)
  if row >= word_bits then return nil end
  return col, row
end
)";

std::shared_ptr<const LayoutScript> Script(const char* text,
                                           std::vector<std::pair<std::string, std::string>> params = {}) {
    return std::make_shared<const LayoutScript>(LayoutScript{"test.lua", text, std::move(params)});
}

Document ScriptDocument(std::vector<uint8_t> cells, std::shared_ptr<const LayoutScript> script) {
    ExportOptions options;
    options.script = std::move(script);
    return DocumentWith(std::move(cells), options);
}

std::vector<uint8_t> RandomCells(int32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> cells(static_cast<size_t>(count));
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() & 0x05);
    return cells;
}

}  // namespace

TEST(DocumentScriptTest, ExportGoesThroughTheScriptMapAndIgnoresTheOutputGroups) {
    // 8 rows of 8: the diagonal set, so word w is 1 << w.
    std::vector<uint8_t> cells(64, 0);
    for (int i = 0; i < 8; ++i) cells[static_cast<size_t>(i * 9)] = CELL_VALUE;
    Document doc = ScriptDocument(cells, Script(kDown));
    Layout layout = RowLayout(8, 0);  // no output groups: no division by zero with a script
    ASSERT_EQ(doc.ExportBin(layout), 8);
    EXPECT_EQ(doc.ExportData(), (std::vector<uint8_t>{1, 2, 4, 8, 16, 32, 64, 128}));
    EXPECT_EQ(doc.ExportBin(layout), 0) << "the same bytes again";
    EXPECT_EQ(doc.orderEntries(), 8) << "the order runs over the script's word bits";

    // The order permutes the script's word bits; the reversals and the endianness do not apply.
    ChangeOptions(doc, [](ExportOptions& options) {
        for (int b = 0; b < 8; ++b) options.OutputBitOrder[static_cast<size_t>(b)] = 7 - b;
        options.ReverseOutputs = 1;
        options.EndianMode = 0;
    });
    ASSERT_EQ(doc.ExportBin(layout), 8);
    EXPECT_EQ(doc.ExportData(), (std::vector<uint8_t>{128, 64, 32, 16, 8, 4, 2, 1}));
}

TEST(DocumentScriptTest, RefusalsLeaveTheCacheAsItWas) {
    Document doc = ScriptDocument(std::vector<uint8_t>(64, CELL_VALUE), Script(kDown));
    ASSERT_EQ(doc.ExportBin(RowLayout(8, 1)), 8);
    const std::vector<uint8_t> before = doc.ExportData();
    try {
        doc.ExportBin(RowLayout(0, 1));
        FAIL() << "a row width of 0 must be refused";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "A layout script needs a \"Bits per Row\" of at least 1.");
    }
    // 64 cells in rows of 3 make 22 rows: the script names word 21 bit 8 of 8-bit words.
    ChangeOptions(doc, [](ExportOptions& options) {
        options.script = Script("word_bits = 8 function cell_to_bit(r, c) return 0, r end");
    });
    EXPECT_THROW(doc.ExportBin(RowLayout(3, 1)), LayoutScriptError);
    EXPECT_EQ(doc.ExportData(), before);
}

TEST(DocumentScriptTest, ChangedCellsReexportAsAWholeExportWould) {
    // 16-bit words down the columns of 64 rows of 48, with random cells and random edits.
    Document doc = ScriptDocument(RandomCells(64 * 48, 7), Script(kDown, {{"word_bits", "16"}}));
    const Layout layout = RowLayout(48, 1);
    doc.ExportBin(layout);
    std::mt19937 random(11);
    for (int step = 0; step < 200; ++step) {
        std::vector<int32_t> changed;
        for (int k = static_cast<int>(random() % 3); k >= 0; --k) {
            const int32_t cell = static_cast<int32_t>(random() % static_cast<uint32_t>(doc.BinDataLen()));
            SetCell(doc, cell, static_cast<uint8_t>(doc.Cells()[static_cast<size_t>(cell)] ^ CELL_VALUE));
            changed.push_back(cell);
        }
        ExportChange change;
        doc.ExportBinChanged(layout, changed, change);
        Document fresh = ScriptDocument(HeldCells(doc), doc.options().script);
        fresh.ExportBin(layout);
        ASSERT_EQ(doc.ExportData(), fresh.ExportData()) << "step " << step;
        ASSERT_FALSE(change.whole) << "step " << step;
    }
}

TEST(DocumentScriptTest, TheMapFollowsTheRowWidthAndTheCells) {
    Document doc = ScriptDocument(std::vector<uint8_t>(64, 0), Script(kDown));
    doc.ExportBin(RowLayout(8, 1));
    EXPECT_EQ(doc.scriptLayoutMap()->words, 8);
    doc.ExportBin(RowLayout(16, 1));
    EXPECT_EQ(doc.scriptLayoutMap()->words, 16);
    ReplaceCells(doc, std::vector<uint8_t>(32, CELL_VALUE));
    ASSERT_EQ(doc.ExportBin(RowLayout(16, 1)), 16);
    // Two rows only: bits 2 .. 7 of every word have no cell and export as 0.
    EXPECT_EQ(doc.ExportData(), std::vector<uint8_t>(16, 0x03));
}

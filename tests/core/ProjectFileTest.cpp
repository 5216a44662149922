/*
 * Exercises the .bit project format from both ends. SaveBitProject writes "Key = value" header
 * lines, an empty line, one byte per cell, then an optional layout script section and a trailer.
 * OpenDocumentFile reads the file into a Document and its LayoutTexts, and LoadBitProject reads it
 * into a LoadedDocument. The fixture gives each test a temporary directory with one path,
 * "work.bit", a Document, the layout edit texts and a FakeFeedback that records messages and
 * captions in order. The cases cover round trips, tolerant header parsing, damaged bodies that
 * must leave the document as it was, failed saves that must keep the earlier file, and the script
 * section.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "FakeFeedback.h"
#include "LoadSupport.h"
#include "TempDir.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "core/Loaders.h"
#include "core/ProjectScript.h"

using namespace zandrel;
using namespace zandrel::testing;
using namespace std::string_literals;

namespace {

// Expected once per file, however many header lines fail to read.
const FakeFeedback::Call kHeaderWarning =
    FakeFeedback::Message("The .bit project file header contains unreadable lines.", "WARNING");
// Ends every failed body read, and no caption follows it.
const FakeFeedback::Call kDataError =
    FakeFeedback::Message("The .bit project file contains unreadable data.", "ERROR");

/// A header in the writer's form with the given layout numbers and cell count.
std::string header(int32_t bitsPerRow, int32_t bitsPerOutput, const std::string& order, int32_t count) {
    // The keys come in the order the writer emits them, since the first test compares this text
    // byte for byte. The closing "\n\n" ends the last line and adds the empty line, so the cells
    // follow directly.
    return "BitSizeX = 4\nBitSizeY = 4\nBitGap = 2\nColGap = 4\nBitsPerRow = " + std::to_string(bitsPerRow) +
           "\nBitsPerOutput = " + std::to_string(bitsPerOutput) +
           "\nReverseOutputs = 0\nReverseWithinOutCol = 0\nROMLayout = 0\nOutputBitOrder = " + order +
           "\nBinDataLen = " + std::to_string(count) + "\n\n";
}

// Every test gets a fresh directory, document, edit texts and feedback.
class ProjectFileTest : public ::testing::Test {
protected:
    /// Opens `bytes` as a project file in `doc`; returns the bit count loaded, or nothing.
    std::optional<int32_t> load(const std::string& bytes) {
        // Each call overwrites the same path, so repeated loads in one test see only the latest
        // bytes.
        WriteFile(path, bytes);
        // Gives std::nullopt when the file is refused.
        return open();
    }

    /// Opens the project file at `path` in `doc`.
    std::optional<int32_t> open() { return OpenDocumentFile(doc, FileKind::Project, path, edits, feedback); }

    /// `messages` shown while the file is read, then the caption that names it once it is taken.
    std::vector<FakeFeedback::Call> thenCaption(std::vector<FakeFeedback::Call> messages) const {
        // The caption comes last because it is set only once the file is taken; failed reads
        // expect no caption at all.
        messages.push_back(FakeFeedback::Caption("Zandrel: " + path));
        return messages;
    }

    // Fills every order entry with a marker, so a test can tell which entries a load wrote and
    // which it left alone.
    void fillOrder(int32_t value) {
        ChangeOptions(doc, [value](ExportOptions& options) { options.OutputBitOrder.fill(value); });
    }

    // Declared before `path` because `path` is initialised from it, and members initialise in
    // declaration order.
    TempDir dir;
    std::string path = dir.file("work.bit");
    Document doc;
    LayoutTexts edits;
    FakeFeedback feedback;
};

}  // namespace

// Only BitsPerRow is edited, so the expected header shows the other layout defaults: 4, 4, 2, 4,
// BitsPerOutput 32 and the order 0 to 7.
TEST_F(ProjectFileTest, WritesTheHeaderLinesTheEmptyLineAndTheCells) {
    ReplaceCells(doc, std::vector<uint8_t>(8192, 0));
    // The test expects the byte 0x05 at offset header + 1, so the cell is written with its flags,
    // not just its value.
    SetCell(doc, 1, CELL_VALUE | CELL_SELECTED);
    LayoutTexts layout;
    layout.BitsPerRowEdit = "256";
    EXPECT_EQ(SaveBitProject(doc, ParseLayout(layout), path, feedback), 8192);
    const std::string expectedHeader = header(256, 32, "0 1 2 3 4 5 6 7", 8192);
    const std::string written = ReadFile(path);
    // The file holds exactly the header plus one byte per cell and nothing more.
    ASSERT_EQ(written.size(), expectedHeader.size() + 8192);
    EXPECT_EQ(written.substr(0, expectedHeader.size()), expectedHeader);
    EXPECT_EQ(written[expectedHeader.size() + 1], '\x05');
    EXPECT_EQ(feedback.calls, std::vector<FakeFeedback::Call>{FakeFeedback::Caption("Zandrel: " + path)});
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"work.bit"});  // no temporary file left
}

TEST_F(ProjectFileTest, RoundTripKeepsCellsFlagsLayoutAndOptions) {
    std::vector<uint8_t> cells(300, 0);
    for (int i = 0; i < 300; i += 7) cells[static_cast<size_t>(i)] = CELL_VALUE;
    for (int i = 0; i < 300; i += 11) cells[static_cast<size_t>(i)] |= CELL_SELECTED;
    // 0x85 sets a bit beyond the value and selected flags, and the round trip must keep it too.
    cells[299] = 0x85;
    ExportOptions options{.ReverseOutputs = 1, .ReverseWithinOutCol = 1, .ROMLayout = 1};
    for (int b = 0; b < 10; ++b) options.OutputBitOrder[static_cast<size_t>(b)] = 9 - b;
    Document saved = DocumentWith(cells, options);
    // After the load, `edits` must equal these six texts exactly.
    LayoutTexts layout{"3", "5", "1", "0", "30", "3"};
    ASSERT_EQ(SaveBitProject(saved, ParseLayout(layout), dir.file("work.bit"), feedback), 300);

    // The file names only entries 0 to 9. Entry 10 becomes 0 and entry 11 keeps 55, so the load
    // does not reset the whole array.
    fillOrder(55);
    EXPECT_EQ(open(), 300);
    EXPECT_EQ(HeldCells(doc), cells);
    EXPECT_EQ(doc.BinDataLen(), 300);
    EXPECT_EQ(edits, layout);
    EXPECT_EQ(doc.ReverseOutputs(), 1);
    EXPECT_EQ(doc.ReverseWithinOutCol(), 1);
    EXPECT_EQ(doc.ROMLayout(), 1);
    for (int b = 0; b < 10; ++b) EXPECT_EQ(doc.OutputBitOrder()[static_cast<size_t>(b)], 9 - b);
    EXPECT_EQ(doc.OutputBitOrder()[10], 0);  // the line feed after the last number
    EXPECT_EQ(doc.OutputBitOrder()[11], 55);
    EXPECT_TRUE(feedback.messages().empty());
}

// With 1024 outputs numbered down from 1023, the order line runs to about 4000 characters.
TEST_F(ProjectFileTest, WritesAndReadsTheWholeOrderOfManyOutputs) {
    ExportOptions options;
    for (int b = 0; b < 1024; ++b) options.OutputBitOrder[static_cast<size_t>(b)] = 1023 - b;
    Document saved = DocumentWith(std::vector<uint8_t>(16, 0), options);
    // A Layout built directly, without ParseLayout, with 1024 as its fifth value.
    ASSERT_EQ(SaveBitProject(saved, Layout{4, 4, 2, 4, 1024, 1}, path, feedback), 16);
    // Any entry the reader failed to set would still read -1 and break the comparison.
    fillOrder(-1);
    ASSERT_EQ(open(), 16);
    EXPECT_EQ(doc.OutputBitOrder(), saved.OutputBitOrder());  // a line of 4 000 characters, read whole
    EXPECT_TRUE(feedback.messages().empty());
}

// Keys arrive in any order, and the unknown key "Zoom" is ignored without a warning. The second
// BitsPerRow overrides the first, blanks around "=" are skipped, and the bytes after the two
// counted cells are not taken as cells.
TEST_F(ProjectFileTest, HeaderLinesInAnyOrderAndTheLastOfTwoCounts) {
    EXPECT_EQ(
        load("BinDataLen = 2\nBitsPerRow = 64\nZoom = 3\nBitsPerRow = 16\n  BitGap =   -7\n\n\x01\x05tail"),
        2);
    EXPECT_EQ(edits.BitsPerRowEdit, "16");
    EXPECT_EQ(edits.BitGapEdit, "-7");
    EXPECT_EQ(HeldCells(doc), (std::vector<uint8_t>{1, 5}));
    EXPECT_EQ(feedback.calls, thenCaption({}));
}

TEST_F(ProjectFileTest, UnreadableLinesWarnOncePerFile) {
    // Three lines cannot be read ("BitSizeX=4", "BitSizeY = abc" and "nonsense"), yet only one
    // warning is shown.
    EXPECT_EQ(load("BitSizeX=4\nBitSizeY = abc\nnonsense\nBitGap = 3\nBinDataLen = 1\n\n\x01"), 1);
    EXPECT_EQ(feedback.calls, thenCaption({kHeaderWarning}));
    EXPECT_EQ(edits.BitSizeXEdit, "4");  // the key "BitSizeX=4" is no known key
    EXPECT_EQ(edits.BitSizeYEdit, "4");  // a number that cannot be read is skipped
    EXPECT_EQ(edits.BitGapEdit, "3");
}

// ROMLayout keeps the low eight bits as a signed value: 258 gives 2, 256 gives 0, 255 gives -1,
// and -1 stays -1.
TEST_F(ProjectFileTest, RomLayoutTakesTheLowEightBits) {
    for (const auto& [number, value] : std::vector<std::pair<std::string, int>>{
             {"258", 2}, {"256", 0}, {"255", -1}, {"-1", -1}, {"1", 1}}) {
        // The feedback is fresh on each pass, while `doc` and `edits` carry over from the pass
        // before.
        FakeFeedback fresh;
        WriteFile(path, "ROMLayout = " + number + "\nBinDataLen = 1\n\n\x01");
        ASSERT_EQ(OpenDocumentFile(doc, FileKind::Project, path, edits, fresh), 1);
        EXPECT_EQ(doc.ROMLayout(), value) << number;
    }
}

TEST_F(ProjectFileTest, OrderLineGivesItsNumbersAndAZeroAfterThem) {
    fillOrder(9);
    EXPECT_EQ(load("OutputBitOrder = 3 2 1 0\nBinDataLen = 1\n\n\x01"), 1);
    // Expected first six entries: the four numbers, a 0, then the untouched marker 9.
    EXPECT_EQ(std::vector<int32_t>(doc.OutputBitOrder().begin(), doc.OutputBitOrder().begin() + 6),
              (std::vector<int32_t>{3, 2, 1, 0, 0, 9}));
    EXPECT_EQ(feedback.calls, thenCaption({}));
    // A line that ends right after the key hands over nothing.
    fillOrder(9);
    // With no "=" and no numbers, entry 0 keeps the marker 9.
    EXPECT_EQ(load("OutputBitOrder\nBinDataLen = 1\n\n\x01"), 1);
    EXPECT_EQ(doc.OutputBitOrder()[0], 9);
}

TEST_F(ProjectFileTest, BodiesThatCannotBeReadEndInTheDataError) {
    const std::vector<std::string> files = {
        "BitSizeX = 4\n\n\x01\x01",            // no BinDataLen
        "BinDataLen = 0\n\n\x01\x01",          // none
        "BinDataLen = -5\n\n\x01\x01",         // negative
        "BinDataLen = 3\n\n\x01\x01",          // more than the file holds
        "BinDataLen = 2147483647\n\n\x01",     // far more
        "BinDataLen = 2\n\x01\x01",            // no empty line: the body is read as header
        "BinDataLen = 2\r\n\r\n\x01\x01",      // the empty line is CR LF
        "BitsPerRow = 16\nBinDataLen = 2\n"s,  // no empty line at all
        ""s,                                   // nothing
    };
    for (const std::string& bytes : files) {
        FakeFeedback fresh;
        // The document holds three value cells and ReverseOutputs 1, so any change a failed load
        // makes would show in StateOf.
        Document old = DocumentWith(std::vector<uint8_t>(3, CELL_VALUE), ExportOptions{.ReverseOutputs = 1});
        // Gives the document a layout of its own, so a layout taken from the file would also show
        // as a change.
        old.ReadLayoutParams(RowLayout(3, 1));
        const DocumentState before = StateOf(old);
        WriteFile(path, bytes);
        LayoutTexts texts;
        EXPECT_EQ(OpenDocumentFile(old, FileKind::Project, path, texts, fresh), std::nullopt) << bytes;
        // Nothing changes: a damaged project does not cost the ROM being worked on.
        EXPECT_EQ(StateOf(old), before) << bytes;
        // The edit texts stay empty even though header lines were parsed before the body failed.
        EXPECT_EQ(texts, LayoutTexts{}) << bytes;
        ASSERT_FALSE(fresh.calls.empty());
        EXPECT_EQ(fresh.calls.back(), kDataError) << bytes;
        EXPECT_EQ(fresh.lastCaption(), "") << bytes << ": the caption still names the file in use";
    }
    // Neither the header's layout values nor its options are taken.
    const DocumentState before = StateOf(doc);
    // A header with valid layout values and options, but a count of 9 cells over a body of one
    // byte.
    const std::string damaged =
        "BitsPerRow = 16\n"
        "ReverseOutputs = 1\n"
        "ROMLayout = 3\n"
        "OutputBitOrder = 5 4\n"
        "BinDataLen = 9\n\n\x01";
    EXPECT_EQ(load(damaged), std::nullopt);
    EXPECT_EQ(edits, LayoutTexts{});
    EXPECT_EQ(StateOf(doc), before);
    // Only the data error is shown: no header warning and no caption.
    EXPECT_EQ(feedback.calls, std::vector<FakeFeedback::Call>{kDataError});
}

// A CR at the end of a header line is taken as a blank, so "BitsPerRow = 8\r" reads as 8.
TEST_F(ProjectFileTest, CrLfLinesReadButACrLfEmptyLineWarns) {
    EXPECT_EQ(load("BitsPerRow = 8\r\nBinDataLen = 1\r\n\n\x01"), 1);
    EXPECT_EQ(edits.BitsPerRowEdit, "8");
    EXPECT_EQ(feedback.calls, thenCaption({}));

    // "\r\n" is no empty line but a header line that cannot be read; the body is then never found.
    feedback = FakeFeedback();
    EXPECT_EQ(load("BitsPerRow = 4\r\nBinDataLen = 1\r\n\r\n\x01"), std::nullopt);
    // Still "8" from the first load, because the failed load leaves the edit texts alone.
    EXPECT_EQ(edits.BitsPerRowEdit, "8");
    // The CR LF line first raises the header warning, then the missing body raises the data error.
    EXPECT_EQ(feedback.calls, (std::vector<FakeFeedback::Call>{kHeaderWarning, kDataError}));
}

// A header line reads the same whatever blanks (spaces or tabs) stand around its key, its "="
// and its numbers.
TEST_F(ProjectFileTest, TabsInHeaderLinesReadAsSpaces) {
    // One line each for a negative value, a "+" sign, two options, an order list and the cell
    // count.
    const std::vector<std::string> lines = {"BitsPerRow = 16", "BitGap = -3",   "ReverseOutputs = 1",
                                            "ROMLayout = 1",   "BitSizeX = +7", "OutputBitOrder = 3 2 1 0",
                                            "BinDataLen = 2"};
    // Keeps the loaded result together with the feedback calls it caused, so the variants can be
    // compared with the plain form.
    struct Read {
        std::optional<LoadedDocument> loaded;
        std::vector<FakeFeedback::Call> calls;
    };
    // Writes the lines, then an empty line and two cells, and loads them with default options into
    // a fresh feedback. LoadBitProject returns a LoadedDocument without touching any Document.
    auto read = [&](const std::function<std::string(const std::string&)>& writeLine) {
        std::string bytes;
        for (const std::string& line : lines) bytes += writeLine(line) + "\n";
        WriteFile(path, bytes + "\n\x01\x05");
        FakeFeedback fresh;
        Read result{LoadBitProject(path, ExportOptions{}, fresh), {}};
        result.calls = fresh.calls;
        return result;
    };
    auto tabsForSpaces = [](std::string line) {
        std::replace(line.begin(), line.end(), ' ', '\t');
        return line;
    };

    const Read spaced = read([](const std::string& line) { return line; });
    ASSERT_TRUE(spaced.loaded);
    // Only the three layout keys in the lines are set; the other fields keep LayoutUpdate's
    // defaults in the expected value.
    LayoutUpdate layout;
    // "+7" is read as 7.
    layout.BitSizeX = 7;
    layout.BitGap = -3;
    layout.BitsPerRow = 16;
    EXPECT_EQ(spaced.loaded->layout, layout);
    EXPECT_EQ(spaced.loaded->options.ReverseOutputs, 1);
    EXPECT_EQ(spaced.loaded->options.ROMLayout, 1);
    EXPECT_EQ(std::vector<int32_t>(spaced.loaded->options.OutputBitOrder.begin(),
                                   spaced.loaded->options.OutputBitOrder.begin() + 5),
              (std::vector<int32_t>{3, 2, 1, 0, 0}));
    EXPECT_EQ(spaced.loaded->cells, (std::vector<uint8_t>{1, 5}));
    EXPECT_TRUE(spaced.calls.empty());

    // Each variant rewrites every line before it is saved.
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> writeLine;
    } variants[] = {
        {"tabs for spaces", tabsForSpaces},
        {"a tab before the key", [](const std::string& line) { return "\t" + line; }},
        {"both", [&](const std::string& line) { return "\t" + tabsForSpaces(line); }},
        {"a tab after the number", [](const std::string& line) { return line + "\t"; }},
    };
    // Each variant must match the plain form in layout, options, cells and feedback calls.
    for (const auto& v : variants) {
        const Read tabbed = read(v.writeLine);
        ASSERT_TRUE(tabbed.loaded) << v.what;
        EXPECT_EQ(tabbed.loaded->layout, spaced.loaded->layout) << v.what;
        EXPECT_EQ(tabbed.loaded->options, spaced.loaded->options) << v.what;
        EXPECT_EQ(tabbed.loaded->cells, spaced.loaded->cells) << v.what;
        EXPECT_EQ(tabbed.calls, spaced.calls) << v.what;
    }
}

TEST_F(ProjectFileTest, LongHeaderLinesAreReadWhole) {
    // A key padded far beyond 1023 characters, then a line feed as character 1024 of a line.
    const std::string padded = "BitsPerRow = " + std::string(2000, '0') + "12\n";
    // "BitGap = " is 9 characters, plus 1013 zeros, "5" and the line feed: 1024 in all.
    const std::string exact = "BitGap = " + std::string(1023 - 10, '0') + "5\n";
    ASSERT_EQ(exact.size(), 1024u);
    EXPECT_EQ(load(padded + exact + "BinDataLen = 1\n\n\x01"), 1);
    EXPECT_EQ(edits.BitsPerRowEdit, "12");
    EXPECT_EQ(edits.BitGapEdit, "5");
    EXPECT_EQ(feedback.calls, thenCaption({}));
}

TEST_F(ProjectFileTest, FileThatCannotBeOpenedChangesNothing) {
    ReplaceCells(doc, std::vector<uint8_t>(4, CELL_VALUE));
    const DocumentState before = StateOf(doc);
    // A missing file and a directory are both refused with the same message.
    for (const std::string& bad : {dir.file("missing.bit"), dir.path().string()}) {
        FakeFeedback fresh;
        EXPECT_EQ(OpenDocumentFile(doc, FileKind::Project, bad, edits, fresh), std::nullopt);
        EXPECT_EQ(fresh.calls, std::vector<FakeFeedback::Call>{FakeFeedback::Message(
                                   "Unable to open input binary file. Aborting.", "Error")});
        EXPECT_EQ(StateOf(doc), before);
        EXPECT_EQ(edits, LayoutTexts{});
    }
}

// An empty document saves as 0 cells, shows nothing and creates no file.
TEST_F(ProjectFileTest, SaveWithoutCellsWritesNothing) {
    EXPECT_EQ(SaveBitProject(doc, ParseLayout(edits), path, feedback), 0);
    EXPECT_TRUE(feedback.calls.empty());
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(ProjectFileTest, LayoutErrorLeavesTheOldFileAndCaption) {
    WriteFile(path, "old");
    ReplaceCells(doc, std::vector<uint8_t>(8, 0));
    LayoutTexts broken;
    broken.BitsPerOutputEdit = "0";
    // BitsPerOutput "0" makes this expression throw DivisionByZero before anything is written.
    EXPECT_THROW(SaveBitProject(doc, ParseLayout(broken), path, feedback), DivisionByZero);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_TRUE(feedback.calls.empty());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"work.bit"});
}

TEST_F(ProjectFileTest, FileThatCannotBeCreated) {
    ReplaceCells(doc, std::vector<uint8_t>(8, 0));
    // The parent directories do not exist, so the save returns 0 with an error.
    EXPECT_EQ(SaveBitProject(doc, ParseLayout(edits), dir.file("no/such/dir/x.bit"), feedback), 0);
    EXPECT_EQ(feedback.calls, std::vector<FakeFeedback::Call>{FakeFeedback::Message(
                                  "Unable to open output binary file. Cannot save.", "Error")});
}

TEST_F(ProjectFileTest, FailedWriteKeepsTheEarlierFile) {
    WriteFile(path, "earlier work");
    // 1 << 20 cells become more than 1 MiB of body, far past the 64 KiB limit set below.
    ReplaceCells(doc, std::vector<uint8_t>(1 << 20, 0));
    // Files may not grow past 64 KiB while this save runs: its writes fail part-way.
    struct sigaction ignore {
    }, previous{};
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    // The old limit is saved so it can be restored straight after the save, before any assertion
    // runs.
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const int32_t result = SaveBitProject(doc, ParseLayout(edits), path, feedback);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(result, 0);
    // The failed write must not replace the earlier contents.
    EXPECT_EQ(ReadFile(path), "earlier work");
    EXPECT_EQ(feedback.calls,
              std::vector<FakeFeedback::Call>{FakeFeedback::Message(
                  "Unable to write the project file. The earlier file is unchanged.", "Error")});
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"work.bit"});
}

// --- The layout script a project keeps -------------------------------------------------------

namespace {

// Shown when the script section cannot be read; the cells are still loaded.
const FakeFeedback::Call kScriptWarning = FakeFeedback::Message(
    "The layout script kept in the .bit project file cannot be read. The standard layout is in force.",
    "WARNING");

/// Words running down the columns, with a parameter, and a name.
const char* const kDownScript =
    "name = 'down'\nword_bits = params.word_bits or 8\n"
    "function cell_to_bit(row, col) return col * (rows // word_bits) + row // word_bits, row % word_bits "
    "end\n";

// The file name contains "%" so that the escaping of names is exercised.
std::shared_ptr<const LayoutScript> downScript(std::vector<std::pair<std::string, std::string>> params) {
    return std::make_shared<const LayoutScript>(
        LayoutScript{"dir/down%.lua", kDownScript, std::move(params)});
}

}  // namespace

TEST_F(ProjectFileTest, ScriptTextFileNameAndParametersTravelWithTheProject) {
    std::vector<uint8_t> cells(256, 0);
    for (int i = 0; i < 256; i += 3) cells[static_cast<size_t>(i)] = CELL_VALUE;
    // Names and values that hold the section's own separators and line ends.
    ExportOptions options;
    // The name holds "=", and the value holds " = ", a line feed, a literal "%0A" and a CR; all of
    // them must come back unchanged.
    options.script = downScript({{"word_bits", "16"}, {"odd=name", "a = b\n%0A\r"}});
    options.OutputBitOrder[0] = 1;
    options.OutputBitOrder[1] = 0;
    Document saved = DocumentWith(cells, options);
    LayoutTexts layout{"4", "4", "2", "4", "16", "0"};  // output groups unused by the script
    ASSERT_EQ(SaveBitProject(saved, ParseLayout(layout), path, feedback), 256);
    // The export from the saved document is kept, so the loaded script can be checked to produce
    // the same bytes.
    ASSERT_EQ(saved.ExportBin(ParseLayout(layout)), 32);
    const std::vector<uint8_t> exported(saved.ExportData().begin(), saved.ExportData().end());

    EXPECT_EQ(open(), 256);
    ASSERT_NE(doc.options().script, nullptr);
    EXPECT_EQ(doc.options().script->fileName, "dir/down%.lua");
    EXPECT_EQ(doc.options().script->text, kDownScript);
    EXPECT_EQ(doc.options().script->params, options.script->params);
    EXPECT_EQ(HeldCells(doc), cells);
    ASSERT_EQ(doc.ExportBin(ParseLayout(edits)), 32);
    EXPECT_EQ(std::vector<uint8_t>(doc.ExportData().begin(), doc.ExportData().end()), exported);
    EXPECT_EQ(feedback.messages(), std::vector<FakeFeedback::Call>{});

    // Saving what was opened writes the same file again.
    const std::string first = ReadFile(path);
    // Saving the loaded document again must give a byte-identical file.
    ASSERT_EQ(SaveBitProject(doc, ParseLayout(edits), path, feedback), 256);
    EXPECT_EQ(ReadFile(path), first);
}

TEST_F(ProjectFileTest, ProjectWithoutAScriptBringsBackTheStandardLayout) {
    // A script is installed first, so the test can see the load clear it.
    ChangeOptions(doc, [](ExportOptions& options) { options.script = downScript({}); });
    EXPECT_EQ(load(header(8, 2, "0 1 2 3", 16) + std::string(16, '\1')), 16);
    EXPECT_EQ(doc.options().script, nullptr);
    EXPECT_TRUE(feedback.messages().empty());
}

TEST_F(ProjectFileTest, ScriptSectionsThatCannotBeReadCostTheScriptNotTheCells) {
    const std::string cells(16, '\1');
    const std::string good = "[LayoutScript]\nFile = a.lua\nParam = n=1\nBytes = 4\n\nabcd";
    // Reads a section directly. The result has a `script` and an `unreadable` flag.
    EXPECT_EQ(ReadProjectScriptSection(good).script->text, "abcd");
    // The unknown key "Later" is skipped.
    EXPECT_EQ(ReadProjectScriptSection("[LayoutScript]\nLater = x\nBytes = 2\n\nab").script->text, "ab");
    // Text that does not start with "[LayoutScript]" gives no script and is not unreadable, so no
    // warning follows.
    EXPECT_EQ(ReadProjectScriptSection("other bytes after the cells").script, nullptr);
    EXPECT_FALSE(ReadProjectScriptSection("other bytes after the cells").unreadable);
    // In each of these sections the load still yields 16 cells, but the script is dropped with one
    // warning.
    for (const std::string& section : {
             "[LayoutScript]\nFile = a.lua\nBytes = 5\n\nabcd"s,  // shorter than it says
             "[LayoutScript]\nFile = a.lua\n\nabcd"s,             // no byte count
             "[LayoutScript]\nFile = a%2.lua\nBytes = 0\n\n"s,    // a cut escape
             "[LayoutScript]\nFile = a%zz.lua\nBytes = 0\n\n"s,
             "[LayoutScript]\nParam = novalue\nBytes = 0\n\n"s, "[LayoutScript]\nBytes = -1\n\n"s,
             "[LayoutScript]\nBytes = 99999999999999999999999\n\n"s,
             "[LayoutScript]\nBytes = 4"s,  // the header never ends
         }) {
        SCOPED_TRACE(section);
        feedback.calls.clear();
        // A script is reinstalled before every load, so each pass can see it cleared again.
        ChangeOptions(doc, [](ExportOptions& options) { options.script = downScript({}); });
        EXPECT_EQ(load(header(8, 2, "0 1 2 3", 16) + cells + section), 16);
        EXPECT_EQ(HeldCells(doc), std::vector<uint8_t>(16, 1));
        EXPECT_EQ(doc.options().script, nullptr);
        EXPECT_EQ(feedback.messages(), std::vector<FakeFeedback::Call>{kScriptWarning});
    }
}

TEST_F(ProjectFileTest, WhatFollowsTheCellsAndTheScriptIsHandedOnAsItWasSaved) {
    const std::string trailer = "[PhotoFit]\nPhoto = die.png\n\n";
    for (const bool withScript : {false, true}) {
        SCOPED_TRACE(withScript ? "with a script" : "without a script");
        ExportOptions options;
        if (withScript) options.script = downScript({{"word_bits", "16"}});
        Document saved = DocumentWith(std::vector<uint8_t>(64, CELL_VALUE), options);
        // The trailer is passed to the save and must come back from the load unchanged, whether or
        // not a script section stands before it.
        ASSERT_EQ(SaveBitProject(saved, ParseLayout(LayoutTexts{"4", "4", "2", "4", "8", "8"}), path,
                                 feedback, trailer),
                  64);
        const std::optional<LoadedDocument> loaded = LoadBitProject(path, ExportOptions{}, feedback);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->trailer, trailer);
        EXPECT_EQ(loaded->options.script != nullptr, withScript);
    }
    // Neither round, with or without a script, may show a message.
    EXPECT_EQ(feedback.messages(), std::vector<FakeFeedback::Call>{});
}

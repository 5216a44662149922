/*
 * Tests the three loaders and the step that takes a loaded document into a Document. Binary bytes
 * become eight cells each, and bit text is read character by character, which sets both the cells
 * and the row and output layout texts. Opening goes through OpenDocumentFile: the loader builds a
 * LoadedDocument aside, and only when it succeeds does TakeLoadedDocument replace the cells and
 * options, write the layout edits and set the caption. A failed open gives only an error message
 * and leaves the document, its revision and the edits as they were.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "FakeFeedback.h"
#include "LoadSupport.h"
#include "TempDir.h"
#include "core/Document.h"
#include "core/Loaders.h"

using namespace zandrel;
using namespace zandrel::testing;
using namespace std::string_literals;

namespace {

// The text loader sends this warning once for each '?' it meets, before the caption that
// TakeLoadedDocument sets.
const FakeFeedback::Call kUnknownBitsWarning = FakeFeedback::Message(
    "The input file contains '?' characters.\nLoaded data may be corrupt because of unknown bits.",
    "WARNING");

/// A document holding 5 cells 1 0 1 0 1, to see that a failed load leaves them.
Document documentWithOldCells() { return DocumentWith({1, 0, 1, 0, 1}); }

/// The text loader's rules, one character at a time.
struct ReferenceText {
    // A slow model of the text rules, used to check the block-wise loader. For "0101 1100\n", the
    // space after four bits sets bitsPerOutput to 4 and the newline after eight sets bitsPerRow to
    // 8. Spaces or newlines before the first bit set nothing, a zero means the separator never
    // came after a bit, and every other character ('\r', 'x', tab) is skipped.
    std::vector<uint8_t> bits;
    int32_t bitsPerRow = 0, bitsPerOutput = 0, warnings = 0;
    explicit ReferenceText(const std::string& text) {
        for (char c : text) {
            if (c == '0' || c == '1') bits.push_back(c == '1');
            if (c == '?') ++warnings;
            if (c == '\n' && bitsPerRow == 0 && !bits.empty()) bitsPerRow = static_cast<int32_t>(bits.size());
            if (c == ' ' && bitsPerOutput == 0 && !bits.empty())
                bitsPerOutput = static_cast<int32_t>(bits.size());
        }
    }
};

// The fixture shares one `edits` and one `feedback` across every open in a test, so a test that
// opens twice sees the calls of both.
class LoaderTest : public ::testing::Test {
protected:
    std::optional<int32_t> open(Document& doc, FileKind kind, const std::string& path) {
        return OpenDocumentFile(doc, kind, path, edits, feedback);
    }

    TempDir dir;
    FakeFeedback feedback;
    LayoutTexts edits;
};

}  // namespace

// Byte 0x01 sets its bit 0, which is cell 0; byte 0x80 sets its bit 7, which is cell 8 + 7 = 15.
// The caption is the only feedback call.
TEST_F(LoaderTest, BinaryBytesGiveEightCellsEachLeastSignificantFirst) {
    const std::string path = dir.file("rom.bin");
    WriteFile(path, "\x01\x80");
    Document doc = documentWithOldCells();
    EXPECT_EQ(open(doc, FileKind::Binary, path), 16);
    EXPECT_EQ(doc.BinDataLen(), 16);
    std::vector<uint8_t> expected(16, 0);
    expected[0] = expected[15] = 1;
    EXPECT_EQ(HeldCells(doc), expected);
    EXPECT_EQ(feedback.calls, std::vector<FakeFeedback::Call>{FakeFeedback::Caption("Zandrel: " + path)});
    EXPECT_EQ(edits, LayoutTexts{}) << "a binary file brings no layout";
}

// Bit j of byte v lands in cell 8v + j. The loader alone sends nothing: the caption comes only
// from TakeLoadedDocument.
TEST_F(LoaderTest, BinaryLoadOfEveryByteValue) {
    std::string bytes;
    for (int v = 0; v < 256; ++v) bytes.push_back(static_cast<char>(v));
    const std::string path = dir.file("all.bin");
    WriteFile(path, bytes);
    const std::optional<LoadedDocument> loaded = LoadBinFile(path, ExportOptions{}, feedback);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->cells.size(), 2048u);
    for (int v = 0; v < 256; ++v)
        for (int j = 0; j < 8; ++j)
            ASSERT_EQ(loaded->cells[static_cast<size_t>(8 * v + j)], (v >> j) & 1) << v;
    EXPECT_TRUE(feedback.calls.empty()) << "a loader names no file in the caption";
}

// The 100 zero bytes give 800 cells, fewer than the 1000 held before, and none of the old 0x05
// cells may survive past them.
TEST_F(LoaderTest, BinaryLoadOverLargerCellsLeavesNoOldCell) {
    Document doc = DocumentWith(std::vector<uint8_t>(1000, 0x05));
    const std::string path = dir.file("zeros.bin");
    WriteFile(path, std::string(100, '\0'));
    ASSERT_EQ(open(doc, FileKind::Binary, path), 800);
    EXPECT_EQ(HeldCells(doc), std::vector<uint8_t>(800, 0));
}

// An empty text still resets the edits: "0" because no newline followed a bit and "32" because no
// space did, the same values as a text without separators.
TEST_F(LoaderTest, EmptyFilesLoadNoBits) {
    const std::string binary = dir.file("empty.bin");
    WriteFile(binary, "");
    Document doc = documentWithOldCells();
    EXPECT_EQ(open(doc, FileKind::Binary, binary), 0);
    EXPECT_EQ(doc.BinDataLen(), 0);
    EXPECT_TRUE(doc.Cells().empty());

    const std::string text = dir.file("empty.txt");
    WriteFile(text, "");
    Document textDoc = documentWithOldCells();
    edits.BitsPerRowEdit = "77";
    EXPECT_EQ(open(textDoc, FileKind::BitText, text), 0);
    EXPECT_EQ(textDoc.BinDataLen(), 0);
    EXPECT_EQ(edits.BitsPerRowEdit, "0");
    EXPECT_EQ(edits.BitsPerOutputEdit, "32");
    EXPECT_TRUE(feedback.messages().empty());
    EXPECT_EQ(feedback.lastCaption(), "Zandrel: " + text);
}

// Each case uses a fresh feedback and checks the state, the revision and the row edit against
// their values before the open, so a failure must change none of them.
TEST_F(LoaderTest, FilesThatCannotBeOpenedChangeNothing) {
    struct Case {
        std::string path;
        bool text;
        std::string message;
    };
    // Directories named with a loader's extension exist but cannot be read as files.
    std::filesystem::create_directory(dir.file("folder.txt"));
    std::filesystem::create_directory(dir.file("folder.bin"));
    const std::vector<Case> cases = {
        {dir.file("missing.bin"), false, "Unable to open input binary file. Aborting."},
        {dir.file("folder.bin"), false, "Unable to open input binary file. Aborting."},
        {dir.file("missing.txt"), true, "Unable to open input text file. Aborting."},
        {dir.file("folder.txt"), true, "Unable to open input text file. Aborting."},
    };
    for (const Case& c : cases) {
        FakeFeedback fresh;
        Document doc = documentWithOldCells();
        doc.ReadLayoutParams(RowLayout(9, 3));
        ChangeOptions(doc, [](ExportOptions& options) { options.ReverseOutputs = 1; });
        const DocumentState before = StateOf(doc);
        const uint64_t revision = doc.revision();
        LayoutTexts texts;
        texts.BitsPerRowEdit = "9";
        EXPECT_EQ(OpenDocumentFile(doc, c.text ? FileKind::BitText : FileKind::Binary, c.path, texts, fresh),
                  std::nullopt)
            << c.path;
        EXPECT_EQ(fresh.calls, std::vector<FakeFeedback::Call>{FakeFeedback::Message(c.message, "Error")})
            << c.path << ": no caption either";
        EXPECT_EQ(StateOf(doc), before) << c.path;
        EXPECT_EQ(doc.revision(), revision) << c.path;
        EXPECT_EQ(texts.BitsPerRowEdit, "9");
    }
}

// 2^28 bytes is one more than the 268435455 the message allows, and the sparse file costs no disk
// space.
TEST_F(LoaderTest, BinaryFileOfTwoTo28BytesIsRefused) {
    const std::string path = dir.file("huge.bin");
    WriteFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), int64_t{1} << 28), 0);  // sparse: takes no space
    Document doc = documentWithOldCells();
    EXPECT_EQ(open(doc, FileKind::Binary, path), std::nullopt);
    EXPECT_EQ(feedback.calls, std::vector<FakeFeedback::Call>{FakeFeedback::Message(
                                  "The file is too large: at most 268435455 bytes can be loaded.", "Error")});
    EXPECT_EQ(StateOf(doc), StateOf(documentWithOldCells()));
}

// "01010101\n0101 0101\n" gives 12 bits per output because the first space comes after 8 + 4 bits.
// In "1?0?1" each '?' warns and no newline follows, so the row edit is "0". The s suffix keeps the
// embedded NUL in the string, so the loader skips tab, 'x' and NUL and reads 0 1 1 0.
TEST_F(LoaderTest, TextShapesAndBits) {
    struct Case {
        std::string text;
        std::string bits;        // the cells as 0 and 1
        std::string bitsPerRow;  // the edits afterwards, starting from "1024" and "32"
        std::string bitsPerOutput;
        int warnings;
    };
    const std::vector<Case> cases = {
        {"0101 1100\n1111 0000\n", "0101110011110000", "8", "4", 0},
        {"0101 1100\r\n1111 0000\r\n", "0101110011110000", "8", "4", 0},
        {"01010101\n0101 0101\n", "0101010101010101", "8", "12", 0},
        {"0101\n1100\n", "01011100", "4", "32", 0},
        {"0101 1100", "01011100", "0", "4", 0},
        {"1?0?1", "101", "0", "32", 2},
        {"\n \n  01 1\n0", "0110", "3", "2", 0},
        {"0\t1x1\0"
         "0\n"s,
         "0110", "4", "32", 0},
        {"???", "", "0", "32", 3},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("bits.txt");
        WriteFile(path, c.text);
        Document doc = documentWithOldCells();
        LayoutTexts texts;
        FakeFeedback fresh;
        EXPECT_EQ(OpenDocumentFile(doc, FileKind::BitText, path, texts, fresh),
                  static_cast<int32_t>(c.bits.size()))
            << c.text;
        std::string bits;
        // Writes the cells as '0' and '1' characters so they compare with the case text.
        for (uint8_t cell : doc.Cells()) bits += static_cast<char>('0' + cell);
        EXPECT_EQ(bits, c.bits) << c.text;
        EXPECT_EQ(texts.BitsPerRowEdit, c.bitsPerRow) << c.text;
        EXPECT_EQ(texts.BitsPerOutputEdit, c.bitsPerOutput) << c.text;
        // The warnings come while the file is read; the caption names it once it is taken.
        std::vector<FakeFeedback::Call> expected(static_cast<size_t>(c.warnings), kUnknownBitsWarning);
        expected.push_back(FakeFeedback::Caption("Zandrel: " + path));
        EXPECT_EQ(fresh.calls, expected) << c.text;
    }
}

// 700000 characters span several of the loader's reads. The alphabet weights ones over zeros and
// mixes in separators, '\r', '?' and 'x', and sizeof − 1 drops the terminating NUL. Setting
// text[0] to '1' makes the first character a bit.
TEST_F(LoaderTest, LongTextAcrossReadBlocksEqualsTheCharacterRules) {
    std::mt19937 random(3);
    const char alphabet[] = "0000111111  \n\r?x";
    std::string text;
    for (int i = 0; i < 700000; ++i) text.push_back(alphabet[random() % (sizeof alphabet - 1)]);
    text[0] = '1';
    const std::string path = dir.file("long.txt");
    WriteFile(path, text);
    Document doc;
    ASSERT_GT(open(doc, FileKind::BitText, path), 0);
    const ReferenceText reference(text);
    EXPECT_EQ(HeldCells(doc), reference.bits);
    EXPECT_EQ(edits.BitsPerRowEdit, std::to_string(reference.bitsPerRow));
    EXPECT_EQ(edits.BitsPerOutputEdit, std::to_string(reference.bitsPerOutput));
    // Only the '?' warnings are messages, since the caption is not one, so their count must equal
    // the model's.
    EXPECT_EQ(static_cast<int>(feedback.messages().size()), reference.warnings);
}

// The 30 old cells outnumber the 12 loaded bits, so none of the old cells may remain after the
// load.
TEST_F(LoaderTest, TextLoadOverOldCellsLeavesOnlyTheBits) {
    Document doc = DocumentWith(std::vector<uint8_t>(30, 0x05));
    const std::string path = dir.file("few.txt");
    WriteFile(path, "1 1 1 1 1 1 1 1 1 1 1 1\n");  // 24 characters, 12 bits
    ASSERT_EQ(open(doc, FileKind::BitText, path), 12);
    EXPECT_EQ(HeldCells(doc), std::vector<uint8_t>(12, 1));
}

// After an export of 64 cells in 8-bit outputs, loading 64 one-bits must report the whole export
// as changed and give eight 0xFF bytes, so no part of the earlier export is reused.
TEST_F(LoaderTest, LoadsLeaveTheExportToBeDoneAnew) {
    const std::string path = dir.file("rom.bin");
    WriteFile(path, std::string(8, '\xFF'));
    Document doc = DocumentWithCells(64);
    edits.BitsPerRowEdit = "64";
    edits.BitsPerOutputEdit = "8";
    doc.ExportBin(ParseLayout(edits));
    ASSERT_EQ(open(doc, FileKind::Binary, path), 64);
    ExportChange change;
    EXPECT_EQ(doc.ExportBinChanged(ParseLayout(edits), {}, change), 8);
    EXPECT_TRUE(change.whole);
    EXPECT_EQ(doc.ExportData(), std::vector<uint8_t>(8, 0xFF));
}

// The loader builds the document aside; taking it is one replacement of the cells and options,
// which leaves the layout fields to the next reading of the layout texts it wrote.
TEST_F(LoaderTest, TakingALoadedDocumentIsOneReplacement) {
    const std::string path = dir.file("rows.txt");
    WriteFile(path, "0101 1100\n1111 0000\n");
    // Options that differ from the defaults show that a bit text keeps the options passed in.
    ExportOptions options{.EndianMode = 0, .ReverseOutputs = 1};
    options.OutputBitOrder[0] = 7;
    Document doc = DocumentWith({1, 1, 1}, options);
    doc.ReadLayoutParams(RowLayout(3, 1));
    const LayoutFields fields = doc.layoutFields();
    const uint64_t revision = doc.revision();

    std::optional<LoadedDocument> loaded = LoadTextFile(path, doc.options(), feedback);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->cells, (std::vector<uint8_t>{0, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(loaded->options, options) << "a bit text keeps the options in use";
    LayoutUpdate rows;
    rows.BitsPerRow = 8;
    rows.BitsPerOutput = 4;
    EXPECT_EQ(loaded->layout, rows);
    EXPECT_TRUE(feedback.calls.empty());
    EXPECT_EQ(doc.revision(), revision) << "a load alone leaves the document";

    std::vector<DocumentChange> told;
    doc.subscribe([&told](const DocumentChange& change) { told.push_back(change); });
    // ROMLayout is changed only on the loaded copy, so reading 1 afterwards proves the taken
    // options come from the LoadedDocument.
    loaded->options.ROMLayout = 1;
    const std::vector<uint8_t> cells = loaded->cells;
    TakeLoadedDocument(doc, std::move(*loaded), path, edits, feedback);
    // Taking the document is one Replaced notification and one revision step, not one per cell or
    // option.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, DocumentChange::Kind::Replaced);
    EXPECT_EQ(doc.revision(), revision + 1);
    EXPECT_EQ(HeldCells(doc), cells);
    EXPECT_EQ(doc.ROMLayout(), 1);
    // The layout fields stay as RowLayout(3, 1) set them: the loaded layout reaches only the edit
    // texts.
    EXPECT_EQ(doc.layoutFields(), fields);
    LayoutTexts expectedTexts;
    expectedTexts.BitsPerRowEdit = "8";
    expectedTexts.BitsPerOutputEdit = "4";
    EXPECT_EQ(edits, expectedTexts);
    EXPECT_EQ(feedback.calls, std::vector<FakeFeedback::Call>{FakeFeedback::Caption("Zandrel: " + path)});
}

// Only the exact lowercase suffixes ".txt" and ".bit" choose the text and project loaders, so
// ".txt" alone counts. Uppercase, a trailing slash or '_', a later extension, "txt" and the empty
// path all fall back to Binary.
TEST(FileKindTest, TheLastFourCharactersChooseTheLoader) {
    const struct {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"rom.txt", FileKind::BitText},    {"/a/b/rom.bit", FileKind::Project}, {".txt", FileKind::BitText},
        {"rom.bin", FileKind::Binary},     {"rom.TXT", FileKind::Binary},       {"rom.Bit", FileKind::Binary},
        {"rom.txt.bak", FileKind::Binary}, {"txt", FileKind::Binary},           {"", FileKind::Binary},
        {"rom.bit/", FileKind::Binary},    {"rom_bit", FileKind::Binary},
    };
    for (const auto& c : cases) EXPECT_EQ(FileKindOfPath(c.path), c.kind) << c.path;
}

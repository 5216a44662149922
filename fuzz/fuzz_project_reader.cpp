// The .bit project reader on any file, header and body: every header value against the C
// library's reading of the "%s = %d" pattern, the body bytes, the messages; a load that fails
// changes nothing, one that succeeds takes the place of the document in use. A project that
// loaded is then written and read back unchanged, and exported as the refresh after a load does.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "core/ExportOptions.h"
#include "core/Layout.h"
#include "core/LayoutTexts.h"
#include "core/LoadMessages.h"
#include "core/Loaders.h"
#include "core/OutputBitOrder.h"
#include "core/StrToInt.h"

using namespace zandrel;

namespace {

/// A directory for the projects this process writes, in memory where the system has room for it.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm")
                                                 : std::filesystem::temp_directory_path().string()) +
            "/zandrel-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// What the header says, read line by line with sscanf("%s = %d") as the format reads.
struct ReferenceHeader {
    ExportOptions options;  // the options and the output bit order after the header's lines
    LayoutTexts edits;
    int32_t binDataLen = 0;
    bool warned = false;
    bool bodyFound = false;
    size_t bodyStart = 0;
    bool exact = true;  // false when a number had more digits than 32 bits surely hold

    ReferenceHeader(const uint8_t* data, size_t size, const LayoutTexts& startEdits,
                    const ExportOptions& startOptions)
        : options(startOptions), edits(startEdits) {
        size_t start = 0;
        while (start < size) {
            const auto* feed = static_cast<const uint8_t*>(std::memchr(data + start, '\n', size - start));
            if (feed == nullptr) return;  // a last line cut short by the end of the file is not used
            const size_t end = static_cast<size_t>(feed - data) + 1;
            if (data[start] == '\n') {
                bodyFound = true;
                bodyStart = end;
                return;
            }
            line(std::string(reinterpret_cast<const char*>(data + start), end - start));
            start = end;
        }
    }

private:
    void line(std::string text) {
        text.resize(std::strlen(text.c_str()));  // the line is read as a C string
        std::vector<char> key(text.size() + 1);
        int number = 0;
        const int got = std::sscanf(text.c_str(), "%s = %d", key.data(), &number);
        if (got == 2) noteDigits(text);
        if (got != 2) warned = true;
        const std::string_view name = got >= 1 ? std::string_view(key.data()) : std::string_view();
        if (got == 2 && apply(name, number)) return;
        if (got >= 1 && name == "OutputBitOrder")
            OutputBitOrderStrToArray(name.size() + 3 < text.size() ? text.substr(name.size() + 3) : "",
                                     options.OutputBitOrder);
    }

    // sscanf's %d is undefined beyond the range of int: such files are not compared value by value.
    void noteDigits(const std::string& text) {
        size_t run = 0;
        for (char c : text) {
            run = (c >= '0' && c <= '9') ? run + 1 : 0;
            if (run > 9) exact = false;
        }
    }

    bool apply(std::string_view name, int32_t n) {
        if (name == "BitSizeX")
            edits.BitSizeXEdit = std::to_string(n);
        else if (name == "BitSizeY")
            edits.BitSizeYEdit = std::to_string(n);
        else if (name == "BitGap")
            edits.BitGapEdit = std::to_string(n);
        else if (name == "ColGap")
            edits.ColGapEdit = std::to_string(n);
        else if (name == "BitsPerRow")
            edits.BitsPerRowEdit = std::to_string(n);
        else if (name == "BitsPerOutput")
            edits.BitsPerOutputEdit = std::to_string(n);
        else if (name == "BinDataLen")
            binDataLen = n;
        else if (name == "ReverseOutputs")
            options.ReverseOutputs = n;
        else if (name == "ReverseWithinOutCol")
            options.ReverseWithinOutCol = n;
        else if (name == "ROMLayout")
            options.ROMLayout = static_cast<int8_t>(n & 0xFF);
        else
            return false;
        return true;
    }
};

// Reading a project written from `doc` gives the same document back, without a message.
void CheckRoundTrip(Document& doc, const LayoutTexts& edits) {
    static const ScratchDirectory directory;
    const std::string path = directory.file("project.bit");
    fuzz::RecordingFeedback feedback;
    try {
        if (SaveBitProject(doc, ParseLayout(edits), path, feedback) != doc.BinDataLen()) return;
    } catch (const DivisionByZero&) {
        FUZZ_CHECK(StrToIntDef(edits.BitsPerOutputEdit, 0) == 0);  // no layout to write
        return;
    }
    FUZZ_CHECK(feedback.messages.empty());

    Document again;
    LayoutTexts againEdits;
    fuzz::RecordingFeedback againFeedback;
    std::optional<LoadedDocument> loaded = LoadBitProject(path, again.options(), againFeedback);
    FUZZ_CHECK(loaded.has_value());
    TakeLoadedDocument(again, std::move(*loaded), path, againEdits, againFeedback);
    FUZZ_CHECK(again.BinDataLen() == doc.BinDataLen());
    // Without outputs per row the order line is "OutputBitOrder = " with no number, which the
    // reader warns about as the format has it. A layout script's order has its word bits.
    const int expectedWarnings = !doc.options().script && doc.OutputsPerRow() < 1 ? 1 : 0;
    FUZZ_CHECK(static_cast<int>(againFeedback.messages.size()) == expectedWarnings);
    FUZZ_CHECK(againFeedback.count(messages::kUnreadableHeader, messages::kWarning) == expectedWarnings);
    FUZZ_CHECK(
        std::equal(again.Cells().begin(), again.Cells().end(), doc.Cells().begin(), doc.Cells().end()));
    FUZZ_CHECK(againEdits.BitSizeXEdit == std::to_string(doc.BitSizeX()));
    FUZZ_CHECK(againEdits.BitSizeYEdit == std::to_string(doc.BitSizeY()));
    FUZZ_CHECK(againEdits.BitGapEdit == std::to_string(doc.BitGap()));
    FUZZ_CHECK(againEdits.ColGapEdit == std::to_string(doc.ColGap()));
    FUZZ_CHECK(againEdits.BitsPerRowEdit == std::to_string(doc.BitsPerRow()));
    FUZZ_CHECK(againEdits.BitsPerOutputEdit == std::to_string(doc.BitsPerOutput()));
    FUZZ_CHECK(again.ReverseOutputs() == doc.ReverseOutputs());
    FUZZ_CHECK(again.ReverseWithinOutCol() == doc.ReverseWithinOutCol());
    FUZZ_CHECK(again.ROMLayout() == doc.ROMLayout());
    // A layout script travels whole: its file name, text and parameters.
    const LayoutScript* script = doc.options().script.get();
    const LayoutScript* scriptAgain = again.options().script.get();
    FUZZ_CHECK((script == nullptr) == (scriptAgain == nullptr));
    if (script) {
        FUZZ_CHECK(scriptAgain->fileName == script->fileName && scriptAgain->text == script->text &&
                   scriptAgain->params == script->params);
        return;  // the order then has the script's entries
    }
    const int32_t outputs = doc.OutputsPerRow();
    if (outputs >= 1 && outputs <= kOutputBitOrderSize) {
        for (int32_t b = 0; b < outputs; ++b)
            FUZZ_CHECK(again.OutputBitOrder()[static_cast<size_t>(b)] ==
                       doc.OutputBitOrder()[static_cast<size_t>(b)]);
        if (outputs < kOutputBitOrderSize)
            FUZZ_CHECK(again.OutputBitOrder()[static_cast<size_t>(outputs)] == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    file.assign(data, size);

    // The document in use: earlier cells, and options that only the header's lines replace.
    Document doc;
    ExportOptions startOptions;
    startOptions.EndianMode = 0;
    startOptions.ROMLayout = 3;
    DocumentEdit earlier = ReplaceEdit{std::vector<uint8_t>(size % 97, 0x85), startOptions};
    doc.apply(earlier);
    const std::vector<uint8_t> earlierCells(doc.Cells().begin(), doc.Cells().end());
    LayoutTexts edits;
    edits.BitGapEdit = "not a number";  // a text that only a header line replaces
    const LayoutTexts startEdits = edits;
    fuzz::RecordingFeedback feedback;

    std::optional<LoadedDocument> loaded = LoadBitProject(file.path(), doc.options(), feedback);
    const ReferenceHeader ref(data, size, startEdits, startOptions);
    const bool took = loaded.has_value();

    const int warnings = feedback.count(messages::kUnreadableHeader, messages::kWarning);
    const int errors = feedback.count(messages::kUnreadableData, messages::kErrorUpper) +
                       feedback.count(messages::kNoMemory, messages::kError);
    // The bytes after the cells may begin a layout script section that cannot be read.
    const int scriptWarnings = feedback.count(messages::kUnreadableScript, messages::kWarning);
    FUZZ_CHECK(warnings == (ref.warned ? 1 : 0));
    FUZZ_CHECK(errors == (took ? 0 : 1));
    FUZZ_CHECK(scriptWarnings == 0 || (took && scriptWarnings == 1 && !loaded->options.script));
    FUZZ_CHECK(static_cast<int>(feedback.messages.size()) == warnings + errors + scriptWarnings);
    FUZZ_CHECK(feedback.captions.empty());

    if (took) {
        FUZZ_CHECK(ref.bodyFound && !loaded->cells.empty());
        FUZZ_CHECK(std::memcmp(loaded->cells.data(), data + ref.bodyStart, loaded->cells.size()) == 0);
        const int32_t count = static_cast<int32_t>(loaded->cells.size());
        TakeLoadedDocument(doc, std::move(*loaded), file.path(), edits, feedback);
        FUZZ_CHECK(doc.BinDataLen() == count);
        FUZZ_CHECK(feedback.captions.size() == 1 &&
                   feedback.captions[0] == std::string(kCaptionPrefix) + file.path());
    } else {
        // A load that fails changes nothing: not the cells, the edits, the options or the caption.
        FUZZ_CHECK(
            std::equal(earlierCells.begin(), earlierCells.end(), doc.Cells().begin(), doc.Cells().end()));
        FUZZ_CHECK(edits == startEdits);
        FUZZ_CHECK(doc.options() == startOptions);
        FUZZ_CHECK(feedback.captions.empty());
    }
    FUZZ_CHECK(doc.Cells().size() == static_cast<size_t>(doc.BinDataLen()));

    if (ref.exact) {
        const bool bodyComplete = ref.bodyFound && ref.binDataLen > 0 &&
                                  size - ref.bodyStart >= static_cast<size_t>(ref.binDataLen);
        FUZZ_CHECK(took == bodyComplete);
        if (bodyComplete) {
            FUZZ_CHECK(doc.BinDataLen() == ref.binDataLen);
            FUZZ_CHECK(edits == ref.edits);
            ExportOptions withoutScript = doc.options();
            withoutScript.script = nullptr;
            FUZZ_CHECK(withoutScript == ref.options);
        }
    }
    if (took) CheckRoundTrip(doc, edits);

    // The refresh after the load exports with the loaded layout: a result or a shown error.
    try {
        const int32_t bytes = doc.ExportBin(ParseLayout(edits));
        FUZZ_CHECK(bytes == 0 || doc.options().script ||
                   (bytes == doc.BinDataLen() / 8 && doc.ExportLen() == bytes));
        FUZZ_CHECK(doc.ExportData().size() == static_cast<size_t>(doc.ExportLen()));
    } catch (const Error&) {
    }
    return 0;
}

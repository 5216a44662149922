// The bit text loader on any file: the cells, the detected row and group lengths, the warnings
// and the layout edits against the loader's rules applied one character at a time; the loaded
// document taken in place of the one in use, with its caption; then the export that the refresh
// after a load runs.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "core/Layout.h"
#include "core/LayoutTexts.h"
#include "core/LoadMessages.h"
#include "core/Loaders.h"

using namespace zandrel;

namespace {

struct ReferenceText {
    std::vector<uint8_t> bits;
    int32_t bitsPerRow = 0;
    int32_t bitsPerOutput = 0;
    int warnings = 0;

    ReferenceText(const uint8_t* data, size_t size) {
        for (size_t p = 0; p < size; ++p) {
            const char c = static_cast<char>(data[p]);
            if (c == '0' || c == '1') bits.push_back(c == '1');
            if (c == '?') ++warnings;
            const auto count = static_cast<int32_t>(bits.size());
            if (c == '\n' && bitsPerRow == 0 && count != 0) bitsPerRow = count;
            if (c == ' ' && bitsPerOutput == 0 && count != 0) bitsPerOutput = count;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    file.assign(data, size);

    // A document in use with earlier cells of about the file's size.
    Document doc;
    ExportOptions options;
    options.ReverseWithinOutCol = 1;
    DocumentEdit earlier = ReplaceEdit{std::vector<uint8_t>(size + size % 5, 0xFF), options};
    doc.apply(earlier);
    LayoutTexts edits;
    edits.BitsPerOutputEdit = "keep";
    fuzz::RecordingFeedback feedback;

    std::optional<LoadedDocument> loaded = LoadTextFile(file.path(), doc.options(), feedback);
    const ReferenceText ref(data, size);

    FUZZ_CHECK(loaded.has_value());
    FUZZ_CHECK(loaded->cells == ref.bits);
    FUZZ_CHECK(loaded->options == options);
    FUZZ_CHECK(loaded->layout.BitsPerRow == ref.bitsPerRow);
    FUZZ_CHECK(loaded->layout.BitsPerOutput ==
               (ref.bitsPerOutput != 0 ? std::optional<int32_t>(ref.bitsPerOutput) : std::nullopt));
    FUZZ_CHECK(!loaded->layout.BitSizeX && !loaded->layout.BitSizeY && !loaded->layout.BitGap &&
               !loaded->layout.ColGap);
    FUZZ_CHECK(feedback.count(messages::kUnknownBits, messages::kWarning) == ref.warnings);
    FUZZ_CHECK(static_cast<int>(feedback.messages.size()) == ref.warnings);
    FUZZ_CHECK(feedback.captions.empty());

    TakeLoadedDocument(doc, std::move(*loaded), file.path(), edits, feedback);
    FUZZ_CHECK(doc.BinDataLen() == static_cast<int32_t>(ref.bits.size()));
    FUZZ_CHECK(doc.Cells().size() == ref.bits.size());
    for (size_t i = 0; i < doc.Cells().size(); ++i) FUZZ_CHECK(doc.Cells()[i] == ref.bits[i]);
    FUZZ_CHECK(doc.options() == options);
    FUZZ_CHECK(edits.BitsPerRowEdit == std::to_string(ref.bitsPerRow));
    FUZZ_CHECK(edits.BitsPerOutputEdit ==
               (ref.bitsPerOutput != 0 ? std::to_string(ref.bitsPerOutput) : "keep"));
    FUZZ_CHECK(edits.BitSizeXEdit == LayoutTexts{}.BitSizeXEdit &&
               edits.ColGapEdit == LayoutTexts{}.ColGapEdit);
    FUZZ_CHECK(static_cast<int>(feedback.messages.size()) == ref.warnings);
    FUZZ_CHECK(feedback.captions.size() == 1 &&
               feedback.captions[0] == std::string(kCaptionPrefix) + file.path());

    // The refresh after the load exports with the detected layout: a result or a shown error.
    try {
        const int32_t bytes = doc.ExportBin(ParseLayout(edits));
        FUZZ_CHECK(bytes == 0 || (bytes == doc.BinDataLen() / 8 && doc.ExportLen() == bytes));
        FUZZ_CHECK(doc.ExportData().size() == static_cast<size_t>(doc.ExportLen()));
    } catch (const Error&) {
    }
    return 0;
}

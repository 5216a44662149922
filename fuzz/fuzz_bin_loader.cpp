// The raw binary loader on any file: eight cells per byte, least significant bit first, no
// message; the loaded document taken in place of the one in use, with its caption; then the
// export that the refresh after a load runs.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core/Document.h"
#include "core/Errors.h"
#include "core/Layout.h"
#include "core/LayoutTexts.h"
#include "core/Loaders.h"

using namespace zandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    file.assign(data, size);

    // A document in use with earlier cells of about the new size, some set, and options of its
    // own, which the load keeps.
    Document doc;
    ExportOptions options;
    options.EndianMode = 0;
    options.ReverseOutputs = 1;
    DocumentEdit earlier =
        ReplaceEdit{std::vector<uint8_t>(8 * size + size % 3, CELL_VALUE | CELL_SELECTED), options};
    doc.apply(earlier);
    fuzz::RecordingFeedback feedback;

    std::optional<LoadedDocument> loaded = LoadBinFile(file.path(), doc.options(), feedback);
    FUZZ_CHECK(loaded.has_value());
    FUZZ_CHECK(loaded->cells.size() == 8 * size);
    FUZZ_CHECK(loaded->options == options);
    FUZZ_CHECK(loaded->layout == LayoutUpdate{});
    FUZZ_CHECK(feedback.captions.empty());

    LayoutTexts edits;
    const LayoutTexts editsBefore = edits;
    TakeLoadedDocument(doc, std::move(*loaded), file.path(), edits, feedback);
    FUZZ_CHECK(doc.BinDataLen() == static_cast<int32_t>(8 * size));
    FUZZ_CHECK(doc.Cells().size() == 8 * size);
    for (size_t i = 0; i < doc.Cells().size(); ++i)
        FUZZ_CHECK(doc.Cells()[i] == ((data[i / 8] >> (i % 8)) & 1));
    FUZZ_CHECK(doc.options() == options);
    FUZZ_CHECK(edits == editsBefore);
    FUZZ_CHECK(feedback.messages.empty());
    FUZZ_CHECK(feedback.captions.size() == 1 &&
               feedback.captions[0] == std::string(kCaptionPrefix) + file.path());

    // The start-up layout lies inside the export's domain, for any number of bits.
    try {
        const int32_t bytes = doc.ExportBin(ParseLayout(edits));
        FUZZ_CHECK(bytes == 0 || (bytes == doc.BinDataLen() / 8 && doc.ExportLen() == bytes));
        FUZZ_CHECK(doc.ExportData().size() == static_cast<size_t>(doc.ExportLen()));
    } catch (const Error&) {
        FUZZ_CHECK(false);
    }
    return 0;
}

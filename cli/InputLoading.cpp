#include "cli/InputLoading.h"

#include "cli/CliFailure.h"

namespace zandrel::cli {

std::string_view inputFormatName(InputFormat format) {
    switch (format) {
        case FileKind::BitText:
            return "txt";
        case FileKind::Project:
            return "bit";
        case FileKind::Binary:
            break;
    }
    return "bin";
}

LoadedDocument loadInput(const std::string& path, InputFormat format, StderrFeedback& feedback) {
    std::optional<LoadedDocument> loaded = LoadDocumentFile(format, path, ExportOptions{}, feedback);
    // A file that cannot be opened, or a project body that cannot be read, has already been
    // reported in the loader's own words; warnings let the run go on.
    if (!loaded || feedback.reportedError()) throw CliFailure(kExitData, "", "");
    return std::move(*loaded);
}

}  // namespace zandrel::cli

#pragma once

// Opening a file as the open command does, for the tests of the loaders.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/Document.h"
#include "core/LayoutTexts.h"
#include "core/Loaders.h"
#include "core/UserFeedback.h"

namespace zandrel::testing {

/// Reads `path` with the loader that `kind` names over the options of `doc` and, when that
/// succeeds, takes the loaded document into `doc`, its layout values into `edits` and its name
/// into the caption. Returns the bit count loaded; nothing when the load failed.
inline std::optional<int32_t> OpenDocumentFile(Document& doc, FileKind kind, const std::string& path,
                                               LayoutTexts& edits, UserFeedback& feedback) {
    std::optional<LoadedDocument> loaded = LoadDocumentFile(kind, path, doc.options(), feedback);
    if (!loaded) return std::nullopt;
    TakeLoadedDocument(doc, std::move(*loaded), path, edits, feedback);
    return doc.BinDataLen();
}

}  // namespace zandrel::testing

#pragma once

// The three document loaders. Each builds the loaded document aside and returns it whole, or
// nothing after telling the user why; the document in use is never touched, so a load that fails
// leaves it, the caption and the layout edits exactly as they were.
//
// A large file takes a while: each loader tells `progress` (when given) how far it has read, and
// when the user asks there to stop, it returns nothing and tells the user nothing, not even what
// it had found in the file before the stop.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Layout.h"
#include "core/Progress.h"
#include "core/UserFeedback.h"

namespace zandrel {

/// A document read from a file, ready to take the place of the one in use.
struct LoadedDocument {
    /// One cell per bit; their count is the bit count.
    std::vector<uint8_t> cells;
    /// The export options after the load.
    ExportOptions options;
    /// The layout values the file brings, for the layout edits.
    LayoutUpdate layout;
    /// What a project keeps after its cells and its layout script, for the parts of the program
    /// that wrote it (the photo and its grid fit); empty for other files.
    std::string trailer;
};

/// Which loader reads a file.
enum class FileKind { Binary, BitText, Project };

/// The open command's choice: a name whose last four characters are ".txt" or ".bit" (compared
/// exactly) is a bit text or a project; any other name is raw binary.
FileKind FileKindOfPath(std::string_view path);

/// Raw binary: eight cells per byte, least significant bit first. Options stay `options`.
std::optional<LoadedDocument> LoadBinFile(const std::string& path, const ExportOptions& options,
                                          UserFeedback& feedback, Progress* progress = nullptr);

/// A text of "0" and "1" characters: the first line feed after a bit fixes BitsPerRow (0 when
/// there is none), the first space after a bit fixes BitsPerOutput. Options stay `options`.
std::optional<LoadedDocument> LoadTextFile(const std::string& path, const ExportOptions& options,
                                           UserFeedback& feedback, Progress* progress = nullptr);

/// A .bit project: its header's layout values and options over `options`, then its cells.
std::optional<LoadedDocument> LoadBitProject(const std::string& path, const ExportOptions& options,
                                             UserFeedback& feedback, Progress* progress = nullptr);

/// The loader `kind` names.
std::optional<LoadedDocument> LoadDocumentFile(FileKind kind, const std::string& path,
                                               const ExportOptions& options, UserFeedback& feedback,
                                               Progress* progress = nullptr);

/// Puts a loaded document in place of `doc`'s content (one replacement edit) and its layout values
/// into `edits`; the caption then names `path`.
void TakeLoadedDocument(Document& doc, LoadedDocument&& loaded, const std::string& path, LayoutTexts& edits,
                        UserFeedback& feedback);

/// Writes the project file of `doc` with the layout read from `layout` first; returns the number of
/// cells written, or 0 when nothing was written. `trailer` goes at the very end, after the cells and
/// any script section, where the loader passes over what it does not know. Throws DivisionByZero
/// from the layout's reading before the file is touched.
int32_t SaveBitProject(Document& doc, const Layout& layout, const std::string& path, UserFeedback& feedback,
                       std::string_view trailer = {});

}  // namespace zandrel

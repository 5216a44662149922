// The .bit project file: a header of "key = number" lines, an empty line, then the cells.

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/InputFile.h"
#include "core/LoadMessages.h"
#include "core/LoadRun.h"
#include "core/Loaders.h"
#include "core/OutputBitOrder.h"
#include "core/ProjectScript.h"

namespace zandrel {

namespace {

bool isCSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

/// What the pattern "%s = %d" yields for a header line: the key (a run of non-blank
/// characters after leading white space), and the number when the rest of the pattern matches.
struct HeaderLine {
    std::string_view key;
    std::optional<int32_t> number;
};

HeaderLine matchHeaderLine(std::string_view line) {
    HeaderLine match;
    size_t p = 0;
    while (p < line.size() && isCSpace(line[p])) ++p;
    const size_t keyStart = p;
    while (p < line.size() && !isCSpace(line[p])) ++p;
    match.key = line.substr(keyStart, p - keyStart);
    if (match.key.empty()) return match;
    while (p < line.size() && isCSpace(line[p])) ++p;
    if (p >= line.size() || line[p] != '=') return match;
    ++p;
    while (p < line.size() && isCSpace(line[p])) ++p;
    bool negative = false;
    if (p < line.size() && (line[p] == '+' || line[p] == '-')) negative = line[p++] == '-';
    const size_t digitsStart = p;
    uint32_t magnitude = 0;  // numbers beyond 32 bits wrap
    for (; p < line.size() && line[p] >= '0' && line[p] <= '9'; ++p)
        magnitude = magnitude * 10 + static_cast<uint32_t>(line[p] - '0');
    if (p == digitsStart) return match;
    match.number = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return match;
}

void appendLine(std::string& header, const char* key, int32_t value) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s = %d\n", key, value);
    header.append(line, static_cast<size_t>(length));
}

/// What a project's header has given so far.
struct ProjectHeader {
    LayoutUpdate layout;
    ExportOptions options;
    int32_t BinDataLen = 0;

    /// Takes a numeric header line; false for a key that is no such key.
    bool take(std::string_view key, int32_t number) {
        std::optional<int32_t>* const value = key == "BitSizeX"        ? &layout.BitSizeX
                                              : key == "BitSizeY"      ? &layout.BitSizeY
                                              : key == "BitGap"        ? &layout.BitGap
                                              : key == "ColGap"        ? &layout.ColGap
                                              : key == "BitsPerRow"    ? &layout.BitsPerRow
                                              : key == "BitsPerOutput" ? &layout.BitsPerOutput
                                                                       : nullptr;
        if (value != nullptr) {
            *value = number;
        } else if (key == "BinDataLen") {
            BinDataLen = number;
        } else if (key == "ReverseOutputs") {
            options.ReverseOutputs = number;
        } else if (key == "ReverseWithinOutCol") {
            options.ReverseWithinOutCol = number;
        } else if (key == "ROMLayout") {
            options.ROMLayout = static_cast<int8_t>(static_cast<uint8_t>(number & 0xFF));
        } else {
            return false;
        }
        return true;
    }
};

/// The layout script kept after the cells, or none: a project without one has the standard
/// layout, whatever was in force before. A section that cannot be read costs the script, not
/// the cells. What follows the script (everything after the cells when there is none) goes to
/// `trailer`.
std::shared_ptr<const LayoutScript> readScriptSection(InputFile& file, UserFeedback& feedback,
                                                      std::string& trailer) {
    std::string section;
    char block[64 * 1024];
    for (size_t got = sizeof block; got == sizeof block && section.size() <= kMaxProjectScriptSection;) {
        got = file.read(block, sizeof block);
        section.append(block, got);
    }
    ProjectScriptRead read;
    if (section.size() <= kMaxProjectScriptSection)
        read = ReadProjectScriptSection(section);
    else
        read.unreadable = true;
    // Bytes after the cells that are no script section are passed over, as they always were.
    if (read.unreadable)
        feedback.message(messages::kUnreadableScript, messages::kWarning);
    else
        trailer = section.substr(read.end);
    return read.script;
}

/// Cells read at a time: the progress hears of each piece.
constexpr size_t kCellBlock = size_t{1} << 20;

std::optional<LoadedDocument> readBitProject(const std::string& path, const ExportOptions& options,
                                             LoadRun& run) {
    UserFeedback& feedback = run.feedback();
    InputFile file(path);
    if (!file.isOpen()) {
        feedback.message(messages::kCannotOpenBinary, messages::kError);
        return std::nullopt;
    }

    ProjectHeader header{{}, options, 0};
    bool warned = false;
    int64_t headerBytes = 0;
    std::string line;
    // A last line that the end of the file cuts short is not used.
    while (run.goOn(headerBytes, file.size()) && file.readLine(line)) {
        headerBytes += static_cast<int64_t>(line.size());
        if (line[0] == '\n') break;
        const std::string_view text = std::string_view(line).substr(0, line.find('\0'));
        const HeaderLine match = matchHeaderLine(text);
        if (!match.number && !warned) {
            feedback.message(messages::kUnreadableHeader, messages::kWarning);
            warned = true;
        }
        // A known key whose number could not be read is skipped after the warning.
        if (match.number && header.take(match.key, *match.number)) continue;
        if (match.key == "OutputBitOrder") {
            const size_t valueStart = match.key.size() + 3;
            OutputBitOrderStrToArray(valueStart < text.size() ? text.substr(valueStart) : std::string_view(),
                                     header.options.OutputBitOrder);
        }
    }

    if (!run.goOn(headerBytes, file.size())) return std::nullopt;
    const int32_t count = header.BinDataLen;
    if (count <= 0 || count > file.size() - headerBytes) {
        feedback.message(messages::kUnreadableData, messages::kErrorUpper);
        return std::nullopt;
    }
    LoadedDocument loaded{{}, header.options, header.layout, {}};
    try {
        loaded.cells.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        feedback.message(messages::kNoMemory, messages::kError);
        return std::nullopt;
    }
    // Block by block, each added to the room reserved (which needs no more memory) just before it
    // is read.
    for (size_t stored = 0; stored < static_cast<size_t>(count);) {
        if (!run.goOn(headerBytes + static_cast<int64_t>(stored), file.size())) return std::nullopt;
        const size_t want = std::min(static_cast<size_t>(count) - stored, kCellBlock);
        loaded.cells.resize(stored + want);
        if (file.read(loaded.cells.data() + stored, want) != want) {
            feedback.message(messages::kUnreadableData, messages::kErrorUpper);
            return std::nullopt;
        }
        stored += want;
    }
    loaded.options.script = readScriptSection(file, feedback, loaded.trailer);
    return loaded;
}

}  // namespace

std::optional<LoadedDocument> LoadBitProject(const std::string& path, const ExportOptions& options,
                                             UserFeedback& feedback, Progress* progress) {
    LoadRun run(feedback, progress, path);
    return run.finish(readBitProject(path, options, run));
}

int32_t SaveBitProject(Document& doc, const Layout& layout, const std::string& path, UserFeedback& feedback,
                       std::string_view trailer) {
    if (doc.BinDataLen() <= 0) return 0;
    // The layout is read before the file is touched: an error here leaves the old file alone.
    doc.ReadLayoutParams(layout);
    // With a layout script the order has as many entries as its words have bits: its map says.
    // A script that fails keeps every entry a word could use, and the cells are saved all the same.
    if (doc.options().script) {
        try {
            doc.scriptLayoutMap();
        } catch (const Error&) {
        }
    }
    const std::string order = doc.OutputBitOrderText(kOutputBitOrderWholeTextSize);

    std::string header;
    appendLine(header, "BitSizeX", doc.BitSizeX());
    appendLine(header, "BitSizeY", doc.BitSizeY());
    appendLine(header, "BitGap", doc.BitGap());
    appendLine(header, "ColGap", doc.ColGap());
    appendLine(header, "BitsPerRow", doc.BitsPerRow());
    appendLine(header, "BitsPerOutput", doc.BitsPerOutput());
    appendLine(header, "ReverseOutputs", doc.ReverseOutputs());
    appendLine(header, "ReverseWithinOutCol", doc.ReverseWithinOutCol());
    appendLine(header, "ROMLayout", doc.ROMLayout());
    header += "OutputBitOrder = " + order + "\n";
    appendLine(header, "BinDataLen", doc.BinDataLen());
    header += "\n";

    AtomicFile file(path);
    if (!file.isOpen()) {
        feedback.message(messages::kCannotCreateProject, messages::kError);
        return 0;
    }
    const std::span<const uint8_t> cells = doc.Cells();
    // A project of the standard layout ends with its last cell, as it always has.
    const std::string script = doc.options().script ? ProjectScriptSection(*doc.options().script) : "";
    if (!file.write(header) || !file.write(cells.data(), cells.size()) || !file.write(script) ||
        !file.write(trailer.data(), trailer.size()) || !file.commit()) {
        feedback.message(messages::kCannotWriteProject, messages::kError);
        return 0;
    }
    feedback.setCaption(std::string(kCaptionPrefix) + path);
    return doc.BinDataLen();
}

}  // namespace zandrel

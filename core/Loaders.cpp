// The raw binary and bit text loaders.

#include "core/Loaders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/InputFile.h"
#include "core/LoadMessages.h"
#include "core/LoadRun.h"
#include "core/TextKernels.h"

namespace zandrel {

namespace {

/// Bytes read at a time: big enough for few calls, small enough to stay in the cache.
constexpr size_t kReadBlock = 256 * 1024;

/// A raw binary file of this many bytes or more has more bits than BinDataLen can count.
constexpr int64_t kBinaryFileLimit = int64_t{1} << 28;

/// For each byte value, its eight bits as eight cells of 0 or 1, least significant first.
struct ByteCells {
    std::array<uint64_t, 256> cells{};
    constexpr ByteCells() {
        for (int v = 0; v < 256; ++v)
            for (int j = 0; j < 8; ++j)
                if ((v >> j) & 1) cells[static_cast<size_t>(v)] |= uint64_t{1} << (8 * j);
    }
};
constexpr ByteCells kByteCells;

void expandBytes(const uint8_t* bytes, size_t count, uint8_t* cells) {
    for (size_t i = 0; i < count; ++i) {
        // Byte order of the host decides where each cell's byte lies in the 64-bit pattern.
        uint64_t eight = kByteCells.cells[bytes[i]];
        if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
        std::memcpy(cells + 8 * i, &eight, 8);
    }
}

// Character classes of the bit text: a bit and its value, or a character that may need a
// look (a "?", a line feed while the row length is unknown, a space while the group length is).
constexpr uint8_t kIsBit = 0x10;
constexpr uint8_t kSpecial = 0x20;

/// The scanner of a bit text, fed block by block.
class BitTextScanner {
public:
    BitTextScanner(uint8_t* cells, int64_t capacity, UserFeedback& feedback)
        : cells_(cells), capacity_(capacity), feedback_(feedback) {
        classes_['0'] = kIsBit | 0;
        classes_['1'] = kIsBit | 1;
        classes_['?'] = kSpecial;
        classes_['\n'] = kSpecial;
        classes_[' '] = kSpecial;
    }

    void scan(const uint8_t* text, size_t length) {
        // While fewer characters than cells have come, cell `count_` exists for every character.
        const size_t safe =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length), capacity_ - seen_));
        scanWithRoom(text, safe);
        for (size_t p = safe; p < length; ++p) scanOne(text[p]);
        seen_ += static_cast<int64_t>(length);
    }

    int32_t bitCount() const { return static_cast<int32_t>(count_); }
    int32_t bitsPerRow() const { return bitsPerRow_; }
    int32_t bitsPerOutput() const { return bitsPerOutput_; }

private:
    void scanWithRoom(const uint8_t* text, size_t length) {
        size_t p = 0;
        while (p < length) {
            // Runs of plain text (bits and characters to skip) go through the wide scanner;
            // it stops before any character that needs a look.
            const uint8_t lineFeed = bitsPerRow_ == 0 ? '\n' : '?';
            const uint8_t space = bitsPerOutput_ == 0 ? ' ' : '?';
            p += textkernels::scanPlainText(text + p, length - p, cells_, count_, lineFeed, space);
            const size_t end = std::min(length, p + textkernels::kPlainTextChunk);
            for (; p < end; ++p) scanOne(text[p]);
        }
    }

    void scanOne(uint8_t c) {
        const uint8_t kind = classes_[c];
        if (kind & kSpecial) {
            special(c);
        } else if ((kind & kIsBit) && count_ < capacity_) {
            cells_[count_++] = kind & 1;
        }
    }

    void special(uint8_t c) {
        if (c == '?') {
            feedback_.message(messages::kUnknownBits, messages::kWarning);
        } else if (c == '\n' && count_ != 0) {
            bitsPerRow_ = static_cast<int32_t>(count_);
            classes_['\n'] = 0;
        } else if (c == ' ' && count_ != 0) {
            bitsPerOutput_ = static_cast<int32_t>(count_);
            classes_[' '] = 0;
        }
    }

    uint8_t* cells_;
    int64_t capacity_;
    UserFeedback& feedback_;
    std::array<uint8_t, 256> classes_{};
    int64_t count_ = 0;
    int64_t seen_ = 0;
    int32_t bitsPerRow_ = 0;
    int32_t bitsPerOutput_ = 0;
};

/// `count` cells for a loader to fill; nothing, after telling the user, when there is no memory.
std::optional<std::vector<uint8_t>> cellsForLoad(size_t count, UserFeedback& feedback) {
    try {
        return std::vector<uint8_t>(count);
    } catch (const std::bad_alloc&) {
        feedback.message(messages::kNoMemory, messages::kError);
        return std::nullopt;
    }
}

/// Room for `count` cells that a loader adds block by block; nothing, after telling the user,
/// when there is no memory. Cells added to the room never need more memory.
std::optional<std::vector<uint8_t>> roomForCells(size_t count, UserFeedback& feedback) {
    try {
        std::vector<uint8_t> cells;
        cells.reserve(count);
        return cells;
    } catch (const std::bad_alloc&) {
        feedback.message(messages::kNoMemory, messages::kError);
        return std::nullopt;
    }
}

std::optional<LoadedDocument> readBinFile(const std::string& path, const ExportOptions& options,
                                          LoadRun& run) {
    UserFeedback& feedback = run.feedback();
    InputFile file(path);
    if (!file.isOpen()) {
        feedback.message(messages::kCannotOpenBinary, messages::kError);
        return std::nullopt;
    }
    const int64_t size = file.size();
    if (size >= kBinaryFileLimit) {
        feedback.message(messages::kBinaryTooLarge, messages::kError);
        return std::nullopt;
    }
    // The cells come in block by block, each while its memory is fresh in the cache: filling them
    // all with zeros first cost as much as the whole read, and before any step of the progress.
    std::optional<std::vector<uint8_t>> cells = roomForCells(static_cast<size_t>(size) * 8, feedback);
    if (!cells) return std::nullopt;

    std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(size, kReadBlock)));
    int64_t stored = 0;
    while (run.goOn(8 * stored, 8 * size) && stored < size) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(size - stored, kReadBlock));
        const size_t got = file.read(block.data(), want);
        // A file that shrank while it was read gives the bits that were there.
        cells->resize(static_cast<size_t>(8 * (stored + static_cast<int64_t>(got))));
        expandBytes(block.data(), got, cells->data() + 8 * stored);
        stored += static_cast<int64_t>(got);
        if (got < want) break;
    }
    return LoadedDocument{std::move(*cells), options, {}, {}};
}

std::optional<LoadedDocument> readTextFile(const std::string& path, const ExportOptions& options,
                                           LoadRun& run) {
    UserFeedback& feedback = run.feedback();
    InputFile file(path);
    if (!file.isOpen()) {
        feedback.message(messages::kCannotOpenText, messages::kError);
        return std::nullopt;
    }
    const int64_t size = file.size();
    if (size > INT32_MAX) {
        feedback.message(messages::kTextTooLarge, messages::kError);
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> cells = cellsForLoad(static_cast<size_t>(size), feedback);
    if (!cells) return std::nullopt;

    BitTextScanner scanner(cells->data(), size, feedback);
    std::vector<uint8_t> block(kReadBlock);
    int64_t seen = 0;
    while (run.goOn(seen, size)) {
        const size_t got = file.read(block.data(), block.size());
        scanner.scan(block.data(), got);
        seen += static_cast<int64_t>(got);
        if (got < block.size()) break;
    }
    cells->resize(static_cast<size_t>(scanner.bitCount()));
    LoadedDocument loaded{std::move(*cells), options, {}, {}};
    loaded.layout.BitsPerRow = scanner.bitsPerRow();
    if (scanner.bitsPerOutput() != 0) loaded.layout.BitsPerOutput = scanner.bitsPerOutput();
    return loaded;
}

}  // namespace

FileKind FileKindOfPath(std::string_view path) {
    if (path.size() >= 4) {
        const std::string_view ending = path.substr(path.size() - 4);
        if (ending == ".txt") return FileKind::BitText;
        if (ending == ".bit") return FileKind::Project;
    }
    return FileKind::Binary;
}

std::optional<LoadedDocument> LoadBinFile(const std::string& path, const ExportOptions& options,
                                          UserFeedback& feedback, Progress* progress) {
    LoadRun run(feedback, progress, path);
    return run.finish(readBinFile(path, options, run));
}

std::optional<LoadedDocument> LoadTextFile(const std::string& path, const ExportOptions& options,
                                           UserFeedback& feedback, Progress* progress) {
    LoadRun run(feedback, progress, path);
    return run.finish(readTextFile(path, options, run));
}

std::optional<LoadedDocument> LoadDocumentFile(FileKind kind, const std::string& path,
                                               const ExportOptions& options, UserFeedback& feedback,
                                               Progress* progress) {
    switch (kind) {
        case FileKind::BitText:
            return LoadTextFile(path, options, feedback, progress);
        case FileKind::Project:
            return LoadBitProject(path, options, feedback, progress);
        case FileKind::Binary:
            break;
    }
    return LoadBinFile(path, options, feedback, progress);
}

void TakeLoadedDocument(Document& doc, LoadedDocument&& loaded, const std::string& path, LayoutTexts& edits,
                        UserFeedback& feedback) {
    DocumentEdit edit = ReplaceEdit{std::move(loaded.cells), loaded.options};
    doc.apply(edit);
    WriteInto(loaded.layout, edits);
    feedback.setCaption(std::string(kCaptionPrefix) + path);
}

}  // namespace zandrel

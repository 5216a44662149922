/*
 * Keeps the document's export cache. A whole export gets the mapping for the current layout, which
 * is the standard ExportMap or, with a layout script in force, a ScriptExportMap over the script's
 * ScriptLayoutMap. It fills a scratch buffer through that mapping and swaps the buffer in only
 * when its bytes differ from the cache. A changed export recomputes only the bytes that the
 * changed cells feed, but only while exportInSync_ says the cache is still the export of the cells
 * under an unchanged mapping. Each rebuild of an export map clears that flag. The lookups
 * destinationsOf and cellsOfBytes only read maps already built, and return nothing when the map
 * they need is missing or was built for another layout.
 */
#include <algorithm>
#include <cstring>

#include "core/Document.h"
#include "core/Errors.h"

namespace zandrel {

namespace {

/// Above this share of changed cells a whole export is cheaper than byte by byte.
constexpr int32_t kCellsPerChangeWorthSingleBytes = 16;

}  // namespace

// The order keeps only its first OutputsPerRow entries, so a change in later entries never forces
// a rebuild. Only EndianMode 1 means big endian.
ExportLayout Document::currentExportLayout() const {
    ExportLayout layout;
    layout.BitsPerRow = BitsPerRow();
    layout.BitsPerOutput = BitsPerOutput();
    layout.OutputsPerRow = OutputsPerRow();
    layout.ReverseOutputs = ReverseOutputs() != 0;
    layout.ReverseWithinOutCol = ReverseWithinOutCol() != 0;
    layout.BigEndian = EndianMode() == 1;
    layout.OutputBitOrder.assign(OutputBitOrder().begin(), OutputBitOrder().begin() + OutputsPerRow());
    return layout;
}

const ExportMap& Document::exportMapForCurrentLayout() {
    ExportLayout layout = currentExportLayout();
    // Clearing the flag first means a cache built under the old map is never patched byte by byte
    // under the new one. If the constructor throws, the flag stays cleared.
    if (!exportMap_ || !(exportMap_->layout() == layout)) {
        exportInSync_ = false;
        exportMap_.reset();
        exportMap_.emplace(std::move(layout));
    }
    return *exportMap_;
}

int32_t Document::ExportBin(const Layout& layout) {
    // Fewer than 8 cells make no whole byte, so nothing is read and the cache keeps what it held.
    if (BinDataLen() < 8) return 0;
    if (options_.script) {
        readLayoutForScript(layout);
        return exportWholeByScript();
    }
    ReadLayoutParams(layout);
    // ReadLayoutParams only rejects a BitsPerOutput of 0. This also rejects a zero or negative row
    // width or output count, and too many outputs, before any map is built.
    CheckExportDomain(BitsPerRow(), BitsPerOutput(), OutputsPerRow());
    return exportWhole();
}

int32_t Document::exportWhole() {
    const ExportMap& map = exportMapForCurrentLayout();
    // Cells short of a whole byte are left out: 20 cells give 2 bytes.
    const int32_t byteCount = BinDataLen() / 8;
    return storeExport(byteCount,
                       [&](uint8_t* out) { map.exportAll(cells_.data(), BinDataLen(), byteCount, out); });
}

template <class Fill>
int32_t Document::storeExport(int32_t byteCount, Fill fill) {
    // The flag is cleared during the fill so that a fill that throws, such as a failing script,
    // leaves the cache marked out of step. After the fill the cache equals this export whether or
    // not it changed.
    exportInSync_ = false;
    exportScratch_.resize(static_cast<size_t>(byteCount));
    fill(exportScratch_.data());
    exportInSync_ = true;
    const bool same =
        exportData_.size() == static_cast<size_t>(byteCount) &&
        std::memcmp(exportData_.data(), exportScratch_.data(), static_cast<size_t>(byteCount)) == 0;
    if (same) return 0;
    // The swap keeps the old cache's memory as the next scratch buffer.
    exportData_.swap(exportScratch_);
    ++exportRevision_;
    return byteCount;
}

int32_t Document::ExportBinChanged(const Layout& layout, std::span<const int32_t> changedCells,
                                   ExportChange& change) {
    // Reset first so that the early returns also report no change.
    change = ExportChange{};
    if (BinDataLen() < 8) return 0;
    if (options_.script) {
        readLayoutForScript(layout);
        return exportChangedByScript(changedCells, change);
    }
    ReadLayoutParams(layout);
    CheckExportDomain(BitsPerRow(), BitsPerOutput(), OutputsPerRow());

    const int32_t byteCount = BinDataLen() / 8;
    // This is compared without building anything; on a mismatch, exportWhole below rebuilds the
    // map.
    const bool mapUnchanged = exportMap_ && exportMap_->layout() == currentExportLayout();
    const bool cacheFollows = mapUnchanged && exportInSync_ && ExportLen() == byteCount;
    // Byte by byte is used only for at most one changed cell in 16. With 1024 cells, 64 changed
    // cells go that way and 65 take a whole export.
    const bool fewChanges =
        static_cast<int64_t>(changedCells.size()) <= BinDataLen() / kCellsPerChangeWorthSingleBytes;
    std::vector<int32_t> fedBytes;
    bool tableUsable = cacheFollows && fewChanges;
    // bytesFedBy answers false for a row too wide for its lookup table, which sends this call down
    // the whole path.
    for (size_t i = 0; tableUsable && i < changedCells.size(); ++i)
        tableUsable = exportMap_->bytesFedBy(changedCells[i], BinDataLen(), byteCount, fedBytes);
    if (!tableUsable) {
        const int32_t result = exportWhole();
        // whole is set only when the bytes really changed.
        change.whole = result > 0;
        return result;
    }

    return reexportBytes(fedBytes, change, [&](int32_t index) {
        return exportMap_->exportByte(cells_.data(), BinDataLen(), byteCount, index);
    });
}

template <class ByteAt>
int32_t Document::reexportBytes(std::vector<int32_t>& fedBytes, ExportChange& change, ByteAt byteAt) {
    // Several changed cells can feed one byte. Sorting and dropping repeats computes each byte
    // once and leaves change.bytes rising.
    std::sort(fedBytes.begin(), fedBytes.end());
    fedBytes.erase(std::unique(fedBytes.begin(), fedBytes.end()), fedBytes.end());
    for (int32_t index : fedBytes) {
        const uint8_t value = byteAt(index);
        uint8_t& cached = exportData_[static_cast<size_t>(index)];
        if (cached == value) continue;
        cached = value;
        change.bytes.push_back(index);
    }
    // Like a whole export, this returns the full cache length, not the number of changed bytes.
    if (change.bytes.empty()) return 0;
    ++exportRevision_;
    return ExportLen();
}

// --- Through a layout script -------------------------------------------------------------------

void Document::readLayoutForScript(const Layout& layout) {
    ReadLayoutParams(layout);
    // This throws after ReadLayoutParams, so the fields already hold the new layout.
    if (BitsPerRow() < 1) throw Error("A layout script needs a \"Bits per Row\" of at least 1.");
}

const ScriptLayoutMap* Document::scriptLayoutMap() {
    if (!options_.script) return nullptr;
    // The key compares the script by pointer, so a different script object forces a rebuild even
    // if its content is equal.
    const ScriptMapKey key{options_.script, BinDataLen(), BitsPerRow()};
    if (!scriptLayout_ || !(scriptLayoutKey_ == key)) {
        scriptLayout_.reset();
        // The build reports to progress_ and may throw. Because the old map is already reset, the
        // next call builds again.
        scriptLayout_.emplace(BuildScriptLayoutMap(*key.script, key.bits, key.cols, progress_));
        scriptLayoutKey_ = key;
    }
    return &*scriptLayout_;
}

const ScriptExportMap& Document::scriptExportMap() {
    const ScriptLayoutMap& map = *scriptLayoutMap();
    // A change in these entries alone rebuilds the export map and marks the cache out of step.
    // Entries past the word bits never do.
    std::vector<int32_t> order(OutputBitOrder().begin(), OutputBitOrder().begin() + map.wordBits);
    if (!scriptExport_ || !(scriptExportKey_ == scriptLayoutKey_) || scriptExportOrder_ != order) {
        exportInSync_ = false;
        scriptExport_.reset();
        scriptExport_.emplace(map, order);
        scriptExportKey_ = scriptLayoutKey_;
        scriptExportOrder_ = std::move(order);
    }
    return *scriptExport_;
}

int32_t Document::exportWholeByScript() {
    const ScriptExportMap& map = scriptExportMap();
    return storeExport(map.byteCount(),
                       [&](uint8_t* out) { map.exportAll(cells_.data(), BinDataLen(), out); });
}

int32_t Document::exportChangedByScript(std::span<const int32_t> changedCells, ExportChange& change) {
    // This is checked without calling scriptExportMap, which could start a build. Any difference
    // in script, cell count, row width or order entries sends the call down the whole path, which
    // rebuilds.
    const bool mapUnchanged =
        scriptExport_ && scriptExportKey_ == ScriptMapKey{options_.script, BinDataLen(), BitsPerRow()} &&
        std::equal(scriptExportOrder_.begin(), scriptExportOrder_.end(), OutputBitOrder().begin());
    const bool cacheFollows = mapUnchanged && exportInSync_ && ExportLen() == scriptExport_->byteCount();
    const bool fewChanges =
        static_cast<int64_t>(changedCells.size()) <= BinDataLen() / kCellsPerChangeWorthSingleBytes;
    if (!cacheFollows || !fewChanges) {
        const int32_t result = exportWholeByScript();
        change.whole = result > 0;
        return result;
    }
    std::vector<int32_t> fedBytes;
    // Each changed cell adds the cache bytes it feeds, with repeats; reexportBytes removes them.
    for (int32_t cell : changedCells) scriptExport_->bytesFedBy(cell, fedBytes);
    return reexportBytes(fedBytes, change, [&](int32_t index) {
        return scriptExport_->exportByte(cells_.data(), BinDataLen(), index);
    });
}

CellDestinations Document::destinationsOf(int32_t cell) const {
    CellDestinations destinations;
    // Cells outside the grid, and grids with no whole byte, get the empty result.
    if (cell < 0 || cell >= BinDataLen() || BinDataLen() < 8) return destinations;
    if (options_.script) {
        destinations.known = scriptExport_.has_value() && scriptExportKey_.script == options_.script;
        if (!destinations.known) return destinations;
        destinations.wordBits = scriptExport_->map().wordBits;
        scriptExport_->placesFedBy(cell, destinations.bits);
    } else {
        // The standard map counts only when it matches the layout now in force. placesFedBy then
        // reports unknown for rows too wide for its table.
        destinations.known = exportMap_.has_value() && exportMap_->layout() == currentExportLayout();
        if (!destinations.known) return destinations;
        destinations.wordBits = exportMap_->wordBits();
        destinations.known = exportMap_->placesFedBy(cell, BinDataLen(), BinDataLen() / 8, destinations.bits);
    }
    std::sort(destinations.bits.begin(), destinations.bits.end());
    return destinations;
}

std::vector<int32_t> Document::cellsOfBytes(int32_t first, int32_t count) const {
    std::vector<int32_t> cells;
    // The range is clamped to the cache in 64 bits so that first + count cannot overflow. First -2
    // with count 5 covers bytes 0 to 2, and a negative count covers none.
    const int64_t begin = std::max<int64_t>(first, 0);
    const int64_t end = std::min<int64_t>(int64_t{first} + std::max(count, 0), ExportLen());
    if (begin >= end) return cells;
    // Bits with no source cell come back as -1 and are dropped here.
    auto add = [&](int32_t cell) {
        if (cell >= 0 && cell < BinDataLen()) cells.push_back(cell);
    };
    if (options_.script) {
        if (!scriptExport_ || scriptExportKey_.script != options_.script) return cells;
        const int32_t byteCount = scriptExport_->byteCount();
        // The range is also bounded by the script map's own byte count.
        for (int64_t byte = begin; byte < std::min<int64_t>(end, byteCount); ++byte)
            for (int32_t bit = 0; bit < 8; ++bit)
                add(scriptExport_->sourceCell(static_cast<int32_t>(byte), bit));
    } else {
        if (!exportMap_ || !(exportMap_->layout() == currentExportLayout())) return cells;
        const int32_t byteCount = BinDataLen() / 8;
        for (int64_t byte = begin; byte < end; ++byte) {
            // The byte reversal of big endian leads back the way it leads there.
            const int64_t packed = exportMap_->bytePosition(static_cast<int32_t>(byte), byteCount);
            // Packed byte p holds output bits p*8 to p*8+7, lowest first.
            for (int32_t bit = 0; bit < 8; ++bit) add(exportMap_->sourceCell(packed * 8 + bit, BinDataLen()));
        }
    }
    // A cell can feed several bytes in the range.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

}  // namespace zandrel

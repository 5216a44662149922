#include <algorithm>
#include <cstring>

#include "core/Document.h"

namespace zandrel {

namespace {

/// Above this share of changed cells a whole export is cheaper than byte by byte.
constexpr int32_t kCellsPerChangeWorthSingleBytes = 16;

}  // namespace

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
    if (!exportMap_ || !(exportMap_->layout() == layout)) {
        exportInSync_ = false;
        exportMap_.reset();
        exportMap_.emplace(std::move(layout));
    }
    return *exportMap_;
}

int32_t Document::ExportBin(const Layout& layout) {
    if (BinDataLen() < 8) return 0;
    ReadLayoutParams(layout);
    CheckExportDomain(BitsPerRow(), BitsPerOutput(), OutputsPerRow());
    return exportWhole();
}

int32_t Document::exportWhole() {
    const ExportMap& map = exportMapForCurrentLayout();
    const int32_t byteCount = BinDataLen() / 8;
    exportInSync_ = false;
    exportScratch_.resize(static_cast<size_t>(byteCount));
    map.exportAll(cells_.data(), BinDataLen(), byteCount, exportScratch_.data());
    exportInSync_ = true;
    const bool same =
        exportData_.size() == static_cast<size_t>(byteCount) &&
        std::memcmp(exportData_.data(), exportScratch_.data(), static_cast<size_t>(byteCount)) == 0;
    if (same) return 0;
    exportData_.swap(exportScratch_);
    ++exportRevision_;
    return byteCount;
}

int32_t Document::ExportBinChanged(const Layout& layout, std::span<const int32_t> changedCells,
                                   ExportChange& change) {
    change = ExportChange{};
    if (BinDataLen() < 8) return 0;
    ReadLayoutParams(layout);
    CheckExportDomain(BitsPerRow(), BitsPerOutput(), OutputsPerRow());

    const int32_t byteCount = BinDataLen() / 8;
    const bool mapUnchanged = exportMap_ && exportMap_->layout() == currentExportLayout();
    const bool cacheFollows = mapUnchanged && exportInSync_ && ExportLen() == byteCount;
    const bool fewChanges =
        static_cast<int64_t>(changedCells.size()) <= BinDataLen() / kCellsPerChangeWorthSingleBytes;
    std::vector<int32_t> fedBytes;
    bool tableUsable = cacheFollows && fewChanges;
    for (size_t i = 0; tableUsable && i < changedCells.size(); ++i)
        tableUsable = exportMap_->bytesFedBy(changedCells[i], BinDataLen(), byteCount, fedBytes);
    if (!tableUsable) {
        const int32_t result = exportWhole();
        change.whole = result > 0;
        return result;
    }

    std::sort(fedBytes.begin(), fedBytes.end());
    fedBytes.erase(std::unique(fedBytes.begin(), fedBytes.end()), fedBytes.end());
    for (int32_t index : fedBytes) {
        const uint8_t value = exportMap_->exportByte(cells_.data(), BinDataLen(), byteCount, index);
        uint8_t& cached = exportData_[static_cast<size_t>(index)];
        if (cached == value) continue;
        cached = value;
        change.bytes.push_back(index);
    }
    if (change.bytes.empty()) return 0;
    ++exportRevision_;
    return byteCount;
}

}  // namespace zandrel

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/DocumentEdit.h"
#include "core/ExportMap.h"
#include "core/ExportOptions.h"
#include "core/Layout.h"
#include "core/LayoutScript.h"
#include "core/ScriptExport.h"

namespace zandrel {

/// Cell flags: one byte per bit of the ROM.
inline constexpr uint8_t CELL_VALUE = 0x01;
inline constexpr uint8_t CELL_SELECTED = 0x04;

/// The caption prefix of a window that names its document file.
inline constexpr std::string_view kCaptionPrefix = "Zandrel: ";

/// What an export after a change of some cells changed in the export cache.
struct ExportChange {
    /// The whole cache was exported afresh (every byte may have changed).
    bool whole = false;
    /// Otherwise the indexes of the bytes whose value changed, in rising order.
    std::vector<int32_t> bytes;
};

/// The document: the cells, the layout fields and the export options, with the export cache
/// that follows from them.
///
/// Everything is read through const accessors; the one way to change the document is apply(),
/// which takes an edit, records in it what it replaced, bumps the revision and tells every
/// observer what changed. The operations named after the program's commands (ReadLayoutParams,
/// the cell operations, the loaders' callers) build edits and apply them.
class Document {
public:
    using Observer = std::function<void(const DocumentChange&)>;

    Document() = default;
    /// A copy has the content and revision of `other` and no observers.
    Document(const Document& other);
    /// Only apply() changes a document.
    Document& operator=(const Document&) = delete;

    // --- Reading --------------------------------------------------------------------------------

    /// The cells, one per bit: exactly BinDataLen() of them.
    std::span<const uint8_t> Cells() const { return cells_; }
    int32_t BinDataLen() const { return static_cast<int32_t>(cells_.size()); }

    const LayoutFields& layoutFields() const { return layout_; }
    const Layout& layout() const { return layout_.layout; }
    int32_t BitSizeX() const { return layout_.layout.BitSizeX; }
    int32_t BitSizeY() const { return layout_.layout.BitSizeY; }
    int32_t BitGap() const { return layout_.layout.BitGap; }
    int32_t ColGap() const { return layout_.layout.ColGap; }
    int32_t BitsPerRow() const { return layout_.layout.BitsPerRow; }
    int32_t BitsPerOutput() const { return layout_.layout.BitsPerOutput; }
    int32_t OutputsPerRow() const { return layout_.OutputsPerRow; }
    int32_t ShownBitCount() const { return layout_.ShownBitCount; }
    /// The cells that drawing, hit-testing and the cell operations may touch: ShownBitCount,
    /// bounded by 0 and the cells held.
    int32_t ShownCellCount() const;

    const ExportOptions& options() const { return options_; }
    int32_t EndianMode() const { return options_.EndianMode; }
    int32_t ReverseOutputs() const { return options_.ReverseOutputs; }
    int32_t ReverseWithinOutCol() const { return options_.ReverseWithinOutCol; }
    int8_t ROMLayout() const { return options_.ROMLayout; }
    const OutputBitOrderArray& OutputBitOrder() const { return options_.OutputBitOrder; }

    /// Counts the changes: every applied or reverted edit (an empty cells edit changes nothing).
    uint64_t revision() const { return revision_; }

    // --- Changing -------------------------------------------------------------------------------

    /// Applies `edit` and fills in what it replaced. A cells edit must lie within the cells, name
    /// each cell once and carry one byte for each cell it touches; otherwise it throws Error and
    /// changes nothing. A cells edit of no cells changes nothing and tells nobody.
    void apply(DocumentEdit& edit);

    /// The same for an edit the caller has no more use for: an open journal keeps it whole,
    /// without a copy.
    void apply(DocumentEdit&& edit);

    /// Puts back what the applied `edit` replaced; `edit` is then as it was before apply. The
    /// journal does not see it: to take back edits of a command, close its journal and revert
    /// what it holds.
    void revert(DocumentEdit& edit);

    /// While a journal is open, every edit applied goes into it as applied (with what it
    /// replaced), in order: the journal of one command is what undoing it reverts.
    void openJournal();
    bool journalOpen() const { return journalOpen_; }
    /// Closes the journal and hands over its edits.
    std::vector<DocumentEdit> closeJournal();

    /// Calls `observer` after every change; returns a handle for unsubscribe.
    int subscribe(Observer observer);
    void unsubscribe(int handle);

    /// Takes the layout read from the six edits: the six values, then OutputsPerRow and
    /// ShownBitCount (the cell count) derived from them. Throws DivisionByZero for a
    /// BitsPerOutput of 0, with the six values already taken and the derived ones unchanged; with
    /// a layout script in force, which reads only BitsPerRow, it then raises nothing. Changes
    /// nothing when the fields already hold it all.
    void ReadLayoutParams(const Layout& layout);

    // --- The export -----------------------------------------------------------------------------

    /// The export cache: exactly ExportLen() bytes; empty before the first export.
    const std::vector<uint8_t>& ExportData() const { return exportData_; }
    int32_t ExportLen() const { return static_cast<int32_t>(exportData_.size()); }
    /// Counts the exports that brought new bytes into the cache.
    uint64_t exportRevision() const { return exportRevision_; }

    /// Reads the layout, then exports the cells into the cache; returns the byte count when the
    /// bytes are new, else 0 (fewer than 8 bits, which also skips the reading, or the same bytes
    /// as the cache). Throws DivisionByZero for a zero divisor and zandrel::Error for a layout
    /// outside the export's domain, with the cache unchanged. With a layout script in force the
    /// export goes through its map: only BitsPerRow of the layout matters (at least 1, else
    /// Error), and a script that fails throws LayoutScriptError.
    int32_t ExportBin(const Layout& layout);

    /// ExportBin, with the same result and cache, for a document in which only `changedCells`
    /// changed since the last export that ran to its end: re-exports only the bytes they feed,
    /// or everything when the layout, options, order or bit count changed meanwhile (or the
    /// cells were replaced). `change` tells which bytes changed.
    int32_t ExportBinChanged(const Layout& layout, std::span<const int32_t> changedCells,
                             ExportChange& change);

    /// Where `cell` lands in the export cache under the mapping in force (the standard one or the
    /// layout script's), in rising order; unknown before that mapping was first exported with.
    /// Takes a table lookup, not a search: cheap enough for every pointer move.
    CellDestinations destinationsOf(int32_t cell) const;

    /// The cells that feed the `count` bytes of the export cache from `first` on under the
    /// mapping in force, in rising order and each once; none before that mapping was first
    /// exported with. Bytes outside the cache count for nothing.
    std::vector<int32_t> cellsOfBytes(int32_t first, int32_t count) const;

    /// The map of the layout script in force, for the cells and BitsPerRow as they stand; none
    /// with the standard layout. Built on first use and again after the script, the cell count or
    /// BitsPerRow changed. Throws LayoutScriptError for a script that fails, Error for a
    /// BitsPerRow below 1.
    const ScriptLayoutMap* scriptLayoutMap();

    /// Follows the builds of layout script maps, which can take long for a large grid or a slow
    /// script; none by default. A build the user stops throws LayoutScriptCancelled.
    void setProgress(Progress* progress) { progress_ = progress; }

    // --- The output bit order -------------------------------------------------------------------

    /// The text form of the first orderEntries() entries, at most size - 1 characters long.
    std::string OutputBitOrderText(int32_t size = kOutputBitOrderSize) const;

    /// The entries of the output bit order in use: OutputsPerRow, or with a layout script its
    /// word bits once its map was built, and kMaxScriptWordBits before.
    int32_t orderEntries() const;

    /// Whether the first OutputsPerRow entries (with a layout script, its word bits) are a
    /// permutation of 0 .. OutputsPerRow - 1. More than 1024 outputs per row are never one.
    bool OutputBitOrderIsPermutation() const;

private:
    void applyOne(CellsEdit& edit);
    void applyOne(LayoutEdit& edit);
    void applyOne(OptionsEdit& edit);
    void applyOne(ReplaceEdit& edit);
    void applyOne(TransformEdit& edit);
    void notify(DocumentChange::Kind kind, CellChange cells = {});

    ExportLayout currentExportLayout() const;
    const ExportMap& exportMapForCurrentLayout();
    int32_t exportWhole();
    /// Puts the `byteCount` bytes that `fill` writes into the cache when they differ from it;
    /// the byte count then, else 0.
    template <class Fill>
    int32_t storeExport(int32_t byteCount, Fill fill);
    /// The entries of the output bit order in use: OutputsPerRow, or the script's word bits.
    void readLayoutForScript(const Layout& layout);
    const ScriptExportMap& scriptExportMap();
    int32_t exportWholeByScript();
    int32_t exportChangedByScript(std::span<const int32_t> changedCells, ExportChange& change);
    /// Exports again the bytes `fedBytes` names (in any order, repeats allowed) one by one with
    /// `byteAt`; the byte count when any changed, which `change` lists, else 0.
    template <class ByteAt>
    int32_t reexportBytes(std::vector<int32_t>& fedBytes, ExportChange& change, ByteAt byteAt);

    bool journalOpen_ = false;
    std::vector<DocumentEdit> journal_;

    std::vector<uint8_t> cells_;
    /// The memory a transform writes the cells into before it takes their place.
    std::vector<uint8_t> spareCells_;
    LayoutFields layout_;
    ExportOptions options_;
    uint64_t revision_ = 0;

    struct Subscription {
        int handle;
        Observer observer;
    };
    std::vector<Subscription> observers_;
    int nextHandle_ = 1;

    // The export cache, the mapping of the last export, and whether the cache is the export of
    // the cells of that moment under it (so that later changes of single cells can be
    // re-exported alone).
    std::vector<uint8_t> exportData_;
    std::optional<ExportMap> exportMap_;
    bool exportInSync_ = false;
    uint64_t exportRevision_ = 0;
    /// The buffer that the next export is built in; it swaps places with the cache.
    std::vector<uint8_t> exportScratch_;

    // The layout script's map, for the script, cell count and row width it was built for, and
    // the export through it with the order it was built for.
    struct ScriptMapKey {
        std::shared_ptr<const LayoutScript> script;
        int32_t bits = 0;
        int32_t cols = 0;
        bool operator==(const ScriptMapKey&) const = default;
    };
    std::optional<ScriptLayoutMap> scriptLayout_;
    ScriptMapKey scriptLayoutKey_;
    std::optional<ScriptExportMap> scriptExport_;
    ScriptMapKey scriptExportKey_;
    std::vector<int32_t> scriptExportOrder_;
    Progress* progress_ = nullptr;
};

}  // namespace zandrel

// The settings file: read when the main window is made, written when it is destroyed.

#include <algorithm>

#include "core/Errors.h"
#include "core/OutputBitOrder.h"
#include "core/StrToInt.h"
#include "ui/DocumentRefresh.h"
#include "ui/FormBounds.h"
#include "ui/Mainfrm.h"
#include "ui/Text.h"

namespace zandrel {

namespace {

// One section holds the window's place, size, layout edits and working folder; the export options
// have a section of their own.
constexpr const char* kFormSection = "ZandrelForm";
constexpr const char* kExportSection = "Export";
// Read in place of a missing OutputBitOrder key.
constexpr const char* kDefaultOrder = "0 1 2 3 4 5 6 7";

/// A layout edit with its settings key and the number it falls back to.
struct LayoutKey {
    // Which edit of the window holds the value, and which Layout field it fills when the layout is
    // kept.
    Edit* TMainForm::*edit;
    int32_t Layout::*value;
    const char* key;
    int32_t fallback;
};

// One row per layout edit. FormCreate, layoutToKeep and writeSettings all walk this table, so a
// row added here is read, checked and written in the same way.
constexpr LayoutKey kLayoutKeys[] = {
    {&TMainForm::BitSizeXEdit, &Layout::BitSizeX, "BitSizeX", 4},
    {&TMainForm::BitSizeYEdit, &Layout::BitSizeY, "BitSizeY", 4},
    {&TMainForm::BitGapEdit, &Layout::BitGap, "BitGap", 2},
    {&TMainForm::ColGapEdit, &Layout::ColGap, "ColGap", 4},
    {&TMainForm::BitsPerRowEdit, &Layout::BitsPerRow, "BitsPerRow", 1024},
    {&TMainForm::BitsPerOutputEdit, &Layout::BitsPerOutput, "BitsPerOutput", 32},
};

}  // namespace

// The table's fallback stands in for any text that StrToIntDef does not take as a number.
int32_t TMainForm::editNumber(const Edit* edit, int32_t fallback) {
    return StrToIntDef(ToStdString(edit->text()), fallback);
}

void TMainForm::FormCreate() {
    // With no settings opener, or when it gives no store, the window keeps the bounds and edits it
    // was built with.
    std::unique_ptr<SettingsStore> settings = openSettings_ ? openSettings_() : nullptr;
    if (!settings) return;
    const int32_t top = settings->ReadInteger(kFormSection, "Top", 0);
    const int32_t left = settings->ReadInteger(kFormSection, "Left", 0);
    // A missing size key falls back to the window's present outer size, so only a stored size
    // changes it.
    const int32_t width = settings->ReadInteger(kFormSection, "Width", outerWidth());
    const int32_t height = settings->ReadInteger(kFormSection, "Height", outerHeight());
    SetFormBounds(*this, left, top, width, height);

    for (const LayoutKey& layout : kLayoutKeys) {
        Edit* edit = this->*layout.edit;
        const int32_t number =
            settings->ReadInteger(kFormSection, layout.key, editNumber(edit, layout.fallback));
        edit->setText(QString::number(number));
    }
    workingDir_ = settings->ReadString(kFormSection, "WorkingDir", "");
    ExportOptions options = doc_.options();
    options.ReverseOutputs = settings->ReadInteger(kExportSection, "ReverseOutputs", 0);
    options.ReverseWithinOutCol = settings->ReadInteger(kExportSection, "ReverseWithinOutCol", 0);
    // Only the low byte of the stored number is kept; 300, for example, becomes 44.
    options.ROMLayout = static_cast<int8_t>(settings->ReadInteger(kExportSection, "ROMLayout", 0) & 0xFF);
    OutputBitOrderStrToArray(settings->ReadString(kExportSection, "OutputBitOrder", kDefaultOrder),
                             options.OutputBitOrder);
    setExportOptions(options);
    readRecentFiles(*settings);
}

void TMainForm::FormDestroy() {
    // A window whose start failed writes nothing, and the settings file stays as it was.
    if (startFailed_) return;
    std::unique_ptr<SettingsStore> settings = openSettings_ ? openSettings_() : nullptr;
    if (settings) writeSettings(*settings);
}

// The layout in the edits is kept as it stands only when every edit reads as a number and
// LayoutCanBeShown accepts it. Otherwise the last refresh's working layout is kept, and only when
// there is none are the edits used with their fallbacks: an empty BitGap then gives 2.
Layout TMainForm::layoutToKeep() const {
    Layout layout;
    for (const LayoutKey& key : kLayoutKeys) layout.*key.value = editNumber(this->*key.edit, key.fallback);
    const bool readable =
        std::all_of(std::begin(kLayoutKeys), std::end(kLayoutKeys), [this](const LayoutKey& key) {
            return StrToInt(ToStdString((this->*key.edit)->text())).has_value();
        });
    if (readable && LayoutCanBeShown(layout)) return layout;
    return refresh_->workingLayout().value_or(layout);
}

void TMainForm::writeSettings(SettingsStore& settings) {
    settings.WriteInteger(kFormSection, "Top", y());
    settings.WriteInteger(kFormSection, "Left", x());
    settings.WriteInteger(kFormSection, "Width", outerWidth());
    settings.WriteInteger(kFormSection, "Height", outerHeight());
    // The next start's first refresh must be able to use the layout written here: one it could
    // not use would end every start with an error.
    const Layout layout = layoutToKeep();
    for (const LayoutKey& key : kLayoutKeys) settings.WriteInteger(kFormSection, key.key, layout.*key.value);
    settings.WriteString(kFormSection, "WorkingDir", workingDir_);
    settings.WriteInteger(kExportSection, "ReverseOutputs", doc_.ReverseOutputs());
    settings.WriteInteger(kExportSection, "ReverseWithinOutCol", doc_.ReverseWithinOutCol());
    settings.WriteInteger(kExportSection, "ROMLayout", doc_.ROMLayout());
    // The order is written for the outputs of the layout written; a layout that cannot be read
    // leaves the order of the last one that could.
    try {
        // ReadLayoutParams may throw DivisionByZero; catching it lets the remaining keys still be
        // written.
        doc_.ReadLayoutParams(layout);
    } catch (const DivisionByZero&) {
    }
    settings.WriteString(kExportSection, "OutputBitOrder", doc_.OutputBitOrderText(kOutputBitOrderSize));
    writeRecentFiles(settings);
    // Flushed once, after every key has been written.
    settings.Flush();
}

// The frame border counts on both sides and the height adds the caption, so Width and Height hold
// the outer size that FormCreate passes back to SetFormBounds.
int TMainForm::outerWidth() const { return width() + 2 * kFrameBorder; }

int TMainForm::outerHeight() const { return height() + 2 * kFrameBorder + kFrameCaption; }

}  // namespace zandrel

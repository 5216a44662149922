/*
 * Runs every layout parameter through one table of member pointers, so parsing, updating and
 * writing back each loop over the same six rows. Adding a parameter means adding one row here.
 */
#include "core/Layout.h"

#include <string>

#include "core/Int32.h"
#include "core/StrToInt.h"

namespace zandrel {

namespace {

/// The parameters of a layout, each with its edit's text and its value in an update.
struct Parameter {
    int32_t Layout::*value;
    std::string LayoutTexts::*text;
    std::optional<int32_t> LayoutUpdate::*update;
};

// Each row must name the same parameter in all three structs. The row order is the order in which
// texts are read and written.
constexpr Parameter kParameters[] = {
    {&Layout::BitSizeX, &LayoutTexts::BitSizeXEdit, &LayoutUpdate::BitSizeX},
    {&Layout::BitSizeY, &LayoutTexts::BitSizeYEdit, &LayoutUpdate::BitSizeY},
    {&Layout::BitGap, &LayoutTexts::BitGapEdit, &LayoutUpdate::BitGap},
    {&Layout::ColGap, &LayoutTexts::ColGapEdit, &LayoutUpdate::ColGap},
    {&Layout::BitsPerRow, &LayoutTexts::BitsPerRowEdit, &LayoutUpdate::BitsPerRow},
    {&Layout::BitsPerOutput, &LayoutTexts::BitsPerOutputEdit, &LayoutUpdate::BitsPerOutput},
};

}  // namespace

Layout ParseLayout(const LayoutTexts& texts) {
    Layout layout;
    // A text that StrToIntDef cannot read becomes 0. For BitsPerRow or BitsPerOutput, that makes
    // LayoutCanBeShown false.
    for (const Parameter& p : kParameters) layout.*p.value = StrToIntDef(texts.*p.text, 0);
    return layout;
}

int32_t OutputsPerRowOf(const Layout& layout) { return i32::div(layout.BitsPerRow, layout.BitsPerOutput); }

bool LayoutCanBeShown(const Layout& layout) { return layout.BitsPerRow != 0 && layout.BitsPerOutput != 0; }

Layout Updated(Layout layout, const LayoutUpdate& update) {
    for (const Parameter& p : kParameters)
        if (update.*p.update) layout.*p.value = *(update.*p.update);
    return layout;
}

void WriteInto(const LayoutUpdate& update, LayoutTexts& texts) {
    for (const Parameter& p : kParameters)
        if (update.*p.update) texts.*p.text = std::to_string(*(update.*p.update));
}

}  // namespace zandrel

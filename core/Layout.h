#pragma once

#include <cstdint>
#include <optional>

#include "core/LayoutTexts.h"

namespace zandrel {

/// The six layout parameters as numbers: the grid's cell size and gaps, the cells of a row and
/// the columns of an output group.
struct Layout {
    int32_t BitSizeX = 4;
    int32_t BitSizeY = 4;
    int32_t BitGap = 2;
    int32_t ColGap = 4;
    int32_t BitsPerRow = 1024;
    int32_t BitsPerOutput = 32;

    bool operator==(const Layout&) const = default;
};

/// The layout the six edits' texts spell: each text read by StrToIntDef with 0 as its default.
Layout ParseLayout(const LayoutTexts& texts);

/// The width of an exported word: BitsPerRow / BitsPerOutput, truncated toward zero.
/// Throws DivisionByZero for a BitsPerOutput of 0.
int32_t OutputsPerRowOf(const Layout& layout);

/// Whether the refresh can lay out cells by `layout`: the divisors it needs, BitsPerRow and
/// BitsPerOutput, are not 0.
bool LayoutCanBeShown(const Layout& layout);

/// Layout values that a file or the command line brings; each replaces its parameter.
struct LayoutUpdate {
    std::optional<int32_t> BitSizeX;
    std::optional<int32_t> BitSizeY;
    std::optional<int32_t> BitGap;
    std::optional<int32_t> ColGap;
    std::optional<int32_t> BitsPerRow;
    std::optional<int32_t> BitsPerOutput;

    bool operator==(const LayoutUpdate&) const = default;
};

/// `layout` with the values of `update` in place of its own.
Layout Updated(Layout layout, const LayoutUpdate& update);

/// Puts each value of `update` into its edit's text, as a decimal number.
void WriteInto(const LayoutUpdate& update, LayoutTexts& texts);

}  // namespace zandrel

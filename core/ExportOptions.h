#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/LayoutScript.h"

namespace zandrel {

/// Entries of the output bit order.
inline constexpr int32_t kOutputBitOrderSize = 1024;

using OutputBitOrderArray = std::array<int32_t, kOutputBitOrderSize>;

/// The identity order: entry b holds b.
OutputBitOrderArray IdentityOutputBitOrder();

/// How the cells become bytes, besides the layout: the export options window's settings.
struct ExportOptions {
    /// 1: big endian, 0: little endian.
    int32_t EndianMode = 1;
    int32_t ReverseOutputs = 0;
    int32_t ReverseWithinOutCol = 0;
    int8_t ROMLayout = 0;
    OutputBitOrderArray OutputBitOrder = IdentityOutputBitOrder();
    /// The layout script in force instead of the standard export; none for the standard one.
    /// While a script is in force the reversals and the endianness do not apply; the order does,
    /// over the script's word bits.
    std::shared_ptr<const LayoutScript> script = nullptr;

    bool operator==(const ExportOptions&) const = default;
};

}  // namespace zandrel

#pragma once

#include <array>
#include <cstdint>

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

    bool operator==(const ExportOptions&) const = default;
};

}  // namespace zandrel

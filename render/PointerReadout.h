#pragma once

#include <cstdint>
#include <optional>

#include "core/Layout.h"

namespace zandrel {

/// The five numbers the main window shows for the pointer's position.
struct PointerReadout {
    int32_t BitNumber = 0;
    int32_t Group = 0;  ///< output group, counted from 1
    int32_t Row = 0;
    int32_t FullCol = 0;  ///< column within the row
    int32_t Col = 0;      ///< column within the output group; BitsPerOutput where that is 0
    bool operator==(const PointerReadout&) const = default;
};

/// How one axis of the view shows the bit map: the client position of the picture's edge (when it
/// is smaller than the view and centred), the scroll position in zoomed pixels, the zoom in percent.
struct ViewAxis {
    int32_t imageOrigin = 0;
    int32_t view = 0;
    double zoom = 100.0;
};

/// The pointer's position in zoomed pixels from the bit map's edge at client position `client`:
/// client - imageOrigin + view, wrapping as signed 32-bit.
int32_t ZoomedPosition(int32_t client, const ViewAxis& axis);

/// The bit map pixel shown at client position `client`: ZoomedPosition * 100 / zoom, truncated
/// toward zero (NaN gives 0, values beyond 32 bits the nearest 32-bit value).
int32_t BitmapPosition(int32_t client, const ViewAxis& axis);

/// The read-out for bit map position (bx, by), measured from the bit map's top-left corner
/// (margin included) and not bounded by the cells. None when BitsPerOutput, BitSizeX or BitSizeY
/// is 0. Throws DivisionByZero for a zero pitch (BitSizeX + BitGap, BitSizeY + BitGap or the
/// group pitch).
std::optional<PointerReadout> ReadOut(const Layout& layout, int32_t bx, int32_t by);

}  // namespace zandrel

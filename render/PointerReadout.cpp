/*
 * Turns a client pointer position into bit map coordinates and then into the read-out numbers.
 * ZoomedPosition feeds BitmapPosition, and ReadOut takes the resulting (bx, by).
 */
#include "render/PointerReadout.h"

#include <cmath>
#include <limits>

#include "core/Int32.h"

namespace zandrel {

int32_t ZoomedPosition(int32_t client, const ViewAxis& axis) {
    return i32::add(i32::sub(client, axis.imageOrigin), axis.view);
}

int32_t BitmapPosition(int32_t client, const ViewAxis& axis) {
    // A zoom of 0 makes this infinite, or NaN for position 0, and both are caught below; e.g.
    // zoomed position 250 at zoom 200 gives pixel 125.
    const double value = std::trunc(double(ZoomedPosition(client, axis)) * 100 / axis.zoom);
    if (std::isnan(value)) return 0;
    if (value <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

std::optional<PointerReadout> ReadOut(const Layout& layout, int32_t bx, int32_t by) {
    using namespace i32;
    // These zero checks return none before any division by BitsPerOutput.
    if (layout.BitsPerOutput == 0 || layout.BitSizeX == 0 || layout.BitSizeY == 0) return std::nullopt;
    const int32_t pitchX = add(layout.BitSizeX, layout.BitGap);
    const int32_t groupPitch = add(mul(pitchX, layout.BitsPerOutput), layout.ColGap);
    // Takes out the ColGap of every full group before dividing by pitchX; e.g. BitSizeX 4, BitGap
    // 1, BitsPerOutput 8, ColGap 3 give pitchX 5 and groupPitch 43, so bx 50 becomes 47 and the
    // column is 9.
    bx = sub(bx, mul(div(bx, groupPitch), layout.ColGap));
    const int32_t column = div(bx, pitchX);
    const int32_t row = div(by, add(layout.BitSizeY, layout.BitGap));

    PointerReadout out;
    out.BitNumber = add(mul(row, layout.BitsPerRow), column);
    out.Row = row;
    out.Group = add(div(column, layout.BitsPerOutput), 1);
    const int32_t position = mod(column, layout.BitsPerOutput);
    out.Col = position == 0 ? layout.BitsPerOutput : position;
    out.FullCol = column;
    return out;
}

}  // namespace zandrel

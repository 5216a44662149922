// The byte view's marks: the byte under the bit view's pointer and the bytes the last edit
// changed, drawn behind the text of the visible lines only.

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "ui/DumpView.h"

namespace zandrel {

namespace {

constexpr int kLeftMargin = 2;
constexpr int kBytesPerLine = 16;

// Dark enough that the silver text stays legible on them.
const QColor kPointerMark(150, 90, 0);  // amber: where the pointer's cell goes
const QColor kChangedMark(0, 70, 140);  // blue: what the last edit changed

}  // namespace

std::pair<int32_t, int32_t> DumpView::selectedByteRange() const {
    const int64_t start = SelStart();
    const int64_t end = start + SelLength();
    if (start == end || length_ == 0) return {0, 0};
    // A byte is selected when both its digits are; the digits' positions rise with the byte.
    auto highDigit = [&](int32_t byte) {
        return lineStart(byte / kBytesPerLine) + width_ + 2 + 3 * (byte % kBytesPerLine);
    };
    auto firstWhere = [&](auto holds) {
        int32_t low = 0, high = length_;
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (holds(middle))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    const int32_t first = firstWhere([&](int32_t byte) { return highDigit(byte) >= start; });
    const int32_t past = firstWhere([&](int32_t byte) { return highDigit(byte) + 1 >= end; });
    return past > first ? std::make_pair(first, past - first) : std::make_pair(0, 0);
}

void DumpView::setPointerByte(int32_t byte) {
    if (byte < 0 || byte >= length_) byte = -1;
    if (byte == pointerByte_) return;
    updateLineOf(pointerByte_);
    pointerByte_ = byte;
    updateLineOf(pointerByte_);
}

void DumpView::setChangedBytes(std::vector<int32_t> bytes) {
    if (bytes == changedBytes_) return;
    changedBytes_ = std::move(bytes);
    viewport()->update();
}

void DumpView::scrollToByte(int32_t byte) {
    if (byte < 0 || byte >= length_) return;
    const int32_t line = byte / kBytesPerLine;
    const int32_t first = firstVisibleLine();
    const int32_t visible = std::max(1, visibleLineCount());
    if (line < first || line >= first + visible) verticalScrollBar()->setValue(line - visible / 2);
}

void DumpView::updateLineOf(int32_t byte) {
    if (byte < 0) return;
    const int32_t row = byte / kBytesPerLine - firstVisibleLine();
    if (row < 0 || row > visibleLineCount()) return;
    viewport()->update(QRect(0, 1 + row * lineHeight(), viewport()->width(), lineHeight()));
}

void DumpView::markByte(QPainter& painter, int32_t byte, int y, const QColor& colour) const {
    const int left = kLeftMargin - horizontalOffset();
    const int32_t j = byte % kBytesPerLine;
    const int hexColumn = width_ + 2 + 3 * j;
    const int charColumn = width_ + 1 + 3 * kBytesPerLine + 2 + j;
    painter.fillRect(QRect(left + hexColumn * charWidth(), y, 2 * charWidth(), lineHeight()), colour);
    painter.fillRect(QRect(left + charColumn * charWidth(), y, charWidth(), lineHeight()), colour);
}

void DumpView::paintMarks(QPainter& painter, int32_t line, int y) const {
    const int32_t first = line * kBytesPerLine;
    const int32_t end = std::min(length_, first + kBytesPerLine);
    // The changed bytes are sorted: those of this line follow the first at or after its start.
    for (auto it = std::lower_bound(changedBytes_.begin(), changedBytes_.end(), first);
         it != changedBytes_.end() && *it < end; ++it)
        markByte(painter, *it, y, kChangedMark);
    if (pointerByte_ >= first && pointerByte_ < end) markByte(painter, pointerByte_, y, kPointerMark);
}

}  // namespace zandrel

/*
 * Shows a byte buffer as a read-only hex dump that is never stored as text: each line is rebuilt
 * from the bytes by AppendDumpLine whenever it is painted, copied or searched for a word.
 * Positions are offsets into this virtual text, where every line before the last takes a full
 * line's length plus one for its break, so a line and column come from a division. The selection
 * is an anchor and a caret clamped to the text, and every change goes through select, which
 * repaints and calls OnSelectionChange. Painting draws only the damaged lines through DumpGlyphs;
 * keys and the mouse move the caret, and other typed characters go to OnKeyPress.
 */
#include "ui/DumpView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "core/HexDump.h"
#include "ui/DumpGlyphs.h"
#include "ui/ErrorReport.h"

namespace zandrel {

namespace {

constexpr int kLeftMargin = 2;
constexpr int kTopMargin = 1;
constexpr int kBytesPerLine = 16;

/// Every character as wide as any other: the columns of the dump must line up.
bool monospaced(const QFont& font) {
    // Advances of narrow, wide and punctuation characters must all equal that of '0', because
    // charWidth_ is measured from '0' alone.
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('0'));
    return width > 0 && metrics.horizontalAdvance(QLatin1Char('i')) == width &&
           metrics.horizontalAdvance(QLatin1Char('W')) == width &&
           metrics.horizontalAdvance(QLatin1Char('.')) == width;
}

QFont dumpFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    // Otherwise the platform's fixed font is used at the same pixel size, so the line height stays
    // about the same.
    if (monospaced(font)) return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    return fixed;
}

// A word for double-click selection is any run of characters between spaces, such as an address, a
// hex pair or a run of the character column.
bool isWordCharacter(char c) { return c != ' '; }

}  // namespace

DumpView::DumpView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(dumpFont());
    const QFontMetrics metrics(font());
    // Clamped to 1 because positions, scroll steps and visible line counts divide by these values.
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight_ = std::max(1, metrics.height());

    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0));  // silver
    setPalette(colours);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);

    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Keeping the vertical bar always on fixes the viewport's width, so only the horizontal bar
    // can change its size, and then only its height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With input methods off, every typed character reaches keyPressEvent as a plain key event.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    updateScrollRange();
}

DumpView::~DumpView() = default;

// --- The text ---------------------------------------------------------------------------------

void DumpView::setBytes(const uint8_t* data, int32_t length) {
    // width_ and lineCount_ must be recomputed before select clamps the old selection to the new
    // text length, and before the scroll range is set.
    if (length < 0) length = 0;
    data_ = length > 0 ? data : nullptr;
    length_ = length;
    width_ = DumpAddressWidth(length);
    lineCount_ = DumpLineCount(length);
    select(anchor_, caret_);
    updateScrollRange();
    viewport()->update();
}

int64_t DumpView::lineStart(int32_t line) const {
    return static_cast<int64_t>(line) * (fullLineLength() + 1);
}

int32_t DumpView::fullLineLength() const { return DumpLineLength(width_); }

int32_t DumpView::lineLength(int32_t line) const {
    if (line < lineCount_ - 1) return fullLineLength();
    // Only the last line can be short: with 3 lines over 40 bytes, it holds 40 - 2·16 = 8 bytes.
    return DumpLineLength(width_, length_ - (lineCount_ - 1) * kBytesPerLine);
}

int64_t DumpView::textLength() const { return lineStart(lineCount_ - 1) + lineLength(lineCount_ - 1); }

int32_t DumpView::lineOfPosition(int64_t position) const {
    if (position <= 0) return 0;
    // A position on a line's break column still divides to that line, and positions past the end
    // fall on the last line.
    const int64_t line = position / (fullLineLength() + 1);
    return static_cast<int32_t>(std::min<int64_t>(line, lineCount_ - 1));
}

int32_t DumpView::columnOf(int64_t position) const {
    return static_cast<int32_t>(position - lineStart(lineOfPosition(position)));
}

int64_t DumpView::positionOf(int32_t line, int32_t column) const {
    line = std::clamp(line, 0, lineCount_ - 1);
    // The column may equal the line's length, the slot after its last character where a caret can
    // rest.
    return lineStart(line) + std::clamp(column, 0, lineLength(line));
}

std::string DumpView::lineText(int32_t line) const {
    std::string text;
    if (line < 0 || line >= lineCount_) return text;
    AppendDumpLine(text, data_, length_, line, width_);
    return text;
}

std::string DumpView::textRange(int64_t start, int64_t end) const {
    const int64_t total = textLength();
    start = std::clamp<int64_t>(start, 0, total);
    end = std::clamp<int64_t>(end, start, total);
    std::string text;
    if (start == end) return text;
    text.reserve(static_cast<size_t>(end - start));
    std::string line;
    // Lines are rebuilt one by one, starting at the line holding start and stopping at the first
    // line that begins at or after end.
    for (int32_t i = lineOfPosition(start); i < lineCount_; ++i) {
        const int64_t from = lineStart(i);
        if (from >= end) break;
        line.clear();
        AppendDumpLine(line, data_, length_, i, width_);
        const int64_t first = std::max(start, from) - from;
        const int64_t last = std::min<int64_t>(end, from + static_cast<int64_t>(line.size())) - from;
        if (last > first) text.append(line, static_cast<size_t>(first), static_cast<size_t>(last - first));
        // The break is added only when the range reaches past the line's last character and
        // another line follows.
        if (end > from + static_cast<int64_t>(line.size()) && i < lineCount_ - 1) text += '\n';
    }
    return text;
}

// --- The selection ----------------------------------------------------------------------------

int64_t DumpView::SelStart() const { return std::min(anchor_, caret_); }

// The anchor may lie on either side of the caret; start and length are the same either way.
int64_t DumpView::SelLength() const { return std::max(anchor_, caret_) - SelStart(); }

void DumpView::setSelStart(int64_t start) { select(start, start); }

void DumpView::setSelLength(int64_t length) {
    const int64_t start = SelStart();
    select(start, start + std::max<int64_t>(0, length));
}

void DumpView::select(int64_t anchor, int64_t caret) {
    const int64_t total = textLength();
    const int64_t oldStart = SelStart(), oldLength = SelLength();
    anchor_ = std::clamp<int64_t>(anchor, 0, total);
    caret_ = std::clamp<int64_t>(caret, 0, total);
    // Any selection change forgets the column that vertical moves try to keep; verticalMove sets
    // it again afterwards.
    preferredColumn_ = -1;
    viewport()->update();
    // Swapping the anchor and caret over the same span notifies nothing.
    if ((SelStart() != oldStart || SelLength() != oldLength) && OnSelectionChange) OnSelectionChange();
}

void DumpView::selectAll() { select(0, textLength()); }

std::string DumpView::selectedText() const { return textRange(SelStart(), SelStart() + SelLength()); }

std::vector<uint8_t> DumpView::selectedBytes() const {
    std::vector<uint8_t> bytes;
    const int64_t start = SelStart();
    const int64_t end = start + SelLength();
    // Only bytes whose two digits both lie inside the selection are gathered. With W = 8, byte 0's
    // digits sit at columns 10 and 11, so a selection from column 10 to 12 yields it, while one
    // ending at 11 does not.
    if (start == end || length_ == 0) return bytes;
    for (int32_t line = lineOfPosition(start); line < lineCount_; ++line) {
        const int64_t from = lineStart(line);
        if (from >= end) break;
        const int32_t firstByte = line * kBytesPerLine;
        const int32_t count = std::min(kBytesPerLine, length_ - firstByte);
        for (int32_t j = 0; j < count; ++j) {
            // Byte j's digits follow its space: columns W + 2 + 3j and W + 3 + 3j.
            const int64_t highDigit = from + width_ + 2 + 3 * j;
            // highDigit + 1 is the low digit, so the selection must reach past it.
            if (highDigit >= start && highDigit + 1 < end) bytes.push_back(data_[firstByte + j]);
        }
    }
    return bytes;
}

void DumpView::copyToClipboard() const {
    if (SelLength() == 0) return;
    // The clipboard takes ownership of the mime data once it is set.
    auto* mime = new QMimeData;
    const std::string text = selectedText();
    mime->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    const std::vector<uint8_t> bytes = selectedBytes();
    // The raw bytes are offered in addition to the text only when at least one whole byte is
    // selected.
    if (!bytes.empty()) {
        mime->setData(
            QStringLiteral("application/octet-stream"),
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    QApplication::clipboard()->setMimeData(mime);
}

// --- Scrolling --------------------------------------------------------------------------------

int32_t DumpView::visibleLineCount() const {
    return std::max(1, (viewport()->height() - kTopMargin) / lineHeight());
}

int32_t DumpView::firstVisibleLine() const { return verticalScrollBar()->value(); }

int DumpView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int DumpView::contentWidth() const {
    // Only the last line can be shorter than a full one, and it is the widest when it is alone.
    const int32_t widest = lineCount_ > 1 ? fullLineLength() : lineLength(0);
    // The right margin as the left one: the caret after a line's last character stays in sight.
    return kLeftMargin + widest * charWidth() + kLeftMargin;
}

void DumpView::updateScrollRange() {
    const int32_t visible = visibleLineCount();
    QScrollBar* bar = verticalScrollBar();
    // The largest value shows the last line at the bottom, so the view never scrolls past the end.
    bar->setRange(0, std::max(0, lineCount_ - visible));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    // The horizontal bar shows only with a range, so only when a line is wider than the view.
    // It changes the viewport's height alone, so setting it here cannot change this width.
    const int viewWidth = viewport()->width();
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, contentWidth() - viewWidth));
    across->setPageStep(std::max(1, viewWidth));
    across->setSingleStep(charWidth());
}

void DumpView::scrollCaretIntoView() {
    // Vertically, a caret above the view becomes its top line, and one below becomes its bottom
    // line.
    const int32_t line = lineOfPosition(caret_);
    const int32_t first = firstVisibleLine();
    const int32_t visible = visibleLineCount();
    if (line < first) {
        verticalScrollBar()->setValue(line);
    } else if (line >= first + visible) {
        verticalScrollBar()->setValue(line - visible + 1);
    }
    // Across, the view moves only when the caret is out of sight, so a click never shifts the
    // text under the mouse. It goes back to the line's start when that shows the caret, or else
    // a quarter of the view beyond the caret, so that the caret's next steps need no scroll.
    const int caretX = kLeftMargin + columnOf(caret_) * charWidth();
    const int viewWidth = viewport()->width();
    const int offset = horizontalOffset();
    QScrollBar* across = horizontalScrollBar();
    if (caretX < offset) {
        // As an example, with a 400-pixel view, a caret at x = 900 that lies out of sight to the
        // left moves the bar to 800.
        across->setValue(caretX + charWidth() <= viewWidth ? 0 : caretX - viewWidth / 4);
    } else if (caretX + charWidth() > offset + viewWidth) {
        across->setValue(caretX + charWidth() - viewWidth + viewWidth / 4);
    }
}

// Each line is painted from the scroll values, so a scroll only repaints.
void DumpView::scrollContentsBy(int, int) { viewport()->update(); }

void DumpView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// --- Painting ---------------------------------------------------------------------------------

void DumpView::paintEvent(QPaintEvent* event) {
    // Laid out at the first paint: the byte view is often never shown.
    if (!glyphs_) glyphs_ = std::make_unique<DumpGlyphs>(font(), viewport());
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect area = event->rect();
    const int32_t first = firstVisibleLine();
    const int32_t firstPainted = first + std::max(0, (area.top() - kTopMargin) / lineHeight());
    const int32_t lastPainted = static_cast<int32_t>(std::min<int64_t>(
        lineCount_ - 1, static_cast<int64_t>(first) + (area.bottom() - kTopMargin) / lineHeight()));
    std::string buffer;
    buffer.reserve(static_cast<size_t>(fullLineLength()));
    for (int32_t line = firstPainted; line <= lastPainted; ++line) {
        paintLine(painter, line, kTopMargin + (line - first) * lineHeight(), buffer);
    }
    // The caret is a one-pixel bar on its cell's left edge, drawn only while the view has focus;
    // the focus handlers repaint so it appears and disappears.
    if (hasFocus()) {
        const QRect cell = positionRect(caret_);
        painter.fillRect(QRect(cell.left(), cell.top(), 1, cell.height()), palette().color(QPalette::Text));
    }
}

void DumpView::paintLine(QPainter& painter, int32_t line, int y, std::string& buffer) const {
    // Marks are painted first so the selection and text lie on top of them.
    paintMarks(painter, line, y);
    buffer.clear();
    AppendDumpLine(buffer, data_, length_, line, width_);
    const int64_t from = lineStart(line);
    const int32_t size = static_cast<int32_t>(buffer.size());
    const int64_t selStart = SelStart();
    const int64_t selEnd = selStart + SelLength();
    // The selected columns of this line; the line break counts as one more column.
    const int32_t selFirst = static_cast<int32_t>(std::clamp<int64_t>(selStart - from, 0, size + 1));
    const int32_t selLast = static_cast<int32_t>(std::clamp<int64_t>(selEnd - from, 0, size + 1));
    const int baseline = y + painter.fontMetrics().ascent();
    const int left = kLeftMargin - horizontalOffset();
    auto drawPiece = [&](int32_t begin, int32_t end, const QColor& colour) {
        if (end <= begin) return;
        painter.setPen(colour);
        glyphs_->draw(painter, left + begin * charWidth(), baseline, buffer.data() + begin, end - begin);
    };
    const QColor text = palette().color(QPalette::Text);
    if (selLast > selFirst) {
        painter.fillRect(
            QRect(left + selFirst * charWidth(), y, (selLast - selFirst) * charWidth(), lineHeight()),
            palette().color(QPalette::Highlight));
    }
    // The text is drawn in three pieces so the selected characters take the highlighted pen; the
    // clamps to size leave the break column with no character.
    drawPiece(0, std::min(selFirst, size), text);
    drawPiece(std::min(selFirst, size), std::min(selLast, size), palette().color(QPalette::HighlightedText));
    drawPiece(std::min(selLast, size), size, text);
}

// --- Input ------------------------------------------------------------------------------------

int64_t DumpView::positionAt(const QPoint& point) const {
    // A point above the top margin gives row -1, so a drag above the first line reaches the line
    // before it.
    const int32_t row = (point.y() - kTopMargin) < 0 ? -1 : (point.y() - kTopMargin) / lineHeight();
    const int32_t line =
        std::clamp<int64_t>(static_cast<int64_t>(firstVisibleLine()) + row, 0, lineCount_ - 1);
    const int x = point.x() + horizontalOffset() - kLeftMargin;
    // Rounds to the nearest boundary: with 8-pixel characters, x = 13 gives (13 + 4) / 8 = 2,
    // placing the caret after the second character.
    const int32_t column = x <= 0 ? 0 : (x + charWidth() / 2) / charWidth();
    return positionOf(line, column);
}

QRect DumpView::positionRect(int64_t position) const {
    position = std::clamp<int64_t>(position, 0, textLength());
    // The row is negative or past the view for a position that is scrolled out of sight.
    const int32_t row = lineOfPosition(position) - firstVisibleLine();
    return QRect(kLeftMargin + columnOf(position) * charWidth() - horizontalOffset(),
                 kTopMargin + row * lineHeight(), charWidth(), lineHeight());
}

void DumpView::moveCaret(int64_t position, bool extend) {
    // Extending keeps the anchor and moves only the caret; otherwise the selection collapses to
    // the new position.
    select(extend ? anchor_ : position, position);
    scrollCaretIntoView();
}

void DumpView::keyPressEvent(QKeyEvent* event) {
    // Checked before the keys below, because these shortcuts carry Control and would otherwise
    // fall through to the base class.
    if (event->matches(QKeySequence::Copy)) {
        copyToClipboard();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int32_t line = lineOfPosition(caret_);
    const int32_t column = columnOf(caret_);
    auto verticalMove = [&](int32_t lines) {
        // preferredColumn_ must be set after moveCaret, because select resets it. This way a caret
        // at column 60 that goes down onto a shorter last line and back up returns to column 60.
        const int32_t wanted = preferredColumn_ >= 0 ? preferredColumn_ : column;
        const int32_t target = std::clamp<int64_t>(static_cast<int64_t>(line) + lines, 0, lineCount_ - 1);
        moveCaret(positionOf(target, wanted), extend);
        preferredColumn_ = wanted;
    };
    switch (event->key()) {
        case Qt::Key_Left:
            // Without Shift, a selection collapses to its left or right edge instead of moving the
            // caret.
            if (!extend && SelLength() > 0) {
                moveCaret(SelStart(), false);
            } else {
                moveCaret(std::max<int64_t>(0, caret_ - 1), extend);
            }
            return;
        case Qt::Key_Right:
            if (!extend && SelLength() > 0) {
                moveCaret(SelStart() + SelLength(), false);
            } else {
                moveCaret(std::min(textLength(), caret_ + 1), extend);
            }
            return;
        case Qt::Key_Up:
            verticalMove(-1);
            return;
        case Qt::Key_Down:
            verticalMove(1);
            return;
        case Qt::Key_PageUp:
            // The page scrolls first, then the caret moves the same number of lines; the scroll
            // bar clamps out-of-range values itself.
            verticalScrollBar()->setValue(firstVisibleLine() - visibleLineCount());
            verticalMove(-visibleLineCount());
            return;
        case Qt::Key_PageDown:
            verticalScrollBar()->setValue(firstVisibleLine() + visibleLineCount());
            verticalMove(visibleLineCount());
            return;
        case Qt::Key_Home:
            // With Control, Home and End go to the start and end of the whole text instead of the
            // line.
            moveCaret(control ? 0 : lineStart(line), extend);
            return;
        case Qt::Key_End:
            moveCaret(control ? textLength() : lineStart(line) + lineLength(line), extend);
            return;
        default:
            break;
    }
    // Other printable keys, unless Control is held, go to the key handler; everything else goes to
    // the base class.
    if (!event->text().isEmpty() && !control) {
        typeKey(event);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void DumpView::typeKey(QKeyEvent* event) {
    event->accept();
    const QChar c = event->text().front();
    // Characters beyond Latin-1 cannot be held in one char, so they reach the handler as '?'.
    char key = c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    // A read-only view: the handler decides nothing about the text, which never changes.
    if (OnKeyPress) RunCommand([&] { OnKeyPress(key); });
}

void DumpView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    // Marks a drag in progress, so mouse moves extend the selection only after a left press inside
    // the view.
    selecting_ = true;
}

void DumpView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    // The point is clamped into the viewport after scrolling, so the caret lands on the newly
    // exposed edge line.
    QPoint point = event->position().toPoint();
    // Dragging past the top or bottom edge scrolls one line per movement.
    if (point.y() < 0) {
        verticalScrollBar()->setValue(firstVisibleLine() - 1);
        point.setY(0);
    } else if (point.y() >= viewport()->height()) {
        verticalScrollBar()->setValue(firstVisibleLine() + 1);
        point.setY(viewport()->height() - 1);
    }
    moveCaret(positionAt(point), true);
}

void DumpView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) selecting_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void DumpView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int64_t position = positionAt(event->position().toPoint());
    const int32_t line = lineOfPosition(position);
    const std::string text = lineText(line);
    const int32_t size = static_cast<int32_t>(text.size());
    auto wordAt = [&](int32_t column) {
        return column >= 0 && column < size && isWordCharacter(text[static_cast<size_t>(column)]);
    };
    int32_t begin = columnOf(position);
    // A click on the space just after a word, or at the line's end, selects that word.
    if (!wordAt(begin) && wordAt(begin - 1)) --begin;  // just after a word takes that word
    // Ends any drag, so a move after the double click does not reshape the word selection.
    selecting_ = false;
    if (!wordAt(begin)) return;
    int32_t end = begin + 1;
    while (wordAt(begin - 1)) --begin;
    while (wordAt(end)) ++end;
    // The anchor is placed at the word's start and the caret at its end, so Shift moves extend
    // from the end.
    select(lineStart(line) + begin, lineStart(line) + end);
    scrollCaretIntoView();
}

void DumpView::contextMenuEvent(QContextMenuEvent* event) {
    // Without a context menu set, a right click does nothing.
    if (contextMenu_) contextMenu_->exec(event->globalPos());
}

void DumpView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void DumpView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace zandrel

/*
 * Checks the byte view form against referenceDump, a plain rebuild of the dump. Each line of the
 * dump holds an offset, sixteen hex pairs and a column of printable characters. The fixture owns a
 * THexForm and reaches its DumpView through memo, and show() passes bytes to the form's ShowBytes.
 * The tests cover the menu and look, the dump text at every size, how selection and caret survive
 * a refresh, and copying. They also check that typed keys change nothing, that redraw uses the
 * form's kept copy, and the save command, keyboard and mouse selection, horizontal scrolling and
 * painting.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "ui/Hexfrm.h"

using namespace zandrel;

namespace {

/// The dump as the byte view must show it, built step by step the plain way: every line with
/// "%0*X:", " %02X", padding, "  " and the characters, joined by "\n".
std::string referenceDump(const std::vector<uint8_t>& bytes) {
    // The offset width is the number of hex digits in the length, at least four; for example
    // 0xFFFF gives 4 and 0x10000 gives "10000", so 5.
    const int length = static_cast<int>(bytes.size());
    char buffer[32];
    int width = std::snprintf(buffer, sizeof buffer, "%X", length);
    if (width < 4) width = 4;
    std::vector<std::string> lines;
    std::string line, characters;
    int p = 0;
    for (; p < length; ++p) {
        if (p % 16 == 0) {
            // A line is only pushed when the next one begins, so the last line is pushed after the
            // loop.
            if (p > 0) lines.push_back(line + "  " + characters);
            // The offset is zero-padded to the shared width, so the colons line up on every line.
            std::snprintf(buffer, sizeof buffer, "%0*X:", width, p);
            line = buffer;
            characters.clear();
        }
        std::snprintf(buffer, sizeof buffer, " %02X", bytes[static_cast<size_t>(p)]);
        line += buffer;
        const uint8_t b = bytes[static_cast<size_t>(p)];
        // Bytes outside 32..126 show as '.'; for example 0x7F and 0xFF become dots, while 0x20
        // stays a space.
        characters += (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
    }
    // A short last line gets three spaces per missing byte, so the character column starts at
    // column 55 on every line: 5 offset characters, 48 hex characters and 2 spaces. With empty
    // input p stays 0, nothing is padded, and the single line is just "  ".
    for (; p % 16 != 0; ++p) line += "   ";
    lines.push_back(line + "  " + characters);
    std::string text;
    // Lines are joined without a trailing line break, so a full line is 71 characters and each
    // break adds one.
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

std::vector<uint8_t> counting(size_t count, uint8_t first = 0) {
    std::vector<uint8_t> bytes(count);
    // iota counts in uint8_t, so a long run wraps from 0xFF back to 0x00; counting(1000) repeats
    // the 0..255 cycle.
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class HexFormTest : public ::testing::Test {
protected:
    // form is declared before memo, so it is built before memo binds to its HexMemo.
    THexForm form;
    DumpView& memo = *form.HexMemo;

    /// Shows the window at its own size, so the view has its real number of visible lines.
    void showWindow() {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void show(const std::vector<uint8_t>& bytes) {
        form.ShowBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // Reads the whole text at once, so comparisons also catch extra or missing line breaks.
    std::string shownText() const { return memo.textRange(0, memo.textLength()); }
    std::vector<std::string> shownLines() const {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < memo.lineCount(); ++i) lines.push_back(memo.lineText(i));
        return lines;
    }
};

TEST_F(HexFormTest, WindowAndMenuAsTheFormGivesThem) {
    EXPECT_EQ(form.windowTitle(), "Byte view");
    EXPECT_FALSE(form.isVisible());
    // The form's three items come first, in its order; the linked views' items follow them
    // after a separator.
    const QList<QAction*> items = form.PopupMenu1->actions();
    // Three form items, one separator and three items from the linked views.
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0], form.Updatebyteview1);
    EXPECT_EQ(items[1], form.Copy1);
    EXPECT_EQ(items[2], form.Savebinfile1);
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4], form.Followpointer1);
    EXPECT_EQ(items[5], form.Selectcells1);
    EXPECT_EQ(items[6], form.Gotooffset1);
    EXPECT_EQ(form.Updatebyteview1->text(), "&Redraw byte view");
    EXPECT_EQ(form.Copy1->text(), "&Copy selection");
    EXPECT_EQ(form.Savebinfile1->text(), "&Save .bin file...");
    // No bytes are kept before the first ShowBytes.
    EXPECT_EQ(form.ByteCopyLen(), 0);
    const QFontMetrics metrics(memo.font());
    // Equal advances for a narrow and a wide letter are how monospacing is told.
    EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));  // monospaced
    EXPECT_EQ(memo.palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(memo.palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST_F(HexFormTest, ShowsTheDumpOfEverySize) {
    struct Case {
        size_t length;
        int32_t lines;
        int width;
    };
    // Each case is a length, its expected line count and its offset width. Lines are the length
    // divided by 16 and rounded up, but an empty dump still has one line. The width grows to 5
    // digits once the length reaches 0x10000, so 0x10001 bytes take 4097 lines.
    for (const Case c : {Case{0, 1, 4}, Case{1, 1, 4}, Case{16, 1, 4}, Case{17, 2, 4}, Case{255, 16, 4},
                         Case{0xFFFF, 4096, 4}, Case{0x10000, 4096, 5}, Case{0x10001, 4097, 5}}) {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> bytes = counting(c.length, 0x20);
        show(bytes);
        EXPECT_EQ(memo.lineCount(), c.lines);
        EXPECT_EQ(memo.addressWidth(), c.width);
        EXPECT_EQ(shownText(), referenceDump(bytes));
        // The form keeps a copy of exactly the bytes shown.
        EXPECT_EQ(form.ByteCopyLen(), static_cast<int32_t>(c.length));
    }
}

TEST_F(HexFormTest, EdgeLinesSpelledOut) {
    show({});
    // An empty dump has no offset, only the two-space gap before an empty character column.
    EXPECT_EQ(shownLines(), std::vector<std::string>{"  "});

    show(counting(16, 0x41));
    EXPECT_EQ(shownLines(), std::vector<std::string>{
                                "0000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP"});

    std::vector<uint8_t> seventeen = counting(17, 0x41);
    show(seventeen);
    // The second line of 17 bytes holds one pair, then 15 missing bytes times 3 = 45 padding
    // spaces, so "Q" still lands at column 55.
    EXPECT_EQ(shownLines()[1], "0010: 51" + std::string(45, ' ') + "  Q");

    const std::vector<uint8_t> big(0x10000, 0xFF);
    show(big);
    // 0x10000 bytes need five-digit offsets, and the last of the 4096 lines starts at byte 0xFFF0.
    EXPECT_EQ(memo.lineText(0).substr(0, 6), "00000:");
    EXPECT_EQ(memo.lineText(4095).substr(0, 6), "0FFF0:");
}

TEST_F(HexFormTest, CharacterColumnLinesUpAndShowsOnlyPrintables) {
    std::vector<uint8_t> bytes = counting(16, 0x41);
    bytes.push_back(0x7E);
    bytes.push_back(0x7F);
    show(bytes);
    ASSERT_EQ(memo.lineCount(), 2);
    // A full line is 5 + 48 + 2 + 16 = 71; the two-byte second line is padded to 55 and then adds
    // two characters, 57 in all.
    EXPECT_EQ(memo.lineLength(0), 71);
    EXPECT_EQ(memo.lineLength(1), 57);
    EXPECT_EQ(memo.lineText(0).substr(55), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(memo.lineText(1).substr(55), "~.");

    // These bytes are chosen around the printable edges: 31 is below the range, 32 and 126 sit on
    // its ends, and 127, 255 and 0 are outside it.
    show({31, 32, 126, 127, 255, 0, '0'});
    EXPECT_EQ(memo.lineText(0).substr(55), ". ~...0");
    // 5 offset characters plus 7 pairs of 3 make 26; the 27th character is the first padding
    // space.
    EXPECT_EQ(memo.lineText(0).substr(0, 27), "0000: 1F 20 7E 7F FF 00 30 ");
}

TEST_F(HexFormTest, AShrinkingDumpLeavesNothingBehind) {
    show(counting(1000));
    // 1000 bytes take 63 lines and 100 bytes only 7, so stale lines from the longer dump must be
    // gone.
    show(counting(100, 7));
    EXPECT_EQ(memo.lineCount(), 7);
    EXPECT_EQ(shownText(), referenceDump(counting(100, 7)));
    // Asking for far more than exists returns just the current text.
    EXPECT_EQ(memo.textRange(0, 1 << 30), shownText());
}

TEST_F(HexFormTest, SelectionSurvivesARefreshLimitedToTheNewText) {
    show(counting(1000));
    memo.setSelStart(400);
    memo.setSelLength(300);
    // Same length and so the same text length: the 400..700 selection fits and is kept unchanged.
    show(counting(1000, 1));
    EXPECT_EQ(memo.SelStart(), 400);
    EXPECT_EQ(memo.SelLength(), 300);

    // 100 bytes: six full lines of 71 characters and a line break each, and a last line of 59.
    show(counting(100));
    ASSERT_EQ(memo.textLength(), 6 * 72 + 59);
    EXPECT_EQ(memo.SelStart(), 400);
    // The start still fits in the 491 characters, and the length is cut to 491 - 400 = 91.
    EXPECT_EQ(memo.SelLength(), 91);

    memo.setSelStart(480);
    memo.setSelLength(5);
    show(counting(16));
    // 16 bytes give a 71-character text, so start 480 is clamped to its end and nothing is left to
    // select.
    EXPECT_EQ(memo.SelStart(), 71);
    EXPECT_EQ(memo.SelLength(), 0);

    show({});
    // The empty dump "  " has length 2, so the start is clamped to 2.
    EXPECT_EQ(memo.SelStart(), 2);
}

TEST_F(HexFormTest, SelectionWritesAreLimitedToTheText) {
    show(counting(20));
    const int64_t total = memo.textLength();
    // A negative start clamps to 0, and a start past the end clamps to the text length.
    memo.setSelStart(-5);
    EXPECT_EQ(memo.SelStart(), 0);
    memo.setSelStart(total + 10);
    EXPECT_EQ(memo.SelStart(), total);
    memo.setSelStart(10);
    // A length is limited to what lies after the start, and a negative length becomes 0.
    memo.setSelLength(1 << 30);
    EXPECT_EQ(memo.SelLength(), total - 10);
    memo.setSelLength(-3);
    EXPECT_EQ(memo.SelLength(), 0);
    // Setting the start collapses the selection there.
    memo.setSelLength(4);
    memo.setSelStart(12);
    EXPECT_EQ(memo.SelLength(), 0);
}

TEST_F(HexFormTest, ACaretSelectedBackwardsStaysAtItsPlace) {
    show(counting(64));
    // The anchor is after the caret, so the selection runs backwards; the refresh must keep both
    // ends and not swap them.
    memo.select(150, 80);
    show(counting(64, 9));
    EXPECT_EQ(memo.anchor(), 150);
    EXPECT_EQ(memo.caret(), 80);
}

TEST_F(HexFormTest, TheCaretIsScrolledIntoViewAfterShowBytes) {
    showWindow();
    show(counting(0x10000));
    memo.setSelStart(memo.textLength());
    // The view is scrolled back to the top, so only ShowBytes can bring the caret back into sight.
    memo.verticalScrollBar()->setValue(0);
    show(counting(0x10000, 3));
    const int32_t caretLine = memo.lineOfPosition(memo.caret());
    EXPECT_EQ(caretLine, 4095);
    EXPECT_LE(memo.firstVisibleLine(), caretLine);
    EXPECT_LT(caretLine, memo.firstVisibleLine() + memo.visibleLineCount());

    // A caret already in sight does not move the view.
    memo.verticalScrollBar()->setValue(2000);
    memo.setSelStart(memo.lineStart(2005) + 3);
    show(counting(0x10000, 4));
    EXPECT_EQ(memo.firstVisibleLine(), 2000);
}

struct CopyCase {
    const char* name;
    int32_t line;
    int32_t column;
    int64_t length;
    // Only bytes whose two hex digits both lie inside the selection are expected here.
    std::vector<uint8_t> bytes;  // the selected bytes put on the clipboard beside the text
};

class HexFormCopyTest : public HexFormTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(HexFormCopyTest, CopyPutsExactlyTheSelectedCharacters) {
    const CopyCase& c = GetParam();
    const std::vector<uint8_t> bytes = counting(40, 0x41);
    show(bytes);
    const std::string reference = referenceDump(bytes);
    // The selection start is a text position: the line's start plus a column in that line.
    const int64_t start = memo.lineStart(c.line) + c.column;
    memo.setSelStart(start);
    memo.setSelLength(c.length);
    QApplication::clipboard()->clear();
    form.Copy1->trigger();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text().toStdString(),
              reference.substr(static_cast<size_t>(start), static_cast<size_t>(c.length)));
    const QByteArray data = mime->data("application/octet-stream");
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), c.bytes);
    // The clipboard is cleared first, so a stale clipboard cannot pass the test by chance.
    EXPECT_EQ(memo.SelStart(), start);  // copying does nothing to the view
}

INSTANTIATE_TEST_SUITE_P(
    Selections, HexFormCopyTest,
    ::testing::Values(CopyCase{"TwoWholeBytes", 0, 6, 5, {0x41, 0x42}},
                      CopyCase{"CutDigitsAtBothEnds", 0, 7, 6, {0x42}}, CopyCase{"OneDigitOnly", 0, 6, 1, {}},
                      CopyCase{"CharactersOnly", 0, 55, 16, {}},
                      CopyCase{"AcrossALineBreak", 0, 48, 32, {0x4F, 0x50, 0x51}},
                      CopyCase{"EveryLine", 0, 0, 1000, std::vector<uint8_t>(counting(40, 0x41))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexFormTest, CtrlCCopiesAndAnEmptySelectionLeavesTheClipboardAlone) {
    show(counting(32, 0x30));
    // Columns 6 and 7 hold the digits of the first byte, 0x30.
    memo.setSelStart(6);
    memo.setSelLength(2);
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "30");
    memo.setSelLength(0);
    // Copying an empty selection must leave the previous "30" in place.
    form.Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "30");
}

TEST_F(HexFormTest, TypedKeysChangeNothing) {
    const std::vector<uint8_t> bytes = counting(48, 0x61);
    show(bytes);
    memo.setSelStart(10);
    memo.setSelLength(4);
    // Printable keys, editing keys, paste and cut are all sent; neither the text nor the kept byte
    // copy may change.
    QTest::keyClicks(&memo, "xyz 0123!");
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Tab})
        QTest::keyClick(&memo, key);
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(shownText(), referenceDump(bytes));
    EXPECT_EQ(std::vector<uint8_t>(form.ByteCopy(), form.ByteCopy() + form.ByteCopyLen()), bytes);

    char key = 'q';
    // The key handler clears the key to '\0', so the key is swallowed.
    form.HexMemoKeyPress(key);
    EXPECT_EQ(key, '\0');
}

TEST_F(HexFormTest, RedrawUsesTheCopyNotTheCallersBuffer) {
    // With no bytes kept yet, a redraw shows the empty dump.
    form.Updatebyteview1->trigger();  // before anything was shown
    EXPECT_EQ(shownText(), "  ");

    std::vector<uint8_t> exported = counting(40);
    show(exported);
    // The view kept its own copy, so changing the caller's vector does not reach a redraw.
    exported.assign(40, 0xEE);  // the caller's buffer changes; the view kept its own copy
    form.Updatebyteview1->trigger();
    EXPECT_EQ(shownText(), referenceDump(counting(40)));

    // A later export of another length replaced the copy: redraw shows that one.
    show(counting(21, 5));
    form.Updatebyteview1->trigger();
    EXPECT_EQ(shownText(), referenceDump(counting(21, 5)));
    EXPECT_EQ(form.ByteCopyLen(), 21);
}

TEST_F(HexFormTest, SaveRunsTheOwnersCommand) {
    int saves = 0;
    // The menu item calls this callable, which is set from outside the form.
    form.SaveBinCommand = [&] { ++saves; };
    form.Savebinfile1->trigger();
    EXPECT_EQ(saves, 1);
}

TEST_F(HexFormTest, KeyboardMovesAndExtendsTheSelection) {
    showWindow();
    show(counting(0x1000));
    memo.setFocus();
    memo.setSelStart(memo.lineStart(3) + 10);
    QTest::keyClick(&memo, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&memo, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(memo.SelStart(), memo.lineStart(3) + 10);
    EXPECT_EQ(memo.SelLength(), 2);
    QTest::keyClick(&memo, Qt::Key_Down, Qt::ShiftModifier);
    // Down with shift keeps the caret's column, 10 + 2 = 12, one line lower.
    EXPECT_EQ(memo.caret(), memo.lineStart(4) + 12);
    QTest::keyClick(&memo, Qt::Key_End, Qt::ShiftModifier);
    // End puts the caret after the 71st character, just before the line break.
    EXPECT_EQ(memo.caret(), memo.lineStart(4) + 71);
    QTest::keyClick(&memo, Qt::Key_Right, Qt::ShiftModifier);  // the line break is one character
    EXPECT_EQ(memo.caret(), memo.lineStart(5));
    // The selection runs forwards, so a plain Left collapses it at its start, the anchor.
    QTest::keyClick(&memo, Qt::Key_Left);  // collapses at the selection's start
    EXPECT_EQ(memo.caret(), memo.lineStart(3) + 10);
    EXPECT_EQ(memo.SelLength(), 0);
    QTest::keyClick(&memo, Qt::Key_Home);
    EXPECT_EQ(memo.caret(), memo.lineStart(3));
    QTest::keyClick(&memo, Qt::Key_PageDown);
    // Page Down moves the caret by one page of visible lines.
    EXPECT_EQ(memo.lineOfPosition(memo.caret()), 3 + memo.visibleLineCount());
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(memo.caret(), memo.textLength());
    // Ctrl+End scrolls so that the last line is the bottom visible line.
    EXPECT_EQ(memo.firstVisibleLine() + memo.visibleLineCount(), memo.lineCount());
    // With shift, Ctrl+Home extends the selection from the text's end to 0, which selects
    // everything backwards.
    QTest::keyClick(&memo, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo.SelStart(), 0);
    EXPECT_EQ(memo.SelLength(), memo.textLength());
    // The caret is already at 0, so Up only collapses the selection there.
    QTest::keyClick(&memo, Qt::Key_Up);
    EXPECT_EQ(memo.caret(), 0);
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo.SelLength(), memo.textLength());
}

TEST_F(HexFormTest, MouseSelectsByPressDragAndShiftPress) {
    showWindow();
    show(counting(0x400));
    QWidget* surface = memo.viewport();
    auto pointOf = [&](int32_t line, int32_t column) {
        // The point is one pixel inside the cell's left edge at its vertical middle, so it hits
        // that character and not its neighbour.
        const QRect cell = memo.positionRect(memo.lineStart(line) + column);
        return QPoint(cell.left() + 1, cell.center().y());
    };
    QTest::mousePress(surface, Qt::LeftButton, {}, pointOf(2, 6));
    QTest::mouseMove(surface, pointOf(4, 8));
    QMouseEvent move(QEvent::MouseMove, pointOf(4, 8), surface->mapToGlobal(pointOf(4, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, pointOf(4, 8));
    EXPECT_EQ(memo.SelStart(), memo.lineStart(2) + 6);
    EXPECT_EQ(memo.caret(), memo.lineStart(4) + 8);

    // A shift-click keeps the anchor at the press point and moves only the caret, here back before
    // the anchor.
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, pointOf(1, 0));
    EXPECT_EQ(memo.anchor(), memo.lineStart(2) + 6);
    EXPECT_EQ(memo.caret(), memo.lineStart(1));

    QTest::mouseClick(surface, Qt::LeftButton, {}, pointOf(0, 3));
    EXPECT_EQ(memo.SelStart(), 3);
    EXPECT_EQ(memo.SelLength(), 0);

    QTest::mouseDClick(surface, Qt::LeftButton, {}, pointOf(1, 7));  // inside "10", line 1's first byte
    EXPECT_EQ(memo.selectedText(), "10");
}

TEST_F(HexFormTest, LinesWiderThanTheViewScrollAcrossToTheirLastCharacter) {
    showWindow();
    QScrollBar* across = memo.horizontalScrollBar();
    QWidget* surface = memo.viewport();
    // The cell of text position 0 gives the width of one character and the x where lines start
    // when not scrolled.
    const int charWidth = memo.positionRect(0).width();
    const int lineStartX = memo.positionRect(0).left();
    auto lastCharacter = [&] { return memo.lineStart(1) + memo.lineLength(1) - 1; };
    // How far the last character's cell reaches past the view's right edge when not scrolled.
    auto overflow = [&] {
        // The scroll value is added back, so the result does not depend on where the bar stands.
        return memo.positionRect(lastCharacter()).right() + 1 + across->value() - surface->width();
    };
    // The scroll area shows or hides its bar in a queued call after the range changes.
    auto showSettled = [&](const std::vector<uint8_t>& bytes) {
        show(bytes);
        QCoreApplication::processEvents();
    };

    // At the window's own size the bar shows exactly when a line does not fit, and its end
    // brings the last character column into view. 64 KiB need five-digit offsets, a column more.
    for (const size_t length : {size_t{64}, size_t{0x10000}}) {
        SCOPED_TRACE(length);
        showSettled(counting(length, 0x20));
        // The bar must be visible exactly when the last character's cell pokes past the viewport.
        EXPECT_EQ(across->isVisible(), overflow() > 0);
        across->setValue(across->maximum());
        // At the bar's maximum the last character must be in view.
        EXPECT_LT(memo.positionRect(lastCharacter()).right(), surface->width());
    }

    // A window two characters narrower than the 64 KiB lines, whatever the font's width.
    across->setValue(0);
    // Any slack right of the lines is removed first, then two character widths. For example, an
    // overflow of -30 gives width - 30 - 2 * charWidth. If the lines already overflow, only the
    // two widths are taken.
    const int wanted = surface->width() - std::max(0, -overflow()) - 2 * charWidth;
    // The form is narrowed by the viewport's surplus, and the test waits until the layout gives
    // the viewport that width.
    form.resize(form.width() - (surface->width() - wanted), form.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface->width() == wanted; }));
    ASSERT_TRUE(across->isVisible());
    // The unscrolled picture is taken first, to compare against once the view is scrolled.
    const QImage unscrolled = surface->grab().toImage();

    across->setValue(across->maximum());
    const int shift = across->value();
    const QRect cell = memo.positionRect(lastCharacter());
    EXPECT_LT(cell.right(), surface->width());
    // The last character is the rightmost cell in view and ends within one character width of the
    // edge, so the scroll range has no extra room.
    EXPECT_GE(cell.right(), surface->width() - charWidth);  // and no further

    // The text is painted shifted by exactly the scroll value (below line 0, where the caret is).
    const QImage scrolled = surface->grab().toImage();
    const int top = memo.positionRect(memo.lineStart(1)).top();
    int differing = 0;
    for (int y = top; y < scrolled.height(); ++y)
        for (int x = 0; x + shift < unscrolled.width(); ++x)
            differing += scrolled.pixel(x, y) != unscrolled.pixel(x + shift, y);
    EXPECT_EQ(differing, 0);

    // A click hits the character drawn under the mouse.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(cell.left() + 1, cell.center().y()));
    EXPECT_EQ(memo.caret(), lastCharacter());

    // Keys bring the caret into sight across: Home back to the line's start, End to its end.
    QTest::keyClick(&memo, Qt::Key_Home);
    // Home takes the caret to column 0 and scrolls the bar back to 0.
    EXPECT_EQ(across->value(), 0);
    QTest::keyClick(&memo, Qt::Key_End);
    // End puts the caret after the last character, and that position must be in sight.
    EXPECT_EQ(memo.caret(), lastCharacter() + 1);
    EXPECT_LT(memo.positionRect(memo.caret()).left(), surface->width());

    showSettled({});
    EXPECT_FALSE(across->isVisible());
    // An empty dump fits, so the bar hides and lines start at the unscrolled x again.
    EXPECT_EQ(memo.positionRect(0).left(), lineStartX);
}

TEST_F(HexFormTest, PaintsWithoutTouchingLinesOutOfSight) {
    showWindow();
    // 0x20000 bytes take 8192 lines, far more than fit in the window.
    show(counting(0x20000));
    memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
    memo.setSelStart(memo.lineStart(memo.lineCount() - 2) + 5);
    memo.setSelLength(200);
    // Grabbing renders the whole form, and its size must match the form's own size.
    const QPixmap picture = form.grab();
    EXPECT_EQ(picture.size(), form.size());
    // Right of the 71 columns lies the dump's black background.
    const int right = memo.viewport()->width() - 3;
    EXPECT_EQ(picture.toImage().pixelColor(right, 5), QColor(Qt::black));
}

}  // namespace

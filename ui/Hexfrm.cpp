/*
 * Shows the bytes of an export as a hex dump in a frameless DumpView that fills the window, with a
 * context menu of commands. The menu's own commands run through RunCommand, while Select cells and
 * Go to offset call the owner's functions directly. ShowBytes and ShowChangedBytes both write the
 * bytes into byteCopy_ first, and showCopy then repaints the view from that copy while keeping the
 * anchor and caret. ShowBytes clears the changed-byte marks, and ShowChangedBytes adds its indexes
 * to the marks already there. Redraw feeds the copy back into ShowBytes, which is why keepCopy
 * must accept its own buffer as the source.
 */
#include "ui/Hexfrm.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "ui/ErrorReport.h"
#include "ui/FormBounds.h"

namespace zandrel {

// Qt::Window makes this a top-level window even when it is given a parent.
THexForm::THexForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HexForm"));
    setWindowTitle(QStringLiteral("Byte view"));
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setStyleHint(QFont::SansSerif);
    formFont.setPixelSize(11);
    setFont(formFont);
    SetFormBounds(*this, 554, 113, 625, 407);

    HexMemo = new DumpView(this);
    HexMemo->setObjectName(QStringLiteral("HexMemo"));
    HexMemo->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HexMemo);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Updatebyteview1 = PopupMenu1->addAction(QStringLiteral("&Redraw byte view"));
    Copy1 = PopupMenu1->addAction(QStringLiteral("&Copy selection"));
    Savebinfile1 = PopupMenu1->addAction(QStringLiteral("&Save .bin file..."));
    Updatebyteview1->setObjectName(QStringLiteral("Updatebyteview1"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Savebinfile1->setObjectName(QStringLiteral("Savebinfile1"));
    PopupMenu1->addSeparator();
    Followpointer1 = PopupMenu1->addAction(QStringLiteral("&Follow pointer"));
    Followpointer1->setObjectName(QStringLiteral("Followpointer1"));
    Followpointer1->setCheckable(true);
    Selectcells1 = PopupMenu1->addAction(QStringLiteral("Select the c&ells of these bytes"));
    Selectcells1->setObjectName(QStringLiteral("Selectcells1"));
    Gotooffset1 = PopupMenu1->addAction(QStringLiteral("&Go to offset..."));
    Gotooffset1->setObjectName(QStringLiteral("Gotooffset1"));
    // With WindowShortcut, Ctrl+G fires while focus is anywhere inside this window, not only in
    // the dump.
    Gotooffset1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Gotooffset1->setShortcutContext(Qt::WindowShortcut);
    addAction(Gotooffset1);  // the shortcut works without the menu open
    HexMemo->setContextMenu(PopupMenu1);

    connect(Updatebyteview1, &QAction::triggered, this,
            [this] { RunCommand([this] { Updatebyteview1Click(); }); });
    connect(Copy1, &QAction::triggered, this, [this] { RunCommand([this] { Copy1Click(); }); });
    connect(Savebinfile1, &QAction::triggered, this, [this] { RunCommand([this] { Savebinfile1Click(); }); });
    // These two commands do nothing while the owner has not set the matching std::function.
    connect(Selectcells1, &QAction::triggered, this, [this] {
        if (SelectCellsCommand) SelectCellsCommand();
    });
    connect(Gotooffset1, &QAction::triggered, this, [this] {
        if (GoToOffsetCommand) GoToOffsetCommand();
    });
    // Each typed character reaches HexMemoKeyPress, which clears it, so the dump cannot be edited
    // from the keyboard.
    HexMemo->OnKeyPress = [this](char& Key) { HexMemoKeyPress(Key); };

    // The window starts with an empty dump; length 0 means the null pointer is never read.
    HexMemo->setBytes(nullptr, 0);
}

void THexForm::markPointerByte(int32_t byte) {
    HexMemo->setPointerByte(byte);
    // A byte of -1 clears the mark and never scrolls; a valid byte scrolls only when Follow
    // pointer is checked.
    if (byte >= 0 && Followpointer1->isChecked()) HexMemo->scrollToByte(byte);
}

void THexForm::ShowBytes(const uint8_t* data, int32_t length) {
    // Negative lengths become 0; otherwise the size_t cast in keepCopy would turn them into a huge
    // allocation.
    if (length < 0) length = 0;
    // Bytes shown afresh are no edit's changes.
    HexMemo->setChangedBytes({});
    // The view paints from the copy, so the copy comes first; the result is the same as
    // rebuilding the text and then keeping the bytes.
    keepCopy(data, length);
    showCopy();
}

void THexForm::ShowChangedBytes(const uint8_t* data, int32_t length, const std::vector<int32_t>& changed) {
    // Bytes of another length cannot be patched in place. The call falls back to ShowBytes, which
    // also drops the earlier marks.
    if (length != byteCopyLen_) {
        ShowBytes(data, length);
        return;
    }
    // Indexes outside 0 .. length-1 are not copied.
    for (int32_t index : changed)
        if (index >= 0 && index < length) byteCopy_[static_cast<size_t>(index)] = data[index];
    // The marks gather the bytes of every refresh of one edit (a drag runs many); the next edit
    // starts them afresh.
    std::vector<int32_t> marked = HexMemo->changedBytes();
    marked.insert(marked.end(), changed.begin(), changed.end());
    // Sorting and removing duplicates keeps the marks a set: marks {3, 5} plus changed {5, 2} give
    // {2, 3, 5}.
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    HexMemo->setChangedBytes(std::move(marked));
    showCopy();
}

void THexForm::showCopy() {
    // The anchor and caret are read before setBytes rebuilds the text, so that select can put them
    // back afterwards.
    const int64_t anchor = HexMemo->anchor();
    const int64_t caret = HexMemo->caret();
    HexMemo->setBytes(byteCopy_.data(), byteCopyLen_);
    HexMemo->select(anchor, caret);
    HexMemo->scrollCaretIntoView();
    HexMemo->viewport()->update();
}

void THexForm::keepCopy(const uint8_t* data, int32_t length) {
    // A new length builds a fresh buffer and fills it before the swap, so a source inside the old
    // copy stays readable while it is copied.
    if (length != byteCopyLen_) {
        std::vector<uint8_t> fresh(static_cast<size_t>(length));
        if (length > 0) std::memcpy(fresh.data(), data, static_cast<size_t>(length));
        byteCopy_.swap(fresh);
    } else if (length > 0) {
        // The redraw passes the copy itself as `data`.
        std::memmove(byteCopy_.data(), data, static_cast<size_t>(length));
    }
    byteCopyLen_ = length;
}

void THexForm::HexMemoKeyPress(char& Key) { Key = '\0'; }

// This passes the copy itself at its own length, which reaches the memmove branch of keepCopy; it
// also clears the change marks.
void THexForm::Updatebyteview1Click() { ShowBytes(byteCopy_.data(), byteCopyLen_); }

void THexForm::Copy1Click() { HexMemo->copyToClipboard(); }

void THexForm::Savebinfile1Click() {
    if (SaveBinCommand) SaveBinCommand();
}

}  // namespace zandrel

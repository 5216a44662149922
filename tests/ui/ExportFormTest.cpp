#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "core/Document.h"
#include "ui/Exportfrm.h"
#include "ui/FormBounds.h"
#include "ui/Hexfrm.h"

using namespace zandrel;

namespace {

std::string identityText(int outputs) {
    std::string text;
    for (int i = 0; i < outputs; ++i) text += (i ? " " : "") + std::to_string(i);
    return text;
}

/// The export options window wired to the real main window, as the program wires it, with the
/// refreshes it asks for counted. Whether the byte view was rebuilt is seen on the byte view
/// itself: it shows other bytes, or it scrolled back to its caret, which `markByteView` put out
/// of sight.
class ExportFormTest : public zandrel::testing::MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        start();
        form = std::make_unique<TExportForm>(
            main->document(), dialogs,
            TExportForm::Owner{[this] { main->ReadLayoutParams(); },
                               [this](const ExportOptions& options) { main->setExportOptions(options); },
                               [this] {
                                   ++refreshes;
                                   main->RefreshExport();
                               }});
    }

    void TearDown() override {
        form.reset();
        MainFormTest::TearDown();
    }

    const Document& doc() const { return main->document(); }

    void setLayout(const char* bitsPerRow, const char* bitsPerOutput) {
        main->BitsPerRowEdit->setText(bitsPerRow);
        main->BitsPerOutputEdit->setText(bitsPerOutput);
    }

    /// Changes the document's options as a project load would.
    void setOptions(const std::function<void(ExportOptions&)>& change) {
        ExportOptions options = doc().options();
        change(options);
        main->setExportOptions(options);
    }

    /// Loads `count` cells with a fixed irregular pattern (or all set), refreshes as a load does
    /// and starts the count afresh with the byte view marked.
    void load(const char* bitsPerRow, const char* bitsPerOutput, int32_t count, bool allSet = false) {
        setLayout(bitsPerRow, bitsPerOutput);
        std::vector<uint8_t> cells(static_cast<size_t>(count));
        uint32_t state = 12345;
        for (uint8_t& cell : cells) {
            state = state * 1103515245u + 12345u;
            cell = allSet || (state >> 16) % 3 == 0 ? CELL_VALUE : 0;
        }
        DocumentEdit edit = ReplaceEdit{std::move(cells), doc().options()};
        main->document().apply(edit);
        main->DrawBitsButtonClick();
        refreshes = 0;
        markByteView();
    }

    /// Puts the byte view's caret on its last line and scrolls it to the top.
    void markByteView() {
        DumpView* memo = hexForm->HexMemo;
        hexForm->resize(400, 120);
        memo->setSelStart(memo->textLength());
        memo->verticalScrollBar()->setValue(0);
        markedBytes = shownBytes();
    }

    /// Whether the byte view was rebuilt since it was marked; marks it again.
    bool byteViewRebuilt() {
        const bool rebuilt =
            hexForm->HexMemo->verticalScrollBar()->value() != 0 || shownBytes() != markedBytes;
        markByteView();
        return rebuilt;
    }

    void open() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    std::vector<uint8_t> shownBytes() const {
        return {hexForm->ByteCopy(), hexForm->ByteCopy() + hexForm->ByteCopyLen()};
    }
    std::vector<uint8_t> exportedBytes() const { return doc().ExportData(); }
    std::vector<int32_t> order(int count) const {
        return {doc().OutputBitOrder().begin(), doc().OutputBitOrder().begin() + count};
    }
    void typeOrder(const char* text) {
        form->OutputBitOrderEdit->setFocus();
        form->OutputBitOrderEdit->setText(text);
    }

    std::unique_ptr<TExportForm> form;
    int refreshes = 0;
    std::vector<uint8_t> markedBytes;
};

TEST_F(ExportFormTest, WindowAndControlsAsTheFormGivesThem) {
    EXPECT_EQ(form->windowTitle(), "Export options");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ROMLayoutRadioGroup->title(), "ROM layout");
    EXPECT_EQ(form->ROMLayoutRadioGroup->button(1)->text(), "Mirrored halves (1 bit per output column)");
    EXPECT_EQ(form->ROMLayoutRadioGroup->ItemIndex(), 0);
    EXPECT_EQ(form->EndianRadioGroup->title(), "Endianness");
    EXPECT_EQ(form->EndianRadioGroup->button(0)->text(), "Little endian (least significant byte first)");
    EXPECT_EQ(form->EndianRadioGroup->ItemIndex(), 1);
    EXPECT_EQ(form->AdditionalOptionsGroupBox->title(), "Additional options");
    EXPECT_EQ(form->OutputBitOrderLabel->text(), "Output bit order:");
    EXPECT_EQ(form->ReverseOutputsCheckbox->text(),
              "Reverse output bit order (bit 0 = rightmost output column)");
    EXPECT_EQ(form->ReverseWithinOutColCheckbox->text(),
              "Addresses run right-to-left (byte 0 = rightmost bit within output column)");
    EXPECT_EQ(form->OutputBitOrderEdit->parentWidget(), form->AdditionalOptionsGroupBox);
    // The form's places, enlarged alike where the font at hand is wider than the form's.
    const QSizeF scale = form->designScale();
    EXPECT_EQ(form->OutputBitOrderEdit->geometry(), ScaledRect({88, 80, 275, 21}, scale));
    EXPECT_EQ(form->EndianRadioGroup->geometry(), ScaledRect({8, 96, 225, 49}, scale));
    EXPECT_EQ(form->AdditionalOptionsGroupBox->geometry(), ScaledRect({248, 8, 372, 113}, scale));
    for (const QWidget* control : {static_cast<QWidget*>(form->ReverseOutputsCheckbox),
                                   static_cast<QWidget*>(form->ReverseWithinOutColCheckbox),
                                   static_cast<QWidget*>(form->OutputBitOrderLabel),
                                   static_cast<QWidget*>(form->ROMLayoutRadioGroup)}) {
        EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
    }
    EXPECT_EQ(refreshes, 0);  // building the window runs no handler
}

TEST_F(ExportFormTest, OpeningLoadsTheFieldsAndRunsTheHandlersOfChangedControls) {
    load("32", "1", 256, /*allSet=*/true);
    setOptions([](ExportOptions& options) {
        options.ReverseOutputs = 1;
        options.ReverseWithinOutCol = 0;
        options.ROMLayout = 5;
    });
    open();
    EXPECT_TRUE(form->ReverseOutputsCheckbox->Checked());
    EXPECT_FALSE(form->ReverseWithinOutColCheckbox->Checked());
    EXPECT_EQ(form->OutputBitOrderEdit->text().toStdString(), identityText(32));
    EXPECT_EQ(form->OutputBitOrderEdit->cursorPosition(), 0);  // shown from its start
    EXPECT_EQ(form->ROMLayoutRadioGroup->ItemIndex(), 1);      // limited to the items
    // Two controls changed, so two handlers ran, each writing its field back and refreshing;
    // every bit is set, so the bytes stayed the same and the byte view was not rebuilt.
    EXPECT_EQ(doc().ROMLayout(), 1);
    EXPECT_EQ(doc().ReverseOutputs(), 1);
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(byteViewRebuilt());

    form->close();
    refreshes = 0;
    open();  // nothing changed meanwhile: no handler runs
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ExportFormTest, NegativeROMLayoutSelectsNoItemAndClosingWritesMinusOne) {
    load("32", "1", 64);
    setOptions([](ExportOptions& options) { options.ROMLayout = -3; });
    open();
    EXPECT_EQ(form->ROMLayoutRadioGroup->ItemIndex(), -1);
    EXPECT_EQ(refreshes, 0);
    form->close();
    EXPECT_EQ(doc().ROMLayout(), -1);
}

TEST_F(ExportFormTest, EndianModeIsNeverLoadedOnlyWritten) {
    load("32", "1", 64);
    setOptions([](ExportOptions& options) { options.EndianMode = 0; });
    open();
    EXPECT_EQ(form->EndianRadioGroup->ItemIndex(), 1);
    EXPECT_EQ(doc().EndianMode(), 0);
    form->close();
    EXPECT_EQ(doc().EndianMode(), 1);
}

TEST_F(ExportFormTest, ReversalBoxesWriteTheirFieldsAndRebuildOnlyOnNewBytes) {
    load("32", "1", 256);
    open();
    const std::vector<uint8_t> before = shownBytes();
    QTest::mouseClick(form->ReverseOutputsCheckbox, Qt::LeftButton);
    EXPECT_EQ(doc().ReverseOutputs(), 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(byteViewRebuilt());
    EXPECT_NE(shownBytes(), before);
    EXPECT_EQ(shownBytes(), exportedBytes());

    // One column per output group: reading it right to left changes nothing, and the byte view
    // keeps its scroll position and caret.
    const int64_t caret = hexForm->HexMemo->caret();
    QTest::mouseClick(form->ReverseWithinOutColCheckbox, Qt::LeftButton);
    EXPECT_EQ(doc().ReverseWithinOutCol(), 1);
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(byteViewRebuilt());
    EXPECT_EQ(hexForm->HexMemo->caret(), caret);

    QTest::mouseClick(form->ReverseOutputsCheckbox, Qt::LeftButton);
    EXPECT_EQ(doc().ReverseOutputs(), 0);
    EXPECT_EQ(shownBytes(), before);
}

TEST_F(ExportFormTest, EndiannessReversesEachGroupOfAWordsBytes) {
    load("32", "1", 256);  // 32-bit words
    open();
    const std::vector<uint8_t> bigEndian = shownBytes();
    QTest::mouseClick(form->EndianRadioGroup->button(0), Qt::LeftButton);
    EXPECT_EQ(doc().EndianMode(), 0);
    EXPECT_TRUE(byteViewRebuilt());
    const std::vector<uint8_t> littleEndian = shownBytes();
    ASSERT_EQ(littleEndian.size(), bigEndian.size());
    for (size_t i = 0; i < littleEndian.size(); ++i)
        EXPECT_EQ(littleEndian[i], bigEndian[i / 4 * 4 + 3 - i % 4]);
}

TEST_F(ExportFormTest, EndiannessOfByteWideWordsChangesNoByte) {
    load("8", "1", 256);
    open();
    QTest::mouseClick(form->EndianRadioGroup->button(0), Qt::LeftButton);
    EXPECT_EQ(doc().EndianMode(), 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(byteViewRebuilt());
}

TEST_F(ExportFormTest, ROMLayoutIsStoredAndEnablesTheAdditionalOptions) {
    load("32", "1", 64);
    open();
    form->ReverseOutputsCheckbox->setEnabled(false);
    form->OutputBitOrderLabel->setEnabled(false);
    QTest::mouseClick(form->ROMLayoutRadioGroup->button(1), Qt::LeftButton);
    EXPECT_EQ(doc().ROMLayout(), 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(byteViewRebuilt());  // the layout does not change the bytes
    EXPECT_TRUE(form->ReverseOutputsCheckbox->isEnabled());
    EXPECT_TRUE(form->OutputBitOrderLabel->isEnabled());
}

TEST_F(ExportFormTest, EnterWithAnInvalidOrderAsksAndNoSkipsTheRefresh) {
    load("4", "1", 64);  // four outputs
    open();
    const std::vector<uint8_t> before = shownBytes();
    typeOrder("0 1 1 3");
    dialogs.yesNoAnswers = {false};
    QTest::keyClick(form->OutputBitOrderEdit, Qt::Key_Return);
    ASSERT_EQ(dialogs.count("askYesNo"), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "WARNING");
    EXPECT_NE(dialogs.boxes[0].text.find("range 0 .. 3\n"), std::string::npos);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(shownBytes(), before);
    EXPECT_EQ(order(4), (std::vector<int32_t>{0, 1, 1, 3}));  // kept for the next refresh
    EXPECT_EQ(form->OutputBitOrderEdit->text(), "0 1 1 3");
    EXPECT_TRUE(form->OutputBitOrderEdit->hasFocus());

    dialogs.yesNoAnswers = {true};
    QTest::keyClick(form->OutputBitOrderEdit, Qt::Key_Return);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(byteViewRebuilt());
    EXPECT_NE(shownBytes(), before);
}

TEST_F(ExportFormTest, LeavingTheOrderEditReadsItAndRefreshesAValidOrder) {
    load("4", "1", 64);
    open();
    typeOrder("3 2 1 0");
    QTest::keyClick(form->OutputBitOrderEdit, Qt::Key_Tab);
    EXPECT_FALSE(form->OutputBitOrderEdit->hasFocus());
    EXPECT_EQ(order(4), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(byteViewRebuilt());
    EXPECT_TRUE(dialogs.boxes.empty());

    // An emptied edit reads nothing: the order stays, and the refresh follows.
    typeOrder("");
    QTest::keyClick(form->OutputBitOrderEdit, Qt::Key_Tab);
    EXPECT_EQ(order(4), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(byteViewRebuilt());
}

TEST_F(ExportFormTest, ClosingWithAnEmptyOrUnreadableOrderRestoresTheIdentity) {
    for (const char* text : {"", "abc"}) {
        SCOPED_TRACE(text);
        load("1024", "32", 2048);  // 32 outputs
        open();
        setOptions([](ExportOptions& options) {
            options.OutputBitOrder[5] = 9;
            options.OutputBitOrder[40] = 77;  // beyond the outputs: left alone
        });
        form->OutputBitOrderEdit->setText(text);
        form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->OutputBitOrderEdit->text().toStdString(), identityText(32));
        EXPECT_EQ(doc().OutputBitOrder()[5], 5);
        EXPECT_EQ(doc().OutputBitOrder()[40], 77);
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(refreshes, 1);  // FormClose
    }
}

TEST_F(ExportFormTest, ClosingWithAnInvalidOrderAsksAndNoKeepsTheWindowOpen) {
    load("4", "1", 64);
    open();
    form->OutputBitOrderEdit->setText("0 1 2 4");
    dialogs.yesNoAnswers = {false};
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(order(4), (std::vector<int32_t>{0, 1, 2, 4}));

    dialogs.yesNoAnswers = {true};
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(byteViewRebuilt());  // exported with the invalid order
    EXPECT_EQ(dialogs.count("askYesNo"), 2u);
}

TEST_F(ExportFormTest, ClosingWritesEveryControlOverTheFields) {
    load("32", "1", 64);
    open();
    form->ReverseWithinOutColCheckbox->setChecked(true);
    // Something else (a project load) changes the fields while the window is open.
    setOptions([](ExportOptions& options) {
        options.ReverseWithinOutCol = 0;
        options.ReverseOutputs = 1;
        options.ROMLayout = 1;
        options.EndianMode = 0;
    });
    form->close();
    EXPECT_EQ(doc().ReverseWithinOutCol(), 1);
    EXPECT_EQ(doc().ReverseOutputs(), 0);
    EXPECT_EQ(doc().ROMLayout(), 0);
    EXPECT_EQ(doc().EndianMode(), 1);
}

TEST_F(ExportFormTest, IdentityFillNeverPassesTheEntriesOfTheOrder) {
    setLayout("4096", "2");  // 2048 outputs per row, more than the order has entries
    main->ReadLayoutParams();
    setOptions([](ExportOptions& options) { options.OutputBitOrder.fill(-1); });
    form->OutputBitOrderEdit->setText("");
    bool CanClose = false;
    form->FormCloseQuery(CanClose);
    EXPECT_TRUE(CanClose);
    for (int32_t k = 0; k < kOutputBitOrderSize; ++k)
        ASSERT_EQ(doc().OutputBitOrder()[static_cast<size_t>(k)], k);
    EXPECT_LT(form->OutputBitOrderEdit->text().size(), kOutputBitOrderSize);
}

TEST_F(ExportFormTest, ExportErrorsReachTheErrorReportAndAbandonOnlyTheirCommand) {
    load("32", "1", 64);
    setOptions([](ExportOptions& options) { options.ROMLayout = 1; });
    main->BitsPerOutputEdit->setText("0");
    open();
    // The window's loading stopped at the order text: the layout has a zero divisor.
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Division by zero.");
    EXPECT_EQ(dialogs.boxes[0].caption, "Zandrel: The ROM bit manipulation tool");
    EXPECT_EQ(form->ROMLayoutRadioGroup->ItemIndex(), 0);

    QTest::mouseClick(form->ReverseOutputsCheckbox, Qt::LeftButton);
    EXPECT_EQ(doc().ReverseOutputs(), 1);  // written before the refresh failed
    EXPECT_EQ(dialogs.count("error"), 2u);

    // A failing close leaves the window open; once the layout is sound it closes.
    form->OutputBitOrderEdit->setText("0");
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.count("error"), 3u);
    main->BitsPerOutputEdit->setText("1");
    form->OutputBitOrderEdit->setText(QString::fromStdString(identityText(32)));
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dialogs.count("error"), 3u);
}

}  // namespace

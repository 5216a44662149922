/*
 * Draws a single status line itself, elided at the right to fit. It sizes for about 60 average
 * characters but may shrink to zero width. Its context menu holds one Copy action, which puts the
 * line on the clipboard.
 */
#include "ui/StatusText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPainter>

namespace zandrel {

namespace {

/// Characters the line is laid out for; a longer line is elided at its end.
constexpr int kWidthInCharacters = 60;
constexpr int kMargin = 2;

}  // namespace

StatusText::StatusText(QWidget* parent) : QWidget(parent) {
    // The line grows across its row but keeps one text line's height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyAction = new QAction("&Copy", this);
    copyAction->setObjectName("CopyStatusAction");
    connect(copyAction, &QAction::triggered, this, [this] { copy(); });
    addAction(copyAction);
}

void StatusText::setText(const QString& text) {
    // An unchanged text schedules no repaint, which matters on every pointer move.
    if (text == text_) return;
    text_ = text;
    update();
}

void StatusText::copy() const {
    // An empty line leaves the clipboard as it was.
    if (!text_.isEmpty()) QApplication::clipboard()->setText(text_);
}

QSize StatusText::sizeHint() const {
    return {fontMetrics().averageCharWidth() * kWidthInCharacters, fontMetrics().height() + 2 * kMargin};
}

// A zero minimum width lets the window shrink the line, and paintEvent then elides it.
QSize StatusText::minimumSizeHint() const { return {0, fontMetrics().height() + 2 * kMargin}; }

void StatusText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Text is inset horizontally by kMargin and centred vertically in the full height.
    const QRect area = rect().adjusted(kMargin, 0, -kMargin, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text_, Qt::ElideRight, area.width()));
}

}  // namespace zandrel

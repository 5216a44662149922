#pragma once

#include <QString>
#include <QWidget>

namespace zandrel {

/// One line of text that changes on every pointer move: it only repaints itself, where a label
/// would ask its window to lay out again each time. Its context menu copies the line.
class StatusText : public QWidget {
    Q_OBJECT

public:
    explicit StatusText(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void clear() { setText(QString()); }
    /// Puts the line on the clipboard.
    void copy() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace zandrel

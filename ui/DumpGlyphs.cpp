#include "ui/DumpGlyphs.h"

#include <QList>
#include <QPainter>
#include <QTextLayout>

namespace zandrel {

DumpGlyphs::DumpGlyphs(const QFont& font, QPaintDevice* device) {
    // Every pair of printable characters once: any kerning, ligature or uneven advance shows here.
    QString pairs;
    pairs.reserve(2 * (kLast - kFirst + 1) * (kLast - kFirst + 1));
    for (int a = kFirst; a <= kLast; ++a)
        for (int b = kFirst; b <= kLast; ++b) pairs.append(QLatin1Char(char(a))).append(QLatin1Char(char(b)));
    QTextLayout layout(pairs, font, device);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return;
    const QList<quint32> indexes = runs.front().glyphIndexes();
    const QList<QPointF> positions = runs.front().positions();
    if (indexes.size() != pairs.size() || positions.size() != pairs.size() || positions.size() < 2) return;
    const qreal advance = positions[1].x() - positions[0].x();
    std::array<bool, kLast + 1> seen{};
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const int c = pairs[i].unicode();
        const quint32 glyph = indexes[i];
        if (glyph == 0 || (seen[c] && glyphs_[c] != glyph)) return;
        seen[c] = true;
        glyphs_[c] = glyph;
        // Sums of advances are exact in the layout's fixed point, and so is this product.
        if (positions[i].x() - positions[0].x() != static_cast<qreal>(i) * advance ||
            positions[i].y() != positions[0].y())
            return;
    }
    rawFont_ = runs.front().rawFont();
    advance_ = advance;
    laidOutOnce_ = true;
}

void DumpGlyphs::draw(QPainter& painter, int x, int baseline, const char* text, int count) {
    if (count <= 0) return;
    if (!laidOutOnce_) {
        painter.drawText(x, baseline, QString::fromLatin1(text, count));
        return;
    }
    runGlyphs_.clear();
    runPositions_.clear();
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < kFirst || c > kLast) {
            // No dump line holds such a character; should one come, drawText knows what to do.
            painter.drawText(x, baseline, QString::fromLatin1(text, count));
            return;
        }
        // A space leaves no mark.
        if (c == ' ') continue;
        runGlyphs_.push_back(glyphs_[c]);
        runPositions_.emplace_back(static_cast<qreal>(i) * advance_, 0);
    }
    if (runGlyphs_.empty()) return;
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setRawData(runGlyphs_.data(), runPositions_.data(), static_cast<int>(runGlyphs_.size()));
    painter.drawGlyphRun(QPointF(x, baseline), run);
}

}  // namespace zandrel

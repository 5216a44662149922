// The byte view draws its text from glyphs laid out once; what it draws must be, pixel for pixel,
// what drawText draws.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "core/HexDump.h"
#include "ui/DumpGlyphs.h"
#include "ui/DumpView.h"

using namespace zandrel;

namespace {

/// `text` drawn at a few origins over `background` in the byte view's font and text colour, on
/// a screen of `pixelRatio` device pixels to a pixel, by drawText or by `glyphs`.
QImage drawn(const DumpView& view, const std::string& text, const QColor& background, qreal pixelRatio,
             DumpGlyphs* glyphs) {
    QImage image(static_cast<int>(900 * pixelRatio), static_cast<int>(60 * pixelRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(view.font());
    painter.setPen(view.palette().color(QPalette::Text));
    for (const auto& [x, y] : {std::pair{2, 12}, std::pair{-5, 30}, std::pair{7, 47}}) {
        if (glyphs)
            glyphs->draw(painter, x, y, text.data(), static_cast<int>(text.size()));
        else
            painter.drawText(x, y, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
    return image;
}

}  // namespace

TEST(DumpGlyphsTest, RunsLookAsDrawTextDrawsThem) {
    DumpView view;
    DumpGlyphs glyphs(view.font(), view.viewport());
    std::string printable;
    for (char c = 0x20; c <= 0x7E; ++c) printable += c;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(0x31 * i + 7);
    const std::string runs[] = {printable, DumpLine(bytes, 16, 0), "  7F  ", "W", "", "il1|.,;:", "->==!=<="};
    for (const std::string& run : runs) {
        for (const QColor& background : {QColor(Qt::black), QColor(150, 90, 0), QColor(0, 70, 140)}) {
            for (const qreal pixelRatio : {1.0, 2.0}) {
                EXPECT_EQ(drawn(view, run, background, pixelRatio, &glyphs),
                          drawn(view, run, background, pixelRatio, nullptr))
                    << '"' << run << "\" over " << background.name().toStdString() << " at " << pixelRatio;
            }
        }
    }
}

#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <array>
#include <vector>

class QPainter;
class QPaintDevice;

namespace zandrel {

/// Paints runs of the dump's characters (printable ASCII) exactly as QPainter::drawText paints
/// them, without laying out every run anew.
///
/// drawText shapes its string each time it is called, and a repaint of the byte view after a jump
/// draws dozens of new lines: the shaping was most of its cost. A monospaced font without kerning
/// or ligatures gives every character one glyph and every glyph the same advance, wherever it
/// stands, so the glyphs and the advance are laid out once here and each run is drawn from them.
/// A font that does not behave so (checked on every pair of characters) is drawn with drawText.
class DumpGlyphs {
public:
    /// `font` as `device` shows it.
    DumpGlyphs(const QFont& font, QPaintDevice* device);

    /// Draws the `count` characters at `text` in the painter's pen and font (the font given
    /// above), the first one's origin at (x, baseline).
    void draw(QPainter& painter, int x, int baseline, const char* text, int count);

private:
    static constexpr int kFirst = 0x20, kLast = 0x7E;

    bool laidOutOnce_ = false;
    QRawFont rawFont_;
    std::array<quint32, kLast + 1> glyphs_{};
    qreal advance_ = 0;
    // The glyphs of the run being drawn, kept from run to run so that drawing allocates nothing.
    std::vector<quint32> runGlyphs_;
    std::vector<QPointF> runPositions_;
};

}  // namespace zandrel

#pragma once

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLabel>
#include <QMargins>
#include <QPainterPath>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// How far the ink of `text` in `font` reaches past the lines a label lays it in.
// Quran and dua fonts hang marks above a letter higher than the font's ascent,
// set vowels under it lower than its descent, and let a word's last stroke run
// past its advance; a label sized by the font's metrics cuts them. Vertical room
// counts for the first and last line, side room for a line's either end.
// The box of the outlines `runs` draw, marks included where the font's offsets put them:
// a glyph's metric box is not its ink.
inline QRectF glyphInk(const QList<QGlyphRun>& runs)
{
    QRectF ink;
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (int i = 0; i < glyphs.size(); ++i)
            ink |= raw.pathForGlyph(glyphs[i]).boundingRect().translated(positions.value(i));
    }
    return ink;
}

inline QMargins arabicInkRoom(const QString& text, const QFont& font)
{
    double above = 0;
    double below = 0;
    double side = 0;
    bool inked = false;
    const QFontMetricsF metrics(font);
    // Lines break between words, so each word's ends may end a line: each is measured alone.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QTextLayout layout(word, font);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        const QRectF ink = glyphInk(layout.glyphRuns());
        if (ink.isEmpty())
            continue;
        inked = true;
        // From the baseline, against the font's own ascent and descent: a line of other words may
        // be no taller than those.
        above = std::max(above, line.ascent() - ink.top() - metrics.ascent());
        below = std::max(below, ink.bottom() - line.ascent() - metrics.descent());
        side = std::max({ side, -ink.left(), ink.right() - line.naturalTextWidth() });
    }
    if (!inked)
        return {};
    // Two more pixels for the antialiased and hinted edge of ink that ends on, or just inside, the line's edge.
    const auto room = [](double overhang) { return overhang > -2 ? int(std::ceil(std::max(0.0, overhang))) + 2 : 0; };
    // Hinting moves a line's end by a few pixels from what the outlines say: a fifth of the type
    // size at each side keeps the ends clear at every size.
    const int sides = std::max(room(side), int(std::ceil(metrics.height() * 0.2)));
    return { sides, room(above), sides, room(below) };
}

// A label of Arabic text that lays its lines out itself, so that the width it wraps at
// when asked for its height is the width it draws at, and that keeps the room its ink
// needs (arabicInkRoom) inside its box. Plain text, set from the right.
class ArabicTextLabel final : public QLabel {
public:
    explicit ArabicTextLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setLayoutDirection(Qt::RightToLeft);
        setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins box = contentsMargins() + arabicInkRoom(text(), font());
        return int(std::ceil(_laidOut(nullptr, width - box.left() - box.right(), {}))) + box.top() + box.bottom();
    }
    QSize sizeHint() const override
    {
        const int width = std::min(QLabel::sizeHint().width(), 320);
        return { width, heightForWidth(width) };
    }
    QSize minimumSizeHint() const override
    {
        const QMargins box = contentsMargins() + arabicInkRoom(text(), font());
        return { box.left() + box.right() + fontMetrics().averageCharWidth() * 4, heightForWidth(width()) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        const QRect box = contentsRect().marginsRemoved(arabicInkRoom(text(), font()));
        _laidOut(&painter, box.width(), box.topLeft());
    }

private:
    // Lays the text out at `width` (drawing it at `origin` when `painter` is given); answers its height.
    double _laidOut(QPainter* painter, int width, QPointF origin) const
    {
        QTextLayout layout(text(), font());
        QTextOption option(Qt::AlignRight | Qt::AlignAbsolute);
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, origin);
        return y;
    }
};

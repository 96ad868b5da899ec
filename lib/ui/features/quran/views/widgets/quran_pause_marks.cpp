/*
 * Takes the glyph runs of a laid-out text, moves pause-mark glyphs down towards the ink below them
 * and paints the result. The lookup from characters to glyph indexes is done per run with that
 * run's own font, because indexes mean nothing in another font. Only glyph positions change, so
 * line breaks and advances stay as the layout set them.
 */
#include "ui/features/quran/views/widgets/quran_pause_marks.h"

#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <limits>

namespace {

// The space left between a lowered mark and the ink under it.
constexpr double pauseMarkGapEms = 0.06;

QSet<quint32> pauseMarkGlyphs(const QRawFont& font)
{
    QString marks;
    for (char16_t mark = 0x06D6; mark <= 0x06DC; ++mark)
        marks += QChar(mark);
    QSet<quint32> glyphs;
    for (quint32 glyph : font.glyphIndexesForString(marks))
        if (glyph != 0)
            glyphs.insert(glyph);
    return glyphs;
}

QGlyphRun withLoweredMarks(QGlyphRun run)
{
    const QRawFont font = run.rawFont();
    const QSet<quint32> marks = pauseMarkGlyphs(font);
    const QList<quint32> glyphs = run.glyphIndexes();
    if (marks.isEmpty() || std::none_of(glyphs.begin(), glyphs.end(), [&](quint32 glyph) { return marks.contains(glyph); }))
        return run;
    QList<QPointF> positions = run.positions();
    QList<QPainterPath> outlines;
    QList<QRectF> ink;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        outlines << font.pathForGlyph(glyphs[i]).translated(positions[i]);
        ink << outlines.last().boundingRect();
    }
    const double gap = pauseMarkGapEms * font.pixelSize();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (!marks.contains(glyphs[i]) || ink[i].isEmpty())
            continue;
        // The highest ink of the letters and vowels right under the mark.
        QPainterPath column;
        // The column reaches far above and below the mark, so only its width limits which ink
        // counts.
        column.addRect(QRectF(ink[i].left(), ink[i].top() - 10 * font.pixelSize(), ink[i].width(), 20 * font.pixelSize()));
        double top = std::numeric_limits<double>::infinity();
        for (qsizetype j = 0; j < glyphs.size(); ++j) {
            if (marks.contains(glyphs[j]) || ink[j].isEmpty() || ink[j].right() <= ink[i].left() || ink[j].left() >= ink[i].right())
                continue;
            const QRectF under = outlines[j].intersected(column).boundingRect();
            if (!under.isEmpty())
                top = std::min(top, under.top());
        }
        if (top == std::numeric_limits<double>::infinity())
            continue;
        // Y grows downwards. At 50 pixels the gap is 3, so letter ink starting at -40 under a mark
        // ending at -60 gives a drop of 17. A mark already close enough gives zero or less and
        // stays, since marks are never raised.
        const double drop = top - gap - ink[i].bottom();
        if (drop > 0)
            positions[i].ry() += drop;
    }
    run.setPositions(positions);
    return run;
}

} // namespace

bool isQuranPauseMark(QChar character) { return character.unicode() >= 0x06D6 && character.unicode() <= 0x06DC; }

QList<QGlyphRun> quranGlyphRuns(const QTextLayout& layout, int from, int length)
{
    QList<QGlyphRun> runs;
    for (const QGlyphRun& run : layout.glyphRuns(from, length))
        runs << withLoweredMarks(run);
    return runs;
}

void drawQuranGlyphRuns(QPainter& painter, const QPointF& origin, const QList<QGlyphRun>& runs)
{
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(origin, run);
}

// The small high pause marks, rendered in the app's Quran font: each sits on
// its own word, above the baseline, not a line higher.
#include "ui/core/theme/app_fonts.h"
#include "ui/features/quran/views/widgets/quran_pause_marks.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The box of the painted pixels of `image` within the columns left..right (all when empty).
QRect inkBox(const QImage& image, int left = 0, int right = -1)
{
    if (right < 0)
        right = image.width() - 1;
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The runs with only the pause-mark glyphs (marks) or only the others.
QList<QGlyphRun> part(const QList<QGlyphRun>& runs, bool marks)
{
    QList<QGlyphRun> parts;
    for (const QGlyphRun& run : runs) {
        QString all;
        for (char16_t mark = 0x06D6; mark <= 0x06DC; ++mark)
            all += QChar(mark);
        const QList<quint32> markGlyphs = run.rawFont().glyphIndexesForString(all);
        QList<quint32> glyphs;
        QList<QPointF> positions;
        for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i) {
            if (markGlyphs.contains(run.glyphIndexes()[i]) == marks) {
                glyphs << run.glyphIndexes()[i];
                positions << run.positions()[i];
            }
        }
        QGlyphRun kept = run;
        kept.setGlyphIndexes(glyphs);
        kept.setPositions(positions);
        parts << kept;
    }
    return parts;
}

QImage render(const QList<QGlyphRun>& runs, QPointF origin)
{
    QImage image(500, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    drawQuranGlyphRuns(painter, origin, runs);
    return image;
}

TEST(QuranPauseMarksTest, EachHighMarkSitsOnItsWordAboveTheBaseline)
{
    AppFonts::registerAll();
    QFont font(AppFonts::tanzilHafs);
    font.setPixelSize(100);
    // One word of the pack for each mark, the mark last, as the pack stores it.
    const struct {
        const char* word;
        const char* where;
    } cases[] = {
        { "مَرَضٗاۖ", "2:10 U+06D6" },
        { "ٱللَّهِۗ", "2:74 U+06D7" },
        { "مَثَلٗاۘ", "2:26 U+06D8" },
        { "خَيۡرٌۚ", "2:61 U+06DA" },
        { "رَيۡبَۛ", "2:2 U+06DB" },
        { "عِوَجَاۜ", "18:1 U+06DC" },
        { "بِإِذۡنِهِۦۚ", "2:255, after the small yeh" },
        { "نَوۡمٞۚ", "2:255, over a tanween" },
    };
    for (const auto& c : cases) {
        const QString word = QString::fromUtf8(c.word);
        ASSERT_TRUE(isQuranPauseMark(word.back())) << c.where;
        QTextLayout layout(word, font);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1000);
        layout.endLayout();
        const QPointF origin(-line.cursorToX(0) + line.naturalTextWidth() + 50, 200);
        const double baseline = origin.y() + line.ascent();
        const QList<QGlyphRun> runs = quranGlyphRuns(layout);
        const QImage marks = render(part(runs, true), origin);
        const QImage letters = render(part(runs, false), origin);
        const QRect mark = inkBox(marks);
        ASSERT_FALSE(mark.isEmpty()) << c.where;
        const QRect under = inkBox(letters, mark.left(), mark.right());
        ASSERT_FALSE(under.isEmpty()) << c.where;
        EXPECT_LT(mark.bottom(), baseline) << c.where << ": the mark is above the baseline";
        // On the word, not floating into the line above: at most 0.12 em over its letters.
        EXPECT_LE(under.top() - mark.bottom(), 12) << c.where;
        // Never on the letters themselves.
        int touching = 0;
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                touching += qAlpha(marks.pixel(x, y)) > 128 && qAlpha(letters.pixel(x, y)) > 128;
        EXPECT_EQ(touching, 0) << c.where;
    }
}

} // namespace

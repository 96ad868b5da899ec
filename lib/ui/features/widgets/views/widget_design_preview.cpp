#include "ui/features/widgets/views/widget_design_preview.h"

#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <QtMath>

#include <array>
#include <functional>

namespace {

const QString kDesignArabicAsr = QStringLiteral("العصر");
const QColor kDesignCountdownBlue = QColor::fromRgba(0xFF9BC7F5);
const QColor kDesignGold = QColor::fromRgba(0xFFD4AF37);

struct designSampleColumn {
    const char* name;
    const char* time;
};

void designDawnBackground(PreviewCanvas& c, const QRectF& box, double radius)
{
    c.diagonal(box, radius, {QColor::fromRgba(0xFF0A0F2E), QColor::fromRgba(0xFF232A63), QColor::fromRgba(0xFF6E4A86)});
}

// The night of the Isha sky: gradient, moon glow and five stars.
void designNightBackground(PreviewCanvas& c, const QRectF& box, double radius)
{
    c.vertical(box, radius, {QColor::fromRgba(0xFF04060D), QColor::fromRgba(0xFF0A0F26), QColor::fromRgba(0xFF141C3E),
                                QColor::fromRgba(0xFF1F2A52)});
    QPainter& p = c.painter;
    const QPointF moon(box.right() - 22 - 15, box.top() + 2 + 15);
    QRadialGradient glow(moon, 15);
    glow.setColorAt(0, ColorUtils::withAlpha(QColor::fromRgba(0xFFE8ECF8), 0.55));
    glow.setColorAt(1, ColorUtils::withAlpha(QColor::fromRgba(0xFFE8ECF8), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(moon, 15, 15);
    const std::array<std::array<double, 4>, 5> stars{{{16, 8, 2, 0.7}, {52, 18, 1.5, 0.4}, {96, 6, 2, 0.55},
        {140, 16, 1.5, 0.35}, {170, 26, 2, 0.5}}};
    for (const auto& [left, top, size, opacity] : stars) {
        p.setBrush(onWorld(opacity));
        p.drawEllipse(QRectF(box.left() + left, box.top() + top, size, size));
    }
}

void designCalendarBackground(PreviewCanvas& c, const QRectF& box, double radius)
{
    c.diagonal(box, radius, {QColor::fromRgba(0xFF1A1F45), QColor::fromRgba(0xFF3B3172), QColor::fromRgba(0xFF5B4B8A)});
}

void designContentBackground(PreviewCanvas& c, const QRectF& box, double radius)
{
    c.diagonal(box, radius, {QColor::fromRgba(0xFF10131C), QColor::fromRgba(0xFF1F2A44), QColor::fromRgba(0xFF3D4A6B)});
}

void designLockBackground(PreviewCanvas& c, const QRectF& box)
{
    c.diagonal(box, 16, {QColor::fromRgba(0xFF37474F), QColor::fromRgba(0xFF263238)});
    Painting::roundedBox(c.painter, box, 16, Qt::transparent, QColor::fromRgba(0xFF757575), 1);
}

void designFaintArabic(PreviewCanvas& c, const QRectF& box, const QString& text, double size, int flags)
{
    c.text(box, text, PreviewCanvas::kufi(size), onWorld(0.07), flags);
}

void designPaintSmallSplit(PreviewCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor accent = WidgetPreviewColors::accent(config.color);
    designDawnBackground(c, r, 24);
    const QRectF in = r.adjusted(16, 14, -16, -14);
    if (config.displayMode != QLatin1String("countdown_only"))
        designFaintArabic(c, r.adjusted(0, -6, -10, 0), kDesignArabicAsr, 38, Qt::AlignRight | Qt::AlignTop);
    if (config.displayMode == QLatin1String("countdown")) {
        c.text(QRectF(in.left(), in.top() + 2, 100, 12), QStringLiteral("NEXT PRAYER IS"), PreviewCanvas::latin(8, 600, 0.5),
            onWorld(0.7));
        c.text(QRectF(in.left(), in.top() + 16, 50, 30), QStringLiteral("Asr"), PreviewCanvas::latin(20, 600), onWorld(1));
        c.text(QRectF(in.left() + 44, in.top() + 22, 50, 20), kDesignArabicAsr, PreviewCanvas::kufi(11), onWorld(0.7));
        c.text(QRectF(in.left(), in.top() + 50, 90, 16), QStringLiteral("3:16 PM"), PreviewCanvas::latin(11), onWorld(0.75));
        c.text(QRectF(in.right() - 110, in.top() + 18, 110, 36), QStringLiteral("1:23:45"),
            PreviewCanvas::latin(26, 700), accent, Qt::AlignRight | Qt::AlignVCenter);
        c.text(QRectF(in.right() - 110, in.top() + 54, 110, 14), QStringLiteral("until next prayer"),
            PreviewCanvas::latin(8), ColorUtils::withAlpha(accent, 0.6), Qt::AlignRight | Qt::AlignTop);
        return;
    }
    if (config.displayMode == QLatin1String("countdown_only")) {
        c.text(QRectF(in.left(), in.top() + 12, in.width(), 42), QStringLiteral("1:23:45"), PreviewCanvas::latin(30, 700),
            accent, Qt::AlignCenter);
        c.text(QRectF(in.left(), in.top() + 56, in.width(), 16), QStringLiteral("until next prayer"),
            PreviewCanvas::latin(9), ColorUtils::withAlpha(accent, 0.6), Qt::AlignCenter);
        return;
    }
    c.text(QRectF(in.left(), in.top(), 60, 20), QStringLiteral("NEXT"), PreviewCanvas::latin(14, 600), onWorld(0.7));
    c.text(QRectF(in.left() + 48, in.top(), 60, 20), QStringLiteral("Asr"), PreviewCanvas::latin(14, 600), onWorld(1));
    const QRectF timeBox(in.left(), in.top() + 22, in.width(), 56);
    c.text(timeBox.translated(0, 2), QStringLiteral("3:16 PM"), PreviewCanvas::latin(40, 700),
        ColorUtils::withAlpha(Qt::black, 0.3), Qt::AlignLeft | Qt::AlignVCenter);
    c.text(timeBox, QStringLiteral("3:16 PM"), PreviewCanvas::latin(40, 700), accent, Qt::AlignLeft | Qt::AlignVCenter);
}

void designPaintSmallBar(PreviewCanvas& c, const QRectF& r)
{
    designDawnBackground(c, r, 24);
    designFaintArabic(c, r.adjusted(0, -6, -10, 0), kDesignArabicAsr, 34, Qt::AlignRight | Qt::AlignTop);
    const QRectF in = r.adjusted(18, 12, -18, -12);
    c.text(QRectF(in.left(), in.top(), 90, 28), QStringLiteral("Asr"), PreviewCanvas::latin(20, 700), onWorld(1));
    c.text(QRectF(in.left(), in.top() + 28, 90, 18), QStringLiteral("3:16 PM"), PreviewCanvas::latin(11), onWorld(0.75));
    c.text(QRectF(in.right() - 90, in.top() + 8, 90, 30), QStringLiteral("1:23:45"), PreviewCanvas::latin(20, 600),
        kDesignCountdownBlue, Qt::AlignRight | Qt::AlignVCenter);
}

void designPaintSmallRing(PreviewCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor accent = WidgetPreviewColors::accent(config.color);
    designNightBackground(c, r, 24);
    QPainter& p = c.painter;
    const QRectF ring(r.left() + 16 + 2.5, r.center().y() - 30 + 2.5, 55, 55);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(onWorld(0.2), 5));
    p.drawEllipse(ring);
    p.setPen(QPen(accent, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -qRound(0.6 * 360 * 16));
    if (config.showCountdown)
        c.text(ring, QStringLiteral("40%"), PreviewCanvas::latin(10, 700), onWorld(1), Qt::AlignCenter);
    const double x = r.left() + 92;
    c.text(QRectF(x, r.top() + 14, 80, 12), QStringLiteral("NEXT"), PreviewCanvas::latin(7.5, 600, 0.5), onWorld(0.7));
    c.text(QRectF(x, r.top() + 24, 60, 32), QStringLiteral("Asr"), PreviewCanvas::latin(23, 700), onWorld(1));
    c.text(QRectF(x + 50, r.top() + 32, 50, 20), kDesignArabicAsr, PreviewCanvas::kufi(12), onWorld(0.7));
    c.text(QRectF(x, r.top() + 56, 110, 22), QStringLiteral("2:34:12"), PreviewCanvas::latin(16), onWorld(0.85));
}

// Five equal columns of a name over a time.
void designPaintColumns(const QRectF& band, const std::array<designSampleColumn, 5>& columns,
    const std::function<void(int index, const QRectF& column, const designSampleColumn& sample)>& paintColumn)
{
    const double w = band.width() / 5;
    for (int i = 0; i < 5; ++i)
        paintColumn(i, QRectF(band.left() + i * w, band.top(), w, band.height()), columns[i]);
}

void designPaintLarge(PreviewCanvas& c, const QRectF& r)
{
    designDawnBackground(c, r, 16);
    c.painter.save();
    QPainterPath clip;
    clip.addRoundedRect(r, 16, 16);
    c.painter.setClipPath(clip);
    designFaintArabic(c, QRectF(r.right() - 330, r.bottom() - 150, 360, 230), kDesignArabicAsr, 150, Qt::AlignRight | Qt::AlignTop);
    c.painter.restore();
    const QRectF in = r.adjusted(16, 14, -16, -14);
    c.text(QRectF(in.left(), in.top(), in.width() / 2, 18), QStringLiteral("15 Muharram 1446"), PreviewCanvas::latin(12),
        onWorld(0.75));
    c.text(QRectF(in.center().x(), in.top(), in.width() / 2, 18), QStringLiteral("Colombo"), PreviewCanvas::latin(12),
        onWorld(0.75), Qt::AlignRight | Qt::AlignTop);
    static const std::array<designSampleColumn, 5> columns{{{"Fajr", "4:41 AM"}, {"Dhuhr", "11:58 AM"}, {"Asr", "3:16 PM"},
        {"Maghrib", "5:56 PM"}, {"Isha", "7:06 PM"}}};
    designPaintColumns(QRectF(in.left(), in.top() + 48, in.width(), 50), columns,
        [&c](int i, const QRectF& col, const designSampleColumn& s) {
            const bool next = i == 2;
            c.text(QRectF(col.left(), col.top(), col.width(), 18), QString::fromLatin1(s.name), PreviewCanvas::latin(12),
                next ? onWorld(1) : onWorld(0.75), Qt::AlignHCenter | Qt::AlignTop);
            c.text(QRectF(col.left(), col.top() + 20, col.width(), 22), QString::fromLatin1(s.time),
                PreviewCanvas::latin(14, 600), next ? kDesignCountdownBlue : onWorld(0.85), Qt::AlignHCenter | Qt::AlignTop);
        });
    c.text(QRectF(in.left(), in.bottom() - 18, in.width() / 2, 18), QStringLiteral("Asr in 2:15:32"),
        PreviewCanvas::latin(12), onWorld(0.6), Qt::AlignLeft | Qt::AlignBottom);
    const QString sunrise = QStringLiteral("5:56 AM");
    const double sunriseWidth = PreviewCanvas::width(sunrise, PreviewCanvas::latin(12));
    c.text(QRectF(in.right() - sunriseWidth - 0.5, in.bottom() - 18, sunriseWidth + 0.5, 18), sunrise,
        PreviewCanvas::latin(12), onWorld(0.75), Qt::AlignRight | Qt::AlignBottom);
    c.text(QRectF(in.center().x(), in.bottom() - 18, in.width() / 2 - sunriseWidth, 18), QStringLiteral("Sunrise "),
        PreviewCanvas::latin(12), onWorld(0.75), Qt::AlignRight | Qt::AlignBottom);
}

void designPaintLargeB(PreviewCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor a = WidgetPreviewColors::largeAccent(config.color);
    Painting::boxShadow(c.painter, r, 16, BoxShadow{ColorUtils::withAlpha(Qt::black, 0.25), QPointF(0, 6), 16, 0});
    designNightBackground(c, r, 16);
    const QRectF in = r.adjusted(14, 14, -14, -14);
    double y = in.top();
    if (config.showHijri) {
        c.text(QRectF(in.left(), y, in.width(), 14), QStringLiteral("15 Rabi Al-Awwal 1447"),
            PreviewCanvas::latin(10, 600, 0.3), onWorld(0.75));
        y += 14 + 6;
    }
    const QFont tagFont = PreviewCanvas::latin(8.5, 700, 0.7);
    const QRectF tag(in.left(), y, PreviewCanvas::width(QStringLiteral("NEXT"), tagFont) + 12, 14);
    Painting::roundedBox(c.painter, tag, 6, a);
    c.text(tag, QStringLiteral("NEXT"), tagFont, onWorld(1), Qt::AlignCenter);
    c.text(QRectF(in.left(), y + 15, 60, 30), QStringLiteral("ASR"), PreviewCanvas::latin(22, 700), onWorld(1));
    c.text(QRectF(in.left() + 4 + PreviewCanvas::width(QStringLiteral("ASR"), PreviewCanvas::latin(22, 700)), y + 23,
               60, 18),
        kDesignArabicAsr, PreviewCanvas::kufi(12), onWorld(0.5));
    c.text(QRectF(in.right() - 120, y + 2, 120, 28), QStringLiteral("1:23:45"), PreviewCanvas::latin(20, 700), a,
        Qt::AlignRight | Qt::AlignVCenter);
    c.text(QRectF(in.right() - 120, y + 30, 120, 14), QStringLiteral("remaining"), PreviewCanvas::latin(10),
        onWorld(0.75), Qt::AlignRight | Qt::AlignTop);
    y += 46 + 9;
    c.painter.fillRect(QRectF(in.left(), y, in.width(), 0.5), onWorld(0.12));
    y += 6;

    const double colWidth = in.width() / 5;
    QPainter& p = c.painter;
    for (int i = 0; i < 5; ++i) {
        const QPointF dot(in.left() + colWidth * (i + 0.5), y + 5);
        p.setPen(Qt::NoPen);
        if (i < 2) {
            p.setBrush(a);
            p.drawEllipse(dot, 3.5, 3.5);
        } else if (i == 2) {
            QRadialGradient glow(dot, 9.5);
            glow.setColorAt(0, ColorUtils::withAlpha(a, 0.6));
            glow.setColorAt(1, ColorUtils::withAlpha(a, 0));
            p.setBrush(glow);
            p.drawEllipse(dot, 9.5, 9.5);
            p.setBrush(a);
            p.drawEllipse(dot, 4.5, 4.5);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(onWorld(0.35), 1));
            p.drawEllipse(dot, 3, 3);
        }
    }
    y += 10 + 5;
    static const std::array<designSampleColumn, 5> columns{
        {{"Fajr", "4:41"}, {"Dhuhr", "11:58"}, {"Asr", "3:16"}, {"Maghrib", "5:56"}, {"Isha", "7:06"}}};
    designPaintColumns(QRectF(in.left(), y, in.width(), 38), columns,
        [&c, &config, a](int i, const QRectF& col, const designSampleColumn& s) {
            const bool next = i == 2;
            const bool dimmed = config.dimPast && i < 2;
            if (next && config.highlightStyle == QLatin1String("pill"))
                Painting::roundedBox(c.painter, col.adjusted(2, -2, -2, 2), 10, onWorld(0.19));
            const QColor nameInk = next ? a : dimmed ? onWorld(0.42) : onWorld(0.75);
            const QColor timeInk = next ? a : dimmed ? onWorld(0.42) : onWorld(1);
            c.text(QRectF(col.left(), col.top() + 2, col.width(), 14), QString::fromLatin1(s.name),
                PreviewCanvas::latin(9, 600), nameInk, Qt::AlignHCenter | Qt::AlignTop);
            c.text(QRectF(col.left(), col.top() + 16, col.width(), 20), QString::fromLatin1(s.time),
                PreviewCanvas::latin(13, 700), timeInk, Qt::AlignHCenter | Qt::AlignTop);
        });
}

void designPaintHijriCard(PreviewCanvas& c, const QRectF& r)
{
    designCalendarBackground(c, r, 20);
    designFaintArabic(c, r.adjusted(0, 40, -8, 0), QStringLiteral("رجب"), 64, Qt::AlignRight | Qt::AlignTop);
    const QRectF in = r.adjusted(14, 14, -14, -14);
    c.text(QRectF(in.left(), in.top(), in.width(), 14), QStringLiteral("ISLAMIC CALENDAR"),
        PreviewCanvas::latin(8.5, 600, 0.8), onWorld(0.6));
    c.text(QRectF(in.left(), in.top() + 34, in.width(), 44), QStringLiteral("15"), PreviewCanvas::latin(36, 700), onWorld(1));
    c.text(QRectF(in.left(), in.top() + 76, in.width(), 20), QStringLiteral("Rajab"), PreviewCanvas::latin(14, 600),
        onWorld(1));
    c.text(QRectF(in.left(), in.top() + 94, in.width(), 16), QStringLiteral("1446 AH"), PreviewCanvas::latin(11),
        onWorld(0.75));
    c.text(QRectF(in.left(), in.bottom() - 14, in.width(), 14), QStringLiteral("11 Feb 2026"), PreviewCanvas::latin(9),
        onWorld(0.55));
}

void designPaintDuaCard(PreviewCanvas& c, const QRectF& r)
{
    designContentBackground(c, r, 20);
    const QRectF in = r.adjusted(16, 14, -16, -14);
    c.text(QRectF(in.left(), in.top(), in.width(), 16), QStringLiteral("DAILY DUA"), PreviewCanvas::latin(11, 600, 0.8),
        onWorld(0.55));
    c.text(QRectF(in.left(), in.top() + 24, in.width(), 40), QStringLiteral("اللَّهُمَّ بِكَ أَصْبَحْنَا"),
        PreviewCanvas::amiri(20), onWorld(1), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    c.paragraph(QRectF(in.left(), in.top() + 76, in.width(), 40),
        QStringLiteral("O Allah, by Your grace we have reached the morning..."), PreviewCanvas::latin(11), onWorld(0.65), 2);
}

void designPaintNamesCard(PreviewCanvas& c, const QRectF& r)
{
    designContentBackground(c, r, 20);
    const QRectF in = r.adjusted(12, 10, -12, -10);
    c.text(QRectF(in.left(), in.top(), in.width(), 14), QStringLiteral("1/99"), PreviewCanvas::latin(9), onWorld(0.6),
        Qt::AlignRight | Qt::AlignTop);
    c.text(QRectF(in.left(), in.top() + 14, in.width(), 46), QStringLiteral("الرَّحْمَنُ"), PreviewCanvas::kufi(28, 700),
        kDesignGold, Qt::AlignCenter);
    c.text(QRectF(in.left(), in.top() + 62, in.width(), 20), QStringLiteral("Ar-Rahman"), PreviewCanvas::latin(13, 600),
        onWorld(1), Qt::AlignHCenter | Qt::AlignTop);
    c.text(QRectF(in.left(), in.top() + 82, in.width(), 16), QStringLiteral("The Most Gracious"), PreviewCanvas::latin(10),
        onWorld(0.6), Qt::AlignHCenter | Qt::AlignTop);
    const QRectF arrows(in.left(), in.bottom() - 28, in.width(), 28);
    c.text(arrows, QStringLiteral("‹"), PreviewCanvas::latin(22), onWorld(0.55), Qt::AlignLeft | Qt::AlignVCenter);
    c.text(arrows, QStringLiteral("›"), PreviewCanvas::latin(22), onWorld(0.55), Qt::AlignRight | Qt::AlignVCenter);
}

void designPaintLockLarge(PreviewCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor ink = WidgetPreviewColors::lockText(config.color);
    designLockBackground(c, r);
    if (config.layout == QLatin1String("horizontal")) {
        static const std::array<designSampleColumn, 5> columns{
            {{"FJR", "5:05"}, {"DHR", "12:23"}, {"ASR", "3:40"}, {"MGB", "6:24"}, {"ISH", "7:33"}}};
        designPaintColumns(r.adjusted(10, 22, -10, -22), columns, [&c, ink](int, const QRectF& col, const designSampleColumn& s) {
            c.text(QRectF(col.left(), col.top(), col.width(), 20), QString::fromLatin1(s.name),
                PreviewCanvas::latin(14, 700), ColorUtils::withAlpha(ink, 0.55), Qt::AlignHCenter | Qt::AlignTop);
            c.text(QRectF(col.left(), col.top() + 22, col.width(), 26), QString::fromLatin1(s.time),
                PreviewCanvas::latin(18, 800), ink, Qt::AlignHCenter | Qt::AlignTop);
        });
        return;
    }
    static const std::array<designSampleColumn, 5> rows{{{"FAJR", "5:10 AM"}, {"DHUHR", "12:15 PM"}, {"ASR", "3:45 PM"},
        {"MAGHRIB", "6:20 PM"}, {"ISHA", "7:35 PM"}}};
    const QRectF in = r.adjusted(12, 12, -12, -12);
    const double rowHeight = in.height() / 5;
    for (int i = 0; i < 5; ++i) {
        const QRectF row(in.left(), in.top() + i * rowHeight, in.width(), rowHeight);
        if (i == 0)
            Painting::roundedBox(c.painter, row.adjusted(0, 1, 0, -1), 8, ColorUtils::withAlpha(ink, 0.1));
        c.text(row.adjusted(10, 0, -10, 0), QString::fromLatin1(rows[i].name), PreviewCanvas::latin(14, 700), ink,
            Qt::AlignLeft | Qt::AlignVCenter);
        c.text(row.adjusted(10, 0, -10, 0), QString::fromLatin1(rows[i].time), PreviewCanvas::latin(14, 700), ink,
            Qt::AlignRight | Qt::AlignVCenter);
    }
}

void designPaintLockSmall(PreviewCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor ink = WidgetPreviewColors::lockText(config.color);
    designLockBackground(c, r);
    struct Piece {
        QString text;
        QFont font;
        QColor color;
    };
    const Piece pieces[] = {
        {QStringLiteral("ASR"), PreviewCanvas::latin(22, 900, 1), ink},
        {QStringLiteral("·"), PreviewCanvas::latin(22), ColorUtils::withAlpha(ink, 0.6)},
        {QStringLiteral("3:41"), PreviewCanvas::latin(22), ink},
        {QStringLiteral("PM"), PreviewCanvas::latin(13), ink},
    };
    double total = 0;
    for (const Piece& piece : pieces)
        total += PreviewCanvas::width(piece.text, piece.font) + 5;
    double x = r.center().x() - (total - 5) / 2;
    const double baseline = r.top() + 48;
    for (const Piece& piece : pieces) {
        const double w = PreviewCanvas::width(piece.text, piece.font);
        const QFontMetricsF metrics(piece.font);
        c.text(QRectF(x, baseline - metrics.ascent(), w + 1, metrics.height()), piece.text, piece.font, piece.color);
        x += w + 5;
    }
    c.painter.fillRect(QRectF(r.center().x() - 70, r.top() + 60, 140, 1), ColorUtils::withAlpha(ink, 0.6));
    c.text(QRectF(r.left(), r.top() + 68, r.width(), 28), QStringLiteral("in 3h 7m"), PreviewCanvas::latin(18, 600), ink,
        Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace

namespace WidgetPreviewColors {

QColor accent(const QString& name)
{
    if (name == QLatin1String("blue"))
        return QColor::fromRgba(0xFF3498DB);
    if (name == QLatin1String("green"))
        return QColor::fromRgba(0xFF27AE60);
    if (name == QLatin1String("purple"))
        return QColor::fromRgba(0xFF8E44AD);
    if (name == QLatin1String("orange"))
        return QColor::fromRgba(0xFFE67E22);
    return QColor::fromRgba(0xFF8B7355);
}

QColor largeAccent(const QString& name)
{
    if (name == QLatin1String("brown") || name == QLatin1String("blue") || name == QLatin1String("purple")
        || name == QLatin1String("orange"))
        return accent(name);
    return QColor::fromRgba(0xFF4CAF50);
}

QColor lockText(const QString& name)
{
    if (name == QLatin1String("black"))
        return QColor::fromRgba(0xFF000000);
    if (name == QLatin1String("gold"))
        return QColor::fromRgba(0xFFFFD700);
    if (name == QLatin1String("green"))
        return QColor::fromRgba(0xFF4CAF50);
    return QColor::fromRgba(0xFFFFFFFF);
}

} // namespace WidgetPreviewColors

WidgetDesignPreview::WidgetDesignPreview(QString widgetId, WidgetConfiguration configuration, QWidget* parent)
    : QWidget(parent)
    , _widgetId(std::move(widgetId))
    , _configuration(std::move(configuration))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Widget preview"));
}

void WidgetDesignPreview::setConfiguration(const WidgetConfiguration& configuration)
{
    if (configuration == _configuration)
        return;
    _configuration = configuration;
    updateGeometry();
    update();
}

bool WidgetDesignPreview::hasDesign(const QString& id)
{
    static const QStringList ids{QStringLiteral("prayer_small_c"), QStringLiteral("prayer_small_d"),
        QStringLiteral("prayer_small"), QStringLiteral("prayer_large"), QStringLiteral("prayer_large_b"),
        QStringLiteral("hijri_date"), QStringLiteral("daily_dua"), QStringLiteral("names_of_allah"),
        QStringLiteral("lock_screen_large"), QStringLiteral("lock_screen_small")};
    return ids.contains(id);
}

QSizeF WidgetDesignPreview::designSize(const QString& id, const WidgetConfiguration& config, double availableWidth)
{
    if (id == QLatin1String("prayer_small"))
        return {220, 110};
    if (id == QLatin1String("prayer_small_c"))
        return {180, 72};
    if (id == QLatin1String("prayer_small_d"))
        return {220, 90};
    if (id == QLatin1String("prayer_large") || id == QLatin1String("prayer_large_b"))
        return {availableWidth, 190};
    if (id == QLatin1String("hijri_date") || id == QLatin1String("names_of_allah"))
        return {160, 150};
    if (id == QLatin1String("daily_dua"))
        return {availableWidth, 150};
    if (id == QLatin1String("lock_screen_large")) {
        if (config.layout == QLatin1String("horizontal"))
            return {availableWidth, 100};
        return {250, 170};
    }
    if (id == QLatin1String("lock_screen_small"))
        return {220, 120};
    return {0, 0};
}

void WidgetDesignPreview::paintDesign(QPainter& painter, const QString& id, const WidgetConfiguration& config,
    const QSizeF& size, QList<PreviewInk>* inks)
{
    PreviewCanvas c(painter, inks);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(QPointF(0, 0), size);
    if (id == QLatin1String("prayer_small"))
        designPaintSmallSplit(c, r, config);
    else if (id == QLatin1String("prayer_small_c"))
        designPaintSmallBar(c, r);
    else if (id == QLatin1String("prayer_small_d"))
        designPaintSmallRing(c, r, config);
    else if (id == QLatin1String("prayer_large"))
        designPaintLarge(c, r);
    else if (id == QLatin1String("prayer_large_b"))
        designPaintLargeB(c, r, config);
    else if (id == QLatin1String("hijri_date"))
        designPaintHijriCard(c, r);
    else if (id == QLatin1String("daily_dua"))
        designPaintDuaCard(c, r);
    else if (id == QLatin1String("names_of_allah"))
        designPaintNamesCard(c, r);
    else if (id == QLatin1String("lock_screen_large"))
        designPaintLockLarge(c, r, config);
    else if (id == QLatin1String("lock_screen_small"))
        designPaintLockSmall(c, r, config);
    painter.restore();
}

int WidgetDesignPreview::heightForWidth(int width) const
{
    return qCeil(designSize(_widgetId, _configuration, width).height());
}

QSize WidgetDesignPreview::sizeHint() const { return {320, heightForWidth(320)}; }

void WidgetDesignPreview::paintEvent(QPaintEvent*)
{
    const QSizeF design = designSize(_widgetId, _configuration, width());
    if (design.isEmpty())
        return;
    QPainter painter(this);
    painter.translate(qMax(0.0, (width() - design.width()) / 2), 0);
    paintDesign(painter, _widgetId, _configuration, design);
}

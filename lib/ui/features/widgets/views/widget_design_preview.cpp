/*
 * Draws the preview cards of the home-screen and lock-screen widgets with QPainter, each at
 * offsets measured from the edges of its own card. The widget id drives everything: designSize
 * gives the card's size, and paintDesign builds a DesignCanvas and hands it to the one function
 * that paints that id. The canvas settles two questions for those functions: light or dark ink,
 * and the user's live day or the design's sample text. WidgetDesignPreview holds the id, the
 * configuration and an optional moment, and repaints when either of the last two changes. The ids
 * are spelled out separately in hasDesign, designSize and paintDesign, so a new design needs an
 * entry in all three.
 */
#include "ui/features/widgets/views/widget_design_preview.h"

#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <QtMath>

#include <algorithm>
#include <array>
#include <functional>

namespace {


const QString kDesignArabicAsr = QStringLiteral("العصر");
// These two are the dark-look values; countdownBlue() and gold() swap in deeper tones on the light
// look, where pale blue or bright gold would fade into the background.
const QColor kDesignCountdownBlue = QColor::fromRgba(0xFF9BC7F5);
const QColor kDesignGold = QColor::fromRgba(0xFFD4AF37);

// One column of sample data. The name stays in use even when a live day is shown, since
// columnTimes replaces only the times. Names are read as Latin-1, so they must not hold characters
// beyond that set.
struct designSampleColumn {
    const char* name;
    const char* time;
};

// The canvas of one design in the look the user chose: on the light look the
// backgrounds are pale and the ink is a deep navy instead of white.
class DesignCanvas final : public PreviewCanvas {
public:
    // The canvas keeps the moment as a plain pointer and does not own it, so the moment must
    // outlive the canvas. A null moment is valid and means that the sample texts are shown.
    DesignCanvas(QPainter& painter, QList<PreviewInk>* inks, bool light, const WidgetPreviewMoment* moment)
        : PreviewCanvas(painter, inks)
        , light(light)
        , moment(moment)
    {
    }

    // The opacity carries the visual hierarchy: 1 for main text, about 0.75 for secondary text,
    // 0.07 for the Arabic watermark. Painters that use this method need no light or dark branch
    // for their text.
    QColor ink(double opacity) const
    {
        return light ? ColorUtils::withAlpha(WidgetDesignPreview::lightInk, opacity) : onWorld(opacity);
    }
    QColor countdownBlue() const { return light ? QColor::fromRgba(0xFF2F6DB5) : kDesignCountdownBlue; }
    QColor gold() const { return light ? QColor::fromRgba(0xFFA8831A) : kDesignGold; }

    // The live text when the preview follows the user's day, else the design's sample.
    template <typename Live>
    QString shown(Live live, const char* sample) const
    {
        // The callable runs only when there is a moment, so the lambdas passed in can read it
        // without a check. The sample is decoded as UTF-8.
        return moment ? live(*moment) : QString::fromUtf8(sample);
    }
    QString nextName(const char* sample = "Asr") const
    {
        return shown([](const WidgetPreviewMoment& m) { return m.nextName; }, sample);
    }
    QString nextArabic() const
    {
        // Bypasses shown() because the Arabic sample is already a QString rather than a UTF-8
        // literal.
        return moment ? moment->nextArabic : kDesignArabicAsr;
    }
    QString nextTime(const char* sample = "3:16 PM") const
    {
        return shown([](const WidgetPreviewMoment& m) { return WidgetPreviewText::clock(m.nextTime); }, sample);
    }
    QString countdown(const char* sample = "1:23:45") const
    {
        return shown([](const WidgetPreviewMoment& m) { return WidgetPreviewText::countdown(m.remainingSeconds); }, sample);
    }
    // Which of the five columns is next (the sample's Asr without a day).
    int nextIndex() const { return moment ? moment->nextIndex : 2; }
    // The five columns: the sample's, or the day's names over `format`ted times.
    std::array<QString, 5> columnTimes(const std::array<designSampleColumn, 5>& sample, bool withPeriod) const
    {
        // The index ties the data together: times[i] is drawn under sample[i].name, so the
        // moment's times must hold at least five entries in the order Fajr, Dhuhr, Asr, Maghrib,
        // Isha. The period flag matters only for live times; sample times are copied as written,
        // so a table must already match the format its painter asks for.
        std::array<QString, 5> times;
        for (size_t i = 0; i < times.size(); ++i)
            times[i] = moment ? WidgetPreviewText::clock(moment->times[i], withPeriod) : QString::fromUtf8(sample[i].time);
        return times;
    }

    const bool light;
    const WidgetPreviewMoment* const moment;
};

// The gradient covers the whole box, so this has to run before any watermark or text is drawn, as
// do the other background functions.
void designDawnBackground(DesignCanvas& c, const QRectF& box, double radius)
{
    if (c.light)
        c.diagonal(box, radius, {QColor::fromRgba(0xFFFFF4E6), QColor::fromRgba(0xFFF6E1D3), QColor::fromRgba(0xFFE9D6EA)});
    else
        c.diagonal(box, radius, {QColor::fromRgba(0xFF0A0F2E), QColor::fromRgba(0xFF232A63), QColor::fromRgba(0xFF6E4A86)});
}

// The night of the Isha sky: gradient, moon glow and five stars (a pale sky without stars on the light look).
void designNightBackground(DesignCanvas& c, const QRectF& box, double radius)
{
    if (c.light) {
        c.vertical(box, radius, {QColor::fromRgba(0xFFEEF4FC), QColor::fromRgba(0xFFDFEAF8), QColor::fromRgba(0xFFD0E0F4),
                                    QColor::fromRgba(0xFFC3D6F0)});
    } else {
        c.vertical(box, radius, {QColor::fromRgba(0xFF04060D), QColor::fromRgba(0xFF0A0F26), QColor::fromRgba(0xFF141C3E),
                                    QColor::fromRgba(0xFF1F2A52)});
    }
    QPainter& p = c.painter;
    // The glow is placed from the top right corner: 22 in from the right and 2 down, plus its
    // radius of 15. On a card 220 wide starting at 0 the centre is (183, 17).
    const QPointF moon(box.right() - 22 - 15, box.top() + 2 + 15);
    const QColor glowColour = c.light ? QColor::fromRgba(0xFFFFE7A8) : QColor::fromRgba(0xFFE8ECF8);
    // The gradient reaches zero opacity exactly at the radius of the circle drawn with it, so the
    // glow fades out without a visible rim.
    QRadialGradient glow(moon, 15);
    glow.setColorAt(0, ColorUtils::withAlpha(glowColour, c.light ? 0.8 : 0.55));
    glow.setColorAt(1, ColorUtils::withAlpha(glowColour, 0));
    // Pen and brush are changed here and not put back. The stars below rely on the missing pen,
    // and callers must set their own pen and brush before they draw shapes.
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(moon, 15, 15);
    if (c.light)
        return;
    // Each entry is left offset, top offset, diameter and opacity. The offsets are absolute and do
    // not scale with the card, so on a wide card the stars stay within the first 172 units from
    // the left.
    const std::array<std::array<double, 4>, 5> stars{{{16, 8, 2, 0.7}, {52, 18, 1.5, 0.4}, {96, 6, 2, 0.55},
        {140, 16, 1.5, 0.35}, {170, 26, 2, 0.5}}};
    for (const auto& [left, top, size, opacity] : stars) {
        p.setBrush(c.ink(opacity));
        p.drawEllipse(QRectF(box.left() + left, box.top() + top, size, size));
    }
}

void designCalendarBackground(DesignCanvas& c, const QRectF& box, double radius)
{
    if (c.light)
        c.diagonal(box, radius, {QColor::fromRgba(0xFFF3F0FC), QColor::fromRgba(0xFFE6E0F7), QColor::fromRgba(0xFFD9D0F0)});
    else
        c.diagonal(box, radius, {QColor::fromRgba(0xFF1A1F45), QColor::fromRgba(0xFF3B3172), QColor::fromRgba(0xFF5B4B8A)});
}

// Shared by the dua and the names cards, so a change of colour here shows on both.
void designContentBackground(DesignCanvas& c, const QRectF& box, double radius)
{
    if (c.light)
        c.diagonal(box, radius, {QColor::fromRgba(0xFFF8F9FC), QColor::fromRgba(0xFFECEFF6), QColor::fromRgba(0xFFDEE4EF)});
    else
        c.diagonal(box, radius, {QColor::fromRgba(0xFF10131C), QColor::fromRgba(0xFF1F2A44), QColor::fromRgba(0xFF3D4A6B)});
}

// Ignores the canvas's light flag: the lock-screen designs have a single look, and drawsLight
// returns false for their ids.
void designLockBackground(DesignCanvas& c, const QRectF& box)
{
    c.diagonal(box, 16, {QColor::fromRgba(0xFF37474F), QColor::fromRgba(0xFF263238)});
    // The fill is transparent so that this second box adds just the outline and leaves the
    // gradient beneath it visible.
    Painting::roundedBox(c.painter, box, 16, Qt::transparent, QColor::fromRgba(0xFF757575), 1);
}

// Draws a very faint Arabic word as a watermark. Call it after the background and before the real
// text, so that the text lies on top of it.
void designFaintArabic(DesignCanvas& c, const QRectF& box, const QString& text, double size, int flags)
{
    c.text(box, text, PreviewCanvas::kufi(size), c.ink(0.07), flags);
}

// Paints one of three layouts by displayMode: "countdown" sets the prayer beside the time left,
// "countdown_only" centres the time left alone, and any other value falls through to the large
// prayer time at the end.
void designPaintSmallSplit(DesignCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor accent = WidgetPreviewColors::accent(config.color);
    designDawnBackground(c, r, 24);
    const QRectF in = r.adjusted(16, 14, -16, -14);
    // The centred countdown stands without the watermark; the other two layouts have it in the top
    // right corner, shifted slightly up and inwards.
    if (config.displayMode != QLatin1String("countdown_only"))
        designFaintArabic(c, r.adjusted(0, -6, -10, 0), c.nextArabic(), 38, Qt::AlignRight | Qt::AlignTop);
    if (config.displayMode == QLatin1String("countdown")) {
        c.text(QRectF(in.left(), in.top() + 2, 100, 12), QStringLiteral("NEXT PRAYER IS"), PreviewCanvas::latin(8, 600, 0.5),
            c.ink(0.7));
        const QFont nameFont = PreviewCanvas::latin(20, 600);
        const QString name = c.nextName();
        // The Arabic name starts where the Latin one ends, so the name is measured first. The
        // floor of 40 keeps the Arabic from moving too far left after a very short name. The
        // name's box is 10 wider than this to leave slack for the text.
        const double nameWidth = std::max(40.0, PreviewCanvas::width(name, nameFont) + 4);
        c.text(QRectF(in.left(), in.top() + 16, nameWidth + 10, 30), name, nameFont, c.ink(1));
        c.text(QRectF(in.left() + nameWidth, in.top() + 22, 50, 20), c.nextArabic(), PreviewCanvas::kufi(11), c.ink(0.7));
        c.text(QRectF(in.left(), in.top() + 50, 90, 16), c.nextTime(), PreviewCanvas::latin(11), c.ink(0.75));
        c.text(QRectF(in.right() - 110, in.top() + 18, 110, 36), c.countdown(),
            PreviewCanvas::latin(26, 700), accent, Qt::AlignRight | Qt::AlignVCenter);
        c.text(QRectF(in.right() - 110, in.top() + 54, 110, 14), QStringLiteral("until next prayer"),
            PreviewCanvas::latin(8), ColorUtils::withAlpha(accent, 0.6), Qt::AlignRight | Qt::AlignTop);
        return;
    }
    if (config.displayMode == QLatin1String("countdown_only")) {
        c.text(QRectF(in.left(), in.top() + 12, in.width(), 42), c.countdown(), PreviewCanvas::latin(30, 700),
            accent, Qt::AlignCenter);
        c.text(QRectF(in.left(), in.top() + 56, in.width(), 16), QStringLiteral("until next prayer"),
            PreviewCanvas::latin(9), ColorUtils::withAlpha(accent, 0.6), Qt::AlignCenter);
        return;
    }
    c.text(QRectF(in.left(), in.top(), 60, 20), QStringLiteral("NEXT"), PreviewCanvas::latin(14, 600), c.ink(0.7));
    c.text(QRectF(in.left() + 48, in.top(), 100, 20), c.nextName(), PreviewCanvas::latin(14, 600), c.ink(1));
    const QRectF timeBox(in.left(), in.top() + 22, in.width(), 56);
    // The large time shrinks to fit the card ("12:45 PM" is wider than the sample).
    QFont timeFont = PreviewCanvas::latin(40, 700);
    const QString time = c.nextTime();
    // Scales the font by the ratio of room to need. On the 220 wide card there are 188 units of
    // room, so a time measuring 235 at size 40 is drawn at 40 * 188 / 235 = 32. A time that fits
    // keeps size 40; it is never enlarged.
    if (const double wide = PreviewCanvas::width(time, timeFont); wide > in.width())
        timeFont = PreviewCanvas::latin(40 * in.width() / wide, 700);
    // The same text is drawn twice: first in translucent black 2 units lower as a shadow, then in
    // the accent colour on top. Swapping the two would put the shadow over the time.
    c.text(timeBox.translated(0, 2), time, timeFont, ColorUtils::withAlpha(Qt::black, c.light ? 0.12 : 0.3),
        Qt::AlignLeft | Qt::AlignVCenter);
    c.text(timeBox, time, timeFont, accent, Qt::AlignLeft | Qt::AlignVCenter);
}

// Takes no configuration, so apart from the light or dark look the card has one appearance, and
// its countdown uses the canvas's blue instead of a chosen accent.
void designPaintSmallBar(DesignCanvas& c, const QRectF& r)
{
    designDawnBackground(c, r, 24);
    designFaintArabic(c, r.adjusted(0, -6, -10, 0), c.nextArabic(), 34, Qt::AlignRight | Qt::AlignTop);
    const QRectF in = r.adjusted(18, 12, -18, -12);
    // Name and countdown share the line: both take smaller type together (down to 0.7 of
    // their size) before the name is elided, so "Jummah" stays whole and clear of the countdown.
    const QString name = c.nextName();
    const QString countdown = c.countdown();
    // Gives the room that name, countdown and the gap of 6 need at scale f. The gap does not
    // shrink with the type, so the result is not quite proportional to f.
    const auto widths = [&](double f) {
        return PreviewCanvas::width(name, PreviewCanvas::latin(20 * f, 700))
            + PreviewCanvas::width(countdown, PreviewCanvas::latin(20 * f, 600)) + 6;
    };
    // The ratio is a first guess that can come out slightly too large because of the fixed gap,
    // and the loop corrects it. With 144 units of room and a need of 180, f starts at 0.8; if the
    // type scales evenly it then needs 174 * 0.8 + 6 = 145.2, so one step to 0.78 brings it to
    // about 141.7. The loop stops at 0.7 even if the line is still too wide.
    double f = std::clamp(in.width() / widths(1.0), 0.7, 1.0);
    while (f > 0.7 && widths(f) > in.width())
        f = std::max(0.7, f - 0.02);
    const QFont countdownFont = PreviewCanvas::latin(20 * f, 600);
    // The countdown gets its measured width but at most half the line, so the name keeps at least
    // the other half less the gap. The extra 1 is slack for rounding.
    const double countdownWidth = std::min(in.width() / 2, PreviewCanvas::width(countdown, countdownFont) + 1);
    const double nameRoom = in.width() - countdownWidth - 6;
    c.text(QRectF(in.left(), in.top(), nameRoom, 28), name, PreviewCanvas::latin(20 * f, 700), c.ink(1),
        Qt::AlignLeft | Qt::AlignVCenter);
    c.text(QRectF(in.left(), in.top() + 28, nameRoom, 18), c.nextTime(), PreviewCanvas::latin(11), c.ink(0.75));
    c.text(QRectF(in.right() - countdownWidth, in.top() + 8, countdownWidth, 30), countdown, countdownFont,
        c.countdownBlue(), Qt::AlignRight | Qt::AlignVCenter);
}

void designPaintSmallRing(DesignCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor accent = WidgetPreviewColors::accent(config.color);
    designNightBackground(c, r, 24);
    QPainter& p = c.painter;
    // The pen is 5 wide and centred on the ellipse, so the rectangle is inset by 2.5. The painted
    // ring is therefore 60 across, starts 16 from the left edge and is centred vertically.
    const QRectF ring(r.left() + 16 + 2.5, r.center().y() - 30 + 2.5, 55, 55);
    // Dividing by 100.0 keeps the fraction: 25 percent elapsed gives 0.25, which an integer
    // division would turn into 0.
    const double filled = c.moment ? c.moment->elapsedPercent / 100.0 : 0.6;
    // The night background leaves a filled brush on the painter. Without this reset the full
    // circle below would be painted as a disc instead of a ring.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.ink(0.2), 5));
    p.drawEllipse(ring);
    p.setPen(QPen(accent, 5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 90 * 16 puts the beginning at the top, and the negative span runs clockwise: a fraction
    // of 0.25 gives -1440, a quarter turn.
    p.drawArc(ring, 90 * 16, -qRound(filled * 360 * 16));
    if (config.showCountdown) {
        const QString percent =
            c.shown([](const WidgetPreviewMoment& m) { return QStringLiteral("%1%").arg(m.elapsedPercent); }, "40%");
        c.text(ring, percent, PreviewCanvas::latin(10, 700), c.ink(1), Qt::AlignCenter);
    }
    const double x = r.left() + 92;
    c.text(QRectF(x, r.top() + 14, 80, 12), QStringLiteral("NEXT"), PreviewCanvas::latin(7.5, 600, 0.5), c.ink(0.7));
    const QFont nameFont = PreviewCanvas::latin(23, 700);
    const QString name = c.nextName();
    const double nameWidth = std::max(50.0, PreviewCanvas::width(name, nameFont) + 4);
    c.text(QRectF(x, r.top() + 24, nameWidth + 10, 32), name, nameFont, c.ink(1));
    c.text(QRectF(x + nameWidth, r.top() + 32, 50, 20), c.nextArabic(), PreviewCanvas::kufi(12), c.ink(0.7));
    c.text(QRectF(x, r.top() + 56, 110, 22), c.countdown("2:34:12"), PreviewCanvas::latin(16), c.ink(0.85));
}

// Five equal columns of a name over a time.
void designPaintColumns(const QRectF& band, const std::array<designSampleColumn, 5>& columns,
    const std::function<void(int index, const QRectF& column, const designSampleColumn& sample)>& paintColumn)
{
    // Splits the band evenly, so 288 units give columns of 57.6. The callback is run here and not
    // kept, which is why callers may capture their local variables by reference.
    const double w = band.width() / 5;
    for (int i = 0; i < 5; ++i)
        paintColumn(i, QRectF(band.left() + i * w, band.top(), w, band.height()), columns[i]);
}

void designPaintLarge(DesignCanvas& c, const QRectF& r)
{
    designDawnBackground(c, r, 16);
    c.painter.save();
    QPainterPath clip;
    // The watermark's box reaches 30 units past the right edge and 80 below the bottom, so it is
    // clipped to the card's rounded outline. The save and restore around it keep the clip from
    // affecting the text that follows.
    clip.addRoundedRect(r, 16, 16);
    c.painter.setClipPath(clip);
    designFaintArabic(c, QRectF(r.right() - 330, r.bottom() - 150, 360, 230), c.nextArabic(), 150,
        Qt::AlignRight | Qt::AlignTop);
    c.painter.restore();
    const QRectF in = r.adjusted(16, 14, -16, -14);
    c.text(QRectF(in.left(), in.top(), in.width() / 2, 18),
        c.shown([](const WidgetPreviewMoment& m) { return WidgetPreviewText::hijriLine(m.hijri); }, "15 Muharram 1446"),
        PreviewCanvas::latin(12), c.ink(0.75));
    c.text(QRectF(in.center().x(), in.top(), in.width() / 2, 18),
        c.shown([](const WidgetPreviewMoment& m) { return m.place; }, "Colombo"), PreviewCanvas::latin(12), c.ink(0.75),
        Qt::AlignRight | Qt::AlignTop);
    static const std::array<designSampleColumn, 5> columns{{{"Fajr", "4:41 AM"}, {"Dhuhr", "11:58 AM"}, {"Asr", "3:16 PM"},
        {"Maghrib", "5:56 PM"}, {"Isha", "7:06 PM"}}};
    const std::array<QString, 5> times = c.columnTimes(columns, true);
    // Compared with each column's index to pick the highlighted one. An index outside 0 to 4
    // highlights no column.
    const int nextIndex = c.nextIndex();
    designPaintColumns(QRectF(in.left(), in.top() + 48, in.width(), 50), columns,
        [&c, &times, nextIndex](int i, const QRectF& col, const designSampleColumn& s) {
            const bool next = i == nextIndex;
            c.text(QRectF(col.left(), col.top(), col.width(), 18), QString::fromLatin1(s.name), PreviewCanvas::latin(12),
                next ? c.ink(1) : c.ink(0.75), Qt::AlignHCenter | Qt::AlignTop);
            c.text(QRectF(col.left(), col.top() + 20, col.width(), 22), times[i],
                PreviewCanvas::latin(14, 600), next ? c.countdownBlue() : c.ink(0.85), Qt::AlignHCenter | Qt::AlignTop);
        });
    c.text(QRectF(in.left(), in.bottom() - 18, in.width() / 2, 18),
        c.shown([](const WidgetPreviewMoment& m) {
            return m.nextName + QStringLiteral(" in ") + WidgetPreviewText::countdown(m.remainingSeconds);
        }, "Asr in 2:15:32"),
        PreviewCanvas::latin(12), c.ink(0.6), Qt::AlignLeft | Qt::AlignBottom);
    // Sunrise is optional in a live moment, and a dash stands in for it when it is absent.
    const QString sunrise = c.shown(
        [](const WidgetPreviewMoment& m) { return m.sunrise ? WidgetPreviewText::clock(*m.sunrise) : QStringLiteral("–"); }, "5:56 AM");
    // The label and the time are separate texts on one right-aligned line. The time is measured
    // first, and the label's box then ends where the time begins, so the pair stays together
    // whatever the length of the time.
    const double sunriseWidth = PreviewCanvas::width(sunrise, PreviewCanvas::latin(12));
    c.text(QRectF(in.right() - sunriseWidth - 0.5, in.bottom() - 18, sunriseWidth + 0.5, 18), sunrise,
        PreviewCanvas::latin(12), c.ink(0.75), Qt::AlignRight | Qt::AlignBottom);
    c.text(QRectF(in.center().x(), in.bottom() - 18, in.width() / 2 - sunriseWidth, 18), QStringLiteral("Sunrise "),
        PreviewCanvas::latin(12), c.ink(0.75), Qt::AlignRight | Qt::AlignBottom);
}

// Lays the card out from top to bottom with y as a running cursor: optional Hijri line, heading
// with countdown, thin rule, row of dots, then the five columns. A change to one block's height
// must be made in the step that advances y after it.
void designPaintLargeB(DesignCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor a = WidgetPreviewColors::largeAccent(config.color);
    // The shadow comes before the background because the background has to cover the part of it
    // that lies under the card.
    Painting::boxShadow(c.painter, r, 16, BoxShadow{ColorUtils::withAlpha(Qt::black, c.light ? 0.12 : 0.25), QPointF(0, 6), 16, 0});
    designNightBackground(c, r, 16);
    const QRectF in = r.adjusted(14, 14, -14, -14);
    double y = in.top();
    const QString hijri = c.shown(
        [](const WidgetPreviewMoment& m) { return WidgetPreviewText::hijriLine(m.hijri); }, "15 Rabi Al-Awwal 1447");
    // When the line is switched off or its text is empty it takes no space, and everything below
    // moves up by 20. With it, the columns start 110 below the card's top and end at 148, well
    // within the height of 190.
    if (config.showHijri && !hijri.isEmpty()) {
        c.text(QRectF(in.left(), y, in.width(), 14), hijri, PreviewCanvas::latin(10, 600, 0.3), c.ink(0.75));
        y += 14 + 6;
    }
    const QFont tagFont = PreviewCanvas::latin(8.5, 700, 0.7);
    const QRectF tag(in.left(), y, PreviewCanvas::width(QStringLiteral("NEXT"), tagFont) + 12, 14);
    Painting::roundedBox(c.painter, tag, 6, a);
    // The tag is filled with the accent in both looks, so its text uses the fixed world ink
    // instead of c.ink, which would turn navy on the light look.
    c.text(tag, QStringLiteral("NEXT"), tagFont, onWorld(1), Qt::AlignCenter);
    // Upper-cased before it is measured, because capitals are wider; the Arabic name beside it is
    // positioned from this same width.
    const QString name = c.nextName().toUpper();
    const QFont nameFont = PreviewCanvas::latin(22, 700);
    c.text(QRectF(in.left(), y + 15, PreviewCanvas::width(name, nameFont) + 4, 30), name, nameFont, c.ink(1));
    c.text(QRectF(in.left() + 4 + PreviewCanvas::width(name, nameFont), y + 23, 60, 18), c.nextArabic(),
        PreviewCanvas::kufi(12), c.ink(0.5));
    c.text(QRectF(in.right() - 120, y + 2, 120, 28), c.countdown(), PreviewCanvas::latin(20, 700), a,
        Qt::AlignRight | Qt::AlignVCenter);
    c.text(QRectF(in.right() - 120, y + 30, 120, 14), QStringLiteral("remaining"), PreviewCanvas::latin(10),
        c.ink(0.75), Qt::AlignRight | Qt::AlignTop);
    y += 46 + 9;
    c.painter.fillRect(QRectF(in.left(), y, in.width(), 0.5), c.ink(0.12));
    y += 6;

    const int nextIndex = c.nextIndex();
    const double colWidth = in.width() / 5;
    QPainter& p = c.painter;
    for (int i = 0; i < 5; ++i) {
        // The dot's centre is the middle of the i-th fifth of the inner width, the same division
        // designPaintColumns uses below, so each dot sits above its column.
        const QPointF dot(in.left() + colWidth * (i + 0.5), y + 5);
        p.setPen(Qt::NoPen);
        // Prayers before the next one get a solid dot, the next one a larger dot over a soft glow,
        // and later ones a thin outline.
        if (i < nextIndex) {
            p.setBrush(a);
            p.drawEllipse(dot, 3.5, 3.5);
        } else if (i == nextIndex) {
            QRadialGradient glow(dot, 9.5);
            glow.setColorAt(0, ColorUtils::withAlpha(a, 0.6));
            glow.setColorAt(1, ColorUtils::withAlpha(a, 0));
            p.setBrush(glow);
            p.drawEllipse(dot, 9.5, 9.5);
            p.setBrush(a);
            p.drawEllipse(dot, 4.5, 4.5);
        } else {
            // The dots drawn before leave the accent brush set, which would fill the outlined
            // ones.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c.ink(0.35), 1));
            p.drawEllipse(dot, 3, 3);
        }
    }
    // The dots take 10 units, with their centres at 5, followed by a gap of 5.
    y += 10 + 5;
    static const std::array<designSampleColumn, 5> columns{
        {{"Fajr", "4:41"}, {"Dhuhr", "11:58"}, {"Asr", "3:16"}, {"Maghrib", "5:56"}, {"Isha", "7:06"}}};
    const std::array<QString, 5> times = c.columnTimes(columns, false);
    designPaintColumns(QRectF(in.left(), y, in.width(), 38), columns,
        [&c, &config, &times, a, nextIndex](int i, const QRectF& col, const designSampleColumn& s) {
            const bool next = i == nextIndex;
            // Dimming applies to columns before the next prayer and only when the configuration
            // asks for it. The next prayer shows the accent whatever the highlight style; "pill"
            // merely adds a box behind it.
            const bool dimmed = config.dimPast && i < nextIndex;
            if (next && config.highlightStyle == QLatin1String("pill"))
                Painting::roundedBox(c.painter, col.adjusted(2, -2, -2, 2), 10, c.ink(c.light ? 0.08 : 0.19));
            const QColor nameInk = next ? a : dimmed ? c.ink(0.42) : c.ink(0.75);
            const QColor timeInk = next ? a : dimmed ? c.ink(0.42) : c.ink(1);
            c.text(QRectF(col.left(), col.top() + 2, col.width(), 14), QString::fromLatin1(s.name),
                PreviewCanvas::latin(9, 600), nameInk, Qt::AlignHCenter | Qt::AlignTop);
            c.text(QRectF(col.left(), col.top() + 16, col.width(), 20), times[i],
                PreviewCanvas::latin(13, 700), timeInk, Qt::AlignHCenter | Qt::AlignTop);
        });
}

// All the text here is fixed sample content. The card never reads the moment, so a live day does
// not change it; the same goes for the dua and names cards below.
void designPaintHijriCard(DesignCanvas& c, const QRectF& r)
{
    designCalendarBackground(c, r, 20);
    designFaintArabic(c, r.adjusted(0, 40, -8, 0), QStringLiteral("رجب"), 64, Qt::AlignRight | Qt::AlignTop);
    const QRectF in = r.adjusted(14, 14, -14, -14);
    c.text(QRectF(in.left(), in.top(), in.width(), 14), QStringLiteral("ISLAMIC CALENDAR"),
        PreviewCanvas::latin(8.5, 600, 0.8), c.ink(0.6));
    c.text(QRectF(in.left(), in.top() + 34, in.width(), 44), QStringLiteral("15"), PreviewCanvas::latin(36, 700), c.ink(1));
    c.text(QRectF(in.left(), in.top() + 76, in.width(), 20), QStringLiteral("Rajab"), PreviewCanvas::latin(14, 600),
        c.ink(1));
    c.text(QRectF(in.left(), in.top() + 94, in.width(), 16), QStringLiteral("1446 AH"), PreviewCanvas::latin(11),
        c.ink(0.75));
    c.text(QRectF(in.left(), in.bottom() - 14, in.width(), 14), QStringLiteral("11 Feb 2026"), PreviewCanvas::latin(9),
        c.ink(0.55));
}

void designPaintDuaCard(DesignCanvas& c, const QRectF& r)
{
    designContentBackground(c, r, 20);
    const QRectF in = r.adjusted(16, 14, -16, -14);
    c.text(QRectF(in.left(), in.top(), in.width(), 16), QStringLiteral("DAILY DUA"), PreviewCanvas::latin(11, 600, 0.8),
        c.ink(0.55));
    // AlignAbsolute makes the alignment mean the physical right side; without it Qt may swap left
    // and right under a right-to-left layout.
    c.text(QRectF(in.left(), in.top() + 24, in.width(), 40), QStringLiteral("اللَّهُمَّ بِكَ أَصْبَحْنَا"),
        PreviewCanvas::amiri(20), c.ink(1), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    c.paragraph(QRectF(in.left(), in.top() + 76, in.width(), 40),
        QStringLiteral("O Allah, by Your grace we have reached the morning..."), PreviewCanvas::latin(11), c.ink(0.65), 2);
}

void designPaintNamesCard(DesignCanvas& c, const QRectF& r)
{
    designContentBackground(c, r, 20);
    const QRectF in = r.adjusted(12, 10, -12, -10);
    c.text(QRectF(in.left(), in.top(), in.width(), 14), QStringLiteral("1/99"), PreviewCanvas::latin(9), c.ink(0.6),
        Qt::AlignRight | Qt::AlignTop);
    c.text(QRectF(in.left(), in.top() + 14, in.width(), 46), QStringLiteral("الرَّحْمَنُ"), PreviewCanvas::kufi(28, 700),
        c.gold(), Qt::AlignCenter);
    c.text(QRectF(in.left(), in.top() + 62, in.width(), 20), QStringLiteral("Ar-Rahman"), PreviewCanvas::latin(13, 600),
        c.ink(1), Qt::AlignHCenter | Qt::AlignTop);
    c.text(QRectF(in.left(), in.top() + 82, in.width(), 16), QStringLiteral("The Most Gracious"), PreviewCanvas::latin(10),
        c.ink(0.6), Qt::AlignHCenter | Qt::AlignTop);
    const QRectF arrows(in.left(), in.bottom() - 28, in.width(), 28);
    c.text(arrows, QStringLiteral("‹"), PreviewCanvas::latin(22), c.ink(0.55), Qt::AlignLeft | Qt::AlignVCenter);
    c.text(arrows, QStringLiteral("›"), PreviewCanvas::latin(22), c.ink(0.55), Qt::AlignRight | Qt::AlignVCenter);
}

// The "horizontal" layout gives five short columns without marking any of them; any other value
// gives five rows with one marked. designSize makes the same choice of layout, so the two must
// agree on that string.
void designPaintLockLarge(DesignCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor ink = WidgetPreviewColors::lockText(config.color);
    designLockBackground(c, r);
    if (config.layout == QLatin1String("horizontal")) {
        static const std::array<designSampleColumn, 5> columns{
            {{"FJR", "5:05"}, {"DHR", "12:23"}, {"ASR", "3:40"}, {"MGB", "6:24"}, {"ISH", "7:33"}}};
        const std::array<QString, 5> times = c.columnTimes(columns, false);
        designPaintColumns(r.adjusted(10, 22, -10, -22), columns,
            [&c, &times, ink](int i, const QRectF& col, const designSampleColumn& s) {
                c.text(QRectF(col.left(), col.top(), col.width(), 20), QString::fromLatin1(s.name),
                    PreviewCanvas::latin(14, 700), ColorUtils::withAlpha(ink, 0.55), Qt::AlignHCenter | Qt::AlignTop);
                c.text(QRectF(col.left(), col.top() + 22, col.width(), 26), times[i],
                    PreviewCanvas::latin(18, 800), ink, Qt::AlignHCenter | Qt::AlignTop);
            });
        return;
    }
    static const std::array<designSampleColumn, 5> rows{{{"FAJR", "5:10 AM"}, {"DHUHR", "12:15 PM"}, {"ASR", "3:45 PM"},
        {"MAGHRIB", "6:20 PM"}, {"ISHA", "7:35 PM"}}};
    const std::array<QString, 5> times = c.columnTimes(rows, true);
    // The sample marks its first row; the user's day marks the next prayer.
    const int marked = c.moment ? c.moment->nextIndex : 0;
    const QRectF in = r.adjusted(12, 12, -12, -12);
    // The rows share the inner height: on the 170 high card that is 146 / 5 = 29.2 each.
    const double rowHeight = in.height() / 5;
    for (int i = 0; i < 5; ++i) {
        const QRectF row(in.left(), in.top() + i * rowHeight, in.width(), rowHeight);
        if (i == marked)
            Painting::roundedBox(c.painter, row.adjusted(0, 1, 0, -1), 8, ColorUtils::withAlpha(ink, 0.1));
        c.text(row.adjusted(10, 0, -10, 0), QString::fromLatin1(rows[i].name), PreviewCanvas::latin(14, 700), ink,
            Qt::AlignLeft | Qt::AlignVCenter);
        c.text(row.adjusted(10, 0, -10, 0), times[i], PreviewCanvas::latin(14, 700), ink,
            Qt::AlignRight | Qt::AlignVCenter);
    }
}

void designPaintLockSmall(DesignCanvas& c, const QRectF& r, const WidgetConfiguration& config)
{
    const QColor ink = WidgetPreviewColors::lockText(config.color);
    designLockBackground(c, r);
    // A run of text with its own font and colour, so that one line can mix sizes while still being
    // measured and centred as a whole.
    struct Piece {
        QString text;
        QFont font;
        QColor color;
    };
    // The clock is taken without its period, which follows as a separate and smaller piece.
    const Piece pieces[] = {
        {c.nextName("ASR").toUpper(), PreviewCanvas::latin(22, 900, 1), ink},
        {QStringLiteral("·"), PreviewCanvas::latin(22), ColorUtils::withAlpha(ink, 0.6)},
        {c.shown([](const WidgetPreviewMoment& m) { return WidgetPreviewText::clock(m.nextTime, false); }, "3:41"), PreviewCanvas::latin(22), ink},
        {c.shown([](const WidgetPreviewMoment& m) { return WidgetPreviewText::period(m.nextTime); }, "PM"),
            PreviewCanvas::latin(13), ink},
    };
    // Adds a gap of 5 after every piece, including the last. The surplus gap is taken off when
    // centring: widths of 50, 6, 40 and 20 give 136, so on a card centred at 110 the line starts
    // at 110 - 131 / 2 = 44.5 and ends at 175.5.
    double total = 0;
    for (const Piece& piece : pieces)
        total += PreviewCanvas::width(piece.text, piece.font) + 5;
    double x = r.center().x() - (total - 5) / 2;
    const double baseline = r.top() + 48;
    for (const Piece& piece : pieces) {
        const double w = PreviewCanvas::width(piece.text, piece.font);
        const QFontMetricsF metrics(piece.font);
        // Each box starts one ascent above the shared baseline, so the small period stands on the
        // same line as the larger text rather than being aligned by its top. The loop must advance
        // by the same width and gap that were summed above, or the line drifts off centre.
        c.text(QRectF(x, baseline - metrics.ascent(), w + 1, metrics.height()), piece.text, piece.font, piece.color);
        x += w + 5;
    }
    c.painter.fillRect(QRectF(r.center().x() - 70, r.top() + 60, 140, 1), ColorUtils::withAlpha(ink, 0.6));
    c.text(QRectF(r.left(), r.top() + 68, r.width(), 28),
        c.shown([](const WidgetPreviewMoment& m) { return QStringLiteral("in ") + WidgetPreviewText::words(m.remainingSeconds); },
            "in 3h 7m"),
        PreviewCanvas::latin(18, 600), ink, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace

namespace WidgetPreviewColors {

// Unknown names, and "brown" too, which has no branch of its own, end in the brown fallback.
// largeAccent relies on that when it passes "brown" on.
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

// Differs from accent() in its default: "green" and unknown names give this card's own green,
// 0xFF4CAF50, and not the 0xFF27AE60 that accent() returns for "green".
QColor largeAccent(const QString& name)
{
    if (name == QLatin1String("brown") || name == QLatin1String("blue") || name == QLatin1String("purple")
        || name == QLatin1String("orange"))
        return accent(name);
    return QColor::fromRgba(0xFF4CAF50);
}

// Any name without a branch gives white, so an unrecognised setting stays readable on the dark
// lock background.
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
    // Layouts ask heightForWidth only when the policy says so. It matters here because the height
    // is fixed by the design, not by the space on offer.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Widget preview"));
}

void WidgetDesignPreview::setConfiguration(const WidgetConfiguration& configuration)
{
    if (configuration == _configuration)
        return;
    _configuration = configuration;
    // A new configuration can change the height as well as the look: the large lock-screen design
    // goes from 170 to 100 when its layout becomes "horizontal". The layout has to be told, not
    // just the painting.
    updateGeometry();
    update();
}

void WidgetDesignPreview::setMoment(const std::optional<WidgetPreviewMoment>& moment)
{
    if (moment == _moment)
        return;
    // A moment only changes what is drawn inside the card, so a repaint is enough and the geometry
    // stays as it is. An empty optional returns the preview to its sample texts.
    _moment = moment;
    update();
}

bool WidgetDesignPreview::drawsLight(const QString& id, const WidgetConfiguration& config)
{
    // Tested before the theme, so a lock-screen design stays dark even when its configuration
    // names a light theme.
    if (id.startsWith(QLatin1String("lock_screen")))
        return false;
    return config.theme == QLatin1String("light") || config.theme == QLatin1String("glass_light");
}

bool WidgetDesignPreview::hasDesign(const QString& id)
{
    static const QStringList ids{QStringLiteral("prayer_small_c"), QStringLiteral("prayer_small_d"),
        QStringLiteral("prayer_small"), QStringLiteral("prayer_large"), QStringLiteral("prayer_large_b"),
        QStringLiteral("hijri_date"), QStringLiteral("daily_dua"), QStringLiteral("names_of_allah"),
        QStringLiteral("lock_screen_large"), QStringLiteral("lock_screen_small")};
    return ids.contains(id);
}

// Designs with a fixed width ignore availableWidth, while the large prayer cards, the dua card and
// the horizontal lock screen stretch to it. Heights do not depend on the width.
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
    // An unknown id gives an empty size, which makes heightForWidth return 0 and paintEvent draw
    // nothing.
    return {0, 0};
}

// Paints the card with its top left corner at the painter's origin, so the caller translates the
// painter first. Both inks and moment may be null. An id without a branch paints nothing.
void WidgetDesignPreview::paintDesign(QPainter& painter, const QString& id, const WidgetConfiguration& config,
    const QSizeF& size, QList<PreviewInk>* inks, const WidgetPreviewMoment* moment)
{
    DesignCanvas c(painter, inks, drawsLight(id, config), moment);
    // Render hints are part of the saved state, so these settings and whatever the design does to
    // pen, brush and font end with the restore below.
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
    // Centres a card narrower than the widget: 220 in a width of 320 is shifted by 50. If the
    // widget is the narrower one the shift is held at 0, so the card is cut off at the right and
    // not on both sides.
    painter.translate(qMax(0.0, (width() - design.width()) / 2), 0);
    // The pointer refers to the optional held by this widget and is used only during this call, so
    // later changes to the moment cannot leave it dangling.
    paintDesign(painter, _widgetId, _configuration, design, nullptr, _moment ? &*_moment : nullptr);
}

/*
 * Draws scaled-down likenesses of the iOS widgets from fixed sample data and builds the gallery,
 * accent chips and action button around them. The gallery owns the choices in one state value; a
 * change goes through its refresh, which copies the state into the preview and rebuilds the size
 * chips. The preview scales a fixed logical frame to its width, and the static frame painter picks
 * a drawing routine by the kind string. Taps on the name arrows travel back through a callback to
 * the gallery, which steps the sample and refreshes again. Sizes, arrow positions and painting
 * share the same frame size and scale, so they have to change together.
 */
#include "ui/features/widgets/views/ios_widget_preview.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/desktop/widgets/living_sky.h"
#include "ui/features/desktop/widgets/sky_layer.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// Goes with entry 3 of the sample prayers, which the painters treat as next. Moving the sample to
// another prayer means changing this text, the tests for that position and the literal "Asr",
// "3:24 PM" and "2:00:00" texts together.
const QString kIosArabicAsr = QStringLiteral("العصر");

// Both fields are read as Latin-1, so plain ASCII is expected. The time needs a space before its
// AM or PM, because that is where the short form is cut, and the painters refer to the entries by
// position.
struct IosSamplePrayer {
    const char* name;
    const char* time;
};

// Fajr is done, Asr is next.
constexpr IosSamplePrayer kIosSamplePrayers[] = {{"Fajr", "4:39 AM"}, {"Sunrise", "5:58 AM"}, {"Dhuhr", "12:09 PM"},
    {"Asr", "3:24 PM"}, {"Maghrib", "6:21 PM"}, {"Isha", "7:33 PM"}};

// Keeps what stands before the first space: "12:09 PM" becomes "12:09". A text without a space
// comes back whole.
QString iosWithoutDayHalf(const char* time) { return QString::fromLatin1(time).section(QLatin1Char(' '), 0, 0); }

// One code unit in the range 0600 to 06FF is enough to treat the whole text as Arabic, so a mixed
// string gets the Arabic face throughout. An empty text counts as not Arabic.
bool iosHasArabic(const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x0600 && ch.unicode() <= 0x06FF)
            return true;
    }
    return false;
}

// The text of the prayer kinds: Poppins on the next-prayer kinds, the system
// face on the others, Reem Kufi for Arabic; a soft shadow except on the schedule.
class IosPrayerInk {
public:
    // Keeps a reference to the canvas, so it must not outlive it; each painter makes one on its
    // own stack for a single pass. The kind is copied.
    IosPrayerInk(PreviewCanvas& canvas, const QString& kind)
        : _c(canvas)
        , _kind(kind)
    {
    }

    // The script of the text is tested first, so Arabic gets its own face whatever the kind. The
    // shadow goes straight to the painter one unit lower, before the text itself, so that the text
    // covers it.
    void operator()(const QRectF& box, const QString& text, double size, int weight = 400, QColor color = Qt::white,
        int flags = Qt::AlignLeft | Qt::AlignVCenter) const
    {
        QFont font = iosHasArabic(text) ? PreviewCanvas::kufi(size, weight)
            : _kind.startsWith(QLatin1String("ios_next_prayer")) ? PreviewCanvas::latin(size, weight)
                                                                 : PreviewCanvas::system(size, weight);
        if (_kind != QLatin1String("ios_prayer_schedule")) {
            _c.painter.save();
            _c.painter.setFont(font);
            _c.painter.setPen(QColor::fromRgba(0x59000000));
            // The half unit of slack keeps text that measures exactly as wide as its box from
            // being elided through rounding.
            _c.painter.drawText(box.translated(0, 1), flags | Qt::TextSingleLine,
                QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width() + 0.5));
            _c.painter.restore();
        }
        _c.text(box, text, font, color, flags);
    }
    // Repeats the font choice made when drawing, because callers use the result to place the
    // Arabic name right after the Latin one. If the two choices drift apart, the names overlap or
    // leave a gap.
    static double width(const QString& kind, const QString& text, double size, int weight = 400)
    {
        const QFont font = iosHasArabic(text) ? PreviewCanvas::kufi(size, weight)
            : kind.startsWith(QLatin1String("ios_next_prayer")) ? PreviewCanvas::latin(size, weight)
                                                                : PreviewCanvas::system(size, weight);
        return PreviewCanvas::width(text, font);
    }

private:
    PreviewCanvas& _c;
    QString _kind;
};

// Here y is the top edge of the line, not its middle, and the line is 0.8 units thick.
void iosHairline(QPainter& p, double x, double y, double width) { p.fillRect(QRectF(x, y, width, 0.8), onWorld(0.22)); }

// The tick is three points around the centre, with y growing downwards. At size 6 it runs from
// (-2.7, 0) down to (-0.6, 2.1) and up to (3, -2.1). The painter state is saved, so the caller's
// pen and brush survive.
void iosCheckMark(QPainter& p, const QPointF& centre, double size, const QColor& color, double stroke)
{
    QPainterPath tick;
    tick.moveTo(centre + QPointF(-size * 0.45, 0));
    tick.lineTo(centre + QPointF(-size * 0.1, size * 0.35));
    tick.lineTo(centre + QPointF(size * 0.5, -size * 0.35));
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.restore();
}

// The next-prayer timer at the lower right of the small kind and the right of the medium one.
void iosPaintNextTimer(PreviewCanvas& c, const IosPreviewState& s, const QRectF& box)
{
    const IosPrayerInk ink(c, s.kind);
    if (s.kind == QLatin1String("ios_next_prayer") && s.displayMode == QLatin1String("both")) {
        // The small kind has room to put the captions beside the countdown instead of under it.
        // Its box is 138 wide, so the captions take about 58 and the countdown the remaining 80.
        const double left = box.width() * 0.42;
        ink(QRectF(box.left(), box.bottom() - 30, left, 14), QStringLiteral("remaining"), 10, 400, onWorld(0.7));
        ink(QRectF(box.left(), box.bottom() - 16, left, 16), QStringLiteral("3:24 PM"), 11, 500, onWorld(0.85));
        ink(QRectF(box.left() + left, box.bottom() - 30, box.width() - left, 30), QStringLiteral("2:00:00"), 18, 700,
            s.accent, Qt::AlignRight | Qt::AlignVCenter);
        return;
    }
    // The captions under the big figure depend on the mode: none for "time", just "remaining" for
    // "countdown_only", and both lines for any other value. In the "time" mode the prayer time
    // itself becomes the big figure.
    QStringList below;
    if (s.displayMode != QLatin1String("time")) {
        below << QStringLiteral("remaining");
        if (s.displayMode != QLatin1String("countdown_only"))
            below << QStringLiteral("3:24 PM");
    }
    const QString big = s.displayMode == QLatin1String("time") ? QStringLiteral("3:24 PM") : QStringLiteral("2:00:00");
    // The block is stacked upwards from the bottom edge, so fewer captions move the big figure
    // down. With two captions it fills the space from 60 to 30 units above the bottom; with none
    // it fills the last 30.
    double y = box.bottom() - below.size() * 15;
    for (int i = 0; i < below.size(); ++i)
        ink(QRectF(box.left(), y + i * 15, box.width(), 15), below[i], 10.5, 500, onWorld(i == 0 ? 0.7 : 0.85),
            Qt::AlignRight | Qt::AlignVCenter);
    ink(QRectF(box.left(), y - 30, box.width(), 30), big, 24, 700, s.accent, Qt::AlignRight | Qt::AlignVCenter);
}

// The frame is 170 by 170. The ring ends 72 units down and the timer box starts at 90, leaving it
// 64 units above the bottom margin of 16.
void iosPaintSmall(PreviewCanvas& c, const IosPreviewState& s, const QRectF& r)
{
    const IosPrayerInk ink(c, s.kind);
    QPainter& p = c.painter;
    const QRectF ring(r.left() + 16, r.top() + 16, 56, 56);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(onWorld(0.16), 4));
    p.drawEllipse(ring);
    p.setPen(QPen(s.accent, 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, starting at three o'clock and going
    // anticlockwise. The start of 90 * 16 is therefore the top, and the negative span runs
    // clockwise: 5/13 of a turn is about 138.5 degrees, or -2215.
    p.drawArc(ring, 90 * 16, -qRound(5.0 / 13.0 * 360 * 16));
    ink(ring, QStringLiteral("62%"), 12, 600, Qt::white, Qt::AlignCenter);
    const double x = ring.right() + 10;
    ink(QRectF(x, r.top() + 18, r.right() - x - 10, 14), QStringLiteral("NEXT"), 9, 600, onWorld(0.75));
    ink(QRectF(x, r.top() + 32, r.right() - x - 10, 24), QStringLiteral("Asr"), 19, 600);
    ink(QRectF(x, r.top() + 56, r.right() - x - 10, 18), kIosArabicAsr, 12, 400, onWorld(0.8));
    iosPaintNextTimer(c, s, QRectF(r.left() + 16, r.top() + 90, r.width() - 32, r.height() - 90 - 16));
}

// Lays the prayers out in five equal columns with a dot, a name and a time in each. The loop
// counts columns, not sample entries, so column 2 is Asr although Asr is entry 3 of the samples.
void iosPaintRail(PreviewCanvas& c, const IosPreviewState& s, const QRectF& band)
{
    const IosPrayerInk ink(c, s.kind);
    QPainter& p = c.painter;
    const int indices[] = {0, 2, 3, 4, 5}; // no Sunrise
    const double step = band.width() / 5;
    const double lineY = band.top() + 12;
    // The line joins the centres of the first and last columns, which is four steps and not five.
    // It is drawn first so that the filled dots cover it.
    p.fillRect(QRectF(band.left() + step / 2, lineY - 0.5, step * 4, 1), onWorld(0.3));
    // Indexed by column, like the loop below, so the order must follow `indices`.
    const double strength[] = {0.6, 0.42, 1.0, 0.85, 0.72};
    for (int i = 0; i < 5; ++i) {
        const IosSamplePrayer& prayer = kIosSamplePrayers[indices[i]];
        const QPointF stop(band.left() + step * (i + 0.5), lineY);
        // The outlined dots and the text leave a pen behind on the painter. Without this reset the
        // filled dots of a later column would get an outline.
        p.setPen(Qt::NoPen);
        if (i == 0) {
            p.setBrush(s.accent);
            p.drawEllipse(stop, 6, 6);
            iosCheckMark(p, stop, 6, Qt::white, 1.5);
        } else if (i == 2) {
            // Drawn from back to front: the column highlight, then a glow that fades out at radius
            // 14, then the solid dot. Another order would tint the dot or hide it under the glow.
            p.fillRect(QRectF(stop.x() - step / 2 + 4, band.top(), step - 8, band.height()), onWorld(0.08));
            QRadialGradient glow(stop, 14);
            glow.setColorAt(0, ColorUtils::withAlpha(s.accent, 0.55));
            glow.setColorAt(1, ColorUtils::withAlpha(s.accent, 0));
            p.setBrush(glow);
            p.drawEllipse(stop, 14, 14);
            p.setBrush(s.accent);
            p.drawEllipse(stop, 7.5, 7.5);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(onWorld(0.6), 1.5));
            p.drawEllipse(stop, 5, 5);
        }
        const QColor inkColor = i == 2 ? s.accent : onWorld(strength[i]);
        const QRectF column(stop.x() - step / 2, lineY + 14, step, 16);
        ink(column, QString::fromLatin1(prayer.name), 11, i == 2 ? 600 : 500, inkColor, Qt::AlignCenter);
        // With "countdown_only" the rail keeps the names and drops the row of clock times.
        if (s.displayMode != QLatin1String("countdown_only"))
            ink(column.translated(0, 16), iosWithoutDayHalf(prayer.time), 12, 600, inkColor, Qt::AlignCenter);
    }
}

// The frame is 360 by 170 and the margins leave 328 by 144. The header and timer fill the upper
// part, a hairline crosses 64 units into that area, and the rail gets the 72 units that remain
// from 72 down.
void iosPaintMedium(PreviewCanvas& c, const IosPreviewState& s, const QRectF& r)
{
    const IosPrayerInk ink(c, s.kind);
    const QRectF in = r.adjusted(16, 14, -16, -12);
    const QFont tagFont = PreviewCanvas::latin(9, 700);
    // The tag grows with its text: 12 extra units give 6 of padding on either side once the text
    // is centred.
    const QRectF tag(in.left(), in.top(), PreviewCanvas::width(QStringLiteral("NEXT"), tagFont) + 12, 16);
    Painting::roundedBox(c.painter, tag, 8, ColorUtils::withAlpha(s.accent, 0.3));
    c.text(tag, QStringLiteral("NEXT"), tagFont, Qt::white, Qt::AlignCenter);
    ink(QRectF(in.left(), in.top() + 20, 80, 30), QStringLiteral("ASR"), 22, 700);
    // Placed by the measured width of "ASR", so the size and weight passed here must match the
    // ones it is drawn with one statement earlier.
    ink(QRectF(in.left() + 6 + IosPrayerInk::width(s.kind, QStringLiteral("ASR"), 22, 700), in.top() + 26, 60, 22),
        kIosArabicAsr, 13, 400, onWorld(0.8));
    iosPaintNextTimer(c, s, QRectF(in.center().x(), in.top(), in.width() / 2, 58));
    iosHairline(c.painter, in.left(), in.top() + 64, in.width());
    iosPaintRail(c, s, QRectF(in.left(), in.top() + 72, in.width(), in.bottom() - in.top() - 72));
}

// Serves both the medium and the large frame. A running y moves down past the header and the
// optional countdown block, and the prayer rows start wherever it ends up. The sunrise row and the
// countdown need the large frame as well as their own switch.
void iosPaintAllPrayers(PreviewCanvas& c, const IosPreviewState& s, const QRectF& r)
{
    const IosPrayerInk ink(c, s.kind);
    const QRectF in = r.adjusted(16, 14, -16, -12);
    const double headerSize = s.large ? 11 : 10;
    ink(QRectF(in.left(), in.top(), in.width() * 0.75, 16),
        s.large ? QStringLiteral("28 SHAWWAL 1447 · 16 APR 2026") : QStringLiteral("28 SHAWWAL 1447 · 16 APR"),
        headerSize, 600, onWorld(0.8));
    ink(QRectF(in.left() + in.width() * 0.75, in.top(), in.width() * 0.25, 16), QStringLiteral("Colombo"), headerSize,
        500, onWorld(0.8), Qt::AlignRight | Qt::AlignVCenter);
    double y = in.top() + 22;
    iosHairline(c.painter, in.left(), y, in.width());
    y += 6;
    if (s.large && s.showLargeCountdown) {
        ink(QRectF(in.left(), y, 120, 14), QStringLiteral("UP NEXT"), 10, 600, onWorld(0.7));
        ink(QRectF(in.left(), y + 14, 60, 30), QStringLiteral("Asr"), 24, 700);
        ink(QRectF(in.left() + 8 + IosPrayerInk::width(s.kind, QStringLiteral("Asr"), 24, 700), y + 20, 60, 22),
            kIosArabicAsr, 14, 400, onWorld(0.8));
        ink(QRectF(in.center().x(), y + 2, in.width() / 2, 30), QStringLiteral("2:00:00"), 24, 700, s.accent,
            Qt::AlignRight | Qt::AlignVCenter);
        ink(QRectF(in.center().x(), y + 30, in.width() / 2, 16), QStringLiteral("3:24 PM"), 11, 500, onWorld(0.8),
            Qt::AlignRight | Qt::AlignVCenter);
        // The block occupies 52 units, and the hairline with its gap adds 6. In the large frame
        // the rows then start at 100 instead of 42.
        y += 52;
        iosHairline(c.painter, in.left(), y, in.width());
        y += 6;
    }
    // Holds positions in the sample list, not row numbers, so the tests for next and past below
    // stay right whether or not Sunrise is inserted as the second row.
    QList<int> rows{0, 2, 3, 4, 5};
    if (s.large && s.showSunrise)
        rows.insert(1, 1);
    // The large frame shares out the height that is left: with countdown and sunrise, (364 - 100)
    // / 6 gives 44 per row, and without either, (364 - 42) / 5 gives 64.4. The medium frame uses
    // fixed rows, and five of 23 end at 157, just inside the bottom edge at 158.
    const double rowHeight = s.large ? (in.bottom() - y) / rows.size() : 23;
    const double nameSize = s.large ? 15 : 12.5;
    for (int i = 0; i < rows.size(); ++i) {
        const int index = rows[i];
        const IosSamplePrayer& prayer = kIosSamplePrayers[index];
        const QRectF row(in.left(), y + i * rowHeight, in.width(), rowHeight);
        const bool next = index == 3;
        const bool past = index < 3;
        QColor nameInk = onWorld(0.78);
        QColor timeInk = onWorld(0.62);
        // The next prayer is tested before the past ones and takes the accent in both columns.
        // Past rows keep the normal ink unless dimming is switched on.
        if (next) {
            Painting::roundedBox(c.painter, row.adjusted(-6, 1, 6, -1), 8, ColorUtils::withAlpha(s.accent, 0.16));
            nameInk = timeInk = s.accent;
        } else if (past && s.dimPast) {
            nameInk = timeInk = onWorld(0.34);
        }
        const int weight = next ? 600 : 400;
        const QString name = QString::fromLatin1(prayer.name);
        double x = row.left();
        // Fajr alone carries the tick, although Sunrise and Dhuhr also count as past. Its name
        // moves 14 units to the right to make room.
        if (index == 0) {
            iosCheckMark(c.painter, QPointF(x + 5, row.center().y()), 7, s.accent, 1.6);
            x += 14;
        }
        ink(QRectF(x, row.top(), row.width() / 2, row.height()), name, nameSize, weight, nameInk);
        if (next) {
            // The offset is measured from the row's left edge, which works because the next row
            // has no tick in front of its name.
            ink(QRectF(x + 6 + IosPrayerInk::width(s.kind, name, nameSize, weight), row.top(), 60, row.height()),
                kIosArabicAsr, nameSize - 2, 400, s.accent);
        }
        ink(QRectF(row.center().x(), row.top(), row.width() / 2, row.height()), QString::fromLatin1(prayer.time),
            nameSize, weight, timeInk, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Lists all six entries, Sunrise included, whatever the sunrise choice says. The height works out
// as (160 - 34) / 6, or 21 units a row.
void iosPaintSchedule(PreviewCanvas& c, const IosPreviewState& s, const QRectF& r)
{
    const IosPrayerInk ink(c, s.kind);
    const QRectF in = r.adjusted(12, 12, -12, -10);
    ink(QRectF(in.left(), in.top(), in.width() * 0.6, 14), QStringLiteral("28 SHAWWAL"), 10, 700, onWorld(0.85));
    ink(QRectF(in.left() + in.width() * 0.6, in.top(), in.width() * 0.4, 14), QStringLiteral("16 APR"), 10, 500,
        onWorld(0.7), Qt::AlignRight | Qt::AlignVCenter);
    iosHairline(c.painter, in.left(), in.top() + 18, in.width());
    const double top = in.top() + 22;
    const double rowHeight = (in.bottom() - top) / 6;
    for (int i = 0; i < 6; ++i) {
        const QRectF row(in.left(), top + i * rowHeight, in.width(), rowHeight);
        const bool next = i == 3;
        if (next)
            Painting::roundedBox(c.painter, row.adjusted(-4, 0.5, 4, -0.5), 7, ColorUtils::withAlpha(s.accent, 0.24),
                onWorld(0.5), 0.8);
        const QColor inkColor = next ? Qt::white : onWorld(0.8);
        const int weight = next ? 700 : 400;
        // Name and time share one row box and are aligned to opposite sides. The insets of 4 bring
        // both back to the header's edges' inner side, within the highlight that sticks out by 4.
        ink(row.adjusted(4, 0, 0, 0), QString::fromLatin1(kIosSamplePrayers[i].name), 11.5, weight, inkColor);
        ink(row.adjusted(0, 0, -4, 0), iosWithoutDayHalf(kIosSamplePrayers[i].time), 11.5, weight, inkColor,
            Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Handles the kinds that show texts instead of prayer times. The Hijri date and the dua return
// early, so any other content kind reaching this point is drawn as a name of Allah.
void iosPaintContent(PreviewCanvas& c, const IosPreviewState& s, const QRectF& r)
{
    const bool hijri = s.kind == QLatin1String("ios_hijri_date");
    if (hijri)
        c.vertical(r, 0, {QColor::fromRgba(0xFF1A1F45), QColor::fromRgba(0xFF3B3172), QColor::fromRgba(0xFF5B4B8A)});
    else
        c.vertical(r, 0, {QColor::fromRgba(0xFF10131C), QColor::fromRgba(0xFF1F2A44), QColor::fromRgba(0xFF3D4A6B)});
    const QRectF in = r.adjusted(16, 14, -16, -14);
    if (hijri) {
        // A faint oversized word behind the date, drawn first so that the readable text lies on
        // top. Its box runs 10 units past the right edge, where the clip set by the frame painter
        // cuts it off.
        c.text(QRectF(r.left(), r.top() + 50, r.width() + 10, 140), QStringLiteral("شوال"), PreviewCanvas::kufi(84),
            onWorld(0.07), Qt::AlignRight | Qt::AlignBottom);
        c.text(QRectF(in.left(), in.top(), in.width(), 14), QStringLiteral("ISLAMIC CALENDAR"),
            PreviewCanvas::latin(9, 600, 0.8), onWorld(0.7));
        // From here the lines are placed from the bottom edge upwards, so they keep their distance
        // to it if the frame height changes.
        c.text(QRectF(in.left(), in.bottom() - 98, in.width(), 44), QStringLiteral("28"), PreviewCanvas::latin(36, 700),
            Qt::white);
        c.text(QRectF(in.left(), in.bottom() - 56, in.width(), 20), QStringLiteral("Shawwal"),
            PreviewCanvas::latin(15, 600), Qt::white);
        c.text(QRectF(in.left(), in.bottom() - 36, in.width(), 16), QStringLiteral("1447 AH"), PreviewCanvas::latin(11),
            onWorld(0.8));
        c.text(QRectF(in.left(), in.bottom() - 18, in.width(), 16), QStringLiteral("Thu, 16 Apr 2026"),
            PreviewCanvas::latin(10), onWorld(0.65));
        return;
    }
    if (s.kind == QLatin1String("ios_daily_dua")) {
        c.text(QRectF(in.left(), in.top(), in.width(), 14), QStringLiteral("DAILY DUA"), PreviewCanvas::latin(10, 600, 0.8),
            onWorld(0.7));
        const double arabicSize = s.large ? 22 : 18;
        const QFont arabic = PreviewCanvas::amiri(arabicSize, 700);
        const double arabicHeight = QFontMetricsF(arabic).lineSpacing() * 2;
        // AlignAbsolute makes right mean the right-hand edge; without it Qt may swap left and
        // right for right-to-left text.
        c.paragraph(QRectF(in.left(), in.top() + 22, in.width(), arabicHeight),
            QStringLiteral("اللَّهُمَّ بِكَ أَصْبَحْنَا"), arabic, Qt::white, 2, Qt::AlignRight | Qt::AlignAbsolute);
        const QFont body = PreviewCanvas::latin(s.large ? 13 : 11);
        // The body begins 8 units below a single Arabic line although the paragraph above may take
        // two. The Arabic sample therefore has to fit on one line, or it would run into the body.
        const double bodyTop = in.top() + 22 + QFontMetricsF(arabic).lineSpacing() + 8;
        c.paragraph(QRectF(in.left(), bodyTop, in.width(), in.bottom() - bodyTop),
            QStringLiteral("O Allah, by Your grace we have reached the morning."), body, onWorld(0.85),
            s.large ? 12 : 4);
        return;
    }
    // The names are bound by position, so they must follow the order of the array: Arabic,
    // transliteration, meaning.
    const auto [arabic, transliteration, meaning] = IosWidgetPreview::nameSample(s.sampleIndex);
    // The % operator keeps the sign of a negative index, hence the added 3: -1 gives -1, then 2,
    // and the label reads "3/99".
    const int position = ((s.sampleIndex % 3) + 3) % 3;
    c.text(QRectF(in.left(), in.top() - 2, in.width(), 14), QStringLiteral("%1/99").arg(position + 1),
        PreviewCanvas::latin(9, 500), onWorld(0.7), Qt::AlignRight | Qt::AlignVCenter);
    c.text(QRectF(in.left(), in.top() + 12, in.width(), 44), arabic, PreviewCanvas::kufi(26, 700),
        QColor::fromRgba(0xFFD4AF37), Qt::AlignCenter);
    c.text(QRectF(in.left(), in.top() + 58, in.width(), 20), transliteration, PreviewCanvas::latin(13, 600), Qt::white,
        Qt::AlignCenter);
    c.paragraph(QRectF(in.left(), in.top() + 78, in.width(), 30), meaning, PreviewCanvas::latin(10), onWorld(0.7), 2,
        Qt::AlignHCenter);
    // These arrows are only paint. The tap targets laid over them are positioned separately in
    // _placeArrows, so moving one means moving the other.
    const QRectF arrows(in.left(), in.bottom() - 22, in.width(), 24);
    c.text(arrows, QStringLiteral("‹"), PreviewCanvas::latin(22), onWorld(0.7), Qt::AlignLeft | Qt::AlignVCenter);
    c.text(arrows, QStringLiteral("›"), PreviewCanvas::latin(22), onWorld(0.7), Qt::AlignRight | Qt::AlignVCenter);
}

// The panel the preview sits on: a diagonal slate gradient with rounded corners.
class IosPreviewPanel final : public QWidget {
public:
    // The corners outside the rounded gradient are left unpainted, and this attribute lets the
    // background show there.
    IosPreviewPanel() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        PreviewCanvas(p).diagonal(QRectF(rect()), 20, {QColor::fromRgba(0xFF526278), QColor::fromRgba(0xFF272D3D)});
    }
};

// An invisible tap target over a painted arrow.
class IosNameArrow final : public TapArea {
public:
    IosNameArrow(const QString& label, std::function<void()> onTap, QWidget* parent)
        : TapArea(std::move(onTap), parent)
    {
        // The glyph is painted by the preview underneath, so this name is how assistive technology
        // can tell the two targets apart.
        setAccessibleName(label);
    }
};

} // namespace

namespace IosWidgetAppearance {

// The order here is the order of the chips in the accent selector. A new id also needs its own
// branch in accent(), or it falls through to green.
const QStringList& accentIds()
{
    static const QStringList ids{QStringLiteral("theme"), QStringLiteral("white"), QStringLiteral("brown"),
        QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("purple"), QStringLiteral("orange")};
    return ids;
}

// "theme" hands back the colour passed in. Green has no test of its own: it is the final return,
// so an unknown or empty id becomes green too.
QColor accent(const QString& id, const QColor& appAccent)
{
    if (id == QLatin1String("theme"))
        return appAccent;
    if (id == QLatin1String("white"))
        return QColor::fromRgbF(1, 1, 1);
    if (id == QLatin1String("brown"))
        return QColor::fromRgbF(0.55f, 0.45f, 0.33f);
    if (id == QLatin1String("blue"))
        return QColor::fromRgbF(0.2f, 0.53f, 0.86f);
    if (id == QLatin1String("purple"))
        return QColor::fromRgbF(0.56f, 0.27f, 0.68f);
    if (id == QLatin1String("orange"))
        return QColor::fromRgbF(0.9f, 0.49f, 0.14f);
    return QColor::fromRgbF(0.2f, 0.72f, 0.48f);
}

// Apart from "theme", the label is the id with its first letter raised: "blue" becomes "Blue". An
// empty id stays empty.
QString chipLabel(const QString& id)
{
    if (id == QLatin1String("theme"))
        return QStringLiteral("Match app theme");
    return id.isEmpty() ? id : id.left(1).toUpper() + id.mid(1);
}

// Decides three things at once: which painter runs, which caption the gallery shows, and whether
// the action button finishes or saves. A kind added here needs a branch in iosPaintContent as
// well.
bool isContent(const QString& kind)
{
    return kind == QLatin1String("ios_hijri_date") || kind == QLatin1String("ios_daily_dua")
        || kind == QLatin1String("ios_names_of_allah");
}

} // namespace IosWidgetAppearance

namespace DhuhrSkyPainter {

// Starts from the shared Dhuhr scene and overrides the sun's place, the darkness and the moon, so
// the preview looks the same at any hour.
void paint(QPainter& painter, const QSizeF& size)
{
    SkyScene noon = skySceneFor(QStringLiteral("Dhuhr"));
    noon.arcPosition = 73.0 / 130.0;
    noon.nightness = 0;
    noon.moon = false;
    SkyLayer::paintSky(painter, size, noon);
    // The veil must come after the sky. It darkens from 8.5 percent black at the top to 34 percent
    // at the bottom, which keeps the light text readable.
    QLinearGradient veil(0, 0, 0, size.height());
    veil.setColorAt(0, ColorUtils::withAlpha(Qt::black, 0.085));
    veil.setColorAt(0.45, ColorUtils::withAlpha(Qt::black, 0.187));
    veil.setColorAt(1, ColorUtils::withAlpha(Qt::black, 0.34));
    painter.fillRect(QRectF(QPointF(0, 0), size), veil);
}

} // namespace DhuhrSkyPainter

// Both arrows are children of the preview, which makes the captured `this` valid for as long as
// they exist. Without a step callback a tap does nothing.
IosWidgetPreview::IosWidgetPreview(IosPreviewState state, std::function<void(int)> onStep, QWidget* parent)
    : QWidget(parent)
    , _state(std::move(state))
    , _onStep(std::move(onStep))
    , _previous(new IosNameArrow(QStringLiteral("Previous name"), [this] { if (_onStep) _onStep(-1); }, this))
    , _next(new IosNameArrow(QStringLiteral("Next name"), [this] { if (_onStep) _onStep(1); }, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Layouts ask for heightForWidth only when the size policy carries this flag; without it a
    // narrowed preview would keep its full height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Widget preview"));
    _placeArrows();
}

// The arrows are placed again on each change, because a new kind can show, hide or move them
// without the widget being resized, in which case no resize event would do it.
void IosWidgetPreview::setState(const IosPreviewState& state)
{
    // Compared before the state is overwritten; afterwards both sides would be equal and the
    // layout would not hear of a new size.
    const bool resized = frameSize(state) != frameSize(_state);
    _state = state;
    if (resized)
        updateGeometry();
    _placeArrows();
    update();
}

// The one source of the logical size: 170 by 170 for the narrow kinds, 360 by 170 for the wide
// ones and 360 by 376 for the two that have a large form. The large flag has no effect on other
// kinds, and an unknown kind is treated as wide.
QSizeF IosWidgetPreview::frameSize(const IosPreviewState& s)
{
    static const QStringList narrow{QStringLiteral("ios_next_prayer"), QStringLiteral("ios_prayer_schedule"),
        QStringLiteral("ios_hijri_date"), QStringLiteral("ios_names_of_allah")};
    const double width = narrow.contains(s.kind) ? 170 : 360;
    const bool tall = s.large && (s.kind == QLatin1String("ios_all_prayers") || s.kind == QLatin1String("ios_daily_dua"));
    return {width, tall ? 376.0 : 170.0};
}

// Accepts any index and wraps it in both directions: 4 gives Ar-Raheem and -1 gives Al-Malik.
std::array<QString, 3> IosWidgetPreview::nameSample(int index)
{
    static const std::array<std::array<QString, 3>, 3> samples{{
        {QStringLiteral("الرَّحْمَنُ"), QStringLiteral("Ar-Rahman"), QStringLiteral("The Most Gracious")},
        {QStringLiteral("الرَّحِيمُ"), QStringLiteral("Ar-Raheem"), QStringLiteral("The Most Merciful")},
        {QStringLiteral("الْمَلِكُ"), QStringLiteral("Al-Malik"), QStringLiteral("The King")},
    }};
    return samples[static_cast<std::size_t>(((index % 3) + 3) % 3)];
}

// Paints at logical size from the origin, so the caller sets position and scale on the painter
// beforehand. The clip keeps the sky, gradients and oversized text within the rounded corners, and
// the save and restore keep it from leaking to the caller. A kind that matches no branch gets the
// sky without content.
void IosWidgetPreview::paintFrame(QPainter& painter, const IosPreviewState& s, QList<PreviewInk>* inks)
{
    const QSizeF size = frameSize(s);
    const QRectF r(QPointF(0, 0), size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath clip;
    clip.addRoundedRect(r, 26, 26);
    painter.setClipPath(clip);
    PreviewCanvas c(painter, inks);
    if (IosWidgetAppearance::isContent(s.kind)) {
        iosPaintContent(c, s, r);
    } else if (s.kind == QLatin1String("ios_prayer_schedule")) {
        // The gradient is slightly translucent, so what lies behind the frame shines through. The
        // outline follows as a separate box with a transparent fill.
        c.diagonal(r, 26, {ColorUtils::withAlpha(QColor::fromRgba(0xFF1C293A), 0.84),
                              ColorUtils::withAlpha(QColor::fromRgba(0xFF0C1423), 0.92)});
        Painting::roundedBox(painter, r, 26, Qt::transparent, onWorld(0.18), 1);
        iosPaintSchedule(c, s, r);
    } else {
        DhuhrSkyPainter::paint(painter, size);
        if (s.kind == QLatin1String("ios_next_prayer"))
            iosPaintSmall(c, s, r);
        else if (s.kind == QLatin1String("ios_next_prayer_medium"))
            iosPaintMedium(c, s, r);
        else if (s.kind == QLatin1String("ios_all_prayers"))
            iosPaintAllPrayers(c, s, r);
    }
    painter.restore();
}

// Shrinks the frame to fit but does not enlarge it: a 360 wide frame in 180 gives 0.5, and in 500
// it stays at 1.
double IosWidgetPreview::_scale() const
{
    const QSizeF frame = frameSize(_state);
    return qMin(1.0, width() / frame.width());
}

// Uses the same rule as _scale(), but with the width the layout proposes rather than the current
// one. A wide frame offered 200 needs 94.4 and gets 95; rounding up keeps the bottom edge from
// being cut.
int IosWidgetPreview::heightForWidth(int width) const
{
    const QSizeF frame = frameSize(_state);
    return qCeil(frame.height() * qMin(1.0, width / frame.width()));
}

QSize IosWidgetPreview::sizeHint() const
{
    const QSizeF frame = frameSize(_state);
    return frame.toSize();
}

void IosWidgetPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double scale = _scale();
    const QSizeF frame = frameSize(_state) * scale;
    // The shift comes before the scaling so that it is measured in widget units. A 170 wide frame
    // in a widget 400 wide starts at 115.
    painter.translate((width() - frame.width()) / 2, 0);
    painter.scale(scale, scale);
    paintFrame(painter, _state);
}

// A new width changes both the scale and the centring, so the tap targets have to follow the
// painted arrows.
void IosWidgetPreview::resizeEvent(QResizeEvent*) { _placeArrows(); }

// Maps frame coordinates to the widget with the same scale and centring as paintEvent; if the two
// differ, taps miss the arrows. For example, in a widget 400 wide the next arrow's box moves from
// 124 to 239.
void IosWidgetPreview::_placeArrows()
{
    const bool names = _state.kind == QLatin1String("ios_names_of_allah");
    _previous->setVisible(names);
    _next->setVisible(names);
    if (!names)
        return;
    const double scale = _scale();
    const QSizeF frame = frameSize(_state);
    const double left = (width() - frame.width() * scale) / 2;
    const QRectF previous(10, frame.height() - 44, 36, 34);
    const QRectF next(frame.width() - 46, frame.height() - 44, 36, 34);
    const auto place = [&](QWidget* target, const QRectF& box) {
        target->setGeometry(QRectF(left + box.left() * scale, box.top() * scale, box.width() * scale,
            box.height() * scale).toRect());
    };
    place(_previous, previous);
    place(_next, next);
}

// The size chips exist just for the kinds that offer sizes, and the rest of the class tests the
// pointer. The refresh comes last because it needs the preview and the empty chip row to be in
// place.
IosWidgetPreviewGallery::IosWidgetPreviewGallery(const QString& kind, QWidget* parent)
    : QWidget(parent)
    , _kind(kind)
{
    _state.kind = kind;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (offersSizes(kind)) {
        _sizeChips = new QWidget;
        new QHBoxLayout(_sizeChips);
        _sizeChips->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(_sizeChips);
    }
    auto* panel = new IosPreviewPanel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(20, 20, 20, 20);
    // The preview does not change its own sample: it reports a step of -1 or 1 and receives the
    // new state back through the refresh.
    _preview = new IosWidgetPreview(_state, [this](int delta) { step(delta); });
    panelLayout->addWidget(_preview);
    column->addWidget(panel);
    QList<QLabel*> notes;
    for (const QString& caption : captions(kind)) {
        QLabel* label = StyledText::label(caption, AppTypography::_base(400, 12), {}, QStringLiteral("galleryCaption"), true);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
        notes << label;
    }
    // Reads the colours at the moment it runs, so the same function serves for the first colouring
    // and for theme changes. The labels are captured as pointers and stay children of this widget.
    const auto recolour = [this, notes] {
        for (QLabel* note : notes)
            StyledText::apply(note, AppTypography::_base(400, 12), ThemeProvider::of(this)->colors().textSecondary);
    };
    new ThemeBinding(this, recolour);
    recolour();
    _refresh();
}

// Takes the accent as a finished colour, not an id. The size and the shown sample are kept apart
// from these choices, so they survive the call.
void IosWidgetPreviewGallery::setChoices(const QColor& accent, const QString& displayMode, bool showSunrise,
    bool dimPast, bool showLargeCountdown)
{
    _state.accent = accent;
    _state.displayMode = displayMode;
    _state.showSunrise = showSunrise;
    _state.dimPast = dimPast;
    _state.showLargeCountdown = showLargeCountdown;
    _refresh();
}

void IosWidgetPreviewGallery::setLarge(bool large)
{
    _large = large;
    _refresh();
}

// Wraps in both directions: from the first sample, a step of -1 gives -1, then 2, which is the
// last one.
void IosWidgetPreviewGallery::step(int step)
{
    _sampleIndex = (((_sampleIndex + step) % 3) + 3) % 3;
    _refresh();
}

QStringList IosWidgetPreviewGallery::captions(const QString& kind)
{
    QStringList answer;
    // This test has to come before the content test, which is also true for the names and would
    // give them the general caption.
    if (kind == QLatin1String("ios_names_of_allah"))
        answer << QStringLiteral("Sample names. Browse on the widget with iOS 17+; older versions update daily.");
    else if (IosWidgetAppearance::isContent(kind))
        answer << QStringLiteral("Sample content. The actual widget updates from Velunor.");
    else if (kind == QLatin1String("ios_prayer_schedule"))
        answer << QStringLiteral("Sample smoked-glass appearance. iOS supplies its own glass when you choose Clear on "
                                 "the Home Screen.");
    else
        answer << QStringLiteral("Sample data · Dhuhr sky. The real sky changes through the day.");
    // Separate from the chain above, so this kind gets a second caption in addition to the sky
    // one.
    if (kind == QLatin1String("ios_all_prayers"))
        answer << QStringLiteral("Sunrise and countdown apply to Large only. Choose the actual size in the iOS widget "
                                 "gallery.");
    return answer;
}

// Must name the same kinds that frameSize() lets grow tall; otherwise the chips would appear
// without changing the frame, or a large frame could not be chosen.
bool IosWidgetPreviewGallery::offersSizes(const QString& kind)
{
    return kind == QLatin1String("ios_all_prayers") || kind == QLatin1String("ios_daily_dua");
}

// Size and sample live in their own fields and are copied into the state here, so a setter changes
// its field and then calls this. The chips are rebuilt because each one has its selected look
// fixed at construction.
void IosWidgetPreviewGallery::_refresh()
{
    _state.large = _large;
    _state.sampleIndex = _sampleIndex;
    _preview->setState(_state);
    if (_sizeChips) {
        QLayout* row = _sizeChips->layout();
        // The chip that was chosen is still handling its click: let it go later.
        while (QLayoutItem* item = row->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                // Taking an item out of the layout leaves its widget a visible child, so the old
                // chip is hidden at once instead of lingering under the new ones until it is
                // deleted.
                old->hide();
                old->deleteLater();
            }
            // takeAt() hands the item over to the caller. The stretch at the end of the row is
            // such an item too, but has no widget.
            delete item;
        }
        row->addWidget(new WidgetChoiceChip(QStringLiteral("Medium"), !_large, [this] { setLarge(false); }));
        row->addWidget(new WidgetChoiceChip(QStringLiteral("Large"), _large, [this] { setLarge(true); }));
        // Keeps the chips to the left. The loop above removes the stretch along with the chips, so
        // it is added on each pass; the cast holds because the constructor gives the row a
        // QHBoxLayout.
        static_cast<QHBoxLayout*>(row)->addStretch();
    }
}

// The highlight is settled when the chips are built. A tap reports the id through onChanged, which
// must be set, and leaves the chips as they are, so showing the new choice takes a selector built
// with the new id.
IosWidgetAccentSelector::IosWidgetAccentSelector(const QString& selectedId, const QColor& appAccent,
    std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent)
{
    auto* wrap = new WrapLayout(this, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString& id : IosWidgetAppearance::accentIds()) {
        wrap->addWidget(new WidgetChoiceChip(IosWidgetAppearance::chipLabel(id), id == selectedId,
            [onChanged, id] { onChanged(id); }, IosWidgetAppearance::accent(id, appAccent)));
    }
}

// Content kinds have nothing to save, so their button reads "Done" and runs onDone; the others run
// onSave. The callback that is not chosen is dropped. The button is created without a parent, so
// the caller has to place it in a layout or own it.
AppButton* IosWidgetAccessAction::create(const QString& kind, std::function<void()> onSave, std::function<void()> onDone)
{
    const bool content = IosWidgetAppearance::isContent(kind);
    auto* button = new AppButton(content ? QStringLiteral("Done") : QStringLiteral("Save Configuration"),
        content ? std::move(onDone) : std::move(onSave));
    button->setIcon(Glyph::named(QStringLiteral("check")));
    button->setFullWidth(true);
    return button;
}

// An invalid swatch colour means a chip without a colour dot. The size is fixed once at the end,
// after the label, selection and swatch that it depends on have been stored.
WidgetChoiceChip::WidgetChoiceChip(const QString& label, bool selected, std::function<void()> onChoose, QColor swatch,
    QWidget* parent)
    : QWidget(parent)
    , _label(label)
    , _selected(selected)
    , _onChoose(std::move(onChoose))
    , _swatch(std::move(swatch))
{
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

// Measures with the weight used for painting, since the selected label is bolder and usually
// wider. A text 50 wide needs 78 with the 14 of padding on either side, and 104 with an 18 wide
// swatch and its gap of 8.
QSize WidgetChoiceChip::sizeHint() const
{
    const double text = PreviewCanvas::width(_label, AppTypography::_base(_selected ? 600 : 500, 13).font());
    return {qCeil(text + (_swatch.isValid() ? 18 + 8 : 0) + 28), 34};
}

// A chip without a callback can be tapped without effect.
void WidgetChoiceChip::choose()
{
    if (_onChoose)
        _onChoose();
}

void WidgetChoiceChip::paintEvent(QPaintEvent*)
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half unit inset puts the one unit outline fully inside the widget, where its outer half
    // would otherwise be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Painting::roundedBox(p, box, box.height() / 2,
        _selected ? ColorUtils::withAlpha(colors.primary, 0.16) : colors.backgroundCard,
        _selected ? colors.primary : ColorUtils::withAlpha(colors.textTertiary, 0.4), 1);
    // The offsets repeat those in sizeHint(): 14 of padding, then 18 for the swatch and 8 for the
    // gap. Changing them in one place would clip the label or leave it off balance.
    double x = 14;
    if (_swatch.isValid()) {
        p.setBrush(_swatch);
        p.setPen(QPen(ColorUtils::withAlpha(colors.textTertiary, 0.6), 1));
        p.drawEllipse(QRectF(x, (height() - 18) / 2.0, 18, 18));
        x += 18 + 8;
    }
    p.setFont(AppTypography::_base(_selected ? 600 : 500, 13).font());
    p.setPen(_selected ? colors.primary : colors.textPrimary);
    p.drawText(QRectF(x, 0, width() - x - 14, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

void WidgetChoiceChip::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the chip cancels the choice, as with an ordinary button, and other mouse
    // buttons are ignored.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        choose();
}

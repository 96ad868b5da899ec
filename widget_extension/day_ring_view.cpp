/*
 * Paints a 24-hour dial whose coloured arcs are windows between prayer times, with a marker at the
 * entry's instant and the next prayer named in the centre. setEntry stores the entry, rewrites the
 * accessible description and asks for a repaint; paintEvent then works from the stored entry
 * through dayRingSegments, dayRingAngle and dayRingArcOpacity. Two clocks are in play: arcs and
 * marker follow the entry's date and so move when a new entry arrives, while the countdown reads
 * AppClock at each paint. The countdown row is registered as a live area.
 */
#include "widget_extension/day_ring_view.h"

#include "engine/app_clock.h"
#include "widget_extension/sky_scene.h"
#include "widget_extension/widget_look.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Taken off both ends of an arc, so two windows that touch are drawn 1.6 degrees apart, a little
// over six minutes on the dial.
constexpr double kArcGapDegrees = 0.8;
constexpr double kRingWidth = 9;
// Stands in for a missing sunrise: the dawn window then ends 75 minutes after the first prayer.
constexpr qint64 kDawnWithoutSunriseSeconds = 4500;

} // namespace

double dayRingAngle(const QDateTime& instant)
{
    // The clock reading, not the seconds since midnight: on the days the clocks change the
    // dial still has noon at the top and the marker where the clock's hand would be.
    const QTime clock = instant.toTimeZone(AppClock::zone()).time();
    // One day is one full turn, and the 90 puts midnight at the bottom. 18:00 is 64800 seconds, so
    // 270 + 90 = 360, the right-hand side. Results run from 90 to just under 450, so a difference
    // of two angles has to be reduced modulo 360.
    return clock.msecsSinceStartOfDay() / 1000.0 / 86400.0 * 360.0 + 90.0;
}

std::vector<DayRingSegment> dayRingSegments(const PrayerEntry& entry)
{
    const auto& prayers = entry.schedule.prayers;
    // The indexing below needs five prayers in the order of the day; with another count the dial
    // shows its bare track.
    if (prayers.size() != 5)
        return {};
    const QDateTime dayStart = prayers[0].time.toTimeZone(AppClock::zone()).date().startOfDay(AppClock::zone());
    // The next midnight, also on a day of 23 or 25 hours.
    const QDateTime dayEnd = prayers[0].time.toTimeZone(AppClock::zone()).date().addDays(1).startOfDay(AppClock::zone());
    const QDateTime dawnEnd = entry.schedule.sunrise ? *entry.schedule.sunrise : prayers[0].time.addSecs(kDawnWithoutSunriseSeconds);
    // No segment covers the time from dawnEnd to the second prayer, so the faint track shows
    // there. The night is cut at midnight into two pieces of one colour, because the dial shows a
    // single calendar day.
    return {
        {dayStart, prayers[0].time, 0x5866B8},
        {prayers[0].time, dawnEnd, 0xB07AA8},
        {prayers[1].time, prayers[2].time, 0x5BA3E6},
        {prayers[2].time, prayers[3].time, 0xE9B36A},
        {prayers[3].time, prayers[4].time, 0xE26D5A},
        {prayers[4].time, dayEnd, 0x5866B8},
    };
}

double dayRingArcOpacity(const DayRingSegment& segment, const QDateTime& now)
{
    // The end is tested first and counts as past, while the start counts as running. At the
    // instant where two windows touch, the earlier one is therefore faint and the later one full.
    if (segment.end <= now)
        return 0.38;
    if (segment.start <= now)
        return 1.0;
    return 0.72;
}

DayRingView::DayRingView(QWidget* parent) : WidgetView(parent), _entry(PrayerProvider::sample())
{
    setAccessibleName(QStringLiteral("Day Ring"));
    setEntry(_entry);
}

void DayRingView::setEntry(const PrayerEntry& entry)
{
    _entry = entry;
    const auto& next = _entry.moment.next;
    setAccessibleDescription(next ? QStringLiteral("Next prayer %1 at %2").arg(next->display, _entry.schedule.clockText(next->time))
                                  : QStringLiteral("—"));
    update();
}

void DayRingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPaintDevice* device = painter.device();
    // Done ahead of the early return further down, so an entry without a next prayer adds no live
    // area to this paint.
    clearLive();
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, widgetColor(0x16202E));
    background.setColorAt(1, widgetColor(0x0B110F));
    painter.fillRect(rect(), background);

    const double pad = WidgetLook::surfacePadding;
    const QRectF content = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    // The 6 keeps the marker's radius of 5.5 and the ring's half width of 4.5 inside the content;
    // the glow, 9.5 wide, runs into the padding.
    const double r = std::min(content.width(), content.height()) / 2 - 6;
    const QPointF c = content.center();
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(widgetColor(0xFFFFFF, 0.07), kRingWidth));
    painter.drawEllipse(circle);

    for (const DayRingSegment& segment : dayRingSegments(_entry)) {
        const double a = dayRingAngle(segment.start) + kArcGapDegrees;
        const double b = dayRingAngle(segment.end) - kArcGapDegrees;
        // fmod keeps the sign of its input, hence the second round. From 20:00 to midnight a is
        // 390.8 and b is 89.2; -301.6 becomes 58.4, the 60 degrees of four hours less both gaps.
        const double sweep = std::fmod(std::fmod(b - a, 360.0) + 360.0, 360.0);
        // Qt turns counter-clockwise; the dial's angles turn clockwise on screen.
        QPainterPath arc;
        arc.arcMoveTo(circle, -a);
        arc.arcTo(circle, -a, -sweep);
        QPen pen(widgetColor(segment.color, dayRingArcOpacity(segment, _entry.date)), kRingWidth, Qt::SolidLine, Qt::FlatCap,
            Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(arc, pen);
    }

    // The now marker with its glow.
    const double theta = dayRingAngle(_entry.date) * std::numbers::pi / 180.0;
    const QPointF marker(c.x() + r * std::cos(theta), c.y() + r * std::sin(theta));
    // The fade starts at 0.55 of 9.5, about 5.2, just under the edge of the white dot drawn on
    // top, so no ring of constant brightness shows around it.
    QRadialGradient glow(marker, 5.5 + 4);
    glow.setColorAt(0.55, widgetColor(0xFFFFFF, 0.7));
    glow.setColorAt(1, widgetColor(0xFFFFFF, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(marker, 9.5, 9.5);
    painter.setBrush(Qt::white);
    painter.drawEllipse(marker, 5.5, 5.5);

    // Centre: the next prayer, the countdown and its clock time.
    const double columnWidth = 1.35 * r;
    const auto& next = _entry.moment.next;
    const QFont nameFont = WidgetLook::font(device, WidgetLook::serifFamily(), 30);
    const QFont inFont = WidgetLook::font(device, WidgetLook::systemFamily(), 12);
    const QFont countdownFont = WidgetLook::font(device, WidgetLook::tabularFamily(), 12);
    const QFont timeFont = WidgetLook::font(device, WidgetLook::systemFamily(), 10, QFont::Medium);
    const double nameHeight = WidgetLook::lineHeight(device, nameFont);
    // Summed before anything is drawn so that the column can be centred as a whole; without a next
    // prayer the dash alone is centred.
    const double columnHeight = nameHeight
        + (next ? WidgetLook::lineHeight(device, inFont) + WidgetLook::lineHeight(device, timeFont) : 0);
    double y = c.y() - columnHeight / 2;
    const double left = c.x() - columnWidth / 2;
    WidgetLook::drawLine(painter, nameFont, next ? next->display : QStringLiteral("—"), {left, y}, columnWidth, Qt::white,
        0.6, Qt::AlignHCenter);
    y += nameHeight;
    if (!next)
        return;
    const QString in = QStringLiteral("in");
    const QString countdown = WidgetLook::countdownText(next->time, AppClock::now());
    const double inWidth = QFontMetricsF(inFont, const_cast<QPaintDevice*>(device)).horizontalAdvance(in);
    const double countdownWidth = QFontMetricsF(countdownFont, const_cast<QPaintDevice*>(device)).horizontalAdvance(countdown);
    // The two texts use different fonts, so each is measured and the pair is centred with a gap of
    // 3.
    const double rowLeft = c.x() - (inWidth + 3 + countdownWidth) / 2;
    const QColor soft = widgetColor(0xFFFFFF, 0.85);
    WidgetLook::drawLine(painter, inFont, in, {rowLeft, y}, inWidth + 1, soft);
    const QRectF countdownBox
        = WidgetLook::drawLine(painter, countdownFont, countdown, {rowLeft + inWidth + 3, y}, countdownWidth + 1, soft);
    // A shorter text next second is centred anew: the whole row is repainted.
    addLive(QRectF(c.x() - columnWidth / 2, countdownBox.top(), columnWidth, countdownBox.height()));
    y += WidgetLook::lineHeight(device, inFont);
    WidgetLook::drawLine(painter, timeFont, _entry.schedule.clockText(next->time), {left, y}, columnWidth,
        widgetColor(0xFFFFFF, 0.55), 1.0, Qt::AlignHCenter);
}

/*
 * Paints the Hijri date with a moon phase and, when there is one, a capsule naming the next event.
 * setEntry stores the entry, updates the accessible description and requests the repaint;
 * paintEvent reads the stored entry and leaves all loading to others. An empty day is the sign of
 * a missing date in both methods and leads to the same invitation text. Nothing here ticks, so the
 * view changes with a new entry, a new size or a switch between dark and light.
 */
#include "widget_extension/hijri_date_view.h"

#include "widget_extension/sky_scene.h"
#include "widget_extension/widget_look.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>

namespace {

QString hijriEmptyText() { return QStringLiteral("Open Velunor to load today’s Hijri date"); }

} // namespace

HijriDateView::HijriDateView(QWidget* parent) : WidgetView(parent), _entry(HijriProvider().placeholder())
{
    setAccessibleName(QStringLiteral("Hijri Date"));
    setEntry(_entry);
}

void HijriDateView::setEntry(const HijriEntry& entry)
{
    _entry = entry;
    const HijriInfo& h = _entry.hijri;
    setAccessibleDescription(h.day.isEmpty() ? hijriEmptyText() : QStringLiteral("%1 %2 %3").arg(h.day, h.month, h.year));
    update();
}

void HijriDateView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPaintDevice* device = painter.device();
    const HijriInfo& h = _entry.hijri;
    const bool dark = isDark();
    QColor primary = Qt::white;
    QColor secondary = widgetColor(0xFFFFFF, 0.7);
    QColor accent = widgetColor(0xE3C07E);
    // The dark look uses one fixed night scene whatever the hour, with the white and gold set
    // above; the light look replaces all three text colours from the palette.
    if (dark) {
        SkyBackground{SkyScene::named(QStringLiteral("Isha")), 0, false, false}.paintCached(painter, rect());
    } else {
        const WidgetPalette palette(false);
        primary = widgetColor(palette.text());
        secondary = widgetColor(palette.text2());
        accent = widgetColor(palette.highlight());
        QLinearGradient background(0, 0, 0, height());
        background.setColorAt(0, Qt::white);
        background.setColorAt(1, widgetColor(0xF4F1E9));
        painter.fillRect(rect(), background);
    }

    const double pad = WidgetLook::surfacePadding;
    const QRectF content = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    // This is the Gregorian date of the entry, with day and month names in the user's locale. The
    // line stops 28 short of the right edge: 24 for the moon and 4 of air.
    const QString header = QLocale().toString(_entry.date.date(), QStringLiteral("ddd d MMM")).toUpper();
    const QFont headerFont = WidgetLook::font(device, WidgetLook::systemFamily(), 9.5, QFont::DemiBold, 1.1);
    WidgetLook::drawLine(painter, headerFont, header, content.topLeft(), content.width() - 28, secondary);
    paintMoonPhase(painter, QRectF(content.right() - 24, content.top(), 24, 24), h.illumination, h.waxing,
        widgetColor(dark ? 0xF3EBD3 : 0xD9B26C), widgetColor(dark ? 0x2A3358 : 0xE7E1D2));
    double y = content.top() + 24;

    // The header and the moon are already painted and stay visible; the return skips the date
    // lines and the event capsule.
    if (h.day.isEmpty()) {
        painter.setFont(WidgetLook::font(device, WidgetLook::systemFamily(), 11));
        painter.setPen(secondary);
        painter.drawText(QRectF(content.left(), y, content.width(), content.bottom() - y),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, hijriEmptyText());
        return;
    }
    const QFont dayFont = WidgetLook::font(device, WidgetLook::tabularFamily(), 50, QFont::ExtraLight);
    // The large digits start 6 higher, and the same 6 comes off the advance, so y lands on the
    // bottom of the day's box. With y at 40 and a height of 60 the box runs from 34 to 94, and the
    // month starts at 94.
    y += WidgetLook::drawLine(painter, dayFont, h.day, {content.left(), y - 6}, content.width(), primary).height() - 6;
    y += WidgetLook::drawLine(painter, WidgetLook::font(device, WidgetLook::serifFamily(), 22), h.month,
        {content.left(), y}, content.width(), primary, 0.7)
             .height();
    const QString arabicLine = h.arabicLine();
    const QFont arabicFont = WidgetLook::font(device, WidgetLook::systemFamily(), 12);
    if (!arabicLine.isEmpty())
        WidgetLook::drawLine(painter, arabicFont, arabicLine, {content.left(), y}, content.width(), secondary);

    // The capsule hangs from the bottom edge and does not depend on y, so a missing Arabic line
    // does not move it.
    if (const auto event = h.eventLine()) {
        const QFont eventFont = WidgetLook::font(device, WidgetLook::systemFamily(), 9.5, QFont::DemiBold);
        const double textHeight = WidgetLook::lineHeight(device, eventFont);
        // The cap leaves room for 8 of padding on either side, so a long event title cannot push
        // the capsule past the content's width.
        const double textWidth = std::min(content.width() - 16, QFontMetricsF(eventFont, const_cast<QPaintDevice*>(device)).horizontalAdvance(*event));
        const QRectF capsule(content.left(), content.bottom() - textHeight - 6, textWidth + 16, textHeight + 6);
        painter.setPen(Qt::NoPen);
        // The accent's own colour is reused as a thin tint: 0.16 gives an alpha of 41 out of 255.
        painter.setBrush(QColor(accent.red(), accent.green(), accent.blue(), qRound((dark ? 0.16 : 0.1) * 255)));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        WidgetLook::drawLine(painter, eventFont, *event, {capsule.left() + 8, capsule.top() + 3}, textWidth + 1, accent, 0.8);
    }
}

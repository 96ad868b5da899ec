/*
 * Paints the next prayer widget in three sizes. NextPrayerBlock is the shared part, with heading,
 * prayer name, countdown and clock time; small shows it alone, medium adds a list panel, and large
 * puts it in a sky band above full rows and a footer. paintEvent reads the clock once, clears the
 * live areas and picks the layout, which then registers the rectangles whose text or bar changes
 * with time. Row states come from the entry's date instead, so highlights move when setEntry
 * brings a new entry.
 */
#include "widget_extension/next_prayer_view.h"

#include "engine/app_clock.h"
#include "widget_extension/hijri_info.h"
#include "widget_extension/sky_scene.h"
#include "widget_extension/widget_look.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr std::uint32_t kBlockPale = 0xE2E6F0;
constexpr std::uint32_t kGold = 0xE3C07E;
constexpr std::uint32_t kWarmGold = 0xF3D49B;
constexpr std::uint32_t kGreen = 0x5CC197;
// Also part of the block's bottom spacing and of the time-left panel's height, so a change here
// moves text as well.
constexpr double kBarHeight = 4;

const QColor kWhite(255, 255, 255);

QColor whiteAt(double opacity) { return widgetColor(0xFFFFFF, opacity); }

QString emptyTimesText() { return QStringLiteral("Open Velunor to load today’s times"); }

// The text is aligned to the bottom, so extra lines grow upwards from the lower edge of the box.
// Font and pen are restored for the caller.
double paintWrapped(QPainter& painter, const QFont& font, const QString& text, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF used = painter.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignBottom, text);
    painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignBottom, text);
    painter.restore();
    return used.height();
}

// A transparent outline means no pen at all, which leaves just the fill.
void paintRoundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& outline)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.setPen(outline.alpha() > 0 ? QPen(outline, 1) : QPen(Qt::NoPen));
    // A stroke of width 1 lies half on each side of its path, so the inset of 0.5 keeps it inside
    // rect: a row 24 high gets a path 23 high and an outline that ends on the row's edges.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void paintMarker(QPainter& painter, const PrayerRowStyle& style, const QPointF& centre, double dot, double check)
{
    // The checkmark wins over the dot and takes the text colour, because passed rows carry a
    // transparent marker. An upcoming row has neither, yet its text keeps the same indent as the
    // others.
    if (style.checkmark) {
        WidgetLook::paintSymbol(painter, WidgetLook::Symbol::checkmark, centre, check, style.text);
    } else if (style.marker.alpha() > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.marker);
        painter.drawEllipse(centre, dot / 2, dot / 2);
        painter.restore();
    }
}

} // namespace

// Medium shares the height of small, and large shares the width of medium. The last return serves
// a value outside the enumeration.
QSize widgetFamilySize(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small:
        return {170, 170};
    case WidgetFamily::medium:
        return {364, 170};
    case WidgetFamily::large:
        return {364, 382};
    }
    return {170, 170};
}

// The colours are fixed because the medium list lies on the sky in a dark translucent box, whether
// the desktop is dark or light. Upcoming leaves the switch and gets the plain style at the end.
PrayerRowStyle mediumRowStyle(RowState state)
{
    switch (state) {
    case RowState::passed:
        return {Qt::transparent, true, whiteAt(0.5), Qt::transparent, Qt::transparent, false};
    case RowState::current:
        return {widgetColor(kGreen), false, kWhite, whiteAt(0.08), Qt::transparent, true};
    case RowState::next:
        return {widgetColor(kGold), false, widgetColor(kWarmGold), widgetColor(kGold, 0.16), widgetColor(kGold, 0.55), true};
    case RowState::upcoming:
        break;
    }
    return {Qt::transparent, false, kWhite, Qt::transparent, Qt::transparent, false};
}

// The same four states as in the medium list, but these rows lie on the card, so the colours come
// from the palette and follow dark and light.
PrayerRowStyle largeRowStyle(RowState state, const WidgetPalette& palette)
{
    switch (state) {
    case RowState::passed:
        return {Qt::transparent, true, widgetColor(palette.text3()), Qt::transparent, Qt::transparent, false};
    case RowState::current:
        // The tint is white on a dark card and near black on a light one; at 0.06 it sets the row
        // apart in both.
        return {widgetColor(palette.positive()), false, widgetColor(palette.text()),
            widgetColor(palette.dark() ? 0xFFFFFF : 0x16201B, 0.06), Qt::transparent, true};
    case RowState::next:
        return {widgetColor(palette.highlight()), false, widgetColor(palette.highlight()),
            widgetColor(palette.highlight(), palette.dark() ? 0.10 : 0.09), widgetColor(palette.highlight()), true};
    case RowState::upcoming:
        break;
    }
    return {Qt::transparent, false, widgetColor(palette.text()), Qt::transparent, Qt::transparent, false};
}

// The caption is the one text of the block whose colour depends on the scene: dark blue where the
// horizon is light, pale otherwise.
QColor nextPrayerCaptionColour(const QString& scene)
{
    return widgetColor(SkyScene::named(scene).horizonIsLight() ? 0x173F6B : 0xE8ECF4);
}

// Spoken counterpart of paint, with the same test for a missing next prayer. It reads the entry
// alone; the block's sizes and bar flag play no part.
QString NextPrayerBlock::describe() const
{
    const auto& next = entry.moment.next;
    if (!next)
        return QStringLiteral("Velunor. ") + emptyTimesText();
    return QStringLiteral("Next prayer %1 at %2").arg(next->display, entry.schedule.clockText(next->time));
}

// Lays out from both ends: heading and name go down from the top, then bar, caption and countdown
// are stacked up from the bottom, and spare height falls between them. Returns the area that
// changes with time, or an empty rectangle when there is no next prayer.
QRectF NextPrayerBlock::paint(QPainter& painter, const QRectF& rect, const QDateTime& now) const
{
    const QPaintDevice* device = painter.device();
    const auto& next = entry.moment.next;
    double y = rect.top();
    y += WidgetLook::drawLine(painter, WidgetLook::font(device, WidgetLook::systemFamily(), 9.5, QFont::DemiBold, 1.2),
        QStringLiteral("NEXT PRAYER"), {rect.left(), y}, rect.width(), widgetColor(kBlockPale))
             .height();
    y += 2;

    // Name and Arabic name share one baseline.
    const QString name = next ? next->display : QStringLiteral("Velunor");
    // The lookup goes by the displayed name. If it gives an empty text, no width is reserved and
    // the second line is not drawn.
    const QString arabic = prayerArabic(name);
    const QFont nameFont = WidgetLook::font(device, WidgetLook::serifFamily(), 1.15 * nameSize);
    const QFont arabicFont = WidgetLook::font(device, WidgetLook::systemFamily(), 0.5 * nameSize);
    const QFontMetricsF arabicMetrics(arabicFont, const_cast<QPaintDevice*>(device));
    // Width for the Arabic name and its gap of 8 is set aside before the main name is drawn, but
    // the main name is given at least 20. With a nameSize of 30 the two fonts are 34.5 and 15.
    const double arabicWidth = arabic.isEmpty() ? 0 : arabicMetrics.horizontalAdvance(arabic) + 8;
    const QRectF nameBox = WidgetLook::drawLine(painter, nameFont, name, {rect.left(), y},
        std::max(20.0, rect.width() - arabicWidth), kWhite, 0.7);
    if (!arabic.isEmpty()) {
        // drawLine is given a top edge, so the shared baseline is found from the name's ascent,
        // and the Arabic font's smaller ascent is taken off again to get its top.
        const double baseline = nameBox.top() + QFontMetricsF(nameFont, const_cast<QPaintDevice*>(device)).ascent();
        WidgetLook::drawLine(painter, arabicFont, arabic, {nameBox.right() + 8, baseline - arabicMetrics.ascent()},
            rect.right() - nameBox.right() - 8, widgetColor(kBlockPale));
    }

    double bottom = rect.bottom();
    // Kept before bottom starts to move, so that the returned area reaches down over the bar.
    const double liveBottom = bottom;
    // The bar needs both ends of the window; without a next prayer the end is passed as nullopt.
    const auto fraction = WidgetLook::windowBarFraction(
        entry.moment.windowStart, next ? std::optional<QDateTime>(next->time) : std::nullopt, now);
    if (showBar && fraction) {
        WidgetLook::paintWindowBar(painter, QRectF(rect.left(), bottom - kBarHeight, rect.width(), kBarHeight), *fraction,
            whiteAt(0.19), widgetColor(kGold));
        // The bar and its gap take 12 from the bottom; when no bar is drawn, caption and countdown
        // sit that much lower.
        bottom -= kBarHeight + 8;
    }
    const QFont captionFont = WidgetLook::font(device, WidgetLook::systemFamily(), 11, QFont::Medium);
    // The invitation fills whatever is left between the name and the bottom. There is no countdown
    // to refresh, hence the empty rectangle.
    if (!next) {
        paintWrapped(painter, WidgetLook::font(device, WidgetLook::systemFamily(), 11), emptyTimesText(),
            QRectF(rect.left(), y, rect.width(), bottom - y), whiteAt(0.85));
        return {};
    }
    const double captionHeight = WidgetLook::lineHeight(device, captionFont);
    WidgetLook::drawLine(painter, captionFont, QStringLiteral("at ") + entry.schedule.clockText(next->time),
        {rect.left(), bottom - captionHeight}, rect.width(), nextPrayerCaptionColour(entry.moment.scene));
    bottom -= captionHeight + 1;
    const QFont countdownFont = WidgetLook::font(device, WidgetLook::tabularFamily(), countdownSize, QFont::Light);
    // With a bottom of 154, a bar, a caption 14 high and a countdown 30 high, the bar starts at
    // 150, the caption at 128 and the countdown at 97.
    const double countdownTop = bottom - WidgetLook::lineHeight(device, countdownFont);
    WidgetLook::drawLine(painter, countdownFont, WidgetLook::countdownText(next->time, now), {rect.left(), countdownTop},
        rect.width(), kWhite, 0.7);
    // One rectangle over countdown, caption and bar, from 97 to 154 in the numbers above. The
    // caption itself stands still but lies between the two moving parts.
    return QRectF(rect.left(), countdownTop, rect.width(), liveBottom - countdownTop);
}

// The sample entry gives the widget something to paint and to describe until the first real one is
// set.
NextPrayerWidgetView::NextPrayerWidgetView(WidgetFamily family, QWidget* parent)
    : WidgetView(parent), _family(family), _entry(PrayerProvider::sample())
{
    setAccessibleName(QStringLiteral("Next Prayer"));
    setEntry(_entry);
}

void NextPrayerWidgetView::setEntry(const PrayerEntry& entry)
{
    _entry = entry;
    // A temporary block is enough here; its sizes are placeholders for describe, which ignores
    // them.
    setAccessibleDescription(NextPrayerBlock{_entry, 30, 24, false}.describe());
    update();
}

void NextPrayerWidgetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One reading serves the whole paint, so countdown and bar cannot fall on different seconds.
    const QDateTime now = AppClock::now();
    // Must precede the layout functions, since each of them adds its areas anew.
    clearLive();
    switch (_family) {
    case WidgetFamily::small:
        paintSmall(painter, now);
        break;
    case WidgetFamily::medium:
        paintMedium(painter, now);
        break;
    case WidgetFamily::large:
        paintLarge(painter, now);
        break;
    }
}

void NextPrayerWidgetView::paintSmall(QPainter& painter, const QDateTime& now)
{
    SkyBackground{SkyScene::named(_entry.moment.scene), 0.82, true, false}.paintCached(painter, rect());
    const double pad = WidgetLook::surfacePadding;
    addLive(NextPrayerBlock{_entry, 30, 24, true}.paint(painter, QRectF(rect()).adjusted(pad, pad, -pad, -pad), now));
}

void NextPrayerWidgetView::paintMedium(QPainter& painter, const QDateTime& now)
{
    SkyBackground{SkyScene::named(_entry.moment.scene), 0.5, true, false}.paintCached(painter, rect());
    const double pad = WidgetLook::surfacePadding;
    const QRectF content = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    constexpr double panelWidth = 156;
    // The block gets what the panel leaves: the content's width less 156 for the panel and 14 for
    // the gap.
    addLive(NextPrayerBlock{_entry, 32, 26, true}.paint(
        painter, QRectF(content.left(), content.top(), content.width() - panelWidth - 14, content.height()), now));

    // The list panel: rows centred in a translucent box of fixed width.
    const auto& prayers = _entry.schedule.prayers;
    constexpr double rowHeight = 24;
    // Five prayers give 5 * 24 + 4 * 1 = 124, and the panel adds 5 above and below for 134. An
    // empty list is handled apart, because size() - 1 counts the gaps and makes no sense for zero
    // rows.
    const double listHeight = prayers.empty() ? 0 : prayers.size() * rowHeight + (prayers.size() - 1) * 1.0;
    const QRectF panel(content.right() - panelWidth, content.top(), panelWidth, listHeight + 10);
    paintRoundedBox(painter, panel, 13, QColor(0, 0, 0, qRound(0.24 * 255)), whiteAt(0.1));
    const QPaintDevice* device = painter.device();
    double y = panel.top() + 5;
    for (const PrayerTime& prayer : prayers) {
        const PrayerRowStyle style = mediumRowStyle(_entry.schedule.row(prayer, _entry.date));
        const QRectF row(panel.left() + 5, y, panelWidth - 10, rowHeight);
        paintRoundedBox(painter, row, 7, style.background, style.outline);
        paintMarker(painter, style, QPointF(row.left() + 8 + 5, row.center().y()), 6, 8);
        const QFont::Weight weight = style.emphasised ? QFont::DemiBold : QFont::Normal;
        const QFont nameFont = WidgetLook::font(device, WidgetLook::systemFamily(), 11.5, weight);
        const QFont timeFont = WidgetLook::font(device, WidgetLook::tabularFamily(), 11.5, weight);
        const double textTop = row.center().y() - WidgetLook::lineHeight(device, nameFont) / 2;
        // The row keeps 8 for the inset, 10 for the marker and 6 for the gap, then 8 at the right.
        // Of the row's 146 that leaves 114 for text.
        const double textLeft = row.left() + 8 + 10 + 6;
        const double textWidth = row.width() - 8 - 10 - 6 - 8;
        // Time and name share one strip: the time is aligned right across all of it, and the name
        // is held to 60 percent, about 68, so that a long one stays clear of the time.
        WidgetLook::drawLine(painter, timeFont, _entry.schedule.clockText(prayer.time), {textLeft, textTop}, textWidth,
            style.text, 1.0, Qt::AlignRight);
        WidgetLook::drawLine(painter, nameFont, prayer.display, {textLeft, textTop}, textWidth * 0.6, style.text);
        y += rowHeight + 1;
    }
}

void NextPrayerWidgetView::paintLarge(QPainter& painter, const QDateTime& now)
{
    const WidgetPalette palette(isDark());
    const SkyScene& scene = SkyScene::named(_entry.moment.scene);
    const QPaintDevice* device = painter.device();
    painter.fillRect(rect(), widgetColor(palette.card()));
    const double pad = WidgetLook::surfacePadding;
    const QRectF content = QRectF(rect()).adjusted(pad, pad, -pad, -pad);

    // Hero band: the sky with the block and the time-left panel.
    const QRectF hero(content.left(), content.top(), content.width(), 150);
    // The rounded clip must hold for the sky and everything in the band, and must be gone before
    // the rows below are painted; the restore after the block takes it off again.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(hero, 12, 12);
    painter.setClipPath(clip);
    SkyBackground{scene, 0.3, true, true}.paintCached(painter, hero);
    const QRectF heroContent = hero.adjusted(14, 14, -14, -14);
    // The block takes the whole band unless a time-left panel claims its right side.
    double blockWidth = heroContent.width();
    if (const auto& next = _entry.moment.next) {
        const QFont labelFont = WidgetLook::font(device, WidgetLook::systemFamily(), 8.5, QFont::DemiBold, 1.2);
        const QFont countdownFont = WidgetLook::font(device, WidgetLook::tabularFamily(), 20, QFont::Light);
        const QString countdown = WidgetLook::countdownText(next->time, now);
        // The panel is as wide as its widest content, but at least 96, the fixed length of the
        // bar.
        const double inner = std::max({96.0, QFontMetricsF(labelFont, const_cast<QPaintDevice*>(device)).horizontalAdvance(QStringLiteral("TIME LEFT")),
            QFontMetricsF(countdownFont, const_cast<QPaintDevice*>(device)).horizontalAdvance(countdown)});
        const double labelHeight = WidgetLook::lineHeight(device, labelFont);
        const double countdownHeight = WidgetLook::lineHeight(device, countdownFont);
        // The terms of the height repeat the steps y takes below, so both have to change together.
        // With a label 12 high and a countdown 26 high it comes to 9 + 12 + 4 + 26 + 4 + 4 + 9 =
        // 68.
        const QRectF panel(heroContent.right() - inner - 22, heroContent.top(), inner + 22,
            9 + labelHeight + 4 + countdownHeight + 4 + kBarHeight + 9);
        paintRoundedBox(painter, panel, 12, whiteAt(0.12), whiteAt(0.2));
        // The whole panel is live, since its countdown and bar both move.
        addLive(panel);
        double y = panel.top() + 9;
        WidgetLook::drawLine(painter, labelFont, QStringLiteral("TIME LEFT"), {panel.left() + 11, y}, inner, whiteAt(0.75));
        y += labelHeight + 4;
        WidgetLook::drawLine(painter, countdownFont, countdown, {panel.left() + 11, y}, inner, kWhite);
        y += countdownHeight + 4;
        if (const auto fraction = WidgetLook::windowBarFraction(_entry.moment.windowStart, next->time, now))
            WidgetLook::paintWindowBar(painter, QRectF(panel.left() + 11, y, 96, kBarHeight), *fraction, whiteAt(0.22),
                widgetColor(kGold));
        blockWidth = panel.left() - 8 - heroContent.left();
    }
    // The bar is switched off here because the panel carries it. The call also runs without a next
    // prayer, and then paints the invitation across the full width.
    addLive(NextPrayerBlock{_entry, 40, 26, false}.paint(
        painter, QRectF(heroContent.left(), heroContent.top(), blockWidth, heroContent.height()), now));
    painter.restore();

    // The day's prayers with their Arabic names.
    double y = hero.bottom() + 6;
    constexpr double rowHeight = 30;
    for (const PrayerTime& prayer : _entry.schedule.prayers) {
        // Kept in a variable because it picks the style and later decides on the "Now" badge.
        const RowState state = _entry.schedule.row(prayer, _entry.date);
        const PrayerRowStyle style = largeRowStyle(state, palette);
        const QRectF row(content.left(), y, content.width(), rowHeight);
        paintRoundedBox(painter, row, 8, style.background, style.outline);
        paintMarker(painter, style, QPointF(row.left() + 12 + 6, row.center().y()), 7, 9);
        const QFont::Weight weight = style.emphasised ? QFont::DemiBold : QFont::Normal;
        const QFont nameFont = WidgetLook::font(device, WidgetLook::systemFamily(), 12.5, weight);
        const double textTop = row.center().y() - WidgetLook::lineHeight(device, nameFont) / 2;
        // 12 for the inset, 12 for the marker's slot and 8 of gap; the marker above is centred in
        // that slot.
        double x = row.left() + 12 + 12 + 8;
        const QRectF nameBox = WidgetLook::drawLine(painter, nameFont, prayer.display, {x, textTop}, 110, style.text);
        // The Arabic name follows the end of the drawn name, not a fixed column, so its left edge
        // differs from row to row.
        x = nameBox.right() + 8;
        WidgetLook::drawLine(painter, WidgetLook::font(device, WidgetLook::systemFamily(), 12.5),
            prayerArabic(prayer.display), {x, textTop}, 90, widgetColor(palette.text3()));
        // The right side is laid out leftwards from here: first the time, measured so that it ends
        // 12 before the row's edge, then the badge 8 to its left.
        double right = row.right() - 12;
        const QFont timeFont = WidgetLook::font(device, WidgetLook::tabularFamily(), 12.5, weight);
        const QString time = _entry.schedule.clockText(prayer.time);
        const double timeWidth = QFontMetricsF(timeFont, const_cast<QPaintDevice*>(device)).horizontalAdvance(time);
        WidgetLook::drawLine(painter, timeFont, time, {right - timeWidth, textTop}, timeWidth + 1, style.text);
        right -= timeWidth + 8;
        if (state == RowState::current) {
            const QFont badgeFont = WidgetLook::font(device, WidgetLook::systemFamily(), 10, QFont::DemiBold);
            // The 14 is 7 of padding on either side of the text; half the height as radius rounds
            // the ends fully.
            const double badgeWidth = QFontMetricsF(badgeFont, const_cast<QPaintDevice*>(device)).horizontalAdvance(QStringLiteral("Now")) + 14;
            const double badgeHeight = WidgetLook::lineHeight(device, badgeFont) + 4;
            const QRectF badge(right - badgeWidth, row.center().y() - badgeHeight / 2, badgeWidth, badgeHeight);
            paintRoundedBox(painter, badge, badgeHeight / 2, widgetColor(palette.positive(), 0.14), Qt::transparent);
            WidgetLook::drawLine(painter, badgeFont, QStringLiteral("Now"), {badge.left() + 7, badge.top() + 2}, badgeWidth,
                widgetColor(palette.positive()));
        }
        y += rowHeight + 2;
    }

    // Divider and footer at the bottom.
    const QRectF footer(content.left() + 4, content.bottom() - 30, content.width() - 8, 30);
    painter.fillRect(QRectF(content.left(), footer.top() - 1, content.width(), 1),
        palette.dark() ? whiteAt(0.07) : widgetColor(0x16201B, 0.08));
    const QFont footerFont = WidgetLook::font(device, WidgetLook::systemFamily(), 11);
    const double textTop = footer.center().y() - WidgetLook::lineHeight(device, footerFont) / 2;
    const QColor text2 = widgetColor(palette.text2());
    const QColor text3 = widgetColor(palette.text3());
    double x = footer.left();
    // Draws one symbol with its text and moves x past both, so calls line up from left to right.
    // The symbol is placed by its centre, hence x + 6 for a width of 12, and 6 of space stays
    // behind the text for what follows.
    auto group = [&](WidgetLook::Symbol symbol, const QString& text, double lead) {
        x += lead;
        WidgetLook::paintSymbol(painter, symbol, QPointF(x + 6, footer.center().y()), 12, text3);
        x += 12 + 6;
        x = WidgetLook::drawLine(painter, footerFont, text, {x, textTop}, 120, text2).right() + 6;
    };
    if (_entry.schedule.sunrise)
        group(WidgetLook::Symbol::sunrise, _entry.schedule.clockText(*_entry.schedule.sunrise), 0);
    // Found by its internal name and not by position or display text; a schedule without it simply
    // gets no sunset group.
    const auto maghrib = std::find_if(_entry.schedule.prayers.begin(), _entry.schedule.prayers.end(),
        [](const PrayerTime& p) { return p.name == QLatin1String("Maghrib"); });
    // The extra 6 applies if the sunrise group has already moved x; otherwise the sunset starts
    // flush at the left.
    if (maghrib != _entry.schedule.prayers.end())
        group(WidgetLook::Symbol::sunset, _entry.schedule.clockText(maghrib->time), x > footer.left() ? 6 : 0);
    // Read from the store during the paint, unlike the prayer data, which comes with the entry. An
    // empty day leaves the right side of the footer blank.
    const HijriInfo hijri = HijriInfo::load();
    if (!hijri.day.isEmpty()) {
        const QString text = QStringLiteral("%1 %2 %3").arg(hijri.day, hijri.month, hijri.year);
        // The 18 holds the moon symbol of 12 and its gap of 6. With room for 100 and a text of 80,
        // the text starts 80 before the right edge and the moon covers the stretch from 18 to 6
        // before the text.
        const double room = footer.right() - x - 18;
        const double width = std::min(room, QFontMetricsF(footerFont, const_cast<QPaintDevice*>(device)).horizontalAdvance(text));
        const double left = footer.right() - width;
        WidgetLook::paintSymbol(painter, WidgetLook::Symbol::moon, QPointF(left - 6 - 6, footer.center().y()), 12, text3);
        WidgetLook::drawLine(painter, footerFont, text, {left, textTop}, width + 1, text2);
    }
}

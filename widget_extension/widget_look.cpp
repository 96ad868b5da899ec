/*
 * Supplies the widget views with fonts, fitted lines of text, countdown texts, the window bar and
 * the small symbols. font() turns logical pixels into points for a device, and drawLine() measures
 * against the painter's own device, so both should be given the same one. The functions that draw
 * save and restore the painter, leaving the caller's pen, brush and transform as they were.
 */
#include "widget_extension/widget_look.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Resources of a static library are not registered by themselves.
static void initWidgetFontResources() { Q_INIT_RESOURCE(widget_fonts); }

namespace WidgetLook {

void registerFonts()
{
    // A local static runs its initialiser on the first call only, so no font file is loaded twice.
    // QFontDatabase needs the application object, so that first call must come after it is
    // created.
    static const bool registered = [] {
        initWidgetFontResources();
        for (const char* file : {":/widget_fonts/instrument-serif-latin-400-normal.ttf", ":/widget_fonts/Inter-Regular.otf",
                 ":/widget_fonts/Inter-Light.otf", ":/widget_fonts/Inter-Medium.otf", ":/widget_fonts/Inter-SemiBold.otf",
                 ":/widget_fonts/InterTabular-Regular.otf", ":/widget_fonts/InterTabular-Light.otf",
                 ":/widget_fonts/InterTabular-Medium.otf", ":/widget_fonts/InterTabular-SemiBold.otf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        return true;
    }();
    Q_UNUSED(registered);
}

QString serifFamily() { return QStringLiteral("Instrument Serif"); }
QString systemFamily() { return QStringLiteral("Inter"); }
QString tabularFamily() { return QStringLiteral("Inter Tabular"); }

QFont font(const QPaintDevice* device, const QString& family, double px, QFont::Weight weight, double letterSpacing)
{
    QFont f(family);
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    // A point is 1/72 inch: 16 px becomes 12 pt at 96 dpi and 6 pt at 192 dpi, which both come out
    // 16 device pixels high. Without a usable device, 96 dpi is assumed.
    f.setPointSizeF(px * 72.0 / dpi);
    f.setWeight(weight);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double lineHeight(const QPaintDevice* device, const QFont& font)
{
    const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(device));
    return metrics.ascent() + metrics.descent();
}

QRectF drawLine(QPainter& painter, QFont font, const QString& text, const QPointF& topLeft, double maxWidth,
    const QColor& colour, double minScale, Qt::Alignment align)
{
    const double base = font.pointSizeF();
    QFontMetricsF metrics(font, painter.device());
    if (metrics.horizontalAdvance(text) > maxWidth && minScale < 1.0) {
        // Advances do not shrink exactly with the size: step down until the words fit
        // or the smallest size is reached, and only then elide.
        double scale = std::max(minScale, maxWidth / metrics.horizontalAdvance(text));
        // Text 125 wide in a space of 100 with minScale 0.7 starts at 0.8, then tries 0.78, 0.76
        // and so on. Each size is taken from `base`, so the reductions do not compound, and the
        // clamp to minScale is what guarantees that the loop ends.
        for (;;) {
            font.setPointSizeF(base * scale);
            metrics = QFontMetricsF(font, painter.device());
            if (metrics.horizontalAdvance(text) <= maxWidth || scale <= minScale)
                break;
            scale = std::max(minScale, scale - 0.02);
        }
    }
    // Text that fits comes back unchanged. The width is measured after eliding, so alignment and
    // the returned rectangle follow what is really drawn.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    const double width = metrics.horizontalAdvance(shown);
    double x = topLeft.x();
    if (align & Qt::AlignHCenter)
        x += (maxWidth - width) / 2;
    else if (align & Qt::AlignRight)
        x += maxWidth - width;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // drawText() takes the baseline, so the ascent is added to keep topLeft at the top of the
    // line.
    painter.drawText(QPointF(x, topLeft.y() + metrics.ascent()), shown);
    painter.restore();
    return QRectF(x, topLeft.y(), width, metrics.ascent() + metrics.descent());
}

QString countdownText(const QDateTime& end, const QDateTime& now)
{
    const qint64 ms = std::max<qint64>(0, now.msecsTo(end));
    // Whole seconds rounded up: the text reaches zero exactly at the end.
    const qint64 total = (ms + 999) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    // With 3,599,001 ms left the total rounds up to 3600 s and reads "1:00:00"; with 61,000 ms it
    // reads "1:01".
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

std::optional<double> windowBarFraction(
    const std::optional<QDateTime>& start, const std::optional<QDateTime>& end, const QDateTime& now)
{
    // Refusing an empty or reversed window also keeps the division below from dividing by zero.
    if (!start || !end || *end <= *start)
        return std::nullopt;
    // For a window from 10:00 to 12:00, 10:30 gives 0.25; times before the start clamp to 0 and
    // times after the end to 1.
    const double f = static_cast<double>(start->msecsTo(now)) / static_cast<double>(start->msecsTo(*end));
    return std::clamp(f, 0.0, 1.0);
}

void paintWindowBar(QPainter& painter, const QRectF& rect, double fraction, const QColor& track, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = rect.height() / 2;
    painter.setBrush(track);
    painter.drawRoundedRect(rect, radius, radius);
    if (fraction > 0) {
        painter.setBrush(fill);
        // The fill is at least as wide as the bar is high, so its round ends keep their shape: a
        // 100 × 6 bar at 0.02 is filled for 6, not 2. At 0 no fill is drawn.
        painter.drawRoundedRect(QRectF(rect.topLeft(), QSizeF(std::max(rect.height(), rect.width() * fraction), rect.height())),
            radius, radius);
    }
    painter.restore();
}

void paintSymbol(QPainter& painter, Symbol symbol, const QPointF& centre, double size, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    // The shapes below are laid out in a box of 12 units centred on the origin. The pen scales
    // with them, so at size 24 a 1.3 line is 2.6 wide.
    painter.scale(size / 12.0, size / 12.0);
    QPen pen(colour, symbol == Symbol::checkmark ? 2.0 : 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::checkmark: {
        QPainterPath tick;
        tick.moveTo(-4.5, 0.5);
        tick.lineTo(-1.5, 3.5);
        tick.lineTo(4.5, -3.5);
        painter.drawPath(tick);
        break;
    }
    case Symbol::sunrise:
    case Symbol::sunset: {
        // A half sun on the horizon with an arrow: up for sunrise, down for sunset.
        painter.drawArc(QRectF(-3.5, 0.5, 7, 7), 0, 180 * 16);
        // The arc's circle has its centre at y = 0.5 + 3.5 = 4, so this line closes the half sun.
        // Arc angles are in sixteenths of a degree, hence 180 * 16.
        painter.drawLine(QPointF(-6, 4), QPointF(6, 4));
        // y grows downwards, so a tip at -5.5 lies above a tail at -1.5. The wings start from the
        // tip towards the tail, which makes the head point the right way.
        const double tip = symbol == Symbol::sunrise ? -5.5 : -1.5;
        const double tail = symbol == Symbol::sunrise ? -1.5 : -5.5;
        painter.drawLine(QPointF(0, tail), QPointF(0, tip));
        const double wing = symbol == Symbol::sunrise ? 1.5 : -1.5;
        painter.drawLine(QPointF(-1.5, tip + wing), QPointF(0, tip));
        painter.drawLine(QPointF(1.5, tip + wing), QPointF(0, tip));
        break;
    }
    case Symbol::moon: {
        QPainterPath disc;
        disc.addEllipse(QPointF(0, 0), 5, 5);
        QPainterPath bite;
        bite.addEllipse(QPointF(2.8, -2.2), 4.2, 4.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Cutting the bite out of the upper right leaves a crescent that is thickest at the lower
        // left. It is filled without a pen, so no outline thickens it.
        painter.drawPath(disc.subtracted(bite));
        break;
    }
    }
    painter.restore();
}

} // namespace WidgetLook

/*
 * Holds the status item's title and optional progress and draws them as a panel icon. update()
 * emits changed() only when a value differs; statusIconImage() draws the ring when there is
 * progress and the mark otherwise, with the title to its right on request. Images are allocated in
 * device pixels but carry their ratio, so the drawing code works in logical units throughout.
 */
#include "host/status_item_model.h"

#include "host/host_resources.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace {

constexpr double kRingSide = 15;
// The pen straddles the outline, reaching 1.1 beyond it; an inset of 1.5 keeps the stroke inside
// the image.
constexpr double kRingInset = 1.5;
constexpr double kRingLineWidth = 2.2;
constexpr double kRingTrackOpacity = 0.3;
constexpr QSizeF kMarkSize{14, 18};
// Panel icons are 22 logical pixels high on most desktops.
constexpr double kWideIconHeight = 22;
constexpr double kWideIconGap = 4;
constexpr double kWideIconFontPx = 13;

QImage transparentImage(QSizeF logical, qreal devicePixelRatio)
{
    // A side of 15 at ratio 2 gives 30 pixels. The fill below is needed because a new QImage
    // starts with undefined content.
    QImage image((logical * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

void StatusItemModel::update(const QString& title, std::optional<double> progress)
{
    // Clamped before the comparison, so going from 1.0 to 1.2 is no change.
    if (progress)
        progress = std::clamp(*progress, 0.0, 1.0);
    if (title == _title && progress == _progress)
        return;
    _title = title;
    _progress = progress;
    emit changed();
}

QString StatusItemModel::toolTip() const
{
    return _title.isEmpty() ? QStringLiteral("Velunor") : _title;
}

QImage statusRingImage(double progress, const QColor& foreground, qreal devicePixelRatio)
{
    progress = std::clamp(progress, 0.0, 1.0);
    QImage image = transparentImage(QSizeF(kRingSide, kRingSide), devicePixelRatio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(kRingInset, kRingInset, kRingSide - 2 * kRingInset, kRingSide - 2 * kRingInset);

    QColor track = foreground;
    // Scales the colour's own alpha: a half-transparent foreground gives a track at 0.15.
    track.setAlphaF(kRingTrackOpacity * foreground.alphaF());
    p.setPen(QPen(track, kRingLineWidth));
    p.drawEllipse(ring);

    // A quarter done spans 5760 * 0.25 = 1440 sixteenths, or 90 degrees.
    if (progress > 0) {
        QPen arc(foreground, kRingLineWidth);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // Qt's angles run counter-clockwise in sixteenths of a degree: from the top, clockwise.
        p.drawArc(ring, 90 * 16, -qRound(360 * 16 * progress));
    }
    return image;
}

QImage statusMarkImage(const QColor& foreground, qreal devicePixelRatio)
{
    // Comes first so that the resource path below can be found.
    HostResources::ensureLoaded();
    QSvgRenderer artwork(QStringLiteral(":/velunor/host/menubar_icon.svg"));
    // Callers must accept a null image; statusIconImage() then gives the glyph no width and no
    // gap.
    if (!artwork.isValid())
        return {};
    QImage image = transparentImage(kMarkSize, devicePixelRatio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    artwork.render(&p, QRectF(QPointF(0, 0), kMarkSize));
    // The artwork is a template: only its shape counts, the panel's colour fills it.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps the alpha already drawn and replaces the colour, so this fill shows only
    // where the artwork is.
    p.fillRect(QRectF(QPointF(0, 0), kMarkSize), foreground);
    return image;
}

QImage statusIconImage(const StatusItemModel& model, const QColor& foreground, qreal devicePixelRatio, bool withTitle)
{
    const QImage glyph = model.progress() ? statusRingImage(*model.progress(), foreground, devicePixelRatio)
                                          : statusMarkImage(foreground, devicePixelRatio);
    // The bare glyph keeps its own size and is not padded to the 22-pixel height.
    if (!withTitle || model.title().isEmpty())
        return glyph;

    QFont font = QGuiApplication::font();
    font.setPixelSize(qRound(kWideIconFontPx));
    const QFontMetricsF metrics(font);
    const QSizeF glyphSize = glyph.isNull() ? QSizeF() : glyph.deviceIndependentSize();
    const double gap = glyph.isNull() ? 0 : kWideIconGap;
    // The extra 1 leaves room when the fractional width is rounded to whole pixels.
    const QSizeF size(glyphSize.width() + gap + metrics.horizontalAdvance(model.title()) + 1, kWideIconHeight);
    QImage image = transparentImage(size, devicePixelRatio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: the 15-pixel ring starts at 3.5, the 18-pixel mark at 2.
    if (!glyph.isNull())
        p.drawImage(QPointF(0, (kWideIconHeight - glyphSize.height()) / 2), glyph);
    p.setFont(font);
    p.setPen(foreground);
    p.drawText(QRectF(glyphSize.width() + gap, 0, size.width() - glyphSize.width() - gap, kWideIconHeight),
        Qt::AlignLeft | Qt::AlignVCenter, model.title());
    return image;
}

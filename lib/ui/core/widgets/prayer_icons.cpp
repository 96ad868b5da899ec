/*
 * Turns a prayer name into a small one-colour icon widget. The name picks one of the SVG texts
 * below, the widget keeps that text, and each paint parses it again, rasterises it at the current
 * pixel ratio and recolours it before drawing. No image is kept between paints, so a change of
 * pixel ratio needs no extra handling. Shapes are told apart by coverage alone, since the tint
 * replaces whatever colour the SVG asks for.
 */
#include "ui/core/widgets/prayer_icons.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// In logical pixels; render multiplies it by the pixel ratio, so a ratio of 2 gives a 40 by 40
// image.
constexpr int kPrayerIconSize = 20;

// Drawn for this app: single filled paths in the view boxes the screens expect.
const char kFajrSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 56 56"><path fill="currentColor" d="M22 8Q25.2 22.8 40 26Q25.2 29.2 22 44Q18.8 29.2 4 26Q18.8 22.8 22 8ZM42 3Q43.6 10.4 51 12Q43.6 13.6 42 21Q40.4 13.6 33 12Q40.4 10.4 42 3ZM43 35Q44.3 40.7 50 42Q44.3 43.3 43 49Q41.7 43.3 36 42Q41.7 40.7 43 35Z"/></svg>)";
const char kDhuhrSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 576 512"><path fill="currentColor" d="M160 256A128 128 0 1 1 416 256A128 128 0 1 1 160 256ZM180 256A108 108 0 1 0 396 256A108 108 0 1 0 180 256ZM196 256A92 92 0 1 1 380 256A92 92 0 1 1 196 256ZM423.8 222.1L538 256L423.8 289.9ZM408 328.1L464.8 432.8L360.1 376ZM321.9 391.8L288 506L254.1 391.8ZM215.9 376L111.2 432.8L168 328.1ZM152.2 289.9L38 256L152.2 222.1ZM168 183.9L111.2 79.2L215.9 136ZM254.1 120.2L288 6L321.9 120.2ZM360.1 136L464.8 79.2L408 183.9Z"/></svg>)";
const char kAsrSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 576 512"><path fill="currentColor" d="M120 190A100 100 0 1 0 320 190A100 100 0 1 0 120 190ZM331.3 202.7L386.3 258.9L307.7 259.7ZM289.7 277.7L288.9 356.3L232.7 301.3ZM207.3 301.3L151.1 356.3L150.3 277.7ZM132.3 259.7L53.7 258.9L108.7 202.7ZM108.7 177.3L53.7 121.1L132.3 120.3ZM150.3 102.3L151.1 23.7L207.3 78.7ZM232.7 78.7L288.9 23.7L289.7 102.3ZM307.7 120.3L386.3 121.1L331.3 177.3ZM335 430L465 430A85 85 0 0 0 465 260A93.5 93.5 0 0 0 406 217.5A127.5 127.5 0 0 0 335 260A85 85 0 0 0 335 430Z"/></svg>)";
const char kMaghribSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 640 512"><path fill="currentColor" d="M290.3 30.3A150 150 0 1 0 446.4 212.5A120 120 0 1 1 290.3 30.3ZM240 480L440 480A90 90 0 0 0 440 300A99 99 0 0 0 347.6 255A135 135 0 0 0 240 300A90 90 0 0 0 240 480Z"/></svg>)";
const char kIshaSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512"><path fill="currentColor" d="M227.8 37.8A220 220 0 1 0 470.8 303.4A180 180 0 1 1 227.8 37.8Z"/></svg>)";

}  // namespace

QString PrayerIcons::getSvgForPrayer(const QString& name)
{
    // Folding the case lets "Asr" and "ASR" both match. Spaces are not trimmed, so " asr" falls
    // through to the last return, as an empty name does.
    const QString key = name.toLower();
    if (key == QLatin1String("dhuhr"))
        return QString::fromLatin1(kDhuhrSvg);
    if (key == QLatin1String("asr"))
        return QString::fromLatin1(kAsrSvg);
    if (key == QLatin1String("maghrib"))
        return QString::fromLatin1(kMaghribSvg);
    if (key == QLatin1String("isha"))
        return QString::fromLatin1(kIshaSvg);
    return QString::fromLatin1(kFajrSvg);
}

PrayerSvgIcon* PrayerIcons::getIconForPrayer(const QString& name, const QColor& color, QWidget* parent)
{
    return new PrayerSvgIcon(getSvgForPrayer(name), kPrayerIconSize, color, parent);
}

PrayerSvgIcon::PrayerSvgIcon(QString svg, int size, QColor color, QWidget* parent)
    : QWidget(parent), _svg(std::move(svg)), _size(size), _color(std::move(color))
{
    setFixedSize(_size, _size);
    setAttribute(Qt::WA_TranslucentBackground);
}

QImage PrayerSvgIcon::render(qreal devicePixelRatio) const
{
    // The product is rounded to whole pixels: 20 at a ratio of 1.33 is 26.6, so the image is 27
    // wide.
    const QSize pixels = QSize(_size, _size) * devicePixelRatio;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the source-in fill below would tint any leftover
    // coverage.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QSvgRenderer renderer(_svg.toUtf8());
        // A 576 by 512 view box drawn into 20 by 20 pixels comes out about 20 by 17.8 instead of
        // being stretched.
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // Source-in keeps the shape's coverage and replaces its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), _color);
    }
    // Set after painting, so that the painter above works in raw pixels; paintEvent then maps the
    // image onto the logical square.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void PrayerSvgIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QRectF(0, 0, _size, _size), render(devicePixelRatioF()));
}

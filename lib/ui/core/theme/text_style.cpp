/*
 * Turns a TextStyle into a QFont and a line height, both multiplied by one process-wide text
 * scale. The with… methods return changed copies and leave the original as it was. Fonts already
 * built keep their old size after the scale changes, so they have to be requested again.
 */
#include "ui/core/theme/text_style.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

namespace {

double g_textScale = 1.0;

} // namespace

double TextStyle::textScale() { return g_textScale; }

// Zero or a negative scale falls back to 1, so sizes never collapse.
void TextStyle::setTextScale(double scale) { g_textScale = scale > 0 ? scale : 1.0; }

QFont TextStyle::font() const
{
    const double size = this->size * g_textScale;
    QFont f(family);
    f.setFamilies({family});
    // Logical pixels; QFont::setPixelSize would drop the halves (10.5, 12.5).
    f.setPixelSize(qMax(1, qRound(size)));
    // A fractional size is set in points instead, which replaces the pixel size above: 10.5 px at
    // 96 dpi becomes 7.875 pt. Without a screen, 96 dpi is assumed.
    if (qAbs(size - qRound(size)) > 0.01) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        f.setPointSizeF(size * 72.0 / dpi);
    }
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    return f;
}

double TextStyle::lineHeight() const
{
    // Size 14 with height 1.5 and scale 2 gives 42.
    if (height)
        return size * g_textScale * *height;
    return QFontMetricsF(font()).lineSpacing();
}

TextStyle TextStyle::withColor(const QColor& value) const
{
    TextStyle copy = *this;
    copy.color = value;
    return copy;
}

TextStyle TextStyle::withSize(double value) const
{
    TextStyle copy = *this;
    copy.size = value;
    return copy;
}

TextStyle TextStyle::withWeight(int value) const
{
    TextStyle copy = *this;
    copy.weight = value;
    return copy;
}

TextStyle TextStyle::withHeight(std::optional<double> value) const
{
    TextStyle copy = *this;
    copy.height = value;
    return copy;
}

TextStyle TextStyle::of(const QString& family, double size, int weight)
{
    TextStyle style;
    style.family = family;
    style.size = size;
    style.weight = weight;
    return style;
}

/*
 * Paints a rounded, bordered box with optional shadows and keeps one child inside it through a
 * layout. Padding and border width together become the layout's margins, so both setters go
 * through _applyMargins(). Colors that are not set are looked up in the palette at each paint, so
 * nothing from the theme is stored here.
 */
#include "ui/core/widgets/desktop_card.h"

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/widgets/theme_binding.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

DesktopCard::DesktopCard(QWidget* child, QWidget* parent)
    : QWidget(parent)
{
    // The layout has to exist before _applyMargins() and setChild(), which use it without a check.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    new ThemeBinding(this);
    _applyMargins();
    if (child)
        setChild(child);
}

void DesktopCard::setChild(QWidget* child)
{
    // The previous child is deleted, not handed back; passing null just empties the card.
    if (_child)
        _child->deleteLater();
    _child = child;
    if (child)
        layout()->addWidget(child);
}

void DesktopCard::setPadding(const QMargins& padding)
{
    _padding = padding;
    _applyMargins();
}

void DesktopCard::setRadius(double radius)
{
    _radius = radius;
    update();
}

void DesktopCard::setColor(std::optional<QColor> color)
{
    _color = color;
    update();
}

void DesktopCard::setBorderColor(std::optional<QColor> color)
{
    _borderColor = color;
    update();
}

void DesktopCard::setBorderWidth(double width)
{
    _borderWidth = width;
    _applyMargins();
}

void DesktopCard::setShadows(const QList<BoxShadow>& shadows)
{
    _shadows = shadows;
    update();
}

QColor DesktopCard::effectiveColor() const { return _color.value_or(DesktopPalette::of(this).card); }
QColor DesktopCard::effectiveBorderColor() const { return _borderColor.value_or(DesktopPalette::of(this).line); }

void DesktopCard::_applyMargins()
{
    // The border sits inside the box, so the padding starts after it.
    const int b = static_cast<int>(std::ceil(_borderWidth));
    // A border width of 1.5 rounds up to 2, so a padding of 16 gives margins of 18 and the child
    // never overlaps the border.
    layout()->setContentsMargins(_padding + QMargins(b, b, b, b));
    update();
}

void DesktopCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    Painting::boxShadows(p, box, _radius, _shadows);
    Painting::roundedBox(p, box, _radius, effectiveColor(), effectiveBorderColor(), _borderWidth);
}

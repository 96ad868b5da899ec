/*
 * Draws one glyph in the middle of a fixed square and runs a callback when a left click ends
 * inside it. The checks sit in tap, so a click and a direct call behave alike.
 */
#include "ui/core/widgets/app_icon_button.h"

#include "providers/theme_provider.h"

#include <QMouseEvent>
#include <QPainter>

AppIconButton::AppIconButton(const Glyph& glyph, const QString& tooltip, std::function<void()> onTap, QColor color,
    QWidget* parent)
    : QWidget(parent)
    , _glyph(glyph)
    , _onTap(std::move(onTap))
    , _color(color)
{
    setFixedSize(40, 40);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AppIconButton::tap()
{
    // Qt withholds mouse events from a disabled widget, but a direct call still gets here.
    if (_onTap && isEnabled())
        _onTap();
}

void AppIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = _color.isValid() ? _color : ThemeProvider::of(this)->colors().textSecondary;
    // A margin of 10 on each side of the 20 pixel glyph fills the 40.
    GlyphIcon::paint(p, QRectF(10, 10, 20, 20), _glyph, GlyphStyle::regular, color);
}

void AppIconButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

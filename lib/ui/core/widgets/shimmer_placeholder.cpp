/*
 * Paints placeholder blocks as a moving three-stop gradient while a screen loads. Showing the
 * widget starts a repeating linear tween from 0 to 1, its ticks ask for repaints, and hiding stops
 * it. A paint looks up the theme and calls the layout function afresh, so nothing is cached
 * between frames and a new size or brightness appears at the next one.
 */
#include "ui/core/widgets/shimmer_placeholder.h"

#include "providers/theme_provider.h"
#include "ui/core/widgets/motion.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

ShimmerPlaceholder::ShimmerPlaceholder(Layout layout, int sweepMs, const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
    , _layout(std::move(layout))
{
    _sweep = new Tween(sweepMs, QEasingCurve::Linear, this, [this] { update(); });
    setAccessibleName(accessibleName);
}

QColor ShimmerPlaceholder::baseShade(bool dark) { return dark ? QColor(255, 255, 255, 15) : QColor(0xFFE0E0E0); }

QColor ShimmerPlaceholder::highlightShade(bool dark) { return dark ? QColor(255, 255, 255, 30) : QColor(0xFFF5F5F5); }

void ShimmerPlaceholder::showEvent(QShowEvent*) { _sweep->repeat(0, 1, false); }

void ShimmerPlaceholder::hideEvent(QHideEvent*) { _sweep->stop(); }

void ShimmerPlaceholder::paintEvent(QPaintEvent*)
{
    const ThemeProvider* theme = ThemeProvider::of(this);
    const bool dark = theme && theme->isDarkMode();
    const QColor base = baseShade(dark);
    const QColor highlight = highlightShade(dark);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Block& block : _layout(this)) {
        // The band crosses each block from beyond its left edge to beyond its right one.
        const double w = block.rect.width();
        // The offset runs from -w to 2w. For a block 100 wide the band starts at -100, stands at
        // 50 halfway and ends at 200, so it is out of sight when the tween wraps.
        const double sweep = -w + _sweep->value() * 3 * w;
        QLinearGradient gradient(block.rect.left() + sweep, 0, block.rect.left() + sweep + w, 0);
        gradient.setColorAt(0, base);
        gradient.setColorAt(0.5, highlight);
        gradient.setColorAt(1, base);
        QPainterPath path;
        path.addRoundedRect(block.rect, block.radius, block.radius);
        p.fillPath(path, gradient);
    }
}

/*
 * Implements a tappable row and a spinning progress indicator. The row tracks a press in _pressed,
 * which mousePressEvent sets, paintEvent turns into a highlight and mouseReleaseEvent uses to
 * decide on a tap. The indicator's Tween asks for repaints through its callback, and paintEvent
 * draws the spinner at the tween's current value.
 */
#include "ui/core/widgets/app_list_tile.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

AppListTile::AppListTile(const QString& title, const QString& subtitle, QWidget* leading, QWidget* trailing,
    std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , _title(new QLabel(title))
    , _subtitle(new QLabel(subtitle))
    , _onTap(std::move(onTap))
{
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    if (leading) {
        row->addWidget(leading);
        row->addSpacing(12);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(_title);
    texts->addSpacing(2);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    if (trailing) {
        row->addSpacing(12);
        row->addWidget(trailing);
    }
    if (_onTap)
        setCursor(Qt::PointingHandCursor);
    new ThemeBinding(this, [this] { _applyTheme(); });
    _applyTheme();
}

void AppListTile::_applyTheme()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    StyledText::apply(_title, AppTypography::titleMedium(), colors.textPrimary);
    StyledText::apply(_subtitle, AppTypography::bodySmall(), colors.textSecondary);
}

void AppListTile::paintEvent(QPaintEvent*)
{
    if (!_pressed)
        return;
    QPainter p(this);
    p.fillRect(rect(), ColorUtils::withAlpha(ThemeProvider::of(this)->colors().textPrimary, 0.08));
}

void AppListTile::mousePressEvent(QMouseEvent* event)
{
    // True only for a left press on a tile with a callback, so mouseReleaseEvent can call _onTap
    // without checking it. Pressing another button during a left press resets it and cancels the
    // tap.
    _pressed = _onTap && event->button() == Qt::LeftButton;
    update();
}

void AppListTile::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tap = _pressed && rect().contains(event->position().toPoint());
    // Cleared before the callback runs, so the tile is not left highlighted behind whatever the
    // tap opens.
    _pressed = false;
    update();
    if (tap)
        _onTap();
}

AppLoadingView::AppLoadingView(QWidget* parent)
    : QWidget(parent)
    , _spin(new Tween(900, QEasingCurve::Linear, this, [this] { update(); }))
{
    setAccessibleName(QStringLiteral("Loading"));
    new ThemeBinding(this);
}

void AppLoadingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 36 pixel square around the centre: in a view of 200 by 100 it starts at (82, 32).
    const QRectF box(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
    Painting::spinner(p, box, ThemeProvider::of(this)->colors().primary, 2.4, _spin->value());
}

// The animation is tied to visibility, so a hidden view does not keep asking for repaints.
void AppLoadingView::showEvent(QShowEvent*) { _spin->repeat(0, 1, false); }
void AppLoadingView::hideEvent(QHideEvent*) { _spin->stop(); }

/*
 * Draws an on/off switch whose value belongs to the caller. A click or an accessibility press only
 * reports the opposite value through the callback; the thumb moves once the caller answers with
 * setValue(). Changes of value or callback go through _refresh(), which hands new targets to two
 * tweens, and their callbacks ask for a repaint. paintEvent() draws from the tweens' current
 * values, so it can show a state between off and on.
 */
#include "ui/core/widgets/app_switch.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kSwitchAnimationMs = 200;
constexpr double kSwitchPadding = 3;
constexpr double kThumb = 22;
} // namespace

AppSwitch::AppSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent)
    , _value(value)
    , _onChanged(std::move(onChanged))
    , _track(new ColorTween(kSwitchAnimationMs, this, [this] { update(); }))
    , _thumb(new Tween(kSwitchAnimationMs, QEasingCurve::OutCubic, this, [this] { update(); }))
{
    installBlockAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(48, 28);
    new ThemeBinding(this, [this] { _refresh(false); });
    _refresh(false);
}

// Doesn't call the callback, so the callback itself may call this without starting a loop.
void AppSwitch::setValue(bool value)
{
    _value = value;
    _refresh(true);
}

void AppSwitch::setOnChanged(std::function<void(bool)> onChanged)
{
    _onChanged = std::move(onChanged);
    // Setting or clearing the callback flips isInteractive(), which decides the track color, the
    // cursor and the painted opacity.
    _refresh(true);
}

QColor AppSwitch::trackColor(const AppThemeColors& theme, bool value, bool enabled)
{
    if (value)
        return ColorUtils::withAlpha(theme.primary, enabled ? 1.0 : 0.4);
    return ColorUtils::withAlpha(theme.textTertiary, enabled ? 0.28 : 0.14);
}

QColor AppSwitch::currentTrackColor() const { return _track->target(); }

QAccessible::State AppSwitch::accessibleState() const
{
    QAccessible::State state;
    state.checkable = true;
    state.checked = _value;
    state.disabled = !isInteractive();
    return state;
}

void AppSwitch::_refresh(bool animate)
{
    const QColor track = trackColor(ThemeProvider::of(this)->colors(), _value, isInteractive());
    if (animate) {
        _track->animateTo(track);
        _thumb->animateTo(_value ? 1 : 0);
    } else {
        _track->setImmediate(track);
        _thumb->setImmediate(_value ? 1 : 0);
    }
    setCursor(isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AppSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(currentOpacity());
    Painting::roundedBox(p, QRectF(0, 0, 48, 28), 14, _track->value());
    // The thumb travels 48 - 2 * 3 - 22 = 20 pixels: x is 3 when off, 13 halfway and 23 when on.
    const double x = kSwitchPadding + (48 - 2 * kSwitchPadding - kThumb) * _thumb->value();
    const QRectF thumb(x, kSwitchPadding, kThumb, kThumb);
    Painting::boxShadow(p, thumb, kThumb / 2, BoxShadow{QColor::fromRgba(0x2E000000u), QPointF(0, 1), 4, 0});
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(thumb);
}

void AppSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _toggle();
}

void AppSwitch::_toggle()
{
    // _value is left alone here: if the caller ignores the report, the switch stays where it was.
    if (_onChanged)
        _onChanged(!_value);
}

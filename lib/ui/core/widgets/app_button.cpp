/*
 * Draws a button by hand and runs its action on a left click or an accessible press. Setters that
 * affect colour go through _refresh, which picks the colours for the current theme, variant and
 * disabled state and sends them to two colour tweens. paintEvent reads the tweens' running values,
 * so each tween step only has to request a repaint. Layout comes from metricsFor and labelStyle,
 * which sizeHint and paintEvent both use and so must stay in step. Clicks and accessible presses
 * meet in _press, which checks the disabled state once more.
 */
#include "ui/core/widgets/app_button.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kSurfaceMs = 200;
constexpr double kButtonRadius = 12;
constexpr int kIconGap = 8;

// Medium leaves the switch and shares the final return, which also covers a value outside the
// enum.
const TextStyle& labelStyle(AppButtonSize size)
{
    switch (size) {
    case AppButtonSize::small:
        return AppTypography::labelMedium();
    case AppButtonSize::large:
        return AppTypography::titleMedium();
    case AppButtonSize::medium:
        break;
    }
    return AppTypography::labelLarge();
}

// Scales the alpha the colour already has, so a tint of 0.12 becomes 0.06 rather than 0.5.
QColor halfOwnOpacity(const QColor& c) { return ColorUtils::withAlpha(c, c.alphaF() * 0.5); }

} // namespace

AppButton::AppButton(const QString& label, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent)
    , _label(label)
    , _onPressed(std::move(onPressed))
    , _fill(new ColorTween(kSurfaceMs, this, [this] { update(); }))
    , _content(new ColorTween(kSurfaceMs, this, [this] { update(); }))
    , _ripple(new Tween(300, QEasingCurve::OutCubic, this, [this] { update(); }))
    , _spin(new Tween(900, QEasingCurve::Linear, this, [this] { update(); }))
{
    installBlockAccessibility();
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A ripple value of 1 means at rest: paintEvent draws the wash only below 1, so a new button
    // shows none.
    _ripple->setImmediate(1);
    new ThemeBinding(this, [this] { _refresh(false); });
    // The first colours are set without a fade, so the button does not animate in from an unset
    // colour.
    _refresh(false);
}

void AppButton::setLabel(const QString& label)
{
    _label = label;
    setAccessibleName(label);
    // The size hint depends on the label's width, so the layout must ask for it again.
    updateGeometry();
    update();
}

void AppButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    // An empty function disables the button and a real one enables it, so colours and cursor are
    // worked out again.
    _refresh(true);
}

void AppButton::setVariant(AppButtonVariant variant)
{
    _variant = variant;
    _refresh(true);
}

void AppButton::setSize(AppButtonSize size)
{
    _size = size;
    updateGeometry();
}

void AppButton::setIcon(std::optional<Glyph> icon)
{
    _icon = std::move(icon);
    updateGeometry();
    update();
}

void AppButton::setFullWidth(bool fullWidth)
{
    _fullWidth = fullWidth;
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void AppButton::setLoading(bool loading)
{
    _loading = loading;
    // The spinner only runs while the button is visible. If loading starts while it is hidden,
    // showEvent starts the spin later.
    if (loading && isVisible())
        _spin->repeat(0, 1, false);
    else
        _spin->stop();
    _refresh(true);
}

namespace {

// `colour` lifted toward the card's opposite until it reads on the card under a `tint` of itself
// (4.5:1): a dark look's deep red or teal would otherwise sink into its dark dialog, a light look's
// pale one into its white card.
QColor readableOnCard(const QColor& colour, const AppThemeColors& theme, double tint = 0)
{
    // The ground is what the eye sees behind the text: the card colour mixed with the tint. At
    // tint 0 it is the card itself.
    const QColor ground = ColorUtils::lerp(theme.backgroundCard, colour, tint);
    const QColor away = ColorUtils::luminance(ground) < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    QColor ink = colour;
    // Each step mixes from the original colour, 5% further each time, and stops at the first mix
    // that reaches 4.5: step 5 is a quarter of the way. Step 20 is pure black or white, so the
    // loop always ends, and a colour that already reads is returned unchanged.
    for (int step = 1; step <= 20 && ColorUtils::contrast(ink, ground) < 4.5; ++step)
        ink = ColorUtils::lerp(colour, away, step / 20.0);
    return ink;
}

} // namespace

AppButton::Colors AppButton::colorsFor(const AppThemeColors& theme, AppButtonVariant variant, bool disabled)
{
    Colors c;
    switch (variant) {
    case AppButtonVariant::primary:
        c = {theme.primary, ColorUtils::textOn(theme.primary)};
        break;
    case AppButtonVariant::secondary:
        c = {ColorUtils::withAlpha(theme.primary, 0.12), readableOnCard(theme.primary, theme, 0.12)};
        break;
    case AppButtonVariant::text:
        c = {QColor::fromRgba(0x00000000u), readableOnCard(theme.primary, theme)};
        break;
    case AppButtonVariant::danger:
        c = {ColorUtils::withAlpha(theme.error, 0.12), readableOnCard(theme.error, theme)};
        break;
    }
    // Applied after the variant is chosen, so fill and content each halve their own alpha: a
    // secondary fill goes from 0.12 to 0.06, its opaque text to 0.5.
    if (disabled)
        c = {halfOwnOpacity(c.fill), halfOwnOpacity(c.content)};
    return c;
}

AppButton::Metrics AppButton::metricsFor(AppButtonSize size)
{
    switch (size) {
    case AppButtonSize::small:
        return {16, 12, 8};
    case AppButtonSize::large:
        return {20, 24, 16};
    case AppButtonSize::medium:
        break;
    }
    return {18, 20, 12};
}

// setEnabled reaches the button only as this event, so the colours and cursor are updated here. A
// hidden button takes them at once, without a fade.
void AppButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        _refresh(isVisible());
}

// Returns the colours the tweens are heading for, which differ from the pixels on screen while a
// fade is running.
AppButton::Colors AppButton::currentColors() const { return {_fill->target(), _content->target()}; }

QAccessible::State AppButton::accessibleState() const
{
    QAccessible::State state;
    state.disabled = isDisabled();
    return state;
}

void AppButton::_refresh(bool animate)
{
    // The theme is looked up on each call, so a refresh after a theme change picks up the new
    // colours.
    const Colors c = colorsFor(ThemeProvider::of(this)->colors(), _variant, isDisabled());
    if (animate) {
        _fill->animateTo(c.fill);
        _content->animateTo(c.content);
    } else {
        _fill->setImmediate(c.fill);
        _content->setImmediate(c.content);
    }
    setCursor(isDisabled() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Text and icon are measured first, rounded up, then padded on both sides. A medium button with an
// icon and a label 60.4 px wide needs 60.4 + 18 + 8 = 86.4, so 87 + 40 = 127 px. The loading state
// is not considered, so the button keeps its size while the spinner shows.
QSize AppButton::sizeHint() const
{
    const Metrics m = metricsFor(_size);
    const TextStyle& style = labelStyle(_size);
    const QFontMetricsF fm(style.font());
    double width = fm.horizontalAdvance(_label);
    double height = std::max<double>(style.lineHeight(), m.iconSize);
    if (_icon)
        width += m.iconSize + kIconGap;
    return {static_cast<int>(std::ceil(width)) + 2 * m.horizontalPadding,
        static_cast<int>(std::ceil(height)) + 2 * m.verticalPadding};
}

void AppButton::paintEvent(QPaintEvent*)
{
    const Metrics m = metricsFor(_size);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kButtonRadius, kButtonRadius);
    // The clip keeps the growing ripple inside the rounded corners.
    p.setClipPath(shape);
    p.fillPath(shape, _fill->value());
    const QColor content = _content->value();
    // The wash grows and fades together: at 0.5 its alpha is 0.06 and its radius half the
    // diagonal. The full diagonal is enough to cover the button from any press point inside it.
    if (_ripple->value() < 1) {
        QColor wash = content;
        wash.setAlphaF(0.12 * (1 - _ripple->value()));
        const double reach = std::hypot(width(), height()) * _ripple->value();
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawEllipse(_rippleCentre, reach, reach);
    }
    const QRectF inner = QRectF(rect()).adjusted(m.horizontalPadding, m.verticalPadding, -m.horizontalPadding, -m.verticalPadding);
    // The spinner replaces both icon and label, centred in the padded area.
    if (_loading) {
        const QRectF box(inner.center().x() - m.iconSize / 2.0, inner.center().y() - m.iconSize / 2.0, m.iconSize, m.iconSize);
        Painting::spinner(p, box, content, 2, _spin->value());
        return;
    }
    const TextStyle& style = labelStyle(_size);
    p.setFont(style.font());
    p.setPen(content);
    if (!_icon) {
        p.drawText(inner, Qt::AlignCenter, _label);
        return;
    }
    // Icon, gap and label are centred as one row, so the label's width has to be known before the
    // icon is placed.
    const double labelWidth = QFontMetricsF(style.font()).horizontalAdvance(_label);
    const double rowWidth = m.iconSize + kIconGap + labelWidth;
    double x = inner.center().x() - rowWidth / 2;
    GlyphIcon::paint(p, QRectF(x, inner.center().y() - m.iconSize / 2.0, m.iconSize, m.iconSize), *_icon,
        GlyphStyle::regular, content);
    x += m.iconSize + kIconGap;
    p.drawText(QRectF(x, inner.top(), inner.right() - x, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

void AppButton::mousePressEvent(QMouseEvent* event)
{
    _pressedInside = event->button() == Qt::LeftButton;
    // A button without an action, or one that is loading, can still be enabled for Qt and receive
    // presses, so the ripple needs its own check.
    if (_pressedInside && !isDisabled()) {
        _rippleCentre = event->position();
        _ripple->setImmediate(0);
        _ripple->animateTo(1);
    }
}

void AppButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press that began on the button and a left release within its bounds;
    // dragging off before letting go cancels it.
    const bool click = _pressedInside && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the action runs, so code called from it finds no press pending.
    _pressedInside = false;
    if (click)
        _press();
}

void AppButton::showEvent(QShowEvent*)
{
    if (_loading)
        _spin->repeat(0, 1, false);
}

// Stops the repaints while nothing can be seen; _loading stays set, so showEvent can resume the
// spin.
void AppButton::hideEvent(QHideEvent*) { _spin->stop(); }

void AppButton::_press()
{
    // Calling an empty std::function would throw, and isDisabled covers that case along with
    // loading and setEnabled(false).
    if (!isDisabled())
        _onPressed();
}

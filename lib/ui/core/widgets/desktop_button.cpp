/*
 * Implements a pill button that paints its own background, label and optional leading part: a
 * spinner, a custom widget or a glyph. Setters that change color or activity go through
 * _refresh(), which retargets the fill and opacity tweens; those that change size call
 * updateGeometry() so that layouts ask for the size hint again. _contentSize() is the shared
 * measure behind sizeHint(), resizeEvent() and paintEvent(), which keeps the leading widget and
 * the painted label aligned. Mouse, keyboard and accessibility presses all end in _press().
 */
#include "ui/core/widgets/desktop_button.h"

#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kButtonAnimationMs = 120;
constexpr int kGap = 8;
constexpr double kSpinnerStroke = 1.6;

} // namespace

DesktopButton::DesktopButton(const QString& label, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent)
    , _label(label)
    , _onPressed(std::move(onPressed))
    , _fill(new ColorTween(kButtonAnimationMs, this, [this] { update(); }))
    , _opacity(new Tween(kButtonAnimationMs, QEasingCurve::Linear, this, [this] { update(); }))
    , _spin(new Tween(900, QEasingCurve::Linear, this, [this] { update(); }))
{
    installBlockAccessibility();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A refresh from the binding sets colors at once instead of fading to them.
    new ThemeBinding(this, [this] { _refresh(false); });
    _refresh(false);
}

DesktopButton::~DesktopButton() = default;

void DesktopButton::setLabel(const QString& label)
{
    _label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void DesktopButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    _refresh(true);
}

void DesktopButton::setVariant(AppButtonVariant variant)
{
    _variant = variant;
    _refresh(true);
}

void DesktopButton::setSize(AppButtonSize size)
{
    _size = size;
    updateGeometry();
    update();
}

void DesktopButton::setLoading(bool loading)
{
    _loading = loading;
    // The spinner takes the leading widget's place while loading.
    if (_leading)
        _leading->setVisible(!_loading);
    // The spinner runs only while the button is visible; if loading starts while it is hidden,
    // showEvent() starts it later.
    if (_loading && isVisible())
        _spin->repeat(0, 1, false);
    else
        _spin->stop();
    _refresh(true);
    updateGeometry();
}

void DesktopButton::setGlyph(std::optional<Glyph> glyph)
{
    _glyph = std::move(glyph);
    updateGeometry();
    update();
}

void DesktopButton::setLeading(QWidget* leading)
{
    // The button owns its leading widget, so the old one is deleted, but through the event loop,
    // in case it is still in use further up the call stack.
    if (_leading)
        _leading->deleteLater();
    _leading = leading;
    if (_leading) {
        _leading->setParent(this);
        // Clicks on the leading widget must reach the button beneath it, or that part of the pill
        // would not respond.
        _leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        // setParent() hides a widget, so visibility has to be set after it.
        _leading->setVisible(!_loading);
    }
    updateGeometry();
    // A new leading widget need not change the button's size, so no resize event may follow;
    // calling the handler directly places it. The handler ignores its argument, hence the null.
    resizeEvent(nullptr);
}

void DesktopButton::setAccent(bool accent)
{
    _accent = accent;
    _refresh(true);
}

void DesktopButton::setExpand(bool expand)
{
    _expand = expand;
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

DesktopButton::Colors DesktopButton::colorsFor(const DesktopPalette& palette, AppButtonVariant variant, bool accent)
{
    // Accent is checked first and overrides every variant.
    if (accent)
        return {palette.highlight, palette.onHighlight, Qt::transparent};
    switch (variant) {
    case AppButtonVariant::primary:
        return {palette.positive, ColorUtils::white, Qt::transparent};
    case AppButtonVariant::secondary:
        return {palette.fill, palette.text, palette.line};
    case AppButtonVariant::danger:
        return {palette.fill, palette.negative, palette.line};
    case AppButtonVariant::text:
        break;
    }
    return {Qt::transparent, palette.text2, Qt::transparent};
}

QColor DesktopButton::hoverBackground(const DesktopPalette& palette, AppButtonVariant variant, bool accent)
{
    // A text button has a transparent background, so it gets the palette's fill on hover rather
    // than a blend.
    if (variant == AppButtonVariant::text && !accent)
        return palette.fill;
    // Other backgrounds move 8% toward white on a dark palette and toward black on a light one.
    return ColorUtils::lerp(colorsFor(palette, variant, accent).background, palette.isDark ? ColorUtils::white : ColorUtils::black, 0.08);
}

// Values are horizontal padding, vertical padding and type size, in that order; medium falls
// through to the last return.
DesktopButton::Metrics DesktopButton::metricsFor(AppButtonSize size)
{
    switch (size) {
    case AppButtonSize::small:
        return {14, 8, 12};
    case AppButtonSize::large:
        return {22, 14, 14};
    case AppButtonSize::medium:
        break;
    }
    return {18, 11, 13};
}

QColor DesktopButton::currentBackground() const { return _fill->target(); }
double DesktopButton::currentOpacity() const { return _opacity->target(); }

bool DesktopButton::showsGap() const { return _loading || _leading || _glyph.has_value(); }

QAccessible::State DesktopButton::accessibleState() const
{
    QAccessible::State state;
    state.disabled = !isActive();
    return state;
}

void DesktopButton::_refresh(bool animate)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    const Colors colors = colorsFor(palette, _variant, _accent);
    // _hovered is tracked even while the button is inactive, so the hover color appears at once
    // when it becomes active under the pointer.
    const QColor background = _hovered && isActive() ? hoverBackground(palette, _variant, _accent) : colors.background;
    // A loading button is inactive but keeps full opacity; only one without a callback is dimmed,
    // to 0.5.
    const double opacity = isActive() || _loading ? 1.0 : 0.5;
    if (animate) {
        _fill->animateTo(background);
        _opacity->animateTo(opacity);
    } else {
        _fill->setImmediate(background);
        _opacity->setImmediate(opacity);
    }
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Must follow the same precedence as paintEvent(): spinner, then leading widget, then glyph. At
// medium size, with type size 13, the spinner takes 13 pixels and a glyph 16.
double DesktopButton::_leadingWidth() const
{
    const Metrics m = metricsFor(_size);
    if (_loading)
        return m.typeSize;
    if (_leading)
        return _leading->sizeHint().width();
    if (_glyph)
        return m.typeSize + 3;
    return 0;
}

QSizeF DesktopButton::_contentSize() const
{
    const Metrics m = metricsFor(_size);
    const QFontMetricsF fm(DesktopType::sans(m.typeSize, std::nullopt, 600).font());
    double width = fm.horizontalAdvance(_label);
    double height = fm.height();
    if (showsGap()) {
        width += _leadingWidth() + kGap;
        // A visible leading widget may be taller than the text and then sets the height. For the
        // spinner this reserves the glyph's height, 3 pixels more than the spinner itself.
        const double leadingHeight = _leading && !_loading ? _leading->sizeHint().height() : m.typeSize + 3;
        height = std::max(height, leadingHeight);
    }
    return {width, height};
}

// Example at medium size with a glyph and a label 50.2 wide: content is 50.2 + 16 + 8 = 74.2,
// rounded up to 75, plus 2 * 18 padding and 2 for the border gives 113.
QSize DesktopButton::sizeHint() const
{
    const Metrics m = metricsFor(_size);
    const QSizeF content = _contentSize();
    // One pixel of border on each side, as the pill's outline.
    return QSize(static_cast<int>(std::ceil(content.width())) + 2 * m.horizontalPadding + 2,
        static_cast<int>(std::ceil(content.height())) + 2 * m.verticalPadding + 2);
}

QSize DesktopButton::minimumSizeHint() const { return sizeHint(); }

void DesktopButton::resizeEvent(QResizeEvent*)
{
    if (!_leading)
        return;
    const QSizeF content = _contentSize();
    const QSize lead = _leading->sizeHint();
    // Centers the whole content, not the leading widget alone; paintEvent() starts from the same
    // x, so the label lands right after the widget.
    const double x = (width() - content.width()) / 2;
    _leading->setGeometry(QRect(static_cast<int>(x), (height() - lead.height()) / 2, lead.width(), lead.height()));
}

void DesktopButton::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    // Foreground and border come straight from the rules and change at once; only the fill and the
    // opacity are animated.
    const Colors colors = colorsFor(palette, _variant, _accent);
    const Metrics m = metricsFor(_size);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(_opacity->value());
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Painting::roundedBox(p, box, 999, _fill->value(), colors.border, 1);

    const QSizeF content = _contentSize();
    double x = (width() - content.width()) / 2;
    const double cy = height() / 2.0;
    if (_loading) {
        Painting::spinner(p, QRectF(x, cy - m.typeSize / 2.0, m.typeSize, m.typeSize), colors.foreground,
            kSpinnerStroke, _spin->value());
        x += m.typeSize + kGap;
    } else if (_leading) {
        // The leading widget paints itself as a child, so only its space is skipped here.
        x += _leading->sizeHint().width() + kGap;
    } else if (_glyph) {
        const double side = m.typeSize + 3;
        GlyphIcon::paint(p, QRectF(x, cy - side / 2, side, side), *_glyph, GlyphStyle::regular, colors.foreground);
        x += side + kGap;
    }
    const TextStyle style = DesktopType::sans(m.typeSize, std::nullopt, 600);
    p.setFont(style.font());
    p.setPen(colors.foreground);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

void DesktopButton::enterEvent(QEnterEvent*)
{
    _hovered = true;
    _refresh(true);
}

void DesktopButton::leaveEvent(QEvent*)
{
    _hovered = false;
    _refresh(true);
}

void DesktopButton::mousePressEvent(QMouseEvent* event)
{
    // A press of another button clears the flag, which cancels a left click in progress.
    _pressedInside = event->button() == Qt::LeftButton;
}

void DesktopButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press and a left release that both happen on the button; dragging out
    // before releasing cancels it.
    const bool click = _pressedInside && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressedInside = false;
    if (click)
        _press();
}

void DesktopButton::keyPressEvent(QKeyEvent* event)
{
    // Other keys go to the base class so that they can still reach the parent widget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        _press();
    else
        QWidget::keyPressEvent(event);
}

// Restarts the spinner that hideEvent() stopped, or starts it if loading was set before the button
// was shown.
void DesktopButton::showEvent(QShowEvent*)
{
    if (_loading)
        _spin->repeat(0, 1, false);
}

void DesktopButton::hideEvent(QHideEvent*) { _spin->stop(); }

void DesktopButton::_press()
{
    // The one gate for all presses: it keeps an empty callback from being called, which would
    // throw, and ignores presses during loading.
    if (isActive())
        _onPressed();
}

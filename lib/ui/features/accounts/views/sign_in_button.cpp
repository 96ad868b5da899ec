/*
 * Paints a sign-in button by hand and passes left clicks on to a stored action. The setters change
 * the action, the loading flag or the dimming and ask for a repaint, and paintEvent derives the
 * look from that state. An empty action makes the button inert without disabling it, so the owner
 * can block taps while a sign-in runs.
 */
#include "ui/features/accounts/views/sign_in_button.h"

#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr double kSignInIconSize = 22;
constexpr double kSignInIconGap = 10;

// Shared by sizeHint and paintEvent, so that the measured width matches the drawn label.
QFont signInLabelFont() { return TextStyle::of(AppFonts::inter, 16, 600).font(); }

} // namespace

SignInButton::SignInButton(const QString& label, const Glyph& icon, const Look& look, QWidget* parent)
    : QWidget(parent)
    , _label(label)
    , _icon(icon)
    , _look(look)
    , _spin(new Tween(900, QEasingCurve::Linear, this, [this] { update(); }))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(label);
    setFixedHeight(look.height);
    setCursor(Qt::PointingHandCursor);
}

void SignInButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    update();
}

void SignInButton::setLoading(bool loading)
{
    _loading = loading;
    // The tween runs only while loading; its callback repaints the button at each step to turn the
    // spinner.
    if (loading)
        _spin->repeat(0, 1, false);
    else
        _spin->stop();
    update();
}

void SignInButton::setDimmedWhenInert(bool dimmed)
{
    _dimmed = dimmed;
    update();
}

void SignInButton::press()
{
    // Having an action and being enabled are separate conditions, and a disabled button may well
    // hold an action.
    if (_onPressed && isEnabled())
        _onPressed();
}

QSize SignInButton::sizeHint() const
{
    const QFontMetrics metrics(signInLabelFont());
    // The extra 48 px leave about 24 on either side: a 150 px label asks for 150 + 22 + 10 + 48 =
    // 230.
    return {int(metrics.horizontalAdvance(_label) + kSignInIconSize + kSignInIconGap + 48), _look.height};
}

void SignInButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, so dragging off the button before
    // letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

void SignInButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SignInButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled buttons are dimmed regardless of _dimmed, which governs just the case of a missing
    // action.
    if ((_dimmed && !_onPressed) || !isEnabled())
        p.setOpacity(0.55);
    // The uneven inset leaves room for the shadow: at a height of 54 the box spans 1 to 51 and the
    // shadow, 2 px lower, 3 to 53.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
    const double radius = _look.radius < 0 ? box.height() / 2 : _look.radius;
    // A white button gets no shadow, even when its look asks for one.
    if (_look.shadow && _look.background != QColor(Qt::white))
        Painting::roundedBox(p, box.translated(0, 2), radius, QColor(0, 0, 0, 40));
    Painting::roundedBox(p, box, radius, _look.background);
    if (_look.border) {
        p.setPen(QPen(*_look.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, radius, radius);
    }

    const QFont font = signInLabelFont();
    const QFontMetrics metrics(font);
    const double spinnerSize = 22;
    if (_loading && _spinnerOnly) {
        const QRectF spinner(box.center().x() - spinnerSize / 2, box.center().y() - spinnerSize / 2, spinnerSize,
            spinnerSize);
        Painting::spinner(p, spinner, _look.foreground, 2.5, _spin->value());
        return;
    }
    const double labelWidth = metrics.horizontalAdvance(_label);
    const double contentWidth = kSignInIconSize + kSignInIconGap + labelWidth;
    const double left = box.center().x() - contentWidth / 2;
    const QRectF icon(left, box.center().y() - kSignInIconSize / 2, kSignInIconSize, kSignInIconSize);
    // The spinner takes the icon's rectangle, so the label does not shift when loading starts.
    if (_loading)
        Painting::spinner(p, icon, _look.foreground, 2.5, _spin->value());
    else
        GlyphIcon::paint(p, icon, _icon, GlyphStyle::fill, _look.foreground);
    p.setFont(font);
    p.setPen(_look.foreground);
    p.drawText(QRectF(icon.right() + kSignInIconGap, box.top(), labelWidth + 2, box.height()),
        Qt::AlignVCenter | Qt::AlignLeft, _label);
}

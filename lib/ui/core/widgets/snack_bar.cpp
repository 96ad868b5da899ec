/*
 * Shows a message bar on the overlay found from a widget, one bar at a time. Both show methods
 * build a bar and hand it to _present, which clears the old one, places the new one and records it
 * in a global pointer; a timer may then be set to dismiss it. Timer, action button, hidden page
 * and destroyed page all end in dismiss(), which resets the shared pointer and timer id together.
 */
#include "ui/core/widgets/snack_bar.h"

#include "engine/app_clock.h"
#include "engine/navigator.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

// Becomes null by itself if the bar is destroyed along with its parent.
QPointer<SnackBar> g_snackBar;
// Zero means that no timer is pending.
quint64 g_snackTimer = 0;

constexpr int kSnackMargin = 16;
constexpr int kSnackPadding = 14;
constexpr int kSnackIcon = 18;

QFont snackFont() { return TextStyle::of(AppFonts::inter, 14, 500).font(); }

// Dismisses `bar` when the page that raised it is hidden; lives as long as the bar.
class OwnerPageWatch final : public QObject {
public:
    // Parented to the bar, so the event filter goes when the bar does.
    OwnerPageWatch(QWidget* page, SnackBar* bar)
        : QObject(bar)
        , _bar(bar)
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A dismissed bar lives until its deferred deletion, and its watch with it; the comparison
        // keeps such a leftover from dismissing a newer bar.
        if (event->type() == QEvent::Hide && g_snackBar == _bar)
            SnackBar::dismiss();
        return QObject::eventFilter(watched, event);
    }

private:
    SnackBar* _bar;
};

} // namespace

SnackBar::SnackBar(const QString& message, const QColor& color, bool errorIcon)
    : _message(message)
    , _color(color.isValid() ? color : QColor(0xFF323232))
    , _errorIcon(errorIcon)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(message);
}

SnackBar* SnackBar::_present(QWidget* context, SnackBar* bar)
{
    // Comes before the overlay lookup, so the old message goes even when the new one finds no
    // overlay.
    dismiss();
    Overlay* overlay = Overlay::of(context);
    if (!overlay) {
        // Without an overlay nothing takes ownership of the bar, so it is deleted here and callers
        // get null.
        delete bar;
        return nullptr;
    }
    overlay->insert(bar, [](const QSize& area, QWidget* entry) {
        const int width = std::max(0, area.width() - 2 * kSnackMargin);
        const int height = entry->sizeHint().height();
        if (auto* snack = qobject_cast<SnackBar*>(entry); snack && snack->_action) {
            // The bar has no layout, so its button is placed here along with it, centred in height
            // and 7 from the right end.
            const QSize button = snack->_action->sizeHint();
            snack->_action->setGeometry(width - kSnackPadding / 2 - button.width(), (height - button.height()) / 2,
                button.width(), button.height());
        }
        // On a 400 by 800 overlay a bar 46 high lies at 16, 738 and is 368 wide.
        return QRect(kSnackMargin, area.height() - kSnackMargin - height, width, height);
    });
    // Qualified because the static show() hides the inherited one.
    bar->QWidget::show();
    g_snackBar = bar;
    return bar;
}

void SnackBar::show(QWidget* context, const QString& message, const QColor& color, bool errorIcon, qint64 visibleMs)
{
    if (SnackBar* bar = _present(context, new SnackBar(message, color, errorIcon)))
        g_snackTimer = AppClock::singleShot(visibleMs, bar, [] { dismiss(); });
}

void SnackBar::showWithAction(QWidget* context, const QString& message, const QString& actionLabel,
    std::function<void()> onAction, const QColor& color, qint64 visibleMs)
{
    auto* bar = new SnackBar(message, color, false);
    bar->_action = new QPushButton(actionLabel, bar);
    bar->_action->setFlat(true);
    bar->_action->setCursor(Qt::PointingHandCursor);
    bar->_action->setFont(TextStyle::of(AppFonts::inter, 14, 700).font());
    bar->_action->setStyleSheet(QStringLiteral("QPushButton { color: #FFD54F; border: none; padding: 6px 10px; }"));
    QObject::connect(bar->_action, &QPushButton::clicked, bar, [onAction = std::move(onAction)] {
        // Dismissed before the action runs, so a new bar raised by the action stays up. Deletion
        // is deferred, so the button and this closure outlive the click.
        dismiss();
        if (onAction)
            onAction();
    });
    // Its action belongs to the page that asked: once that page is gone or covered the offer goes too.
    if (!_present(context, bar))
        return;
    // The bar is the receiver, so the connection ends with it.
    QObject::connect(context, &QObject::destroyed, bar, [bar] {
        if (g_snackBar == bar)
            dismiss();
    });
    new OwnerPageWatch(context, bar);
    // Zero or less sets no timer.
    if (visibleMs > 0)
        g_snackTimer = AppClock::singleShot(visibleMs, bar, [] { dismiss(); });
}

int SnackBar::_actionWidth() const { return _action ? _action->sizeHint().width() + kSnackPadding / 2 : 0; }

SnackBar* SnackBar::current() { return g_snackBar; }

void SnackBar::dismiss()
{
    if (g_snackTimer)
        AppClock::cancel(g_snackTimer);
    g_snackTimer = 0;
    if (g_snackBar) {
        // Hidden at once but deleted later, since this can run inside a signal from the bar's own
        // button.
        g_snackBar->hide();
        g_snackBar->deleteLater();
    }
    g_snackBar = nullptr;
}

QSize SnackBar::sizeHint() const
{
    const QFontMetrics metrics(snackFont());
    return {metrics.horizontalAdvance(_message) + 2 * kSnackPadding + kSnackIcon + 10 + _actionWidth(),
        std::max(metrics.height(), kSnackIcon) + 2 * kSnackPadding};
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), cornerRadius, _color);
    // Matches the button's place: with a button 80 wide in a bar of 368, text ends at 267 and the
    // button starts at 281.
    QRect text = rect().adjusted(kSnackPadding, 0, -kSnackPadding - _actionWidth(), 0);
    if (_errorIcon) {
        const QRectF icon(kSnackPadding, (height() - kSnackIcon) / 2.0, kSnackIcon, kSnackIcon);
        GlyphIcon::paint(p, icon, Glyph::named(QStringLiteral("warning-circle")), GlyphStyle::fill, Qt::white);
        text.setLeft(text.left() + kSnackIcon + 10);
    }
    p.setFont(snackFont());
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, _message);
}

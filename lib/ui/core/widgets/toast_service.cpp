/*
 * Shows one toast at a time in the top-right corner of an overlay. show() removes the last toast,
 * wraps a new card in a sliding entry with a shadow, inserts it and starts a timer. The placement
 * function asks the card for its size, and the card paints with the same measures. A press on the
 * card and the timer both end in _remove(), which clears the shared entry, overlay and timer id.
 */
#include "ui/core/widgets/toast_service.h"

#include "engine/app_clock.h"
#include "engine/navigator.h"
#include "engine/slide_transition_wrapper.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/text_style.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// The toast's measures, in logical pixels.
struct ToastMetrics {
    static constexpr int outerPadding = 16;
    static constexpr int maxWidth = 400;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 12;
    static constexpr int iconSize = 18;
    static constexpr int iconGap = 10;
    static constexpr qreal radius = 30;
    static constexpr double fontSize = 13;
    static constexpr int fontWeight = 500;
    static constexpr qreal shadowBlur = 10;
    static constexpr qreal shadowOffsetY = 4;
    static constexpr qreal shadowOpacity = 0.15;
};

// The overlay entry (the sliding wrapper around the card) and its timer.
QPointer<SlideTransitionWrapper> g_entry;
// Kept with the entry because removal goes through the overlay that holds it; either pointer turns
// null if its object is destroyed first.
QPointer<Overlay> g_overlay;
// Zero means that no timer is pending.
quint64 g_dismissTimer = 0;

QPixmap whiteIcon(const QIcon& icon, int size, qreal dpr)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), dpr);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's alpha and replaces its colour, so an icon of any colour comes out
    // as a white shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), Qt::white);
    return pixmap;
}

// The entry spans the top edge of the overlay inside 16 points of padding;
// the card sits in its top-right corner, at most 400 wide.
QRect toastPlacement(const QSize& area, QWidget* entry)
{
    // Holds because show() inserts nothing but this wrapper type with this function.
    auto* wrapper = static_cast<SlideTransitionWrapper*>(entry);
    auto* card = qobject_cast<CustomToast*>(wrapper->child());
    if (!card)
        return {};
    // An overlay 360 wide leaves 328 for the card. On one 1000 wide the limit of 400 applies, and
    // a card of that width starts at 584.
    const int room = std::max(0, area.width() - 2 * ToastMetrics::outerPadding);
    const QSize size = card->sizeFor(std::min(ToastMetrics::maxWidth, room));
    return {area.width() - ToastMetrics::outerPadding - size.width(), ToastMetrics::outerPadding, size.width(), size.height()};
}

} // namespace

CustomToast::CustomToast(const QString& message, const QColor& color, const QIcon& icon, std::function<void()> onDismiss,
    QWidget* parent)
    : QWidget(parent)
    , _message(message)
    , _color(color)
    , _icon(icon)
    , _font(TextStyle{AppFonts::poppins, ToastMetrics::fontSize, ToastMetrics::fontWeight}.font())
    , _onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("CustomToast"));
    setAccessibleName(message);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

QSize CustomToast::sizeFor(int maxWidth) const
{
    // The width that is not text: 32 + 18 + 10 = 60, which leaves 340 for text in a card of 400.
    const int chrome = 2 * ToastMetrics::horizontalPadding + ToastMetrics::iconSize + ToastMetrics::iconGap;
    const int textMax = std::max(1, maxWidth - chrome);
    const QFontMetrics metrics(_font);
    // The great height leaves the wrapped text unbounded, so the result tells how tall it needs to
    // be.
    const QRect text = metrics.boundingRect(QRect(0, 0, textMax, 100000), Qt::TextWordWrap, _message);
    // Text that wraps takes the whole width it was given.
    const bool wraps = metrics.horizontalAdvance(_message) > textMax;
    const int textWidth = wraps ? textMax : std::min(textMax, text.width());
    // One line of text 20 high gives 24 + 20 = 44; text lower than the icon still leaves room for
    // the icon.
    const int height = 2 * ToastMetrics::verticalPadding + std::max(ToastMetrics::iconSize, text.height());
    return {chrome + textWidth, height};
}

QSize CustomToast::sizeHint() const { return sizeFor(ToastMetrics::maxWidth); }

void CustomToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = rect();
    // A card 44 high gets 22 and so fully round ends; from a height of 60 the radius stays at 30.
    const qreal radius = std::min(ToastMetrics::radius, card.height() / 2);
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    painter.fillPath(path, _color);

    const int left = ToastMetrics::horizontalPadding;
    const QPixmap icon = whiteIcon(_icon, ToastMetrics::iconSize, devicePixelRatioF());
    // Without an icon its space stays blank, because sizeFor() counts it in either case.
    if (!icon.isNull())
        painter.drawPixmap(QRect(left, (height() - ToastMetrics::iconSize) / 2, ToastMetrics::iconSize, ToastMetrics::iconSize), icon);

    const int textLeft = left + ToastMetrics::iconSize + ToastMetrics::iconGap;
    // Leaves 44 on the left and 16 on the right, the same 60 that sizeFor() sets aside, so the
    // text wraps at the width it was measured for.
    const QRect textRect(textLeft, ToastMetrics::verticalPadding, width() - textLeft - ToastMetrics::horizontalPadding,
        height() - 2 * ToastMetrics::verticalPadding);
    painter.setFont(_font);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _message);
}

void CustomToast::mousePressEvent(QMouseEvent* event)
{
    // Accepted before the callback, which takes this card off its overlay; nothing here uses the
    // card afterwards.
    event->accept();
    if (_onDismiss)
        _onDismiss();
}

void ToastService::show(QWidget* context, const QString& message, const QColor& color, const QIcon& icon, qint64 visibleMs)
{
    // The old toast goes even if no overlay is found for the new one.
    _remove();
    Overlay* overlay = Overlay::of(context);
    if (!overlay)
        return;
    auto* entry = new SlideTransitionWrapper(new CustomToast(message, color, icon, [] { _remove(); }));
    entry->setObjectName(QStringLiteral("ToastEntry"));
    // On the sliding entry, so the shadow follows the card and is drawn outside it.
    auto* shadow = new QGraphicsDropShadowEffect(entry);
    shadow->setBlurRadius(ToastMetrics::shadowBlur);
    shadow->setOffset(0, ToastMetrics::shadowOffsetY);
    // An opacity of 0.15 gives an alpha of 38.
    shadow->setColor(QColor(0, 0, 0, qRound(255 * ToastMetrics::shadowOpacity)));
    entry->setGraphicsEffect(shadow);
    overlay->insert(entry, toastPlacement);
    g_entry = entry;
    g_overlay = overlay;
    g_dismissTimer = AppClock::singleShot(visibleMs, entry, [] {
        // This timer has already fired, so its id is cleared first and _remove() does not try to
        // cancel it.
        g_dismissTimer = 0;
        _remove();
    });
}

CustomToast* ToastService::currentToast()
{
    // Null once removal has begun, since _remove() clears the entry first.
    return g_entry ? qobject_cast<CustomToast*>(g_entry->child()) : nullptr;
}

void ToastService::_remove()
{
    if (g_dismissTimer != 0) {
        AppClock::cancel(g_dismissTimer);
        g_dismissTimer = 0;
    }
    SlideTransitionWrapper* entry = g_entry.data();
    // Cleared before the overlay is called, so a nested call finds no entry to remove a second
    // time.
    g_entry = nullptr;
    if (entry && g_overlay)
        g_overlay->remove(entry);
    g_overlay = nullptr;
}

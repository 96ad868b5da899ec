/*
 * Shows a message card inside the top-level window of a given widget and takes it away after a
 * delay or on a click. The service keeps the current card and the id of its pending timer in
 * file-level state, and replacement, click and timeout all end in the same removal routine. The
 * card measures itself from its text and the window width, and places itself again on every
 * animation step and window resize. It is a child of that window, so it is destroyed with it, and
 * the guarded pointer then reads as null.
 */
#include "data/services/toast_service.h"

#include "engine/app_clock.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

namespace {

// The card's measures, in logical pixels.
struct ToastMetrics {
    static constexpr int outerPadding = 16;
    static constexpr int maxWidth = 400;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 12;
    static constexpr int iconSize = 18;
    static constexpr int iconGap = 10;
    static constexpr qreal radius = 30;
    static constexpr int fontPixelSize = 13;
    static constexpr int shadowBlur = 10;
    static constexpr int shadowOffsetY = 4;
    static constexpr qreal shadowOpacity = 0.15;
    static constexpr int slideMs = 400;
    static constexpr qint64 visibleMs = 3000;
};

QPointer<CustomToast> g_toast;
quint64 g_dismissTimer = 0;

// Fetches the icon at the screen's pixel ratio and recolours it. An icon with nothing to draw,
// such as a default QIcon, gives a null pixmap, which is returned before a painter is opened on
// it.
QPixmap whiteIcon(const QIcon& icon, int size, qreal dpr)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), dpr);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and takes only the colour from the fill, so
    // the shape stays and its transparent parts remain transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), Qt::white);
    return pixmap;
}

} // namespace

CustomToast::CustomToast(const QString& message, const QColor& color, const QIcon& icon, QWidget* host)
    : QWidget(host)
    , _message(message)
    , _color(color)
    , _icon(icon)
    , _slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("CustomToast"));
    setAccessibleName(message);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);

    _font = QFont(QStringLiteral("Poppins"));
    _font.setPixelSize(ToastMetrics::fontPixelSize);
    _font.setWeight(QFont::Medium);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(ToastMetrics::shadowBlur);
    shadow->setOffset(0, ToastMetrics::shadowOffsetY);
    shadow->setColor(QColor(0, 0, 0, qRound(255 * ToastMetrics::shadowOpacity)));
    setGraphicsEffect(shadow);

    host->installEventFilter(this);
    // The size must be settled before the slide is set up, because the start value and the first
    // offset are both read from width().
    resize(_cardSize());

    // Slides in from one card width to the right and overshoots slightly before settling.
    _slide->setDuration(ToastMetrics::slideMs);
    _slide->setEasingCurve(QEasingCurve::OutBack);
    _slide->setStartValue(width());
    _slide->setEndValue(0);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _slideOffset = value.toInt();
        _place();
    });
    // Set by hand so that the card already stands at its starting point before the animation
    // delivers its first value.
    _slideOffset = width();
    _place();
    _slide->start();
}

// Gives the text what remains of the card's width, wraps it there, then shrinks the card to the
// wrapped text. In a window 360 wide the card may take 328, the fixed parts use 60, and the text
// wraps at 268; a single line of 100 by 16 gives a card of 160 by 42, the icon setting the height.
QSize CustomToast::_cardSize() const
{
    const QWidget* host = parentWidget();
    const int hostWidth = host ? host->width() : ToastMetrics::maxWidth + 2 * ToastMetrics::outerPadding;
    const int cardMax = std::max(0, std::min(ToastMetrics::maxWidth, hostWidth - 2 * ToastMetrics::outerPadding));
    const int chrome = 2 * ToastMetrics::horizontalPadding + ToastMetrics::iconSize + ToastMetrics::iconGap;
    const int textMax = std::max(1, cardMax - chrome);
    const QFontMetrics metrics(_font);
    const QRect text = metrics.boundingRect(QRect(0, 0, textMax, 10000), Qt::TextWordWrap, _message);
    const int textWidth = std::min(textMax, text.width());
    const int height = 2 * ToastMetrics::verticalPadding + std::max(ToastMetrics::iconSize, text.height());
    return {chrome + textWidth, height};
}

QSize CustomToast::sizeHint() const { return _cardSize(); }

void CustomToast::_place()
{
    const QWidget* host = parentWidget();
    if (!host)
        return;
    // With a window 800 wide and a card of 300, x runs from 784 at full offset to 484 at rest.
    const int x = host->width() - ToastMetrics::outerPadding - width() + _slideOffset;
    move(x, ToastMetrics::outerPadding);
}

bool CustomToast::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // Resize comes before _place(), which reads the new width. The event is not consumed, so
        // the window still handles its own resize.
        resize(_cardSize());
        _place();
    }
    return QWidget::eventFilter(watched, event);
}

void CustomToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = rect();
    // Capped at half the height: a card 42 high gets 21 and round ends, one of 60 or more the full
    // 30.
    const qreal radius = std::min(ToastMetrics::radius, card.height() / 2);
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    painter.fillPath(path, _color);

    const int left = ToastMetrics::horizontalPadding;
    const QPixmap icon = whiteIcon(_icon, ToastMetrics::iconSize, devicePixelRatioF());
    if (!icon.isNull())
        painter.drawPixmap(QRect(left, (height() - ToastMetrics::iconSize) / 2, ToastMetrics::iconSize, ToastMetrics::iconSize), icon);

    // The text starts at 16 + 18 + 10 = 44 even when no icon is drawn, matching the width
    // _cardSize() reserves.
    const int textLeft = left + ToastMetrics::iconSize + ToastMetrics::iconGap;
    const QRect textRect(textLeft, ToastMetrics::verticalPadding, width() - textLeft - ToastMetrics::horizontalPadding,
                         height() - 2 * ToastMetrics::verticalPadding);
    painter.setFont(_font);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _message);
}

void CustomToast::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit dismissRequested();
}

void ToastService::show(QWidget* context, const QString& message, const QColor& color, const QIcon& icon)
{
    // Runs before the host check, so a call without a context still clears the card on screen.
    _remove();
    QWidget* host = context ? context->window() : nullptr;
    if (!host)
        return;
    auto* toast = new CustomToast(message, color, icon, host);
    QObject::connect(toast, &CustomToast::dismissRequested, toast, [] { _remove(); });
    toast->raise();
    toast->show();
    g_toast = toast;
    g_dismissTimer = AppClock::singleShot(ToastMetrics::visibleMs, toast, [] {
        // This timer has already fired, so its id is cleared first and _remove() does not try to
        // cancel it.
        g_dismissTimer = 0;
        _remove();
    });
}

CustomToast* ToastService::currentToast() { return g_toast.data(); }

void ToastService::_remove()
{
    if (g_dismissTimer != 0) {
        AppClock::cancel(g_dismissTimer);
        g_dismissTimer = 0;
    }
    if (CustomToast* toast = g_toast.data()) {
        // Deletion is deferred, so the pointer is cleared here; otherwise currentToast() would go
        // on returning the hidden card until the event loop deletes it.
        g_toast = nullptr;
        toast->hide();
        // May run inside the toast's own click handler.
        toast->deleteLater();
    }
}

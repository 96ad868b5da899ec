/*
 * Runs a dialog as a child widget that covers its window and reports through a coroutine how it
 * was closed. exec() shows the modal, then suspends on the finished signal. The content's own
 * call, a click outside the card and Escape all end in finish(), which emits that signal once. The
 * modal filters its window's events to follow each resize, and its own resizes lay the card out
 * again.
 */
#include "ui/core/widgets/desktop_modal.h"

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"

#include <QCoro/QCoroSignal>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kModalMargin = 32;
constexpr int kModalPadding = 28;
constexpr double kModalRadius = 22;

class DesktopModalCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DesktopPalette palette = DesktopPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1-pixel border on whole pixels, so it stays sharp and
        // inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        Painting::roundedBox(p, box, kModalRadius, palette.card);
        p.setPen(QPen(palette.line, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, kModalRadius, kModalRadius);
    }
};

} // namespace

DesktopModal::DesktopModal(QWidget* content, int maxWidth, QWidget* window)
    : QWidget(window)
    , _card(new DesktopModalCard(this))
    , _maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("desktopModal"));
    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(kModalPadding, kModalPadding, kModalPadding, kModalPadding);
    column->addWidget(content);
    new ThemeBinding(this);
    setFocusPolicy(Qt::StrongFocus);
    if (window) {
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    // A hidden widget gets its resize event only when shown, so the card is placed here as well.
    _layoutCard();
}

void DesktopModal::finish(std::optional<bool> answer)
{
    if (_done)
        return;
    // Set before the signal, so a slot that calls finish() again returns at once.
    _done = true;
    hide();
    emit finished(answer);
}

DesktopModal* DesktopModal::of(const QWidget* content)
{
    for (QWidget* w = content ? content->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* modal = qobject_cast<DesktopModal*>(w))
            return modal;
    return nullptr;
}

QCoro::Task<std::optional<bool>> DesktopModal::exec(QWidget* context, QWidget* content, int maxWidth)
{
    // The window owns the modal and may delete it during the wait, hence the guarded pointer and
    // the check before deleteLater().
    QPointer<DesktopModal> modal = new DesktopModal(content, maxWidth, context->window());
    modal->show();
    modal->raise();
    modal->setFocus();
    const std::optional<bool> answer = co_await qCoro(modal.data(), &DesktopModal::finished);
    // Deleted only after the answer arrived: the awaiter resumes through the modal.
    if (modal)
        modal->deleteLater();
    co_return answer;
}

void DesktopModal::_layoutCard()
{
    // In a window 500 wide with a maximum of 480, 436 are available, so the card is 436 wide at x
    // 32. At 1000 wide it is 480 at x 260.
    const int available = std::max(0, width() - 2 * kModalMargin);
    const int cardWidth = std::min(available, _maxWidth);
    QLayout* layout = _card->layout();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth) : _card->sizeHint().height();
    _card->setGeometry((width() - cardWidth) / 2, std::max(0, (this->height() - height) / 2), cardWidth, height);
}

void DesktopModal::resizeEvent(QResizeEvent*) { _layoutCard(); }

bool DesktopModal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DesktopModal::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(0x73000000u));
}

void DesktopModal::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases the card's widgets leave unhandled travel up to the modal, so the position has to
    // tell barrier from card.
    if (!_card->geometry().contains(event->position().toPoint()))
        finish(std::nullopt);
}

void DesktopModal::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

/*
 * Shows a modal-looking layer over a whole window, with a dimmed background and a centred panel of
 * title, content and buttons. Every way out, whether a button, Esc, a tap outside or the page
 * going away, ends in finish, which emits the answer once. The static ask builds the dialog, waits
 * for that signal in a coroutine and then deletes it; confirm is ask with a plain message. Event
 * filters on the window, the panel, the page and the application keep size, position and dismissal
 * up to date.
 */
#include "ui/core/widgets/app_dialog.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QCoro/QCoroSignal>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kSideMargin = 32;
constexpr int kDialogPadding = 20;
constexpr double kDialogRadius = 20;

class DialogPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), kDialogRadius, ThemeProvider::of(this)->colors().backgroundCard);
    }
};

} // namespace

// The dialog becomes a child of the context's window and so covers all of it. The context counts
// as a page to watch only if it is not itself the window.
AppDialog::AppDialog(const QString& title, QWidget* content, const QList<QWidget*>& actions, QWidget* context)
    : QWidget(context ? context->window() : nullptr)
    , _page(context && !context->isWindow() ? context : nullptr)
    , _panel(new DialogPanel(this))
    , _title(new QLabel(title))
{
    QWidget* window = parentWidget();
    _title->setWordWrap(true);
    _panel->setAccessibleName(title);
    auto* column = new QVBoxLayout(_panel);
    column->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, kDialogPadding);
    column->setSpacing(0);
    column->addWidget(_title);
    column->addSpacing(12);
    if (content) {
        // The content's default text style.
        QList<QLabel*> labels = content->findChildren<QLabel*>();
        // findChildren leaves out the content itself, so it is added here. The cast gives null
        // when the content is not a label, which the loop skips.
        labels << qobject_cast<QLabel*>(content);
        for (QLabel* label : labels)
            if (label)
                StyledText::apply(label, AppTypography::bodyMedium(), ThemeProvider::of(window)->colors().textSecondary);
        column->addWidget(content);
    }
    if (!actions.isEmpty()) {
        column->addSpacing(20);
        _actionRow = new QWidget;
        auto* row = new QHBoxLayout(_actionRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addStretch();
        for (QWidget* action : actions)
            row->addWidget(action);
        column->addWidget(_actionRow);
    }
    StyledText::apply(_title, AppTypography::headlineSmall(), ThemeProvider::of(window)->colors().textPrimary);
    new ThemeBinding(this);
    if (window)
        window->installEventFilter(this);
    // The panel follows its content: a message shown or hidden in it changes its height.
    _panel->installEventFilter(this);
    if (_page) {
        // If the page is hidden or destroyed, the question no longer has a place, so the dialog
        // dismisses itself with false.
        _page->installEventFilter(this);
        connect(_page, &QObject::destroyed, this, &AppDialog::_dismissLater);
    }
    // Without a window the dialog gets a fixed size of 400 × 300.
    setGeometry(window ? window->rect() : QRect(0, 0, 400, 300));
    _layoutPanel();
}

// Hides at once but answers from the event loop, because this runs inside the page's hide event or
// destruction, where resuming the waiting code would be too early.
void AppDialog::_dismissLater()
{
    if (_done)
        return;
    hide();
    QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
}

void AppDialog::finish(bool result)
{
    if (_done)
        return;
    // Set before hiding and emitting, so a nested or second call returns at once and the first
    // answer stands.
    _done = true;
    hide();
    emit finished(result);
}

// The strings are taken by value so that the coroutine keeps its own copies while it is suspended.
QCoro::Task<bool> AppDialog::confirm(QWidget* context, QString title, QString message, QString confirmLabel,
    QString cancelLabel, bool destructive)
{
    auto* text = new QLabel(message);
    text->setWordWrap(true);
    const bool confirmed = co_await ask(context, std::move(title), text, std::move(confirmLabel),
        std::move(cancelLabel), destructive);
    co_return confirmed;
}

QCoro::Task<bool> AppDialog::ask(QWidget* context, QString title, QWidget* content, QString confirmLabel,
    QString cancelLabel, bool destructive)
{
    auto* cancel = new AppButton(cancelLabel);
    cancel->setVariant(AppButtonVariant::text);
    auto* accept = new AppButton(confirmLabel);
    accept->setVariant(destructive ? AppButtonVariant::danger : AppButtonVariant::primary);
    QPointer<AppDialog> dialog = new AppDialog(title, content, {cancel, accept}, context);
    // The actions need the dialog, which needs the buttons, so they are attached afterwards. The
    // QPointer turns a press into nothing once the dialog is gone.
    cancel->setOnPressed([dialog] {
        if (dialog)
            dialog->finish(false);
    });
    accept->setOnPressed([dialog] {
        if (dialog)
            dialog->finish(true);
    });
    dialog->show();
    dialog->raise();
    // Keyboard focus moves from the page to the content.
    content->setFocus();
    // Suspends here until finish emits, and resumes with its argument.
    const bool result = co_await qCoro(dialog.data(), &AppDialog::finished);
    // Deleted only after the answer arrived: the awaiter resumes through the dialog.
    if (dialog)
        dialog->deleteLater();
    co_return result;
}

void AppDialog::_layoutPanel()
{
    // The panel is at most 560 px wide and shrinks in narrow windows. A window of 1000 leaves 936,
    // so the panel is 560 wide at x = 220; a window of 300 leaves 236 and the panel takes all of
    // it, since the minimum of 280 never exceeds the room there is.
    const int width = std::max(0, this->width() - 2 * kSideMargin);
    const int panelWidth = std::min(width, std::max(280, std::min(width, 560)));
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the chosen
    // width.
    const int height = _panel->layout()->hasHeightForWidth() ? _panel->layout()->totalHeightForWidth(panelWidth)
                                                            : _panel->sizeHint().height();
    _panel->setGeometry((this->width() - panelWidth) / 2, (this->height() - height) / 2, panelWidth, height);
}

void AppDialog::resizeEvent(QResizeEvent*) { _layoutPanel(); }

void AppDialog::showEvent(QShowEvent* event)
{
    // Esc reaches the focused widget first, which may sit on the page below (or
    // be the page itself, which would leave on Esc): the dialog looks at it before anyone.
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void AppDialog::hideEvent(QHideEvent* event)
{
    // The application filter sees every event in the program, so it stays installed only while the
    // dialog is shown.
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool AppDialog::_isEscape(QObject* receiver, QEvent* event) const
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Esc with a modifier held is left to others.
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    // Only widgets in the same window count, so Esc in another window does not close this dialog.
    return widget && widget->window() == window() && isVisible() && !_done;
}

// One filter serves four sources. A window resize moves the dialog, a layout request on the panel
// refits it, and a page hide dismisses it unless the hide is spontaneous, as when the window is
// minimised. These events travel on as usual; only Esc is consumed.
bool AppDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == _panel && event->type() == QEvent::LayoutRequest)
        _layoutPanel();
    else if (watched == _page && event->type() == QEvent::Hide && !event->spontaneous())
        _dismissLater();
    else if (_isEscape(watched, event)) {
        // Accepting the override keeps Esc shortcuts from firing; the press itself cancels.
        event->accept();
        // Qt sends ShortcutOverride before the key press, so the dialog waits for the press and
        // finishes once.
        if (event->type() == QEvent::KeyPress)
            finish(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AppDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The alpha byte 0x8A dims the window with about 54% black.
    p.fillRect(rect(), QColor::fromRgba(0x8A000000u));
}

// The panel does not handle mouse releases itself, so those on its empty areas can arrive here too
// and must be told apart by position.
void AppDialog::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap outside the panel dismisses the dialog.
    if (!_panel->geometry().contains(event->position().toPoint()))
        finish(false);
}

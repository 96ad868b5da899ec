#include "ui/core/widgets/page_keys.h"

#include "engine/navigator.h"
#include "engine/route.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

PageKeys::PageKeys(QWidget* page) : QObject(page), _page(page)
{
    // At the application, so the page sees a key before the focused child uses it.
    qApp->installEventFilter(this);
}

PageKeys::~PageKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

PageKeys& PageKeys::on(Qt::Key key, std::function<void()> action)
{
    _actions.insert(key, std::move(action));
    return *this;
}

PageKeys& PageKeys::onZoom(std::function<void(int)> step)
{
    _zoom = std::move(step);
    return *this;
}

bool PageKeys::isEditingText(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

bool PageKeys::_isInFront() const
{
    if (!_page || !_page->isVisible())
        return false;
    // A dialog or sheet on top of the page has the keys.
    if (const Navigator* navigator = Navigator::of(_page)) {
        const Route* top = navigator->currentRoute();
        const QWidget* shown = top ? top->widget() : nullptr;
        if (shown && shown != _page && !shown->isAncestorOf(_page))
            return false;
    }
    return true;
}

bool PageKeys::_reaches(const QWidget* receiver) const
{
    // The window itself holds the keys when nothing in it has the focus.
    return receiver == _page || _page->isAncestorOf(receiver) || receiver == _page->window();
}

int PageKeys::_zoomStep(const QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return 0;
        const int delta = wheel->angleDelta().y();
        return delta > 0 ? 1 : delta < 0 ? -1 : 0;
    }
    if (event->type() != QEvent::KeyPress)
        return 0;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Shift is how many layouts reach "+"; the keypad's keys count as well.
    if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::ControlModifier)
        return 0;
    switch (key->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return 1;
    case Qt::Key_Minus:
        return -1;
    default:
        return 0;
    }
}

bool PageKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    if (_zoom && (event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress)) {
        if (const int step = _zoomStep(event)) {
            const auto* receiver = static_cast<const QWidget*>(watched);
            if (!_isInFront() || !_reaches(receiver))
                return false;
            const std::function<void(int)> zoom = _zoom;
            zoom(step);
            event->accept();
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto found = _actions.constFind(key->key());
    if (found == _actions.constEnd() || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const auto* receiver = static_cast<const QWidget*>(watched);
    if (!_isInFront() || !_reaches(receiver) || isEditingText(receiver))
        return false;
    // A key the text field being edited did not use (Left at its start) climbs to its
    // parents: it still belongs to the field.
    if (isEditingText(_page->window()->focusWidget()))
        return false;
    const std::function<void()> action = *found;
    action();
    return true;
}

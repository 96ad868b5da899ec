/*
 * Turns focus, application state and the page's own show and activation events into one callback
 * without arguments; the receiver can ask isInFront() for the actual state.
 */
#include "ui/core/widgets/front_watch.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

FrontWatch::FrontWatch(QWidget* page, std::function<void()> changed) : _page(page), _changed(std::move(changed))
{
    page->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { _changed(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { _changed(); });
}

FrontWatch::~FrontWatch()
{
    // The page may already be gone, and the guarded pointer is then null.
    if (_page)
        _page->removeEventFilter(this);
}

bool FrontWatch::isInFront(const QWidget* page) { return page->isVisible() && page->isActiveWindow(); }

bool FrontWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        _changed();
        break;
    default:
        break;
    }
    // Events are only observed and still reach the page.
    return QObject::eventFilter(watched, event);
}

/*
 * Keeps a list of subscribers for each page route and passes pushes and pops on to them. The route
 * that moved is told first, then the page it covered or uncovered. Entries disappear when their
 * route is destroyed.
 */
#include "engine/route_observer.h"

#include "engine/route.h"

void RouteObserver::subscribe(RouteAware* subscriber, Route* route)
{
    if (!route || !route->isPageRoute())
        return;
    // An entry outlives its last subscriber, since unsubscribe only empties the list; one
    // connection per route is therefore enough. The lambda uses the pointer purely as a key,
    // because the route is already being destroyed when it runs.
    if (!_subscribers.contains(route)) {
        // A route that is gone has no subscribers left to tell.
        connect(route, &QObject::destroyed, this, [this, route] { _subscribers.remove(route); });
    }
    QList<RouteAware*>& list = _subscribers[route];
    // Subscribing twice to the same route still gives one callback per event.
    if (!list.contains(subscriber))
        list.append(subscriber);
}

void RouteObserver::unsubscribe(RouteAware* subscriber)
{
    for (auto it = _subscribers.begin(); it != _subscribers.end(); ++it)
        it->removeAll(subscriber);
}

bool RouteObserver::isSubscribed(RouteAware* subscriber) const
{
    for (const QList<RouteAware*>& list : _subscribers) {
        if (list.contains(subscriber))
            return true;
    }
    return false;
}

// value() answers an empty list for an unknown route and, unlike operator[], adds no entry.
QList<RouteAware*> RouteObserver::_subscribersOf(Route* route) const { return _subscribers.value(route); }

// Callbacks may subscribe or unsubscribe: each works on a copy and skips
// subscribers that left meanwhile.
void RouteObserver::didPush(Route* route, Route* previousRoute)
{
    if (!route || !route->isPageRoute())
        return;
    for (RouteAware* subscriber : _subscribersOf(route)) {
        // Looked up afresh for each subscriber, because an earlier callback may have unsubscribed
        // this one and its pointer may no longer be valid.
        if (_subscribers.value(route).contains(subscriber))
            subscriber->didPush();
    }
    if (previousRoute && previousRoute->isPageRoute()) {
        for (RouteAware* subscriber : _subscribersOf(previousRoute)) {
            if (_subscribers.value(previousRoute).contains(subscriber))
                subscriber->didPushNext();
        }
    }
}

void RouteObserver::didPop(Route* route, Route* previousRoute)
{
    if (!route || !route->isPageRoute())
        return;
    for (RouteAware* subscriber : _subscribersOf(route)) {
        if (_subscribers.value(route).contains(subscriber))
            subscriber->didPop();
    }
    if (previousRoute && previousRoute->isPageRoute()) {
        for (RouteAware* subscriber : _subscribersOf(previousRoute)) {
            if (_subscribers.value(previousRoute).contains(subscriber))
                subscriber->didPopNext();
        }
    }
}

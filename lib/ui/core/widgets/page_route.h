#pragma once

#include "data/services/navigation_service.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "engine/route_observer.h"

#include <QWidget>

// The page route whose page is `widget` or holds it; nullptr off a navigator.
inline Route* enclosingPageRoute(const QWidget* widget)
{
    Navigator* navigator = Navigator::of(widget);
    if (!navigator)
        return nullptr;
    for (Route* route : navigator->routes()) {
        QWidget* page = route->widget();
        if (route->isPageRoute() && page && (page == widget || page->isAncestorOf(widget)))
            return route;
    }
    return nullptr;
}

// Subscribes `subscriber` with the app's route observer for the page route of
// `widget` when that differs from `current`, which it then holds.
template <typename RoutePointer>
void followEnclosingPageRoute(RouteAware* subscriber, const QWidget* widget, RoutePointer& current)
{
    Route* route = enclosingPageRoute(widget);
    if (!route || route == current)
        return;
    appRouteObserver().unsubscribe(subscriber);
    current = route;
    appRouteObserver().subscribe(subscriber, route);
}

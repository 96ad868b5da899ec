#pragma once

#include <QHash>
#include <QList>
#include <QObject>

class Route;

// Told about every change of a navigator's stack it is added to.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(Route* route, Route* previousRoute) {}
    virtual void didPop(Route* route, Route* previousRoute) {}
    virtual void didRemove(Route* route, Route* previousRoute) {}
    virtual void didReplace(Route* newRoute, Route* oldRoute) {}
};

// A view that wants to know when its page comes and goes.
class RouteAware {
public:
    virtual ~RouteAware() = default;
    // Its page was pushed.
    virtual void didPush() {}
    // Its page was popped.
    virtual void didPop() {}
    // A page above it was pushed.
    virtual void didPushNext() {}
    // The page above it was popped and it shows again.
    virtual void didPopNext() {}
};

// Tells subscribers about their own page routes. Dialogs and sheets are not
// page routes: opening or closing one tells nobody.
class RouteObserver : public QObject, public NavigatorObserver {
    Q_OBJECT
public:
    using QObject::QObject;

    // Subscribers unsubscribe before they go.
    void subscribe(RouteAware* subscriber, Route* route);
    void unsubscribe(RouteAware* subscriber);
    bool isSubscribed(RouteAware* subscriber) const;

    void didPush(Route* route, Route* previousRoute) override;
    void didPop(Route* route, Route* previousRoute) override;

private:
    QList<RouteAware*> _subscribersOf(Route* route) const;
    QHash<Route*, QList<RouteAware*>> _subscribers;
};

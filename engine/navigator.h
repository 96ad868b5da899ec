#pragma once

#include "engine/route.h"
#include "engine/route_observer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QVariantAnimation;
class TransitionSurface;

// Entries that float above everything else in one host widget (toasts): the
// pages of a navigator, or the content of a window that has no navigator.
// Entries follow the host's size through their placement and stay on top when
// widgets are added or raised under them.
class Overlay final : public QObject {
    Q_OBJECT
public:
    using Placement = std::function<QRect(const QSize& area, QWidget* entry)>;

    explicit Overlay(QWidget* host);

    // The overlay of the navigator nearest to `context`, else that of the
    // context's window (made on first use); nullptr without a context.
    static Overlay* of(const QWidget* context);

    QWidget* host() const;
    // Takes ownership; `placement` (default: the whole area) sets its geometry.
    void insert(QWidget* entry, Placement placement = {});
    // Hides and deletes `entry`; an entry of another overlay is left alone.
    void remove(QWidget* entry);
    QList<QWidget*> entries() const;
    void raiseEntries();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _watch(QWidget* child);
    void _layout();
    bool _isEntry(const QObject* object) const;

    struct Entry {
        QPointer<QWidget> widget;
        Placement placement;
    };
    QList<Entry> _entries;
};

// A process-wide handle on one navigator, for code that has no view context.
// It answers no navigator until one is attached, and none once that one is gone.
class NavigatorKey final {
public:
    void attach(Navigator* navigator);
    void detach();
    Navigator* currentNavigator() const;

private:
    QPointer<Navigator> _navigator;
};

// A stack of routes shown in one widget: the top page fills it, dialogs and
// sheets cover the page below them, and overlay entries (toasts) float above
// everything. Pushes answer, once awaited, the value their route is popped with.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<Route*(const RouteSettings& settings)>;
    using RoutePredicate = std::function<bool(const Route* route)>;
    using OverlayPlacement = Overlay::Placement;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `widget`, or with `root` the outermost one.
    static Navigator* of(const QWidget* widget, bool root = false);

    // Named routes; pushNamed throws std::invalid_argument for an unknown name.
    void setRoutes(QHash<QString, RouteFactory> routes);
    QCoro::Task<QVariant> pushNamed(const QString& name, const QVariant& arguments = {});

    QCoro::Task<QVariant> push(Route* route);
    // Pushes `route` in place of the current one, which completes with `result`.
    QCoro::Task<QVariant> pushReplacement(Route* route, const QVariant& result = {});
    // Pushes `route`, then removes the routes below it until `keep` accepts
    // one; a predicate that accepts none clears the stack.
    QCoro::Task<QVariant> pushAndRemoveUntil(Route* route, const RoutePredicate& keep);
    // Puts `newRoute` where `oldRoute` is, without animation.
    void replace(Route* oldRoute, Route* newRoute);

    QCoro::Task<QVariant> showDialog(QWidget* content, ModalOptions options = {});
    QCoro::Task<QVariant> showBottomSheet(QWidget* content, ModalOptions options = {});

    bool canPop() const { return _routes.size() > 1; }
    // Pops the top route with `result`; the last route is never popped.
    bool pop(const QVariant& result = {});
    // Pops as pop() does, unless the top page has unsaved edits
    // (engine/unsaved_edits.h): then it is popped only once the page agrees, and
    // this answers false.
    bool maybePop(const QVariant& result = {});
    void popUntil(const RoutePredicate& predicate);
    // Takes a route out from anywhere in the stack; it completes with null.
    void removeRoute(Route* route);

    const QList<Route*>& routes() const { return _routes; }
    Route* currentRoute() const { return _routes.isEmpty() ? nullptr : _routes.last(); }

    // Entries float above every route and follow the navigator's size through
    // `placement` (default: the whole area). The navigator takes ownership.
    void insertOverlay(QWidget* entry, OverlayPlacement placement = {});
    void removeOverlay(QWidget* entry);
    QList<QWidget*> overlayEntries() const;
    Overlay* overlay() const { return _overlayLayer; }

    // Observers are not owned; remove them before they go.
    void addObserver(NavigatorObserver* observer);
    void removeObserver(NavigatorObserver* observer);

    // The running page transition, if any (tests drive it by setCurrentTime).
    QVariantAnimation* activeTransition() const;
    double transitionOpacity() const;
    double transitionScale() const;

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Route* _pushCore(Route* route);
    void _install(Route* route);
    void _retire(Route* route, const QVariant& result);
    void _layoutFrame(Route* route);
    void _restack();
    void _raiseOverlay();
    void _finishTransition();
    void _startTransition(Route* animated, bool reverse);
    Route* _below(Route* route) const;

    QList<Route*> _routes;
    QHash<QString, RouteFactory> _routeTable;
    QList<NavigatorObserver*> _observers;
    Overlay* _overlayLayer;
    QPointer<TransitionSurface> _surface;
    // Routes popped while their exit animates; deleted when it ends.
    QList<QPointer<Route>> _leaving;
};

/*
 * Keeps a stack of routes as child widgets, shows the top page with the modals over it, and
 * completes a route's result when it leaves. Push, pop, replace and removeRoute first end any
 * running transition, then edit _routes and let _restack decide which frames show and in what
 * order. A transition animates a painted still above the real pages; routes that leave while one
 * runs wait in _leaving until _finishTransition deletes them. Overlay keeps its entries on top of
 * all this by watching its host for new and restacked children.
 */
#include "engine/navigator.h"

#include "engine/animations.h"
#include "engine/guarded_zone.h"
#include "engine/unsaved_edits.h"

#include <QChildEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Paints a still of the animated page with the transition's opacity and scale
// while the real pages underneath stay put.
class TransitionSurface final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    TransitionSurface(QWidget* parent, QPixmap still, PageTransition transition, bool reverse)
        : QWidget(parent), _still(std::move(still)), _transition(transition), _reverse(reverse)
    {
        // With no system background the pages beneath show through while the still is translucent.
        setAttribute(Qt::WA_NoSystemBackground);
        // An entrance runs from 0 to 1 and an exit from 1 to 0. Setting the start value here makes
        // opacity and scale right before the first animation tick.
        _progress = reverse ? 1.0 : 0.0;
        _animation = new QPropertyAnimation(this, "progress", this);
        _animation->setStartValue(_progress);
        _animation->setEndValue(reverse ? 0.0 : 1.0);
        _animation->setDuration(reverse ? transition.reverseMs : transition.forwardMs);
    }

    QPropertyAnimation* animation() const { return _animation; }
    double progress() const { return _progress; }
    void setProgress(double progress)
    {
        _progress = progress;
        update();
    }
    double opacity() const { return _transition.opacityAt(_progress, _reverse); }
    double scale() const { return _transition.scaleAt(_progress, _reverse); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // QPainter takes an opacity from 0 to 1, so a transition value beyond either end is held
        // there.
        painter.setOpacity(std::clamp(opacity(), 0.0, 1.0));
        const double s = scale();
        if (s != 1.0) {
            // Scales about the centre by moving the origin there and back. At scale 0.5 on a
            // surface 400 wide, the left edge lands at 100 and the right edge at 300.
            const QPointF centre = QRectF(rect()).center();
            painter.translate(centre);
            painter.scale(s, s);
            painter.translate(-centre);
        }
        painter.drawPixmap(0, 0, _still);
    }

private:
    QPixmap _still;
    PageTransition _transition;
    bool _reverse;
    double _progress = 0.0;
    QPropertyAnimation* _animation = nullptr;
};

// The dimmed area around a dialog or sheet; a tap on it dismisses the route
// when its options allow.
class ModalBarrier final : public QWidget {
    Q_OBJECT
public:
    ModalBarrier(Route* route, QWidget* parent) : QWidget(parent), _route(route)
    {
        setAccessibleName(route->modalOptions().barrierLabel);
    }

    void setContent(QWidget* content)
    {
        _content = content;
        content->setParent(this);
        content->installEventFilter(this);
        // Reparenting hides a widget, so it must be shown again after setParent.
        content->show();
    }

    void layoutContent()
    {
        // Both are weak pointers, as a resize or layout request can still arrive after the route
        // or its content was deleted.
        if (!_content || !_route)
            return;
        const ModalOptions& options = _route->modalOptions();
        const QSize area = size();
        if (_route->kind() == Route::Kind::BottomSheet) {
            int height = area.height();
            if (!options.fullHeight) {
                // The height is asked for the full area width, which is the width the sheet gets,
                // so wrapped text is measured correctly. A widget without a size hint reports -1,
                // which the next step raises to 0.
                const int hinted = _content->hasHeightForWidth() ? _content->heightForWidth(area.width())
                                                                 : _content->sizeHint().height();
                // A sheet that fixed its own height (or set a floor or ceiling) is placed at
                // the height it will really take, not at its smaller hint.
                const int wanted = std::max(_content->minimumHeight(), std::min(std::max(hinted, 0), _content->maximumHeight()));
                height = std::min(wanted, area.height());
            }
            // The fraction caps a full-height sheet as well. In an area 800 high with a fraction
            // of 0.5, a sheet that wants 600 gets 400 and is placed at y 400, flush with the
            // bottom.
            const double fraction = std::clamp(options.maxHeightFraction, 0.0, 1.0);
            height = std::min(height, static_cast<int>(std::lround(area.height() * fraction)));
            // The room wins over the sheet's own floor, so that its bottom (and the last row
            // of a list in it) stays inside the window.
            if (_content->minimumHeight() > height)
                _content->setMinimumHeight(height);
            _content->setGeometry(0, area.height() - height, area.width(), height);
            return;
        }
        // A size given in the options wins over the content's hint, but the content's own limits
        // and the area still bound it below.
        QSize wanted = options.size.isValid() ? options.size : _content->sizeHint().expandedTo(_content->minimumSizeHint());
        // A dialog that fixed its own width (or set a floor or ceiling) is centred at the size it
        // will really take, not at its hint.
        wanted = wanted.expandedTo(_content->minimumSize()).boundedTo(_content->maximumSize()).boundedTo(area);
        // The room wins over the dialog's own floor, so that it stays inside the window.
        if (_content->minimumWidth() > wanted.width())
            _content->setMinimumWidth(wanted.width());
        if (_content->minimumHeight() > wanted.height())
            _content->setMinimumHeight(wanted.height());
        // Centres what is left after the bounds: 300 by 200 in an area of 800 by 600 lands at 250,
        // 200.
        _content->setGeometry(QRect(QPoint((area.width() - wanted.width()) / 2, (area.height() - wanted.height()) / 2), wanted));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (_route)
            QPainter(this).fillRect(rect(), _route->modalOptions().barrierColor);
    }

    void resizeEvent(QResizeEvent*) override { layoutContent(); }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepted even when nothing is dismissed, so that the press does not travel on to the
        // parent widgets.
        event->accept();
        // pop() takes whichever route is on top, so the barrier may act only while its own route
        // is the current one.
        if (!_route || !_route->modalOptions().barrierDismissible || !_route->isCurrent())
            return;
        // A press that the content ignored propagates up to the barrier, so a press inside the
        // content's rectangle must not count as a tap outside.
        if (_content && _content->geometry().contains(event->position().toPoint()))
            return;
        _route->navigator()->pop();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The content's layout changed, so its size hint may have too and it is placed again. The
        // event still goes on to the content.
        if (watched == _content && event->type() == QEvent::LayoutRequest)
            layoutContent();
        return QWidget::eventFilter(watched, event);
    }

private:
    QPointer<Route> _route;
    QPointer<QWidget> _content;
};

Overlay::Overlay(QWidget* host) : QObject(host)
{
    host->installEventFilter(this);
    // Children that are already there sent their ChildAdded before the filter was installed, so
    // they are watched by hand.
    for (QObject* child : host->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child))
            _watch(widget);
    }
}

Overlay* Overlay::of(const QWidget* context)
{
    if (!context)
        return nullptr;
    if (Navigator* navigator = Navigator::of(context))
        return navigator->overlay();
    QWidget* window = context->window();
    // Looks at direct children only, so that the overlay of a navigator deeper in the window is
    // not taken for the window's own.
    if (auto* existing = window->findChild<Overlay*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    // The window becomes the parent, so it owns the overlay and the lookup above finds it next
    // time.
    return new Overlay(window);
}

QWidget* Overlay::host() const { return static_cast<QWidget*>(parent()); }

void Overlay::insert(QWidget* entry, Placement placement)
{
    // Inserting an entry a second time changes nothing: it keeps its first placement and its
    // position in the list.
    if (!entry || _isEntry(entry))
        return;
    // Listed before it joins the host, so that its own arrival raises nothing.
    _entries.append(Entry{entry, std::move(placement)});
    entry->setParent(host());
    const Entry& added = _entries.last();
    // An empty placement function tests false, and the entry then covers the whole host.
    entry->setGeometry(added.placement ? added.placement(host()->size(), entry) : host()->rect());
    entry->show();
    raiseEntries();
}

void Overlay::remove(QWidget* entry)
{
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries[i].widget == entry) {
            // Unlisted right away, because the weak pointer turns null only when the deferred
            // deletion runs.
            _entries.removeAt(i);
            entry->hide();
            // May run inside the entry's own event handler.
            entry->deleteLater();
            return;
        }
    }
}

QList<QWidget*> Overlay::entries() const
{
    // Entries may be deleted by others, so dead ones are skipped here; _layout drops them from the
    // list at the next host resize.
    QList<QWidget*> shown;
    for (const Entry& entry : _entries) {
        if (entry.widget)
            shown << entry.widget;
    }
    return shown;
}

void Overlay::raiseEntries()
{
    // Raising in insertion order leaves the latest entry on top.
    for (const Entry& entry : std::as_const(_entries)) {
        if (entry.widget)
            entry.widget->raise();
    }
}

bool Overlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host()) {
        if (event->type() == QEvent::Resize) {
            _layout();
        } else if (event->type() == QEvent::ChildAdded) {
            auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            // Children that are not widgets come out of the cast as null and are ignored.
            if (child && !_isEntry(child)) {
                _watch(child);
                raiseEntries();
            }
        }
    } else if (event->type() == QEvent::ZOrderChange && !_isEntry(watched) && watched->parent() == host()) {
        // A sibling moved in the stacking order, so the entries go back on top. Raising an entry
        // sends it the same event, and the _isEntry test keeps that from starting another round.
        raiseEntries();
    }
    return QObject::eventFilter(watched, event);
}

void Overlay::_watch(QWidget* child)
{
    // A child that is a window of its own is not stacked among the host's children, so its raises
    // do not matter here.
    if (!child->isWindow())
        child->installEventFilter(this);
}

void Overlay::_layout()
{
    // Dead entries go first, since the loop below uses the widgets without a null check.
    _entries.removeIf([](const Entry& entry) { return entry.widget.isNull(); });
    for (const Entry& entry : std::as_const(_entries))
        entry.widget->setGeometry(entry.placement ? entry.placement(host()->size(), entry.widget) : host()->rect());
}

bool Overlay::_isEntry(const QObject* object) const
{
    return std::any_of(_entries.begin(), _entries.end(), [object](const Entry& entry) { return entry.widget == object; });
}

void NavigatorKey::attach(Navigator* navigator) { _navigator = navigator; }
void NavigatorKey::detach() { _navigator = nullptr; }
Navigator* NavigatorKey::currentNavigator() const { return _navigator.data(); }

// The overlay exists before any route does, so it sees each frame arrive as a new child.
Navigator::Navigator(QWidget* parent) : QWidget(parent), _overlayLayer(new Overlay(this)) {}

Navigator::~Navigator()
{
    // Routes still on the stack keep their awaiters waiting: nothing may run
    // against a navigator that is being torn down.
    for (Route* route : std::as_const(_routes))
        route->_navigator = nullptr;
}

Navigator* Navigator::of(const QWidget* widget, bool root)
{
    Navigator* found = nullptr;
    // The walk starts at the widget itself, so a navigator passed in counts as its own holder.
    // With root it runs to the top and keeps the last hit, the outermost one.
    for (QWidget* w = widget ? const_cast<QWidget*>(widget) : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            found = navigator;
            if (!root)
                break;
        }
    }
    return found;
}

void Navigator::setRoutes(QHash<QString, RouteFactory> routes) { _routeTable = std::move(routes); }

QCoro::Task<QVariant> Navigator::pushNamed(const QString& name, const QVariant& arguments)
{
    // This is not a coroutine, so a bad name throws at the call and not when the task is awaited.
    const auto it = _routeTable.constFind(name);
    if (it == _routeTable.constEnd())
        throw std::invalid_argument("No route named " + name.toStdString());
    Route* route = it.value()(RouteSettings{name, arguments});
    if (!route)
        throw std::invalid_argument("Route " + name.toStdString() + " built nothing");
    // A factory that named its route keeps its own settings; otherwise the route gets the
    // requested name and arguments.
    if (route->_settings.name.isEmpty())
        route->_settings = RouteSettings{name, arguments};
    return push(route);
}

QCoro::Task<QVariant> Navigator::push(Route* route)
{
    // The push happens at the call, whether or not the returned task is awaited. Observers hear of
    // it once the route is on the stack, and before routesChanged.
    Route* previous = _pushCore(route);
    for (NavigatorObserver* observer : std::as_const(_observers))
        observer->didPush(route, previous);
    emit routesChanged();
    return route->popped();
}

// Puts the route on the stack and starts its entrance without telling observers, so that push and
// pushReplacement can each report their own event. Returns the route that was on top, or nullptr
// for the first one. Both checks throw before anything has changed.
Route* Navigator::_pushCore(Route* route)
{
    if (!route)
        throw std::invalid_argument("push: no route");
    if (route->_navigator)
        throw std::logic_error("push: the route is already on a navigator");
    // Ended first, so that frames kept visible only for the old transition are not collected
    // below.
    _finishTransition();
    Route* previous = currentRoute();
    // Collected before _restack hides the pages that the new route covers. isVisibleTo leaves the
    // navigator's own visibility out, so this also works in a window that is not open yet.
    QList<QWidget*> shownBefore;
    for (Route* r : std::as_const(_routes)) {
        if (r->_frame && r->_frame->isVisibleTo(this))
            shownBefore << r->_frame;
    }
    _install(route);
    _routes.append(route);
    _restack();
    // The first route has nothing to come in over, and modals do not animate here.
    if (previous && route->isPageRoute() && Animations::enabled() && route->transition().forwardMs > 0) {
        // The newcomer waits under the old view while a still of it comes in on top.
        for (QWidget* frame : std::as_const(shownBefore)) {
            frame->show();
            frame->raise();
        }
        _startTransition(route, false);
    }
    return previous;
}

QCoro::Task<QVariant> Navigator::pushReplacement(Route* route, const QVariant& result)
{
    Route* old = currentRoute();
    // With an empty stack there is nothing to replace, so this is a plain push and the result goes
    // unused.
    if (!old)
        return push(route);
    _pushCore(route);
    // The old route leaves the stack at once but stays on screen under the entrance.
    _routes.removeAll(old);
    old->_navigator = nullptr;
    for (NavigatorObserver* observer : std::as_const(_observers))
        observer->didReplace(route, old);
    // Comes after _pushCore, because _retire looks at _surface: during an entrance the old route
    // is kept until it ends, otherwise it is hidden and deleted.
    _retire(old, result);
    emit routesChanged();
    return route->popped();
}

QCoro::Task<QVariant> Navigator::pushAndRemoveUntil(Route* route, const RoutePredicate& keep)
{
    // The new route is on the stack when push returns; the task only stands for its later result.
    QCoro::Task<QVariant> popped = push(route);
    // The new route is last, so the one below it is at size - 2. With A, B, C and a new D, and a
    // predicate that accepts A, first C and then B are removed, leaving A and D. A null predicate
    // removes everything below.
    while (_routes.size() > 1) {
        Route* below = _routes.at(_routes.size() - 2);
        if (keep && keep(below))
            break;
        _routes.removeAt(_routes.size() - 2);
        below->_navigator = nullptr;
        // The removed route is already off the list, so _below names the next one down, or nullptr
        // when none is left.
        for (NavigatorObserver* observer : std::as_const(_observers))
            observer->didRemove(below, _below(route));
        _retire(below, {});
    }
    // push has already signalled the untrimmed stack; this tells listeners about the trimmed one.
    emit routesChanged();
    return popped;
}

void Navigator::replace(Route* oldRoute, Route* newRoute)
{
    const qsizetype index = _routes.indexOf(oldRoute);
    if (index < 0 || !newRoute || newRoute->_navigator)
        throw std::logic_error("replace: the old route is not here or the new one is taken");
    // Runs only after the checks, so a refused replace leaves a running transition alone.
    _finishTransition();
    _install(newRoute);
    _routes[index] = newRoute;
    oldRoute->_navigator = nullptr;
    _restack();
    for (NavigatorObserver* observer : std::as_const(_observers))
        observer->didReplace(newRoute, oldRoute);
    _retire(oldRoute, {});
    emit routesChanged();
}

QCoro::Task<QVariant> Navigator::showDialog(QWidget* content, ModalOptions options)
{
    return push(Route::dialog(content, std::move(options)));
}

QCoro::Task<QVariant> Navigator::showBottomSheet(QWidget* content, ModalOptions options)
{
    return push(Route::bottomSheet(content, std::move(options)));
}

bool Navigator::pop(const QVariant& result)
{
    if (!canPop())
        return false;
    _finishTransition();
    Route* route = _routes.takeLast();
    // Cleared once the route is off the stack, so that it no longer counts as belonging here when
    // observers and awaiters run.
    route->_navigator = nullptr;
    Route* previous = currentRoute();
    const bool animate = route->isPageRoute() && Animations::enabled() && route->transition().reverseMs > 0;
    if (animate) {
        // The still is taken before the frame is hidden below. The page beneath can then be shown
        // for real while only the picture animates away.
        _startTransition(route, true);
        _leaving << route;
    }
    if (route->_frame)
        route->_frame->hide();
    _restack();
    for (NavigatorObserver* observer : std::as_const(_observers))
        observer->didPop(route, previous);
    // The stack and the frames are settled before the result goes out, so an awaiter that resumes
    // at once finds the new current route.
    route->_result.complete(result);
    // An animated route is in _leaving instead, and _finishTransition deletes it.
    if (!animate)
        route->deleteLater();
    emit routesChanged();
    return true;
}

bool Navigator::maybePop(const QVariant& result)
{
    Route* top = currentRoute();
    // The guard is looked up only when a pop is possible, so the user is not asked about leaving
    // the last route.
    UnsavedEditsGuard* guard = canPop() && top ? UnsavedEdits::guardWithin(top->widget()) : nullptr;
    if (!guard || !guard->hasUnsavedEdits())
        return pop(result);
    // The values are passed as parameters and not captured: captures die with this temporary
    // lambda, while parameters live in the coroutine frame until the answer comes.
    detached([](QPointer<Navigator> self, QPointer<Route> route, UnsavedEditsGuard* asked, QVariant value) -> QCoro::Task<> {
        const bool mayLeave = co_await asked->confirmLeave();
        // While the question was open, the navigator or the route may have gone or another route
        // may have come on top. In each case the answer is dropped, as pop() would hit the wrong
        // route.
        if (mayLeave && self && route && self->currentRoute() == route)
            self->pop(value);
    }(QPointer<Navigator>(this), QPointer<Route>(top), guard, result), QStringLiteral("leaving a page with unsaved edits"));
    return false;
}

void Navigator::popUntil(const RoutePredicate& predicate)
{
    // The top route is tested before each pop, so one that matches already stays. With no match or
    // a null predicate, popping stops at the last route.
    while (canPop() && !(predicate && predicate(currentRoute())))
        pop();
}

void Navigator::removeRoute(Route* route)
{
    const qsizetype index = _routes.indexOf(route);
    if (index < 0)
        return;
    // Ending the transition does not touch _routes, so the index found above still holds.
    _finishTransition();
    _routes.removeAt(index);
    route->_navigator = nullptr;
    _restack();
    // After the removal, index - 1 is still the route that was below: taking B out of A, B, C
    // reports A.
    for (NavigatorObserver* observer : std::as_const(_observers))
        observer->didRemove(route, index > 0 ? _routes.at(index - 1) : nullptr);
    _retire(route, {});
    emit routesChanged();
}

void Navigator::insertOverlay(QWidget* entry, OverlayPlacement placement) { _overlayLayer->insert(entry, std::move(placement)); }
void Navigator::removeOverlay(QWidget* entry) { _overlayLayer->remove(entry); }
QList<QWidget*> Navigator::overlayEntries() const { return _overlayLayer->entries(); }

void Navigator::addObserver(NavigatorObserver* observer)
{
    // A second registration is ignored, so an observer hears each event once.
    if (observer && !_observers.contains(observer))
        _observers.append(observer);
}

void Navigator::removeObserver(NavigatorObserver* observer) { _observers.removeAll(observer); }

QVariantAnimation* Navigator::activeTransition() const { return _surface ? _surface->animation() : nullptr; }
// Without a transition, opacity and scale both answer their resting value of 1.
double Navigator::transitionOpacity() const { return _surface ? _surface->opacity() : 1.0; }
double Navigator::transitionScale() const { return _surface ? _surface->scale() : 1.0; }

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Hidden routes are resized too, so that they have the right size when they are uncovered.
    for (Route* route : std::as_const(_routes))
        _layoutFrame(route);
    // Only the surface follows the new size; the still keeps the size it was grabbed at.
    if (_surface)
        _surface->setGeometry(rect());
}

// Makes the navigator the route's parent and gives the route a frame: a page's own widget, or a
// barrier that holds a modal's content. The caller adds the route to _routes.
void Navigator::_install(Route* route)
{
    route->setParent(this);
    route->_navigator = this;
    if (route->isPageRoute()) {
        // A page without a widget gets a blank one, so that there is a frame to show and stack.
        if (!route->_widget)
            route->_widget = new QWidget();
        route->_frame = route->_widget;
        route->_frame->setParent(this);
    } else {
        auto* barrier = new ModalBarrier(route, this);
        if (route->_widget)
            barrier->setContent(route->_widget);
        route->_frame = barrier;
    }
    // Placed before _restack shows it, so that it first appears at its final size.
    _layoutFrame(route);
}

// Completes a route and disposes of it. Callers take it off _routes and clear its navigator first,
// so that an awaiter does not find it on the stack.
void Navigator::_retire(Route* route, const QVariant& result)
{
    route->_result.complete(result);
    if (_surface) {
        _leaving << route; // may still be on screen under the running entrance
    } else {
        if (route->_frame)
            route->_frame->hide();
        route->deleteLater();
    }
}

void Navigator::_layoutFrame(Route* route)
{
    if (!route->_frame)
        return;
    route->_frame->setGeometry(rect());
    if (auto* barrier = qobject_cast<ModalBarrier*>(route->_frame.data()))
        barrier->layoutContent();
}

void Navigator::_restack()
{
    // The top page and whatever covers it are shown; everything lower waits hidden.
    qsizetype topPage = 0;
    // Finds the topmost page. For page A, page B and dialog C that is index 1, so A is hidden
    // while B and C show. With no page at all it stays 0 and every frame shows.
    for (qsizetype i = _routes.size() - 1; i >= 0; --i) {
        if (_routes.at(i)->isPageRoute()) {
            topPage = i;
            break;
        }
    }
    for (qsizetype i = 0; i < _routes.size(); ++i) {
        QWidget* frame = _routes.at(i)->_frame;
        if (!frame)
            continue;
        frame->setVisible(i >= topPage);
        // Raising from the bottom up makes the stacking order on screen match the list.
        frame->raise();
    }
    _raiseOverlay();
}

void Navigator::_raiseOverlay()
{
    // The surface goes above the pages first and the entries above it next, so that toasts stay
    // readable during a transition.
    if (_surface)
        _surface->raise();
    _overlayLayer->raiseEntries();
}

void Navigator::_startTransition(Route* animated, bool reverse)
{
    // Without a frame the still is empty: nothing is painted, but the transition still runs to its
    // end and the clean-up follows.
    QPixmap still = animated->_frame ? animated->_frame->grab() : QPixmap();
    auto* surface = new TransitionSurface(this, std::move(still), animated->transition(), reverse);
    surface->setGeometry(rect());
    surface->show();
    _surface = surface;
    _raiseOverlay();
    // Connected before start(), so that the end of the animation cannot be missed.
    connect(surface->animation(), &QAbstractAnimation::finished, this, &Navigator::_finishTransition);
    surface->animation()->start();
}

// Ends the transition, either because the animation finished or because another change to the
// stack cuts it short. Does nothing when none is running.
void Navigator::_finishTransition()
{
    if (!_surface)
        return;
    TransitionSurface* surface = _surface;
    // Cleared first, so that a nested call returns at once and _restack does not raise the
    // outgoing surface.
    _surface = nullptr;
    // Disconnected before stop(), so that stopping cannot lead back here through the finished
    // signal.
    surface->animation()->disconnect(this);
    surface->animation()->stop();
    surface->hide();
    // Deletion is deferred because this may run inside a signal of the animation, which the
    // surface owns.
    surface->deleteLater();
    for (const QPointer<Route>& route : std::as_const(_leaving)) {
        if (!route)
            continue;
        if (route->_frame)
            route->_frame->hide();
        route->deleteLater();
    }
    _leaving.clear();
    // An entrance had left the old frames shown and raised above the new page; this hides them and
    // brings the real page to the top.
    _restack();
}

Route* Navigator::_below(Route* route) const
{
    // indexOf gives -1 for a route that is not on the stack, so both that and the bottom route
    // answer nullptr.
    const qsizetype index = _routes.indexOf(route);
    return index > 0 ? _routes.at(index - 1) : nullptr;
}

#include "navigator.moc"

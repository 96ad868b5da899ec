/*
 * Creates routes of the three kinds and answers where a route stands in its navigator's stack. The
 * factories return a route that belongs to no navigator yet, and until one takes it both position
 * queries answer false.
 */
#include "engine/route.h"

#include "engine/navigator.h"

Route::Route(Kind kind, QWidget* widget, RouteSettings settings, PageTransition transition, ModalOptions modal)
    : _kind(kind), _widget(widget), _settings(std::move(settings)), _transition(transition), _modal(std::move(modal))
{}

Route::~Route()
{
    // The frame holds the widget when there is one; before a push the widget stands alone.
    if (_frame)
        delete _frame.data();
    else if (_widget)
        delete _widget.data();
}

Route* Route::page(QWidget* widget, RouteSettings settings, PageTransition transition)
{
    return new Route(Kind::Page, widget, std::move(settings), transition, {});
}

Route* Route::dialog(QWidget* content, ModalOptions options, RouteSettings settings)
{
    return new Route(Kind::Dialog, content, std::move(settings), {}, std::move(options));
}

Route* Route::bottomSheet(QWidget* content, ModalOptions options, RouteSettings settings)
{
    return new Route(Kind::BottomSheet, content, std::move(settings), {}, std::move(options));
}

bool Route::isCurrent() const { return _navigator && _navigator->currentRoute() == this; }

bool Route::isFirst() const { return _navigator && !_navigator->routes().isEmpty() && _navigator->routes().first() == this; }

/*
 * Opens bottom sheets on a navigator and lets the user resize one by dragging. A press records the
 * start, moves turn the pointer's travel into a fraction of the parent's height, and _relayout
 * requests a new layout, for which heightForWidth supplies the height. _fraction stays within the
 * extent, while _draggedFraction may fall below min during a drag; in that case the release emits
 * dismissRequested, which show answers by removing the route.
 */
#include "ui/core/widgets/app_sheet.h"

#include "engine/navigator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

QCoro::Task<QVariant> showCappedSheet(QWidget* context, QWidget* content, double maxHeightFraction, ModalOptions options)
{
    Navigator* navigator = Navigator::of(context);
    // The content is taken over in either case, so it is deleted here when there is no navigator
    // to show it.
    if (!navigator) {
        delete content;
        co_return QVariant();
    }
    options.fullHeight = false;
    options.maxHeightFraction = maxHeightFraction;
    co_return co_await navigator->showBottomSheet(content, options);
}

DraggableSheet::DraggableSheet(SheetExtent extent, QWidget* parent)
    : QWidget(parent)
    , _extent(extent)
{
    // In this order each clamp gets a lower bound no higher than its upper one, as std::clamp
    // requires: min 0.6 with max 0.4 ends as 0.6 for both.
    _extent.min = std::clamp(_extent.min, 0.0, 1.0);
    _extent.max = std::clamp(_extent.max, _extent.min, 1.0);
    _fraction = std::clamp(_extent.initial, _extent.min, _extent.max);
    setAttribute(Qt::WA_StyledBackground);
}

int DraggableSheet::_areaHeight() const { return parentWidget() ? parentWidget()->height() : 0; }

int DraggableSheet::heightForWidth(int) const
{
    const int area = _areaHeight();
    // Without a parent height a fraction has no meaning. The base class is named because this
    // class's sizeHint calls heightForWidth and would recurse.
    if (area <= 0)
        return QWidget::sizeHint().height();
    return static_cast<int>(std::lround(area * (_dragging ? _draggedFraction : _fraction)));
}

QSize DraggableSheet::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    return { base.width(), heightForWidth(base.width()) };
}

void DraggableSheet::setFraction(double fraction)
{
    const double clamped = std::clamp(fraction, _extent.min, _extent.max);
    if (clamped == _fraction)
        return;
    _fraction = clamped;
    _relayout();
    emit fractionChanged(_fraction);
}

void DraggableSheet::_relayout()
{
    // The sheet's holder lays it out again on a layout request from it.
    QEvent request(QEvent::LayoutRequest);
    // sendEvent delivers the request at once, before the caller emits fractionChanged.
    QCoreApplication::sendEvent(this, &request);
}

void DraggableSheet::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || _areaHeight() <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    _dragging = true;
    _dragStartFraction = _fraction;
    _draggedFraction = _fraction;
    // Global, because the sheet's own coordinates can shift as its height changes.
    _dragStartY = event->globalPosition().y();
    event->accept();
}

void DraggableSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Downward is positive. In an area of 800 with min 0.25, dragging down 280 from 0.5 gives
    // 0.35: _draggedFraction becomes 0.15, a height of 120, while _fraction stops at 0.25.
    const double moved = (event->globalPosition().y() - _dragStartY) / _areaHeight();
    // Above max it stops; below min it follows the finger so letting go can dismiss.
    _draggedFraction = std::clamp(_dragStartFraction - moved, 0.0, _extent.max);
    const double previous = _fraction;
    _fraction = std::max(_draggedFraction, _extent.min);
    _relayout();
    if (_fraction != previous)
        emit fractionChanged(_fraction);
    event->accept();
}

void DraggableSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _dragging = false;
    const bool dismiss = _draggedFraction < _extent.min;
    // With _dragging off the height follows _fraction again, so a sheet let go below min returns
    // to min if nothing dismisses it.
    _relayout();
    event->accept();
    // Emitted last, since a handler may remove the sheet's route.
    if (dismiss)
        emit dismissRequested();
}

QCoro::Task<QVariant> DraggableSheet::show(QWidget* context, DraggableSheet* sheet, ModalOptions options)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete sheet;
        co_return QVariant();
    }
    options.fullHeight = false;
    Route* route = Route::bottomSheet(sheet, options);
    QPointer<Route> guard(route);
    // Having the route as context ends the connection when it is deleted; a request is ignored
    // while the route has no navigator.
    QObject::connect(sheet, &DraggableSheet::dismissRequested, route, [guard] {
        if (guard && guard->navigator())
            guard->navigator()->removeRoute(guard);
    });
    co_return co_await navigator->push(route);
}

SheetDragHandle::SheetDragHandle(QSize bar, QColor color, int spaceAbove, QWidget* parent)
    : QWidget(parent)
    , _bar(bar)
    , _color(color)
    , _spaceAbove(spaceAbove)
{
    setFixedHeight(_spaceAbove + _bar.height());
    setCursor(Qt::SizeVerCursor);
}

QSize SheetDragHandle::sizeHint() const { return { _bar.width(), _spaceAbove + _bar.height() }; }

void SheetDragHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    // Centred, with the free space above it: a bar of 40 by 4 in a handle 400 wide starts at x
    // 180.
    const QRectF bar((width() - _bar.width()) / 2.0, _spaceAbove, _bar.width(), _bar.height());
    painter.drawRoundedRect(bar, _bar.height() / 2.0, _bar.height() / 2.0);
}

/*
 * Keeps one fractional page position and places each built page by its distance from it, so jumps,
 * slides and drags all come down to changing that number. _setPosition clamps it, builds the pages
 * around it and lays them out; _settle then commits a whole page and reports it. Drags, keys and
 * the wheel pick a target and hand it to animateToPage. _current changes only in _settle, so
 * during a slide or drag it still names the last settled page.
 */
#include "ui/core/widgets/lazy_pager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Movement below this is a tap, not a drag.
constexpr double dragSlop = 8;
} // namespace

LazyPager::LazyPager(int count, Builder builder, Qt::Orientation orientation, bool reversed, QWidget* parent)
    : QWidget(parent)
    , _count(std::max(0, count))
    , _builder(std::move(builder))
    , _orientation(orientation)
    , _reversed(reversed)
{
    setFocusPolicy(Qt::StrongFocus);
    // Page 0 is current from the start, so no pageChanged announces it.
    _buildAround(0);
}

QVariantAnimation* LazyPager::animation() const { return _slide; }

double LazyPager::_extent() const
{
    // At least 1, because drag distances are divided by it and a widget can be 0 wide or high.
    return std::max(1, _orientation == Qt::Horizontal ? width() : height());
}

double LazyPager::_along(QPointF delta) const
{
    const double d = _orientation == Qt::Horizontal ? delta.x() : delta.y();
    // Dragging left shows the page to the right: the next one unless reversed.
    return _orientation == Qt::Horizontal && _reversed ? d : -d;
}

void LazyPager::jumpToPage(int index)
{
    // The slide has to stop first, or its next step would overwrite the new position.
    if (_slide)
        _slide->stop();
    // With no pages the upper bound becomes 0, which keeps the range given to clamp valid.
    index = std::clamp(index, 0, std::max(0, _count - 1));
    _setPosition(index);
    _settle(index);
}

void LazyPager::animateToPage(int index, int durationMs)
{
    index = std::clamp(index, 0, std::max(0, _count - 1));
    if (_slide)
        _slide->stop();
    if (durationMs <= 0 || index == _position) {
        jumpToPage(index);
        return;
    }
    // Far jumps slide in from the neighbour instead of building every page between.
    if (std::abs(index - _position) > 1)
        _setPosition(index + (index > _position ? -1 : 1));
    // After a jump from page 0 to 10 the position is now 9, so the slide covers just 9 to 10.
    auto* slide = new QVariantAnimation(this);
    slide->setStartValue(_position);
    slide->setEndValue(double(index));
    slide->setDuration(durationMs);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { _setPosition(value.toDouble()); });
    // stop() emits no finished, so a slide cut short by a drag or a new target neither settles nor
    // announces its page.
    connect(slide, &QVariantAnimation::finished, this, [this, index] { _settle(index); });
    _slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void LazyPager::_setPosition(double position)
{
    _position = std::clamp(position, 0.0, std::max(0.0, double(_count - 1)));
    _buildAround(int(std::lround(_position)));
    _layout();
}

void LazyPager::_settle(int index)
{
    _buildAround(index);
    _layout();
    if (index != _current) {
        _current = index;
        emit pageChanged(index);
    }
}

void LazyPager::_buildAround(int index)
{
    // Pages are built within 2 of the index but dropped only beyond 3. At index 5, pages 3 to 7
    // are built and an existing 2 or 8 stays, so wavering between two pages does not rebuild one
    // each time.
    for (auto it = _pages.begin(); it != _pages.end();) {
        if (std::abs(it.key() - index) > builtAhead + 1) {
            // Deletion waits for the event loop, so the page is hidden and taken out of the map at
            // once.
            it.value()->deleteLater();
            it.value()->hide();
            it = _pages.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = std::max(0, index - builtAhead); i <= std::min(_count - 1, index + builtAhead); ++i) {
        if (_pages.contains(i))
            continue;
        QWidget* page = _builder(i);
        // setParent gives the pager ownership and also hides the page, hence the show() below;
        // _layout then decides which pages stay visible.
        page->setParent(this);
        _pages.insert(i, page);
        page->show();
    }
}

void LazyPager::_layout()
{
    const double extent = _extent();
    for (auto it = _pages.begin(); it != _pages.end(); ++it) {
        // At position 2.25 with an 800 pixel extent, page 2 sits at -200 and page 3 at 600.
        // Reversed horizontal pagers negate both.
        const double offset = (it.key() - _position) * extent;
        const int shift = int(std::lround(_orientation == Qt::Horizontal && _reversed ? -offset : offset));
        it.value()->setGeometry(_orientation == Qt::Horizontal ? QRect(shift, 0, width(), height())
                                                               : QRect(0, shift, width(), height()));
        it.value()->setVisible(std::abs(it.key() - _position) < 1.0);
    }
}

void LazyPager::resizeEvent(QResizeEvent*) { _layout(); }

void LazyPager::mousePressEvent(QMouseEvent* event)
{
    _pressAt = event->position();
    _dragging = false;
    _dragStartPosition = _position;
    event->accept();
}

void LazyPager::mouseMoveEvent(QMouseEvent* event)
{
    if (!_pressAt)
        return;
    const QPointF delta = event->position() - *_pressAt;
    // Only movement along the paging axis counts, so a sideways slip on a vertical pager is still
    // a tap.
    if (!_dragging && _swipeEnabled && std::abs(_along(delta)) > dragSlop) {
        _dragging = true;
        if (_slide)
            _slide->stop();
    }
    if (_dragging)
        _setPosition(_dragStartPosition + _along(delta) / _extent());
}

void LazyPager::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_pressAt)
        return;
    const bool dragged = _dragging;
    const QPointF delta = event->position() - *_pressAt;
    _pressAt.reset();
    _dragging = false;
    if (!dragged) {
        emit tapped();
        return;
    }
    // A drag past a fifth of the page turns it; less springs back.
    const double moved = _along(delta) / _extent();
    // A drag begun in mid-slide counts from the nearer page, so 2.6 becomes 3. On an 800 pixel
    // page, 200 pixels towards the next page give 0.25 and turn it, while 100 give 0.125 and
    // spring back. animateToPage clamps a target past either end.
    int target = int(std::lround(_dragStartPosition));
    if (moved > 0.2)
        target += 1;
    else if (moved < -0.2)
        target -= 1;
    animateToPage(target, 250);
}

void LazyPager::keyPressEvent(QKeyEvent* event)
{
    if (!_swipeEnabled) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A step left at 0 marks a key that does not page along this axis; it goes on to the base
    // class.
    int step = 0;
    switch (event->key()) {
    case Qt::Key_PageDown:
        step = 1;
        break;
    case Qt::Key_PageUp:
        step = -1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (_orientation == Qt::Horizontal)
            step = (event->key() == Qt::Key_Left) == _reversed ? 1 : -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (_orientation == Qt::Vertical)
            step = event->key() == Qt::Key_Down ? 1 : -1;
        break;
    default:
        break;
    }
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Steps count from the settled page, so a second press during a slide aims at the same
    // neighbour.
    animateToPage(_current + step);
}

void LazyPager::wheelEvent(QWheelEvent* event)
{
    // Ctrl+wheel is the pinch of this platform: the page under it zooms.
    if (!_swipeEnabled || event->modifiers().testFlag(Qt::ControlModifier) || (_slide && _slide->state() == QAbstractAnimation::Running)) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    // The stronger axis wins, so a sideways wheel or touchpad swipe turns pages too.
    const int amount = std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x();
    if (amount == 0)
        return;
    animateToPage(_current + (amount < 0 ? 1 : -1));
    event->accept();
}

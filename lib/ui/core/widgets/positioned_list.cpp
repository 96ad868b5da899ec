/*
 * Shows a long list while building widgets only for items near the viewport. The position is one
 * anchor item plus the pixel offset of its slot from the viewport's top; jumps, wheel, keys,
 * scroll bar and animation change that pair and then call _layout. There the pair is normalized,
 * the items within a viewport's height of the visible part are placed, the others are dropped, and
 * the scroll bar and reported positions follow. Measured heights stay cached by index until the
 * width, the insets or the list itself changes, so an item that changes its height needs relayout.
 */
#include "ui/core/widgets/positioned_list.h"

#include "engine/animations.h"
#include "ui/core/widgets/motion.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {
// Scroll bar units per item: the bar tells which item is at the top.
constexpr int unitsPerItem = 1000;
// Arrow keys and the wheel move in pixels, unlike the scroll bar, which counts in item units.
constexpr int arrowStep = 40;
constexpr int wheelStepPerNotch = 60;
// An animation further than this many items first jumps close, so it never builds the items between.
constexpr int animateWithin = 12;
} // namespace

// Builds nothing yet: the builder first runs when a layout or a measurement needs an item. A
// negative count becomes an empty list.
PositionedList::PositionedList(int count, Builder builder, QWidget* parent)
    : QAbstractScrollArea(parent)
    , _count(std::max(0, count))
    , _builder(std::move(builder))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(unitsPerItem / 10);
    verticalScrollBar()->setPageStep(unitsPerItem);
}

// Discards the widgets and heights, since an index may now mean another item, but keeps the anchor
// where the new count allows. The animation stops first because it holds a target index from the
// old count.
void PositionedList::reset(int count)
{
    _stopAnimation();
    for (QWidget* item : std::as_const(_built)) {
        item->hide();
        item->deleteLater();
    }
    _built.clear();
    _heights.clear();
    _count = std::max(0, count);
    _anchor = std::min(_anchor, std::max(0, _count - 1));
    _layout();
}

// Measures again but keeps the built widgets, unlike reset.
void PositionedList::relayout()
{
    _heights.clear();
    _layout();
}

void PositionedList::setInsets(const QMargins& insets)
{
    _insets = insets;
    relayout();
}

QWidget* PositionedList::_ensure(int index)
{
    QWidget* item = _built.value(index, nullptr);
    if (!item) {
        item = _builder(index);
        item->setParent(viewport());
        // setParent hides a widget, so it must be shown again afterwards.
        item->show();
        _built.insert(index, item);
    }
    return item;
}

// The top inset belongs to the slot of item 0. Callers that align an item subtract it, so that the
// item's own edge lands on the mark and not the padding above it.
int PositionedList::_leading(int index) const { return index == 0 ? _insets.top() : 0; }

// Full height an item takes up, insets included, while _heights holds the bare item height. With
// insets of 10 and 20, a lone item 50 high has a slot of 80. An unmeasured item is built here,
// even far outside the viewport.
int PositionedList::_slot(int index)
{
    auto it = _heights.constFind(index);
    int height = 0;
    if (it != _heights.cend()) {
        height = *it;
    } else {
        QWidget* item = _ensure(index);
        const int width = std::max(1, viewport()->width() - _insets.left() - _insets.right());
        height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        // At least 1, so that the loops adding up slots make progress on an item without a height.
        height = std::max({ height, item->minimumHeight(), 1 });
        _heights.insert(index, height);
    }
    return height + _leading(index) + (index == _count - 1 ? _insets.bottom() : 0);
}

// Restores the invariant that the anchor is the item crossing the viewport's top edge, with an
// offset of zero or less, and keeps the list within its two ends.
void PositionedList::_normalize(int viewportHeight)
{
    _anchor = std::clamp(_anchor, 0, std::max(0, _count - 1));
    // With slots of 50, anchor 2 at -130 becomes 3 at -80, then 4 at -30, where the slot still
    // reaches 20 pixels into view.
    while (_anchor < _count - 1 && _anchorOffset + _slot(_anchor) <= 0) {
        _anchorOffset += _slot(_anchor);
        ++_anchor;
    }
    // The opposite way: anchor 4 at 30 becomes 3 at -20.
    while (_anchor > 0 && _anchorOffset > 0) {
        --_anchor;
        _anchorOffset -= _slot(_anchor);
    }
    if (_anchor == 0 && _anchorOffset > 0)
        _anchorOffset = 0;
    // The end of the list never rises above the bottom of the viewport.
    int bottom = _anchorOffset;
    // Adds slots only until the viewport is full, so the end is noticed without measuring the
    // whole list.
    int index = _anchor;
    while (index < _count && bottom < viewportHeight)
        bottom += _slot(index++);
    // The list ends too early: if it stops at 370 in a viewport of 400, everything moves down by
    // 30, which can bring earlier items in. A list shorter than the viewport ends up at the top
    // instead.
    if (index == _count && bottom < viewportHeight) {
        _anchorOffset += viewportHeight - bottom;
        while (_anchor > 0 && _anchorOffset > 0) {
            --_anchor;
            _anchorOffset -= _slot(_anchor);
        }
        if (_anchor == 0 && _anchorOffset > 0)
            _anchorOffset = 0;
    }
}

void PositionedList::_layout()
{
    const int height = viewport()->height();
    const int width = viewport()->width();
    // Heights may depend on the width, so they are void once it changes. This must come before
    // _normalize, which reads them.
    if (width != _measuredWidth) {
        _heights.clear();
        _measuredWidth = width;
    }
    QList<ItemPosition> positions;
    if (_count > 0 && height > 0) {
        _normalize(height);
        // One viewport's height is kept built above and below the visible part.
        const int cache = height;
        int first = _anchor;
        int top = _anchorOffset;
        while (first > 0 && top > -cache) {
            --first;
            top -= _slot(first);
        }
        int index = first;
        int y = top;
        const int itemWidth = std::max(1, width - _insets.left() - _insets.right());
        while (index < _count && y < height + cache) {
            const int slot = _slot(index);
            QWidget* item = _ensure(index);
            const int itemTop = y + _leading(index);
            item->setGeometry(_insets.left(), itemTop, itemWidth, _heights.value(index));
            // Edges are fractions of the viewport height, without insets: a top at 100 of 400
            // gives 0.25. Items built outside the view are listed too, with edges below 0 or above
            // 1.
            positions.append({ index, double(itemTop) / height, double(itemTop + _heights.value(index)) / height });
            y += slot;
            ++index;
        }
        const int last = index - 1;
        // Also drops widgets built only to be measured; their cached heights stay.
        for (auto it = _built.begin(); it != _built.end();) {
            if (it.key() < first || it.key() > last) {
                // Later: the item may be the sender of what moved the list.
                it.value()->hide();
                it.value()->deleteLater();
                it = _built.erase(it);
            } else {
                ++it;
            }
        }
    }
    _syncScrollBar();
    // Emitted last, when the new state is complete, so a listener may move the list again.
    if (positions != _positions) {
        _positions = positions;
        emit itemPositionsChanged();
    }
}

void PositionedList::_syncScrollBar()
{
    // Setting the range or value calls scrollContentsBy, which would take it for the user's move
    // and round the pixel offset to bar units.
    _syncing = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, (_count - 1) * unitsPerItem));
    int fraction = 0;
    if (_count > 0 && _heights.contains(_anchor))
        fraction = std::clamp(-_anchorOffset * unitsPerItem / std::max(1, _slot(_anchor)), 0, unitsPerItem - 1);
    // Anchor 4 at -30 in a slot of 50 gives 4600. The fraction stops at 999 so that it never names
    // the next item.
    bar->setValue(_anchor * unitsPerItem + fraction);
    _syncing = false;
}

void PositionedList::scrollContentsBy(int, int)
{
    if (_syncing)
        return;
    // The user moved the scroll bar: it names the item at the top.
    _stopAnimation();
    // The reverse of _syncScrollBar: 4600 with a slot of 50 gives anchor 4 at -30.
    const int value = verticalScrollBar()->value();
    _anchor = value / unitsPerItem;
    const int slot = _count > 0 ? _slot(std::min(_anchor, _count - 1)) : 0;
    _anchorOffset = -(value % unitsPerItem) * slot / unitsPerItem;
    _layout();
}

void PositionedList::jumpTo(int index, double alignment)
{
    _stopAnimation();
    if (_count == 0)
        return;
    _anchor = std::clamp(index, 0, _count - 1);
    // An alignment of 0.5 in a viewport 400 high puts the item's top at 200, unless _normalize has
    // to move it to keep the list within its ends.
    _anchorOffset = static_cast<int>(std::lround(alignment * viewport()->height())) - _leading(_anchor);
    _layout();
}

void PositionedList::scrollByPixels(int dy)
{
    // A positive dy moves towards the end. The offset may overshoot here, since _layout normalizes
    // it.
    _anchorOffset -= dy;
    _layout();
}

void PositionedList::scrollTo(int index, double alignment, int durationMs, const QEasingCurve& curve)
{
    _stopAnimation();
    if (_count == 0)
        return;
    index = std::clamp(index, 0, _count - 1);
    if (durationMs <= 0 || !Motion::enabled() || !Animations::enabled()) {
        jumpTo(index, alignment);
        return;
    }
    const int viewportHeight = viewport()->height();
    if (std::abs(index - _anchor) > animateWithin) {
        // Going from item 0 to 100 restarts at item 88. The layout that follows may still pick
        // another anchor near the end of the list.
        _anchor = index > _anchor ? index - animateWithin : index + animateWithin;
        _anchorOffset = 0;
        _layout();
    }
    // Pixels from the current top to the target's place.
    int distance = -_anchorOffset;
    if (index >= _anchor) {
        for (int i = _anchor; i < index; ++i)
            distance += _slot(i);
    } else {
        for (int i = index; i < _anchor; ++i)
            distance -= _slot(i);
    }
    distance += _leading(index) - static_cast<int>(std::lround(alignment * viewportHeight));
    _animation = new QVariantAnimation(this);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(durationMs);
    _animation->setEasingCurve(curve);
    // Each tick scrolls by the difference from the pixels already applied, so rounding errors
    // don't add up: going from 33 to 50 scrolls 17.
    auto applied = std::make_shared<int>(0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this, distance, applied](const QVariant& value) {
        const int target = static_cast<int>(std::lround(distance * value.toDouble()));
        const int step = target - *applied;
        *applied = target;
        scrollByPixels(step);
    });
    connect(_animation, &QVariantAnimation::finished, this, [this, index, alignment] {
        _animation->deleteLater();
        // Cleared before the final layout, so listeners to itemPositionsChanged already see
        // isAnimating as false.
        _animation = nullptr;
        // Land exactly, whatever the items measured on the way.
        _anchor = index;
        _anchorOffset = static_cast<int>(std::lround(alignment * viewport()->height())) - _leading(index);
        _layout();
    });
    _animation->start();
}

bool PositionedList::isAnimating() const { return _animation != nullptr; }

void PositionedList::_stopAnimation()
{
    if (!_animation)
        return;
    QVariantAnimation* animation = _animation;
    _animation = nullptr;
    // Disconnected before stopping, so that the finished handler can't move the list to the
    // abandoned target. Deletion waits because a listener calling jumpTo may be running inside
    // this animation's own signal.
    animation->disconnect(this);
    animation->stop();
    animation->deleteLater();
}

int PositionedList::firstVisibleIndex() const
{
    // The positions include items built out of view, so the edges are checked; one merely touching
    // the viewport's border doesn't count. An empty list gives -1.
    for (const ItemPosition& position : _positions)
        if (position.itemTrailingEdge > 0 && position.itemLeadingEdge < 1)
            return position.index;
    return -1;
}

void PositionedList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    _layout();
}

void PositionedList::wheelEvent(QWheelEvent* event)
{
    _stopAnimation();
    const QPoint pixels = event->pixelDelta();
    // Exact pixel deltas win where the device reports them. Otherwise a notch of 120 turns into 60
    // pixels, negated because turning the wheel away from the user moves towards the start.
    const int dy = !pixels.isNull() ? -pixels.y() : -event->angleDelta().y() * wheelStepPerNotch / 120;
    scrollByPixels(dy);
    event->accept();
}

void PositionedList::keyPressEvent(QKeyEvent* event)
{
    // Nine tenths of the viewport, so a strip of the previous page stays visible: 360 of 400.
    const int page = std::max(arrowStep, viewport()->height() * 9 / 10);
    _stopAnimation();
    switch (event->key()) {
    case Qt::Key_Down:
        scrollByPixels(arrowStep);
        break;
    case Qt::Key_Up:
        scrollByPixels(-arrowStep);
        break;
    case Qt::Key_PageDown:
        scrollByPixels(page);
        break;
    case Qt::Key_PageUp:
        scrollByPixels(-page);
        break;
    case Qt::Key_Home:
        jumpTo(0);
        break;
    case Qt::Key_End:
        // An empty list passes -1 here, and jumpTo returns before using it.
        jumpTo(_count - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

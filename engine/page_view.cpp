/*
 * Places the pages from one fractional position that drags, slides and jumps all change through
 * _setPosition, which lays the pages out and reports a new nearest page. Each way of moving ends
 * in _settle, which reports the resting page once nothing is moving. A release or a key picks a
 * target and leaves the movement to animateToPage.
 */
#include "engine/page_view.h"

#include "engine/animations.h"
#include "engine/app_clock.h"
#include "engine/curve.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// A release after a drag of this share of a page, or this fast, turns the page.
constexpr double kTurnShare = 0.2;
constexpr double kTurnPagesPerSecond = 0.6;

} // namespace

PageView::PageView(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events this view does not accept stop here instead of reaching the parent.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::addPage(QWidget* page)
{
    page->setParent(this);
    _pages.append(page);
    _layout();
    page->show();
}

QVariantAnimation* PageView::animation() const { return _slide; }

void PageView::jumpToPage(int index)
{
    // The slide has to be stopped first: its next tick would overwrite the new position, and
    // _settle stays silent while it runs.
    if (_slide)
        _slide->stop();
    // With no pages the upper bound would be -1, below the lower one, which std::clamp does not
    // allow; max keeps it at 0.
    _target = std::clamp(index, 0, std::max(0, count() - 1));
    _setPosition(_target);
    _settle();
}

void PageView::animateToPage(int index, int durationMs)
{
    const int target = std::clamp(index, 0, std::max(0, count() - 1));
    _target = target;
    if (_slide) {
        _slide->stop();
        _slide->deleteLater();
    }
    if (!Animations::enabled() || durationMs <= 0) {
        _setPosition(target);
        _settle();
        return;
    }
    auto* slide = new QVariantAnimation(this);
    slide->setDuration(durationMs);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    // Starting from the present position lets a new slide take over midway without a jump: from
    // 0.4 to page 1, a curve value of 0.5 gives 0.7.
    const double from = _position;
    connect(slide, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& value) {
        _setPosition(from + (target - from) * Curve::emphasized(value.toDouble()));
    });
    // Only a slide that runs to its end settles; a stopped one hands over to what stopped it.
    connect(slide, &QVariantAnimation::finished, this, &PageView::_settle);
    _slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageView::_settle()
{
    // A drag or slide in progress will call this again when it ends, and returning to the page
    // last reported is no news.
    if (_dragFrom || (_slide && _slide->state() == QAbstractAnimation::Running) || _current == _settled)
        return;
    _settled = _current;
    emit pageSettled(_settled);
}

void PageView::_setPosition(double position)
{
    _position = std::clamp(position, 0.0, std::max(0.0, count() - 1.0));
    _layout();
    const int nearest = static_cast<int>(std::lround(_position));
    if (nearest != _current) {
        // Stored before the signal, so that a handler asking currentPage() gets the new page.
        _current = nearest;
        emit pageChanged(nearest);
    }
}

void PageView::_layout()
{
    const int w = width();
    for (int i = 0; i < count(); ++i) {
        // At position 1.25 and width 400, page 1 starts at -100 and page 2 at 300, while page 0 at
        // -500 is hidden.
        const double left = (i - _position) * w;
        _pages[i]->setGeometry(static_cast<int>(std::lround(left)), 0, w, height());
        // Pages out of sight take no input and cost no painting.
        _pages[i]->setVisible(std::abs(i - _position) < 1.0);
    }
}

void PageView::resizeEvent(QResizeEvent*) { _layout(); }

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || count() < 2)
        return QWidget::mousePressEvent(event);
    // Pressing during a slide catches the pages where they are; the release then sends them on to
    // a whole page.
    if (_slide)
        _slide->stop();
    _dragFrom = event->position();
    _dragStartPosition = _position;
    _dragStartedMs = AppClock::nowMs();
    event->accept();
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragFrom || width() <= 0)
        return QWidget::mouseMoveEvent(event);
    // Measured from the press rather than from the last event, so rounding does not add up.
    // Dragging left raises the position.
    _setPosition(_dragStartPosition - (event->position().x() - _dragFrom->x()) / width());
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_dragFrom || width() <= 0)
        return QWidget::mouseReleaseEvent(event);
    const double moved = -(event->position().x() - _dragFrom->x()) / width();
    // Cleared before animateToPage, which may settle at once when animations are off; _settle
    // returns while a drag is set.
    _dragFrom.reset();
    // The speed is the average over the whole drag, and the 1 ms floor avoids dividing by zero.
    // Moving 40 of 400 pixels in 100 ms is only 0.1 page but 1 page per second, so it turns.
    const double seconds = std::max(0.001, (AppClock::nowMs() - _dragStartedMs) / 1000.0);
    int target = static_cast<int>(std::lround(_dragStartPosition));
    if (moved > kTurnShare || moved / seconds > kTurnPagesPerSecond)
        target += 1;
    else if (moved < -kTurnShare || moved / seconds < -kTurnPagesPerSecond)
        target -= 1;
    // The target may be -1 or count() here; animateToPage clamps it, so the pages slide back at
    // either end.
    animateToPage(target, settleMs);
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_PageUp)
            step = -1;
        else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_PageDown)
            step = 1;
    }
    if (step == 0 || !this->step(step))
        return QWidget::keyPressEvent(event);
    event->accept();
}

bool PageView::step(int delta)
{
    // From the page being approached, so that a key during a slide goes one further.
    const int from = _slide && _slide->state() == QAbstractAnimation::Running ? _target : _current;
    const int target = from + delta;
    // Refused rather than clamped as in animateToPage, so that keyPressEvent can pass the key on
    // at either end.
    if (delta == 0 || target < 0 || target >= count())
        return false;
    animateToPage(target, settleMs);
    return true;
}

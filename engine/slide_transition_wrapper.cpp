/*
 * Runs one entrance animation on the offset property, whose setter moves the child. Sizes come
 * from the child, and resizing places it again at the current offset.
 */
#include "engine/slide_transition_wrapper.h"

#include "engine/animations.h"
#include "engine/curve.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

#include <cmath>

namespace {

// QEasingCurve takes a plain function pointer. Progress beyond 1 drives the offset below 0, so the
// child briefly passes to the left of its place.
qreal easeOutBack(qreal progress) { return Curve::easeOutBack().transform(progress); }

} // namespace

SlideTransitionWrapper::SlideTransitionWrapper(QWidget* child, QWidget* parent) : QWidget(parent)
{
    if (child)
        setChild(child);
    // Without animations the offset stays 0, the child sits in place at once and animation()
    // answers null.
    if (!Animations::enabled())
        return;
    _controller = new QPropertyAnimation(this, "offset", this);
    _controller->setDuration(durationMs);
    _controller->setStartValue(1.0);
    _controller->setEndValue(0.0);
    QEasingCurve curve;
    curve.setCustomType(easeOutBack);
    _controller->setEasingCurve(curve);
    _offset = 1.0;
    _controller->start();
}

void SlideTransitionWrapper::setChild(QWidget* child)
{
    // Setting the same child again must stop here, or the code below would schedule it for
    // deletion.
    if (child == _child)
        return;
    if (_child)
        _child->deleteLater();
    _child = child;
    if (child) {
        child->setParent(this);
        child->show();
    }
    _place();
    // The size hints follow the child, so the surrounding layout has to ask again.
    updateGeometry();
}

void SlideTransitionWrapper::setOffset(double offset)
{
    _offset = offset;
    _place();
}

QSize SlideTransitionWrapper::sizeHint() const { return _child ? _child->sizeHint() : QSize(); }
QSize SlideTransitionWrapper::minimumSizeHint() const { return _child ? _child->minimumSizeHint() : QSize(); }
bool SlideTransitionWrapper::hasHeightForWidth() const { return _child && _child->hasHeightForWidth(); }
int SlideTransitionWrapper::heightForWidth(int width) const { return _child ? _child->heightForWidth(width) : -1; }

void SlideTransitionWrapper::resizeEvent(QResizeEvent*) { _place(); }

void SlideTransitionWrapper::_place()
{
    // At offset 0.5 and width 300 the child starts at 150; it keeps its full width while sliding.
    if (_child)
        _child->setGeometry(static_cast<int>(std::lround(_offset * width())), 0, width(), height());
}

/*
 * Centres one child in a column of at most 680 pixels and works out list insets by the same rule,
 * so the two line up.
 */
#include "ui/core/widgets/max_width_body.h"

MaxWidthBody::MaxWidthBody(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , _child(child)
{
    if (child)
        child->setParent(this);
}

QSize MaxWidthBody::sizeHint() const { return _child ? _child->sizeHint() : QSize(); }

void MaxWidthBody::resizeEvent(QResizeEvent*)
{
    if (!_child)
        return;
    const int windowWidth = window()->width();
    // A 1000 pixel body puts the child at x = (1000 - 680) / 2 = 160.
    if (windowWidth > maxContentWidth && width() > maxContentWidth)
        _child->setGeometry((width() - maxContentWidth) / 2, 0, maxContentWidth, height());
    else
        _child->setGeometry(rect());
}

QMarginsF centeredInsetsForWidth(double windowWidth, double top, double horizontal, double bottom)
{
    // At 1000 wide with 20 horizontal, each side gets 20 + 160 = 180.
    const double side = horizontal + (windowWidth > MaxWidthBody::maxContentWidth ? (windowWidth - MaxWidthBody::maxContentWidth) / 2 : 0);
    return {side, top, side, bottom};
}

QMarginsF centeredInsets(const QWidget* context, double top, double horizontal, double bottom)
{
    return centeredInsetsForWidth(context->window()->width(), top, horizontal, bottom);
}

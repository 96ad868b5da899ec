/*
 * One routine, _arrange(), both measures and places the items. heightForWidth() runs it without
 * moving anything and setGeometry() runs it with `apply` set, so the height asked of the parent
 * matches the rows placed later. Items that report themselves empty get neither room nor spacing
 * there or in sizeHint().
 */
#include "ui/core/widgets/wrap_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

WrapLayout::WrapLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent)
    , _runSpacing(runSpacing)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // The layout owns its items; takeAt() returns nullptr once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { _items.append(item); }
int WrapLayout::count() const { return _items.size(); }
QLayoutItem* WrapLayout::itemAt(int index) const { return _items.value(index); }
QLayoutItem* WrapLayout::takeAt(int index) { return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr; }
Qt::Orientations WrapLayout::expandingDirections() const { return {}; }
int WrapLayout::heightForWidth(int width) const { return _arrange(QRect(0, 0, width, 0), false); }

QSize WrapLayout::minimumSize() const
{
    // The largest single minimum, not a sum, because items can wrap until each has its own row.
    QSize size;
    for (const QLayoutItem* item : _items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize WrapLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        if (width > 0)
            width += spacing();
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int WrapLayout::_arrange(const QRect& rect, bool apply) const
{
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    // Starts with one empty row so that rows.last() is valid for the first item.
    QList<QList<Placed>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        if (item->hasHeightForWidth())
            size.setHeight(item->heightForWidth(std::min(size.width(), rect.width())));
        size.setWidth(std::min(size.width(), rect.width()));
        const int needed = rows.last().isEmpty() ? size.width() : rowWidth + spacing() + size.width();
        // With width 100, spacing 10 and items of 40, 40 and 30, the second needs 90 and stays,
        // the third needs 130 and wraps. The first item of a row is never wrapped, only narrowed
        // to the width.
        if (!rows.last().isEmpty() && needed > rect.width()) {
            rows.append(QList<Placed>());
            rowWidth = size.width();
        } else {
            rowWidth = needed;
        }
        rows.last().append({item, size});
    }
    int y = rect.y();
    bool first = true;
    for (const QList<Placed>& row : rows) {
        if (row.isEmpty())
            continue;
        if (!first)
            y += _runSpacing;
        first = false;
        int rowHeight = 0;
        int used = 0;
        for (const Placed& p : row) {
            rowHeight = std::max(rowHeight, p.size.height());
            used += p.size.width();
        }
        used += spacing() * (row.size() - 1);
        // Two 40-wide items in 100 with spacing 10 use 90, so the gap grows by 10 and the second
        // ends at 100.
        const int extra = _spaceBetween && row.size() > 1 ? (rect.width() - used) / (row.size() - 1) : 0;
        int x = rect.x();
        const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        for (const Placed& p : row) {
            if (apply)
                p.item->setGeometry(QStyle::visualRect(direction, rect, QRect(QPoint(x, y + rowHeight - p.size.height()), p.size)));
            x += p.size.width() + spacing() + std::max(0, extra);
        }
        y += rowHeight;
    }
    return y - rect.y();
}

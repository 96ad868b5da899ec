/*
 * Assembles and clears page layouts: bars stacked over one stretching body, content wrapped in a
 * see-through scroll area, and a layout emptied down through its nested ones.
 */
#include "ui/core/widgets/page_layout.h"

#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

void retireLayoutItems(QLayout* layout)
{
    // Taking an item shifts the rest down, so index 0 is read until it yields null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            // Widgets of a nested layout belong to the parent widget, not to the layout.
            retireLayoutItems(nested);
        }
        // A widget outlives its item until deleteLater runs; a nested layout is its own item, so
        // it is destroyed here, after the recursion emptied it.
        delete item;
    }
}

QScrollArea* transparentScrollArea(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget fills the content's background; the page colour shows through instead.
    content->setAutoFillBackground(false);
    return scroll;
}

void stackUnderHeader(QWidget* page, std::initializer_list<QWidget*> bars, QWidget* body)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* bar : bars)
        column->addWidget(bar);
    column->addWidget(body, 1);
}

bool isPullToRefreshKey(const QKeyEvent* event)
{
    // The modifier is tested as a bit, so Ctrl+Shift+R matches too, and F5 matches with any
    // modifier.
    return event->key() == Qt::Key_F5 || (event->key() == Qt::Key_R && (event->modifiers() & Qt::ControlModifier));
}

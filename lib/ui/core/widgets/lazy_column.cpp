/*
 * Creates rows in batches while the user scrolls instead of all at once. The constructor builds
 * the first batch; scrolling, range changes and resizes call _fill(), which adds another when the
 * end is near. New rows extend the range, so this can repeat until the view is covered.
 */
#include "ui/core/widgets/lazy_column.h"

#include <QScrollBar>
#include <QVBoxLayout>

LazyColumn::LazyColumn(int count, Builder builder, QWidget* parent)
    : QScrollArea(parent)
    , _count(count)
    , _builder(std::move(builder))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    _layout = new QVBoxLayout(content);
    _layout->addStretch();
    setWidget(content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _fill(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _fill(); });
    // An empty list gives index -1, which builds nothing.
    ensureBuilt(std::min(count, batchSize) - 1);
}

void LazyColumn::ensureBuilt(int index)
{
    // Rows are built strictly in order, so asking for one also builds those before it.
    const int last = std::min(index, _count - 1);
    while (_built <= last) {
        // Before the closing stretch.
        _layout->insertWidget(_layout->count() - 1, _builder(_built));
        ++_built;
    }
}

void LazyColumn::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    _fill();
}

void LazyColumn::_fill()
{
    if (_built >= _count)
        return;
    const QScrollBar* bar = verticalScrollBar();
    // Within one view of the end: the next batch.
    if (bar->maximum() - bar->value() <= viewport()->height())
        ensureBuilt(_built + batchSize - 1);
}

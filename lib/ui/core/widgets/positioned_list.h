#pragma once

#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMargins>

#include <functional>

class QVariantAnimation;

// A vertical list of items of any height that builds only the items near the
// viewport, so a surah of thousands of words or the 604 mushaf pages open as
// fast as a short list. It jumps or animates to an item with an alignment (the
// item's top at that fraction of the viewport height) and reports every
// laid-out item's leading and trailing edge as fractions of the viewport.
class PositionedList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct ItemPosition {
        int index = 0;
        double itemLeadingEdge = 0;
        double itemTrailingEdge = 0;
        bool operator==(const ItemPosition&) const = default;
    };
    using Builder = std::function<QWidget*(int index)>;

    PositionedList(int count, Builder builder, QWidget* parent = nullptr);

    int count() const { return _count; }
    // Drops every built item and lays the list out again at the same place.
    void reset(int count);
    // Measures the built items again (their content changed height).
    void relayout();
    // Space around the items: sides, before the first and after the last.
    void setInsets(const QMargins& insets);

    void jumpTo(int index, double alignment = 0);
    void scrollTo(int index, double alignment, int durationMs, const QEasingCurve& curve);
    void scrollByPixels(int dy);
    bool isAnimating() const;

    // Laid-out items (those within a viewport's height of the view), by index.
    QList<ItemPosition> itemPositions() const { return _positions; }
    // The smallest index whose item shows in the viewport; -1 when empty.
    int firstVisibleIndex() const;
    QWidget* builtItem(int index) const { return _built.value(index, nullptr); }
    QList<int> builtIndices() const { return _built.keys(); }

signals:
    void itemPositionsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QWidget* _ensure(int index);
    int _slot(int index);
    int _leading(int index) const;
    void _layout();
    void _normalize(int viewportHeight);
    void _syncScrollBar();
    void _stopAnimation();

    int _count;
    Builder _builder;
    QMargins _insets;
    QMap<int, QWidget*> _built;
    QHash<int, int> _heights;
    int _measuredWidth = -1;
    int _anchor = 0;
    int _anchorOffset = 0; // top of the anchor's slot from the viewport top, in pixels
    QList<ItemPosition> _positions;
    QVariantAnimation* _animation = nullptr;
    bool _syncing = false;
};

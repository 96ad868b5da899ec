#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// One page filling the view at a time, out of many: only the current page and
// its near neighbours exist, built ahead on demand and dropped once far away.
// Horizontal pagers may run reversed (the next page to the left). A drag moves
// the pages with the pointer and settles on the nearest one; keys, the wheel
// and animateToPage turn pages too. pageChanged is sent when a page settles.
class LazyPager final : public QWidget {
    Q_OBJECT
public:
    static constexpr int builtAhead = 2;

    using Builder = std::function<QWidget*(int index)>;
    LazyPager(int count, Builder builder, Qt::Orientation orientation, bool reversed, QWidget* parent = nullptr);

    int count() const { return _count; }
    int currentPage() const { return _current; }
    Qt::Orientation orientation() const { return _orientation; }
    bool isReversed() const { return _reversed; }
    // The built page at `index`, or null.
    QWidget* pageAt(int index) const { return _pages.value(index); }
    QList<int> builtPages() const { return _pages.keys(); }

    void jumpToPage(int index);
    void animateToPage(int index, int durationMs = 350);
    // Drags, keys and the wheel do nothing while swiping is off.
    void setSwipeEnabled(bool enabled) { _swipeEnabled = enabled; }
    bool swipeEnabled() const { return _swipeEnabled; }
    QVariantAnimation* animation() const;

signals:
    void pageChanged(int index);
    // A press and release without a drag.
    void tapped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void _setPosition(double position);
    void _settle(int index);
    void _buildAround(int index);
    void _layout();
    double _extent() const;
    // +1 when the pointer moved the way that brings the next page in.
    double _along(QPointF delta) const;

    int _count;
    Builder _builder;
    Qt::Orientation _orientation;
    bool _reversed;
    QMap<int, QWidget*> _pages;
    double _position = 0;
    int _current = 0;
    bool _swipeEnabled = true;
    QPointer<QVariantAnimation> _slide;
    std::optional<QPointF> _pressAt;
    bool _dragging = false;
    double _dragStartPosition = 0;
};

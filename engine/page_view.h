#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// Pages side by side, one filling the view at a time. A horizontal drag moves
// them with the pointer and settles on the nearest page (or the next one when
// the drag went far or fast enough); animateToPage slides there with the
// emphasized curve. The current page changes, and pageChanged is sent, as soon
// as more than half of another page shows; pageSettled is sent once the pages
// come to rest on another page than the last it named. With the focus, Left/PageUp and
// Right/PageDown turn one page; at either end the key goes on to the parent.
class PageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int settleMs = 300;

    explicit PageView(QWidget* parent = nullptr);

    // Takes ownership.
    void addPage(QWidget* page);
    int count() const { return static_cast<int>(_pages.size()); }
    QWidget* page(int index) const { return _pages.value(index); }

    int currentPage() const { return _current; }
    // Where the pages stand, in pages (1.5: halfway between the second and the third).
    double position() const { return _position; }

    void jumpToPage(int index);
    void animateToPage(int index, int durationMs = 500);
    void nextPage(int durationMs = 500) { animateToPage(_current + 1, durationMs); }
    void previousPage(int durationMs = 500) { animateToPage(_current - 1, durationMs); }
    // One page on (+1) or back (-1) as the keys turn it: from the page being approached
    // during a slide. Answers whether there was a page to go to.
    bool step(int delta);

    // The running slide, if any (tests drive it with setCurrentTime).
    QVariantAnimation* animation() const;

signals:
    void pageChanged(int index);
    // Once per move that ends on a new page: not while a drag or a slide runs.
    void pageSettled(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _setPosition(double position);
    void _settle();
    void _layout();

    QList<QWidget*> _pages;
    double _position = 0;
    int _current = 0;
    int _target = 0;
    int _settled = 0;
    QPointer<QVariantAnimation> _slide;
    std::optional<QPointF> _dragFrom;
    double _dragStartPosition = 0;
    qint64 _dragStartedMs = 0;
};

#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

// Slides its child in from the right once, when it is created: the child
// starts one full width to the right, overshoots slightly and settles in 400 ms.
// A new child keeps the running or finished entrance; there is no exit.
class SlideTransitionWrapper final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset WRITE setOffset)
public:
    static constexpr int durationMs = 400;

    explicit SlideTransitionWrapper(QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    void setChild(QWidget* child);

    // Horizontal offset as a fraction of the wrapper's width (1 → 0).
    double offset() const { return _offset; }
    void setOffset(double offset);
    QPropertyAnimation* animation() const { return _controller; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _place();

    QPointer<QWidget> _child;
    QPropertyAnimation* _controller = nullptr;
    double _offset = 0.0;
};

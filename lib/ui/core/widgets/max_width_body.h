#pragma once

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

// Caps phone-style content at 680 logical pixels, centred, in a wide window.
class MaxWidthBody final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxContentWidth = 680;

    explicit MaxWidthBody(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return _child; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> _child;
};

// Insets that line a scrolling list up with MaxWidthBody: `horizontal` plus,
// in a window wider than 680, half of the width beyond 680.
QMarginsF centeredInsets(const QWidget* context, double top = 20, double horizontal = 20, double bottom = 20);
// The same rule for a known window width.
QMarginsF centeredInsetsForWidth(double windowWidth, double top = 20, double horizontal = 20, double bottom = 20);

#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class Tween;

// Placeholder shapes under a light band that sweeps from left to right while a
// screen loads, in light or dark shades as the theme says.
class ShimmerPlaceholder final : public QWidget {
    Q_OBJECT
public:
    struct Block {
        QRectF rect;
        double radius = 16;
    };
    // Places the blocks for the widget's current size.
    using Layout = std::function<QList<Block>(const QWidget* self)>;

    ShimmerPlaceholder(Layout layout, int sweepMs, const QString& accessibleName, QWidget* parent = nullptr);

    QList<Block> blocks() const { return _layout(this); }
    // The shades for one brightness: base, then the band's highlight.
    static QColor baseShade(bool dark);
    static QColor highlightShade(bool dark);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Layout _layout;
    Tween* _sweep;
};

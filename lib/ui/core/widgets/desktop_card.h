/*
 * Declares a box widget that owns at most one child and lays it out inside its padding and border.
 * Setters for looks alone only repaint, while padding and border width also move the child.
 */
#pragma once

#include "ui/core/widgets/painting.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>

// A bordered, rounded box around one child.
class DesktopCard final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopCard(QWidget* child = nullptr, QWidget* parent = nullptr);

    // The card takes the child.
    void setChild(QWidget* child);
    void setPadding(const QMargins& padding);
    void setRadius(double radius);
    // None: the palette's card / line.
    void setColor(std::optional<QColor> color);
    void setBorderColor(std::optional<QColor> color);
    void setBorderWidth(double width);
    void setShadows(const QList<BoxShadow>& shadows);

    QWidget* child() const { return _child; }
    QColor effectiveColor() const;
    QColor effectiveBorderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _applyMargins();

    // Turns null if the child is destroyed elsewhere, so setChild() doesn't delete it a second
    // time.
    QPointer<QWidget> _child;
    QMargins _padding{16, 16, 16, 16};
    double _radius = 16;
    std::optional<QColor> _color;
    std::optional<QColor> _borderColor;
    double _borderWidth = 1;
    QList<BoxShadow> _shadows;
};

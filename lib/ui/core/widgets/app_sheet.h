#pragma once

#include "engine/route.h"

#include <QColor>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

// Shows `content` as a bottom sheet of its own height, never taller than
// `maxHeightFraction` of the navigator; answers what the sheet was closed with
// (null when dismissed or when `context` has no navigator).
QCoro::Task<QVariant> showCappedSheet(QWidget* context, QWidget* content, double maxHeightFraction,
    ModalOptions options = {});

// Heights of a draggable sheet as fractions of the area it sits in.
struct SheetExtent {
    double initial = 0.5;
    double min = 0.25;
    double max = 1.0;
};

// A bottom sheet the user resizes by dragging it (its handle, header or any
// part that does not take the press itself) between `min` and `max`. Let go
// below `min` and it asks to be dismissed.
class DraggableSheet : public QWidget {
    Q_OBJECT
public:
    explicit DraggableSheet(SheetExtent extent, QWidget* parent = nullptr);

    const SheetExtent& extent() const { return _extent; }
    double fraction() const { return _fraction; }
    // Clamped to min..max.
    void setFraction(double fraction);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Pushes `sheet` on the navigator of `context`; answers what it was closed
    // with, null when dismissed.
    static QCoro::Task<QVariant> show(QWidget* context, DraggableSheet* sheet, ModalOptions options = {});

signals:
    void fractionChanged(double fraction);
    void dismissRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _areaHeight() const;
    void _relayout();

    SheetExtent _extent;
    double _fraction;
    bool _dragging = false;
    double _dragStartFraction = 0;
    double _dragStartY = 0;
    double _draggedFraction = 0;
};

// The short rounded bar at the top of a sheet that invites a drag.
class SheetDragHandle final : public QWidget {
public:
    SheetDragHandle(QSize bar, QColor color, int spaceAbove, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize _bar;
    QColor _color;
    int _spaceAbove;
};

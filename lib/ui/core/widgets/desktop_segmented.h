/*
 * Splits the control into an owner, which holds the segment list, the selected value and the
 * callback, and one widget per segment. Each segment points back to its owner and reaches the
 * private _choose() as a friend, so mouse and accessible presses share one path. State flows the
 * other way through setSelected(), which matches segments by value.
 */
#pragma once

#include "ui/core/widgets/block_accessibility.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

class DesktopSegment;
class QHBoxLayout;

// A pill track of segments; the caller holds the selection and passes it back.
class DesktopSegmented final : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        // Compared with the selection, so it should be unique: segments with equal values are
        // highlighted together.
        QVariant value;
        QString label;
        double labelSize = 12;
    };

    explicit DesktopSegmented(const QList<Segment>& segments, const QVariant& selected,
        std::function<void(const QVariant&)> onChanged = {}, QWidget* parent = nullptr);

    void setSegments(const QList<Segment>& segments);
    void setSelected(const QVariant& selected);
    // None makes the control read-only.
    void setOnChanged(std::function<void(const QVariant&)> onChanged);

    QVariant selected() const { return _selected; }
    bool isInteractive() const { return static_cast<bool>(_onChanged); }
    // These pointers hold only until the next setSegments(), which deletes the widgets.
    QList<DesktopSegment*> segmentViews() const { return _views; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class DesktopSegment;
    void _rebuild();
    void _choose(const QVariant& value);

    QList<Segment> _segments;
    QVariant _selected;
    std::function<void(const QVariant&)> _onChanged;
    QList<DesktopSegment*> _views;
    QHBoxLayout* _row;
};

// One segment of a DesktopSegmented: a pill with its label; the whole pill is the hit area.
class DesktopSegment final : public QWidget, public AccessibleBlock {
    Q_OBJECT
public:
    DesktopSegment(DesktopSegmented* owner, const DesktopSegmented::Segment& segment);

    // Changes the looks and the reported state, and does not run the callback.
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QVariant value() const { return _segment.value; }
    QString label() const { return _segment.label; }

    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DesktopSegmented* _owner;
    DesktopSegmented::Segment _segment;
    bool _selected = false;
    // False until the first setSelected(), which sets the colours without animation.
    bool _initialized = false;
    class ColorTween* _fillTween = nullptr;
    class ColorTween* _borderTween = nullptr;
};

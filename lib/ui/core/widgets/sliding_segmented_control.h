#pragma once

#include "ui/core/theme/text_style.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

// Segments side by side with one filled selection that slides to the segment
// tapped: the selection carries a soft shadow of its colour, and each label
// turns from the muted colour and medium weight to the selected colour and
// semibold as the selection reaches it. A tap on the selected segment does
// nothing. With motion off the selection jumps.
class SlidingSegmentedControl final : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QColor selection;
        QColor selectedText = Qt::white;
        QColor text;
        QColor track = Qt::transparent;
        TextStyle label; // size and face; weight and colour follow the selection
        int height = 40;
        int durationMs = 250;
    };

    SlidingSegmentedControl(QStringList labels, int selected, Style style, QWidget* parent = nullptr);

    int selected() const { return _selected; }
    // Moves the selection without reporting it.
    void setSelected(int index);
    // Where the selection is drawn, in segments from the first (0 .. count − 1).
    double selectionPosition() const { return _position; }
    // The running slide (tests drive it with setCurrentTime); none when settled.
    QVariantAnimation* animation() const { return _animation; }
    // How far segment `index` is selected as drawn now: 1 under the selection, 0 away from it.
    double emphasis(int index) const;
    QAbstractButton* segment(int index) const { return _segments.value(index); }
    const Style& style() const { return _style; }

    QSize sizeHint() const override;

signals:
    // A tap chose another segment.
    void selectedChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF _segmentRect(double position) const;
    void _layoutSegments();
    void _moveTo(double position);

    QStringList _labels;
    int _selected;
    Style _style;
    double _position;
    QList<QAbstractButton*> _segments;
    QPointer<QVariantAnimation> _animation;
};

/*
 * Draws a row of choices with one filled shape that slides between them. The control paints the
 * track, shadow and selection, while child buttons above it take the taps and paint their labels.
 * All of them read one fractional position: a tap calls setSelected, whose animation moves that
 * position step by step and repaints control and labels together. The chosen index changes at once
 * when a slide begins, and the drawn position catches up later.
 */
#include "ui/core/widgets/sliding_segmented_control.h"

#include "engine/curve.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/motion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Room around the segments for the selection's shadow.
constexpr int kInset = 6;
// Added on both sides of the widest label.
constexpr int kLabelPadding = 22;

// One segment: the hit area and its label; the control draws the selection beneath.
class SlidingSegment final : public QAbstractButton {
public:
    SlidingSegment(SlidingSegmentedControl* owner, int index, const QString& label)
        : QAbstractButton(owner)
        , _owner(owner)
        , _index(index)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double emphasis = _owner->emphasis(_index);
        const SlidingSegmentedControl::Style& style = _owner->style();
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The weight cannot blend as the colour does, so it switches halfway through the slide.
        painter.setFont(style.label.withWeight(emphasis >= 0.5 ? 600 : 500).font());
        painter.setPen(ColorUtils::lerp(style.text, style.selectedText, emphasis));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            // Inset by 1 so that the 1.5 wide stroke is not clipped at the button's edge.
            painter.setPen(QPen(style.selection, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, height() / 2.0);
        }
    }

private:
    SlidingSegmentedControl* _owner;
    int _index;
};

} // namespace

// Members initialise in declaration order, so the labels are in place before the index is clamped
// against them, and the position starts on the clamped index. With no labels the index is 0.
SlidingSegmentedControl::SlidingSegmentedControl(QStringList labels, int selected, Style style, QWidget* parent)
    : QWidget(parent)
    , _labels(std::move(labels))
    , _selected(std::clamp(selected, 0, std::max(0, int(_labels.size()) - 1)))
    , _style(std::move(style))
    , _position(_selected)
{
    for (int i = 0; i < _labels.size(); ++i) {
        auto* segment = new SlidingSegment(this, i, _labels.at(i));
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            // During a slide this is already the target, so a second tap on it neither restarts
            // the slide nor reports again.
            if (i == _selected)
                return;
            // Selected before the signal goes out, so a listener that asks for selected() gets the
            // new index.
            setSelected(i);
            emit selectedChanged(i);
        });
        _segments << segment;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SlidingSegmentedControl::sizeHint() const
{
    // Every segment as wide as the widest label at its semibold weight.
    const QFontMetricsF metrics(_style.label.withWeight(600).font());
    double widest = 0;
    for (const QString& label : _labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Rounded up so that no label is cut. A widest label of 51.3 gives 52 + 44 = 96 a segment;
    // three segments and the insets make 300.
    const int segmentWidth = int(std::ceil(widest)) + 2 * kLabelPadding;
    return { segmentWidth * int(_labels.size()) + 2 * kInset, _style.height + 2 * kInset };
}

// Falls off linearly over one segment: at position 0.25 segment 0 has 0.75, segment 1 has 0.25 and
// the rest have 0.
double SlidingSegmentedControl::emphasis(int index) const { return std::clamp(1.0 - std::abs(_position - index), 0.0, 1.0); }

void SlidingSegmentedControl::setSelected(int index)
{
    index = std::clamp(index, 0, std::max(0, int(_labels.size()) - 1));
    // While an animation exists the call goes on even for the same index, so that with motion off
    // a running slide is brought to its end.
    if (index == _selected && !_animation)
        return;
    _selected = index;
    if (_animation)
        _animation->stop();
    if (!Motion::enabled() || _style.durationMs <= 0) {
        _moveTo(index);
        return;
    }
    // The slide starts where the selection is drawn now, not at the old index, so a change in
    // mid-slide does not make it jump.
    const double from = _position;
    const double to = index;
    _animation = new QVariantAnimation(this);
    _animation->setDuration(_style.durationMs);
    // The animation itself runs linearly from 0 to 1; the easing is applied in the handler.
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& value) {
        _moveTo(from + (to - from) * Curve::easeOutCubic().transform(value.toDouble()));
    });
    // Deletes itself when it ends or is stopped, which clears the QPointer and marks the control
    // as settled.
    _animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SlidingSegmentedControl::_moveTo(double position)
{
    _position = position;
    update();
    for (QAbstractButton* segment : std::as_const(_segments))
        segment->update();
}

QRectF SlidingSegmentedControl::_segmentRect(double position) const
{
    // Shares out the width inside the insets. At 300 wide with three segments each has 96, and
    // position 1.5 starts at 6 + 144 = 150.
    const double width = _labels.isEmpty() ? 0 : double(this->width() - 2 * kInset) / _labels.size();
    return { kInset + position * width, double(kInset), width, double(height() - 2 * kInset) };
}

void SlidingSegmentedControl::_layoutSegments()
{
    // Aligning rounds outwards to whole pixels, so neighbouring hit areas may overlap by a pixel
    // when the width does not divide evenly.
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setGeometry(_segmentRect(i).toAlignedRect());
}

void SlidingSegmentedControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _layoutSegments();
}

void SlidingSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    if (_style.track.alpha() > 0) {
        painter.setBrush(_style.track);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    }
    if (_labels.isEmpty())
        return;
    const QRectF selection = _segmentRect(_position);
    const double radius = selection.height() / 2;
    // A soft shadow in the selection's colour, a little below it.
    for (int ring = 4; ring >= 1; --ring) {
        QColor shade = _style.selection;
        // Four faint layers overlap, so the shadow is densest near the selection and thins
        // outwards.
        shade.setAlphaF(0.07 * _style.selection.alphaF());
        painter.setBrush(shade);
        // The widest ring, 4, reaches 3 beyond the sides and 5 below the bottom, which stays
        // within the inset of 6.
        const QRectF spread = selection.adjusted(-ring * 0.75, -ring * 0.25 + 2, ring * 0.75, ring * 0.75 + 2);
        painter.drawRoundedRect(spread, radius + ring * 0.75, radius + ring * 0.75);
    }
    painter.setBrush(_style.selection);
    painter.drawRoundedRect(selection, radius, radius);
}

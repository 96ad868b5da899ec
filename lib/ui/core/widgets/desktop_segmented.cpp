/*
 * Draws a row of pills that report a choice rather than apply it. A click or an accessible press
 * on a segment goes to the owner's _choose(), which runs the callback; the highlight moves only
 * when setSelected() is called with the new value. _rebuild() recreates the segment widgets from
 * the stored list, and selection changes after that animate their fill and border.
 */
#include "ui/core/widgets/desktop_segmented.h"

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kSegmentedAnimationMs = 160;
constexpr int kTrackPadding = 4;
constexpr double kSegmentPadX = 14;
constexpr double kSegmentPadY = 6;

TextStyle labelStyle(bool selected, double size) { return DesktopType::sans(size, std::nullopt, selected ? 600 : 500); }

} // namespace

DesktopSegmented::DesktopSegmented(const QList<Segment>& segments, const QVariant& selected,
    std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , _segments(segments)
    , _selected(selected)
    , _onChanged(std::move(onChanged))
    , _row(new QHBoxLayout(this))
{
    installBlockAccessibility();
    // The extra pixel makes room for the track's 1-pixel border, so each side has 5 in total.
    _row->setContentsMargins(kTrackPadding + 1, kTrackPadding + 1, kTrackPadding + 1, kTrackPadding + 1);
    _row->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new ThemeBinding(this, [this] {
        // Applying each segment's own state again moves its fill and border to the colours of the
        // current palette.
        for (DesktopSegment* view : _views)
            view->setSelected(view->isSelected());
    });
    _rebuild();
}

void DesktopSegmented::setSegments(const QList<Segment>& segments)
{
    // The selected value is kept: if no new segment carries it, none is highlighted until
    // setSelected() names one that exists.
    _segments = segments;
    _rebuild();
}

void DesktopSegmented::setSelected(const QVariant& selected)
{
    _selected = selected;
    for (DesktopSegment* view : _views)
        view->setSelected(view->value() == selected);
}

void DesktopSegmented::setOnChanged(std::function<void(const QVariant&)> onChanged)
{
    _onChanged = std::move(onChanged);
    // The cursors were chosen from the earlier callback, so they are refreshed when one is set or
    // removed.
    for (DesktopSegment* view : _views)
        view->setCursor(isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DesktopSegmented::_rebuild()
{
    // Deleting a widget also takes it out of the row's layout, so only the list is left to clear.
    qDeleteAll(_views);
    _views.clear();
    for (const Segment& segment : _segments) {
        auto* view = new DesktopSegment(this, segment);
        view->setSelected(segment.value == _selected);
        view->setCursor(isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        _row->addWidget(view);
        _views << view;
    }
    // The size policy is fixed, so the parent layout must be told that the size hint has changed.
    updateGeometry();
}

void DesktopSegmented::_choose(const QVariant& value)
{
    // Also for the segment already selected: the caller decides.
    if (_onChanged)
        _onChanged(value);
}

void DesktopSegmented::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), 999, palette.card, palette.line, 1);
}

DesktopSegment::DesktopSegment(DesktopSegmented* owner, const DesktopSegmented::Segment& segment)
    : QWidget(owner)
    , _owner(owner)
    , _segment(segment)
    , _fillTween(new ColorTween(kSegmentedAnimationMs, this, [this] { update(); }))
    , _borderTween(new ColorTween(kSegmentedAnimationMs, this, [this] { update(); }))
{
    setAccessibleName(segment.label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _fillTween->setImmediate(Qt::transparent);
    _borderTween->setImmediate(Qt::transparent);
}

void DesktopSegment::setSelected(bool selected)
{
    // A new segment starts in its final colours. Without this, the highlight would fade in after
    // every rebuild.
    const bool first = !_initialized;
    _initialized = true;
    _selected = selected;
    const DesktopPalette palette = DesktopPalette::of(_owner);
    const QColor fill = selected ? palette.raised : QColor(Qt::transparent);
    const QColor border = selected ? palette.lineStrong : QColor(Qt::transparent);
    if (first) {
        _fillTween->setImmediate(fill);
        _borderTween->setImmediate(border);
    } else {
        _fillTween->animateTo(fill);
        _borderTween->animateTo(border);
    }
    // The label's weight and colour switch at once, without a tween, so they need their own
    // repaint.
    update();
}

QAccessible::State DesktopSegment::accessibleState() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = _selected;
    state.checkable = true;
    state.checked = _selected;
    // Without a callback a press has no effect, so assistive tools are told that the segment is
    // disabled.
    state.disabled = !_owner->isInteractive();
    return state;
}

void DesktopSegment::accessiblePress() { _owner->_choose(_segment.value); }

QSize DesktopSegment::sizeHint() const
{
    // Sized for the heavier weight so selection does not shift the row.
    const QFontMetricsF fm(labelStyle(true, _segment.labelSize).font());
    // The closing 2 is one border pixel on each side. A label 40.3 wide gives 40.3 + 28 + 2 =
    // 70.3, rounded up to 71 so the text is not cut.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(_segment.label) + 2 * kSegmentPadX + 2)),
        static_cast<int>(std::ceil(fm.height() + 2 * kSegmentPadY + 2))};
}

void DesktopSegment::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(_owner);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 999, _fillTween->value(), _borderTween->value(), 1);
    p.setFont(labelStyle(_selected, _segment.labelSize).font());
    p.setPen(_selected ? palette.text : palette.text2);
    p.drawText(rect(), Qt::AlignCenter, _segment.label);
}

void DesktopSegment::mouseReleaseEvent(QMouseEvent* event)
{
    // The pressed widget keeps receiving the mouse, so a release can arrive from outside it;
    // dragging off the segment cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _owner->_choose(_segment.value);
}

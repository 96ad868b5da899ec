#pragma once

#include "widget_extension/prayer_provider.h"
#include "widget_extension/widget_view.h"

#include <cstdint>
#include <vector>

// One prayer window on the dial.
struct DayRingSegment {
    QDateTime start;
    QDateTime end;
    std::uint32_t color; // 0xRRGGBB
};

// Screen angle in degrees of the clock time, clockwise from the right: midnight 90 (bottom),
// noon 270 (top).
double dayRingAngle(const QDateTime& instant);
// The windows of the day, night before Fajr first; empty for an incomplete schedule.
std::vector<DayRingSegment> dayRingSegments(const PrayerEntry& entry);
// Past windows are faint, the running one full, those to come in between.
double dayRingArcOpacity(const DayRingSegment& segment, const QDateTime& now);

// The Day Ring widget: a 24-hour dial with noon at the top.
class DayRingView final : public WidgetView {
    Q_OBJECT
public:
    explicit DayRingView(QWidget* parent = nullptr);
    void setEntry(const PrayerEntry& entry);
    const PrayerEntry& entry() const { return _entry; }
    bool showsCountdown() const override { return _entry.moment.next.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PrayerEntry _entry;
};

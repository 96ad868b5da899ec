#pragma once

#include "widget_extension/prayer_schedule.h"
#include "widget_extension/timeline.h"

#include <optional>

struct PrayerEntry {
    QDateTime date;
    PrayerSchedule schedule; // today's, or carried to tomorrow for entries from tomorrow's start
    PrayerSchedule::Moment moment;
};

// Turns the stored schedule into one entry per instant at which the picture
// changes, so that nothing needs to be asked between them.
class PrayerProvider {
public:
    // `stepSeconds` adds evenly spaced entries until tomorrow's Fajr (the day ring's dot).
    explicit PrayerProvider(std::optional<double> stepSeconds = std::nullopt) : _step(stepSeconds) { }

    static PrayerEntry sample();
    PrayerEntry placeholder() const { return sample(); }
    // `preview` is the widget chooser: an incomplete store shows the sample there.
    PrayerEntry snapshot(bool preview, const WidgetStore::Snapshot& store) const;
    Timeline<PrayerEntry> timeline(const WidgetStore::Snapshot& store) const;
    Timeline<PrayerEntry> timeline() const { return timeline(WidgetStore::read()); }

private:
    std::optional<double> _step;
};

#include "widget_extension/prayer_provider.h"

#include "engine/app_clock.h"

#include <algorithm>

namespace {

constexpr qint64 kIncompleteReloadSeconds = 1800;
constexpr qint64 kAfterMidnightReloadSeconds = 60;
// A store ahead of the clock is read again soon: the app republishes today's times.
constexpr qint64 kStaleReloadSeconds = 300;
// No timeline reaches further than a day and a margin, whatever the store holds.
constexpr qint64 kLongestPlanSeconds = 30 * 3600;

QDateTime providerStartOfToday(const QDateTime& now)
{
    return now.toTimeZone(AppClock::zone()).date().startOfDay(AppClock::zone());
}

} // namespace

PrayerEntry PrayerProvider::sample()
{
    const QDateTime d0 = providerStartOfToday(AppClock::now());
    PrayerSchedule schedule;
    const std::pair<const char*, int> times[] = {
        {"Fajr", 16920}, {"Dhuhr", 43260}, {"Asr", 54960}, {"Maghrib", 64920}, {"Isha", 69060}};
    for (const auto& [name, seconds] : times)
        schedule.prayers.push_back({QString::fromLatin1(name), QString::fromLatin1(name), d0.addSecs(seconds)});
    schedule.sunrise = d0.addSecs(21480);
    schedule.city = QStringLiteral("Colombo");
    const QDateTime date = d0.addSecs(67200);
    return PrayerEntry{date, schedule, schedule.moment(date)};
}

PrayerEntry PrayerProvider::snapshot(bool preview, const WidgetStore::Snapshot& store) const
{
    const PrayerSchedule schedule = PrayerSchedule::load(store);
    if (!schedule.isComplete() && preview)
        return sample();
    const QDateTime now = AppClock::now();
    return PrayerEntry{now, schedule, schedule.moment(now)};
}

Timeline<PrayerEntry> PrayerProvider::timeline(const WidgetStore::Snapshot& store) const
{
    const PrayerSchedule schedule = PrayerSchedule::load(store);
    const QDateTime now = AppClock::now();
    if (!schedule.isComplete())
        return {{PrayerEntry{now, schedule, schedule.moment(now)}},
            now.addSecs(schedule.stale ? kStaleReloadSeconds : kIncompleteReloadSeconds)};

    QDateTime tomorrow = providerStartOfToday(now).addDays(1);
    if (!tomorrow.isValid())
        tomorrow = now.addSecs(86400);
    const PrayerSchedule carried = schedule.carried(tomorrow);
    const QDateTime fajr2 = carried.prayers.front().time;

    // Every boundary before midnight stays: with a stored next Fajr that equals today's,
    // seven remain before Fajr, and a cap of six would lose Isha's start.
    std::vector<QDateTime> dates{now};
    for (const QDateTime& boundary : schedule.boundaries(now)) {
        if (boundary >= tomorrow)
            continue;
        // The morning begins only after sunrise: an entry at sunrise itself would still show
        // Fajr's window until Dhuhr, so it is dated one second later.
        dates.push_back(boundary == schedule.sunrise ? boundary.addSecs(1) : boundary);
    }
    dates.push_back(tomorrow);
    dates.push_back(fajr2);
    if (_step && *_step > 0) {
        const qint64 stepMs = static_cast<qint64>(*_step * 1000);
        const QDateTime end = std::min(fajr2, now.addSecs(kLongestPlanSeconds));
        for (QDateTime t = now.addMSecs(stepMs); t < end; t = t.addMSecs(stepMs))
            dates.push_back(t);
    }
    std::stable_sort(dates.begin(), dates.end());

    Timeline<PrayerEntry> result;
    for (const QDateTime& date : dates) {
        const PrayerSchedule& s = date >= tomorrow ? carried : schedule;
        result.entries.push_back(PrayerEntry{date, s, s.moment(date)});
    }
    result.reloadAfter = tomorrow.addSecs(kAfterMidnightReloadSeconds);
    return result;
}

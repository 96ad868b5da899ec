#pragma once

#include "domain/models/desktop_prayer_time.h"
#include "domain/models/desktop_reminder.h"
#include "domain/models/iqamah_config.h"
#include "utils/prayer_utils.h"

#include <QList>

#include <optional>

struct DesktopReminderPlanOptions {
    // Fajr after this day, for the warnings before Islamic midnight tonight.
    std::optional<QDateTime> tomorrowFajr;
    // The evening before's Maghrib, for the warnings in this day's small hours.
    std::optional<QDateTime> yesterdayMaghrib;
    // The evening before's Isha: no warning of that night comes before it begins.
    std::optional<QDateTime> yesterdayIsha;
    // The prayer day the list belongs to; by default the date of its first prayer
    // (a place east of the clock's zone has its Fajr on the date before).
    std::optional<QDate> day;
};

// One day's reminders besides the prayer alerts: 20 minutes after each prayer,
// 30 and 10 minutes before each window ends, and before Islamic midnight.
// Pure; reminders already in the past are kept (the scheduler skips them).
// Each belongs to its prayer on the day of the list's first prayer; last
// night's Islamic midnight warnings belong to the Isha of the day before. A
// night's midnight warnings never come before its Isha begins, and none are
// planned when Isha begins at or after Islamic midnight (high latitudes in summer).
QList<DesktopReminder> planDesktopReminders(const QList<DesktopPrayerTime>& prayerTimes,
                                            const std::optional<QDateTime>& sunrise,
                                            const DesktopReminderPlanOptions& options = {});

// One alert at each iqamah time `config` gives, keyed "<prayer>_iqamah". A
// mark never silences them: they tell when the congregation stands.
QList<DesktopReminder> planIqamahAlerts(const QList<DesktopPrayerTime>& prayerTimes, const IqamahConfig& config);

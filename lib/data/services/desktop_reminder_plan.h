#pragma once

#include "domain/models/desktop_prayer_time.h"
#include "domain/models/desktop_reminder.h"
#include "utils/prayer_utils.h"

#include <QList>

#include <optional>

struct DesktopReminderPlanOptions {
    // Fajr after this day, for the warnings before Islamic midnight tonight.
    std::optional<QDateTime> tomorrowFajr;
    // The evening before's Maghrib, for the warnings in this day's small hours.
    std::optional<QDateTime> yesterdayMaghrib;
};

// One day's reminders besides the prayer alerts: 20 minutes after each prayer,
// 30 and 10 minutes before each window ends, and before Islamic midnight.
// Pure; reminders already in the past are kept (the scheduler skips them).
QList<DesktopReminder> planDesktopReminders(const QList<DesktopPrayerTime>& prayerTimes,
                                            const std::optional<QDateTime>& sunrise,
                                            const DesktopReminderPlanOptions& options = {});

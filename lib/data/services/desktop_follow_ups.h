#pragma once

#include "data/repositories/smart_reminder_repository.h"
#include "domain/models/desktop_prayer_time.h"
#include "domain/models/desktop_reminder.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Replaces the after-prayer reminders by follow-ups placed around the user's
// busy time, for the prayers that have follow-ups switched on.
class DesktopFollowUps {
public:
    explicit DesktopFollowUps(std::shared_ptr<SmartReminderRepository> repository);

    // `prayerTimes`: today's five then tomorrow's five; `reminders`: both days' plans.
    QCoro::Task<QList<DesktopReminder>> apply(QDateTime now, QList<DesktopPrayerTime> prayerTimes,
                                              QList<DesktopReminder> reminders,
                                              std::optional<QDateTime> todaySunrise,
                                              std::optional<QDateTime> tomorrowSunrise);

    static PrayerWindowsByDay windowsFor(const QList<DesktopPrayerTime>& prayerTimes,
                                         const std::optional<QDateTime>& todaySunrise,
                                         const std::optional<QDateTime>& tomorrowSunrise);

private:
    std::shared_ptr<SmartReminderRepository> _repository;
};

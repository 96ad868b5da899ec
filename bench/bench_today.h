#pragma once

#include "bench_clock.h"

#include "engine/app_clock.h"
#include "ui/features/desktop/view_models/today_view_model.h"

// Today's collaborators for a benchmark: the clock's time, the same ordinary
// day every day, a fixed Hijri date and no alerts planned.
inline TodayViewModel::Collaborators benchTodayCollaborators()
{
    TodayViewModel::Collaborators c;
    c.now = [] { return AppClock::now(); };
    c.fetchDay = [](QString, QString, QDate date) -> QCoro::Task<PrayerDayRecord> { co_return benchPrayerDay(date); };
    c.hijriText = [](QDateTime, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    c.hijriInfo = [](QDateTime, QString) -> QCoro::Task<std::optional<HijriDateInfo>> {
        co_return HijriDateInfo { 15, 9, 1447, QStringLiteral("Ramadan") };
    };
    c.scheduleAlerts = [](QList<DesktopPrayerTime>, QList<DesktopReminder>) -> QCoro::Task<> { co_return; };
    return c;
}

#pragma once

#include "data/services/calendar/busy_time_source.h"
#include "domain/use_cases/follow_up_planner.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Prayer windows of several days: day (local date) → prayer name → window.
using PrayerWindowsByDay = QMap<QDate, QMap<QString, PrayerWindow>>;

// Decides whether follow-up reminders are wanted, for which prayers and when,
// from the prayer windows and the busy time of a calendar source.
class SmartReminderRepository {
public:
    using CycleDayTest = std::function<QCoro::Task<bool>(QDate day)>;
    using CompletionLookup = std::function<QCoro::Task<QMap<QString, bool>>(QDate day)>;

    // An absent test counts no day as a cycle day; an absent look-up has no prayer done.
    explicit SmartReminderRepository(std::shared_ptr<BusyTimeSource> source, CycleDayTest isCycleDay = {},
                                     CompletionLookup completionFor = {});

    bool isEnabled() const;
    int getDelayMinutes() const;
    bool isPrayerEnabled(const QString& prayer) const;
    std::optional<QSet<QString>> getSelectedCalendarIds() const;

    // Prayers in Fajr..Isha order that get follow-ups; empty when off or without calendar access.
    QStringList prayersWithFollowUp();
    QCoro::Task<QList<PlannedFollowUp>> planForWindows(PrayerWindowsByDay windowsByDay, QDateTime now);
    // Today and tomorrow from the prayer-day cache.
    QCoro::Task<QList<PlannedFollowUp>> planFollowUps(QDateTime now);

    BusyTimeSource& source() { return *_source; }

private:
    bool _travelMode() const;

    std::shared_ptr<BusyTimeSource> _source;
    CycleDayTest _isCycleDay;
    CompletionLookup _completionFor;
};

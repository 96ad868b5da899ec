#pragma once

#include "domain/models/prayer_streak.h"
#include "engine/completer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

// The one prayer streak record, in box "prayer_data" under "current_streak".
// Every read goes through one lock shared by all instances (the registry's and
// any the background widget entry makes), so the record rolls onto a new
// calendar day once, at the first read of that day. Writes are not locked.
class StreakRepository {
public:
    static constexpr const char* boxName = "prayer_data";
    static constexpr const char* recordKey = "current_streak";
    // The record of an older release, carried over once and never removed.
    static constexpr const char* legacyPreferenceKey = "prayer_streak_data";

    // The per-day completion history of a date (prayer name -> done).
    using HistoryLookup = std::function<QCoro::Task<QMap<QString, bool>>(QDateTime date)>;

    // An absent look-up reads WidgetUpdateService's history.
    explicit StreakRepository(HistoryLookup completionHistory = {});

    // The record rolled onto today. Before anything was stored: the empty record
    // dated a day back, not stored. A failure of the box reaches the caller.
    QCoro::Task<PrayerStreak> getPrayerStreak();
    // Today's date answers the record's flags; any other date the history's.
    QCoro::Task<QMap<QString, bool>> getPrayerCompletionForDate(QDateTime date);
    QCoro::Task<bool> isStreakFrozenToday();

    // The achievement check for callers outside marking (counters, Quran reads).
    QCoro::Task<> checkAchievementsPublic(PrayerStreak record);

    // Steps of the record's rules, shared with marking and the recount.
    QCoro::Task<PrayerStreak> _getPrayerStreakLocked();
    QCoro::Task<PrayerStreak> _updateStreakForNewDay(PrayerStreak record);
    // A day of a rest period while the user is female and tracks cycles.
    QCoro::Task<bool> _isDateFrozen(QDateTime date);
    // Frozen days among from + k × 86,400 s (k ≥ 1) that fall before `to`'s
    // calendar day; 0 unless the user is female and tracks cycles.
    QCoro::Task<int> _countFrozenDaysBetween(QDateTime from, QDateTime to);
    static bool _isSameDay(const QDateTime& a, const QDateTime& b);
    QCoro::Task<> _savePrayerStreak(PrayerStreak record);

private:
    HistoryLookup _completionHistory;
    static Completer<void> _lock;
};

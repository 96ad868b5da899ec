#pragma once

#include "domain/models/achievement.h"
#include "domain/models/prayer_streak.h"
#include "engine/completer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>

class SerialChain;

// A mark or unmark the rules refuse; the message is the sentence shown to the user.
class PrayerMarkRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one prayer streak record, in box "prayer_data" under "current_streak".
// Every read goes through one lock shared by all instances (the registry's and
// any the background widget entry makes), so the record rolls onto a new
// calendar day once, at the first read of that day. Marks, unmarks and
// achievement checks run one at a time on one chain shared by all instances.
class StreakRepository {
public:
    static constexpr const char* boxName = "prayer_data";
    static constexpr const char* recordKey = "current_streak";
    // The record of an older release, carried over once and never removed.
    static constexpr const char* legacyPreferenceKey = "prayer_streak_data";
    static constexpr const char* achievementsBoxName = "achievements";
    static constexpr const char* legacyAchievementsKey = "achievements_data";
    // Set once the misplaced Isha marks of older history were moved.
    static constexpr const char* ishaRepairDoneKey = "isha_history_repair_done";
    // Earlier days the recount looks at: a run never exceeds 401.
    static constexpr int recountDays = 400;

    // The per-day completion history of a date (prayer name -> done).
    using HistoryLookup = std::function<QCoro::Task<QMap<QString, bool>>(QDateTime date)>;
    // Writes one prayer of one day's history; a failure reaches the caller.
    using HistoryWriter = std::function<QCoro::Task<>(QString prayer, bool completed, QDateTime date)>;

    // Absent collaborators read and write WidgetUpdateService's history.
    explicit StreakRepository(HistoryLookup completionHistory = {}, HistoryWriter historyWriter = {});

    // The record rolled onto today. Before anything was stored: the empty record
    // dated a day back, not stored. A failure of the box reaches the caller.
    QCoro::Task<PrayerStreak> getPrayerStreak();
    // Today's date answers the record's flags; any other date the history's.
    QCoro::Task<QMap<QString, bool>> getPrayerCompletionForDate(QDateTime date);
    QCoro::Task<bool> isStreakFrozenToday();

    // Marking. A refusal is a PrayerMarkRefusal raised before anything is
    // written; the day's history is written first, and when that fails nothing
    // else is. The Fajr and perfect-day counters follow each change both ways.
    QCoro::Task<> markPrayerCompleted(QString prayer);
    QCoro::Task<> unmarkPrayerCompleted(QString prayer);
    QCoro::Task<> markPastPrayerCompleted(QString prayer, QDateTime date);
    QCoro::Task<> unmarkPastPrayerCompleted(QString prayer, QDateTime date);

    // Counts the run again from the history (today and up to 400 calendar days
    // back), stores it and checks achievements. Runs inline: marks call it.
    QCoro::Task<> recalculateStreakChain();
    // Once per installation: Isha marks of older days (never today or
    // yesterday) that landed on the day after. True when one was moved.
    QCoro::Task<bool> repairIshaAfterMidnightHistory();

    // The stored achievements, completed and trimmed against the catalogue.
    QCoro::Task<QList<Achievement>> getAchievements();
    // All in one write.
    QCoro::Task<> saveAchievements(QList<Achievement> achievements);
    static QList<Achievement> _getDefaultAchievements();
    // One achievement of an older release's JSON list.
    static Achievement _achievementFromJson(const nlohmann::json& map);

    // The achievement check for callers outside marking (counters, Quran reads):
    // queued on the marking chain; a check already waiting is not queued again
    // (it measures with the newest record).
    QCoro::Task<> checkAchievementsPublic(PrayerStreak record);
    // The guarded check: failures are printed, never passed on.
    QCoro::Task<> _checkAchievements(PrayerStreak record);
    QCoro::Task<> _checkAchievementsInner(PrayerStreak record);
    // Relocks first_prayer and daily_complete when `record` no longer reaches them.
    QCoro::Task<> _checkAchievementReversals(PrayerStreak record);

    // Steps of the record's rules, shared with marking and the recount.
    QCoro::Task<PrayerStreak> _getPrayerStreakLocked();
    QCoro::Task<PrayerStreak> _updateStreakForNewDay(PrayerStreak record);
    // A day of a rest period while the user is female and tracks cycles.
    QCoro::Task<bool> _isDateFrozen(QDateTime date);
    // Frozen calendar days strictly between the dates of `from` and `to`;
    // 0 unless the user is female and tracks cycles.
    QCoro::Task<int> _countFrozenDaysBetween(QDateTime from, QDateTime to);
    static bool _isSameDay(const QDateTime& a, const QDateTime& b);
    QCoro::Task<> _savePrayerStreak(PrayerStreak record);

private:
    struct AchievementSet;
    QCoro::Task<AchievementSet> _loadAchievements();
    // Whether the previous calendar day counts for the run going on, as the day roll and a new-day mark see it.
    QCoro::Task<bool> _previousDayCounts(const PrayerStreak& record, QDateTime now);
    QCoro::Task<int> _runAfterGap(const PrayerStreak& record, QDateTime now);
    QCoro::Task<> _markToday(QString prayer, QDateTime now);
    QCoro::Task<> _markIshaAfterMidnight(QString prayer, QDate effectiveDay);
    QCoro::Task<> _unmarkToday(QString prayer, QDateTime now);
    QCoro::Task<> _unmarkIshaAfterMidnight(QString prayer, QDate effectiveDay);
    QCoro::Task<> _markPast(QString prayer, QDateTime date);
    QCoro::Task<> _unmarkPast(QString prayer, QDateTime date);
    // Writes the day's history, then moves the Fajr and perfect-day counters by the change.
    QCoro::Task<> _writeHistoryAndCounters(QString prayer, bool completed, QDate day);
    QCoro::Task<> _syncBuddyStatus(QString prayer, QDateTime date, std::optional<QDateTime> completedAt);
    QCoro::Task<> _cancelFollowUps(QString prayer);
    QCoro::Task<> _followMarkInDesktopAlerts(QString prayer, bool completed, QDate day);
    QCoro::Task<QMap<QString, bool>> _history(QDate day);

    static SerialChain& _work();

    HistoryLookup _completionHistory;
    HistoryWriter _historyWriter;
    static Completer<void> _lock;
};

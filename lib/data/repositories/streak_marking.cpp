// Marking, unmarking and the recount of StreakRepository.
#include "data/repositories/streak_repository.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/buddy_repository.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/repositories/streak_day_rules.h"
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/serial_chain.h"
#include "platform/preferences/preferences.h"

#include <QTimeZone>

#include <algorithm>
#include <functional>

using namespace StreakDayRules;

namespace {

const char* const kMarkRefusedDuringRest = "Prayers cannot be marked during menstrual cycle period";
const char* const kUnmarkRefusedDuringRest = "Prayers cannot be unmarked during menstrual cycle period";

// The first valid moment of the day in the app's zone, which need not be 00:00 where a clock
// change skips midnight.
QDateTime startOf(QDate day) { return day.startOfDay(AppClock::zone()); }

// The frozen-day test of many days, with the profile and the rest periods read once.
QCoro::Task<std::function<bool(QDate)>> frozenDayTest()
{
    // A user whom rest days do not excuse gets a test that is false for every date, and the cycle
    // store is not read at all. The recount may ask about up to 401 days, so the answer to this
    // question must not be fetched per day.
    const bool excused = co_await restDaysExcuse();
    if (!excused)
        co_return [](QDate) { return false; };
    auto readingCycles = sl.get<CycleTrackingRepository>()->getAllCycles();
    const QList<CyclePeriod> cycles = co_await readingCycles;
    // The list is captured by value because the returned test outlives this coroutine's frame.
    co_return [cycles](QDate day) {
        const QDateTime moment = day.startOfDay(AppClock::zone());
        return std::any_of(cycles.cbegin(), cycles.cend(), [&](const CyclePeriod& period) { return period.containsDate(moment); });
    };
}

}  // namespace

// Jobs on this chain call the private steps and recalculateStreakChain directly. A job that queued
// another one here and awaited it would wait for itself.
SerialChain& StreakRepository::_work()
{
    static SerialChain chain;
    return chain;
}

QCoro::Task<> StreakRepository::markPrayerCompleted(QString prayer)
{
    return _work().run([this, prayer]() -> QCoro::Task<> {
        // The clock is read once, so the rest-day test, the window check and the choice of day all
        // judge the same moment even if midnight passes while one of them is suspended.
        const QDateTime now = AppClock::now();
        const bool frozenToday = co_await _isDateFrozen(now);
        if (frozenToday)
            throw PrayerMarkRefusal(kMarkRefusedDuringRest);
        const std::shared_ptr<PrayerWindowRepository> windows = sl.get<PrayerWindowRepository>();
        auto checking = windows->canMarkPrayer(prayer, now);
        const PrayerWindowValidation validation = co_await checking;
        // A prayer outside its window is refused only when the result is also strict; otherwise
        // the mark goes through. Past days are handled differently: _markPast refuses on isAllowed
        // alone.
        if (!validation.isAllowed && validation.isStrict)
            throw PrayerMarkRefusal(validation.message.toStdString());
        auto effective = windows->getEffectivePrayerDate(prayer, now);
        const QDateTime effectiveDate = co_await effective;
        // The effective date decides which day receives the mark. An Isha marked at 00:30 on the
        // 11th whose effective date is the 10th is written to the 10th, and the record's flags for
        // the 11th are not touched.
        if (effectiveDate.date() == now.date()) {
            auto marking = _markToday(prayer, now);
            co_await marking;
        } else {
            auto marking = _markIshaAfterMidnight(prayer, effectiveDate.date());
            co_await marking;
        }
        // Comes last, so a refused or failed mark leaves its follow-ups scheduled.
        auto cancelling = _cancelFollowUps(prayer);
        co_await cancelling;
    });
}

// Writes the history, then the record, then recounts. The run and streakHistory set here are
// provisional, as the recount replaces both from the history; the flags, the date and any new
// longest streak carry through it.
QCoro::Task<> StreakRepository::_markToday(QString prayer, QDateTime now)
{
    auto writing = _writeHistoryAndCounters(prayer, true, now.date());
    co_await writing;

    auto reading = getPrayerStreak();
    const PrayerStreak record = co_await reading;
    PrayerStreak next = record;
    int run = record.currentStreak;
    QList<QDateTime> history = record.streakHistory;
    QMap<QString, bool> flags = flagMapOf(record);
    // getPrayerStreak has already rolled a stored record onto today, so this branch mainly serves
    // the empty record, which is dated a day back because nothing was stored yet.
    if (!_isSameDay(record.lastPrayerDate, now)) {
        const bool previousDayCounts = co_await _previousDayCounts(record, now);
        int goesOn = previousDayCounts ? record.currentStreak + 1 : 0;
        if (!previousDayCounts)
            goesOn = co_await _runAfterGap(record, now);
        // A run that goes on gains yesterday in its history; a broken one restarts at 1 with today
        // as its only entry.
        if (goesOn > 0) {
            history.append(startOf(now.date().addDays(-1)));
            run = goesOn;
        } else {
            history = {now};
            run = 1;
        }
        // These flags belong to the record's earlier day and must not show as done today.
        flags.clear();
    } else if (run == 0) {
        // The record is today's but its run was broken or undone, so the first mark starts it at
        // 1. A second mark of the day finds 1 and leaves it.
        history = {now};
        run = 1;
    }
    // The prayer names come from a fresh record, not from the stored one; a name the old flags
    // lack reads as not done.
    next = PrayerStreak::empty(now);
    for (auto& [name, done] : next.todayPrayers)
        done = flags.value(name, false);
    for (auto& [name, done] : next.todayPrayers) {
        if (name == prayer)
            done = true;
    }
    next.currentStreak = run;
    next.longestStreak = std::max(record.longestStreak, run);
    next.lastPrayerDate = now;
    next.streakHistory = history;
    auto saving = _savePrayerStreak(next);
    co_await saving;

    auto publishing = _syncBuddyStatus(prayer, now, now);
    co_await publishing;
    // Must follow the save above: the recount reads the record again and stores it whole, so flags
    // not yet saved would be missing from what it writes.
    auto recounting = recalculateStreakChain();
    co_await recounting;
}

QCoro::Task<> StreakRepository::_markIshaAfterMidnight(QString prayer, QDate effectiveDay)
{
    // The caller has tested only today. The day before may lie in a rest period that ended at
    // midnight, so it needs its own test, still ahead of the first write.
    const bool frozen = co_await _isDateFrozen(startOf(effectiveDay));
    if (frozen)
        throw PrayerMarkRefusal(kMarkRefusedDuringRest);
    // Only the day the Isha belongs to changes; today's flags stay as they are.
    auto writing = _writeHistoryAndCounters(prayer, true, effectiveDay);
    co_await writing;
    // The record learns of this Isha only through the recount: if Fajr to Maghrib were done that
    // day, it is now a full day and counts without the after-midnight allowance.
    auto recounting = recalculateStreakChain();
    co_await recounting;
}

QCoro::Task<> StreakRepository::unmarkPrayerCompleted(QString prayer)
{
    // Unlike marking, this asks no window check, so a prayer can be unmarked after its window has
    // closed. Only a rest day refuses it.
    return _work().run([this, prayer]() -> QCoro::Task<> {
        const QDateTime now = AppClock::now();
        const bool frozenToday = co_await _isDateFrozen(now);
        if (frozenToday)
            throw PrayerMarkRefusal(kUnmarkRefusedDuringRest);
        auto effective = sl.get<PrayerWindowRepository>()->getEffectivePrayerDate(prayer, now);
        const QDateTime effectiveDate = co_await effective;
        if (effectiveDate.date() == now.date()) {
            auto unmarking = _unmarkToday(prayer, now);
            co_await unmarking;
        } else {
            auto unmarking = _unmarkIshaAfterMidnight(prayer, effectiveDate.date());
            co_await unmarking;
        }
    });
}

QCoro::Task<> StreakRepository::_unmarkToday(QString prayer, QDateTime now)
{
    auto writing = _writeHistoryAndCounters(prayer, false, now.date());
    co_await writing;

    auto reading = getPrayerStreak();
    const PrayerStreak record = co_await reading;
    PrayerStreak next = record;
    const bool sameDay = _isSameDay(record.lastPrayerDate, now);
    for (auto& [name, done] : next.todayPrayers) {
        // Flags of a record from another day are all cleared, since none of them speaks for today.
        if (!sameDay || name == prayer)
            done = false;
    }
    // Only a run that consists of today alone is ended here. With a run of 5 whose last day holds
    // just Fajr, unmarking Fajr leaves 5 for the moment; the recount then finds today empty and
    // four full days before it, and stores 4.
    if (sameDay && record.currentStreak == 1 && next.completedToday() == 0) {
        if (!next.streakHistory.isEmpty() && _isSameDay(next.streakHistory.last(), now))
            next.streakHistory.removeLast();
        next.currentStreak = 0;
    }
    next.lastPrayerDate = now;
    auto saving = _savePrayerStreak(next);
    co_await saving;

    auto publishing = _syncBuddyStatus(prayer, now, std::nullopt);
    co_await publishing;
    auto recounting = recalculateStreakChain();
    co_await recounting;
    // The reversals must judge the run as recounted, not the copy saved before the recount, so the
    // record is read again.
    auto rereading = getPrayerStreak();
    const PrayerStreak recounted = co_await rereading;
    auto reversing = _checkAchievementReversals(recounted);
    co_await reversing;
}

QCoro::Task<> StreakRepository::_unmarkIshaAfterMidnight(QString prayer, QDate effectiveDay)
{
    auto writing = _writeHistoryAndCounters(prayer, false, effectiveDay);
    co_await writing;
    auto recounting = recalculateStreakChain();
    co_await recounting;
    auto reading = getPrayerStreak();
    const PrayerStreak record = co_await reading;
    auto reversing = _checkAchievementReversals(record);
    co_await reversing;
}

QCoro::Task<> StreakRepository::markPastPrayerCompleted(QString prayer, QDateTime date)
{
    // _markPast takes its arguments by value, so its coroutine frame owns them and does not depend
    // on this lambda's captures staying alive.
    return _work().run([this, prayer, date] { return _markPast(prayer, date); });
}

QCoro::Task<> StreakRepository::_markPast(QString prayer, QDateTime date)
{
    const bool frozen = co_await _isDateFrozen(date);
    if (frozen)
        throw PrayerMarkRefusal(kMarkRefusedDuringRest);
    auto checking = sl.get<PrayerWindowRepository>()->canMarkPastPrayer(date);
    const PrayerWindowValidation validation = co_await checking;
    if (!validation.isAllowed)
        throw PrayerMarkRefusal(validation.message.toStdString());
    auto writing = _writeHistoryAndCounters(prayer, true, date.date());
    co_await writing;
    // A past mark can join two runs. With today begun, the two days before it full, the third one
    // short of Isha and the three before that full, the run is 3; marking that Isha makes it 7.
    auto recounting = recalculateStreakChain();
    co_await recounting;
}

QCoro::Task<> StreakRepository::unmarkPastPrayerCompleted(QString prayer, QDateTime date)
{
    return _work().run([this, prayer, date] { return _unmarkPast(prayer, date); });
}

QCoro::Task<> StreakRepository::_unmarkPast(QString prayer, QDateTime date)
{
    const bool frozen = co_await _isDateFrozen(date);
    if (frozen)
        throw PrayerMarkRefusal(kUnmarkRefusedDuringRest);
    // No window check precedes this: past unmarking is refused only for a day in a rest period.
    auto writing = _writeHistoryAndCounters(prayer, false, date.date());
    co_await writing;
    auto recounting = recalculateStreakChain();
    co_await recounting;
}

QCoro::Task<> StreakRepository::_writeHistoryAndCounters(QString prayer, bool completed, QDate day)
{
    auto readingBefore = _history(day);
    // Has to be read before the write, because the counters below move by the difference between
    // the two states.
    const QMap<QString, bool> before = co_await readingBefore;
    // The history comes first: when it cannot be written, nothing else is.
    auto writing = _historyWriter(prayer, completed, QDateTime(day, QTime(12, 0), AppClock::zone()));
    co_await writing;
    // Every mark and unmark passes here, whoever asked for it.
    auto silencing = _followMarkInDesktopAlerts(prayer, completed, day);
    co_await silencing;
    // The new state is derived from the old one instead of being read back.
    QMap<QString, bool> after = before;
    after.insert(prayer, completed);

    // The counters follow what changed, so repeating a mark or undoing one keeps them true.
    const std::shared_ptr<ActivityTrackerRepository> counters = sl.get<ActivityTrackerRepository>();
    const bool fajr = prayer == QLatin1String("Fajr");
    if (fajr && completed && !flagOf(before, "Fajr")) {
        // The counter's own achievement check is skipped because each path that calls this method
        // goes on to recalculateStreakChain, which checks achievements once everything is stored.
        auto counting = counters->incrementFajrCount(AchievementRecheck::skip);
        co_await counting;
    } else if (fajr && !completed && flagOf(before, "Fajr")) {
        auto counting = counters->decrementFajrCount();
        co_await counting;
    }
    // Only crossing the line between four and five prayers moves this counter. Marking Isha after
    // the other four adds one; unmarking any of the five then takes it off again, and unmarking a
    // second one changes nothing.
    if (!allFivePrayed(before) && allFivePrayed(after)) {
        auto counting = counters->incrementPerfectDays(AchievementRecheck::skip);
        co_await counting;
    } else if (allFivePrayed(before) && !allFivePrayed(after)) {
        auto counting = counters->decrementPerfectDays();
        co_await counting;
    }
}

QCoro::Task<> StreakRepository::_syncBuddyStatus(QString prayer, QDateTime date, std::optional<QDateTime> completedAt)
{
    try {
        auto readingWindows = sl.get<PrayerWindowRepository>()->getAllPrayerWindows();
        const PrayerWindows windows = co_await readingWindows;
        // Only the window of the marked prayer is published, for its end time. If no window bears
        // that name, nothing is sent.
        for (const auto& [name, window] : windows) {
            if (name != prayer)
                continue;
            auto publishing = sl.get<BuddyRepository>()->syncPrayerStatus(prayer, date.date(), window.end, completedAt);
            co_await publishing;
            break;
        }
    } catch (const std::exception&) {
        // The buddy sees the window as open; the mark itself stands.
    }
}

QCoro::Task<> StreakRepository::_followMarkInDesktopAlerts(QString prayer, bool completed, QDate day)
{
    std::exception_ptr failure;
    try {
        auto following = NotificationService::desktopPrayerMarkChanged(prayer, day, completed);
        co_await following;
    } catch (...) {
        // Everything thrown is caught, not just std::exception: the history is already written at
        // this point, and an exception leaving here would skip the counters, the record and the
        // recount.
        failure = std::current_exception();
    }
    // The mark stands; the reminders follow it at the next plan.
    if (failure)
        consolePrint(QStringLiteral("⚠️ Desktop reminders did not follow the mark of %1: %2")
                         .arg(prayer, GuardedZone::describe(failure)));
}

QCoro::Task<> StreakRepository::_cancelFollowUps(QString prayer)
{
    try {
        auto cancelling = NotificationService::cancelFollowUps(prayer);
        co_await cancelling;
    } catch (const std::exception&) {
        // A follow-up that stays scheduled is harmless: it offers to mark again.
    }
}

QCoro::Task<bool> StreakRepository::repairIshaAfterMidnightHistory()
{
    Preferences& preferences = Preferences::instance();
    const QString doneKey = QString::fromLatin1(ishaRepairDoneKey);
    if (preferences.getBool(doneKey, false))
        co_return false;
    // Older releases put an Isha prayed after midnight on the next day. Today
    // and yesterday are left alone: their Isha may rightly stand alone still.
    const QDate today = AppClock::today();
    bool repaired = false;
    // Looks at the 14 days from 2 to 15 days back, each paired with the day before it.
    for (int i = 2; i < 16; ++i) {
        const QDate day = today.addDays(-i);
        const QDate previous = day.addDays(-1);
        auto readingDay = _history(day);
        const QMap<QString, bool> dayFlags = co_await readingDay;
        if (!onlyIshaMarked(dayFlags))
            continue;
        auto readingPrevious = _history(previous);
        const QMap<QString, bool> previousFlags = co_await readingPrevious;
        // Both halves of the pattern must fit. If the 5th holds only Isha and the 4th holds other
        // prayers but no Isha, the Isha moves to the 4th; if the 4th is empty or already has its
        // Isha, nothing moves.
        const bool previousHasOthers = anyPrayed(previousFlags) && !flagOf(previousFlags, "Isha");
        if (!previousHasOthers)
            continue;
        // Isha is added to the earlier day before it is taken off the later one, so a failure
        // between the writes leaves it on both days instead of on neither. The next round does not
        // pick it up again, as the earlier day also holds another prayer.
        auto movingTo = _historyWriter(QStringLiteral("Isha"), true, QDateTime(previous, QTime(12, 0), AppClock::zone()));
        co_await movingTo;
        auto movingFrom = _historyWriter(QStringLiteral("Isha"), false, QDateTime(day, QTime(12, 0), AppClock::zone()));
        co_await movingFrom;
        repaired = true;
    }
    // Set only once the whole loop has passed. A failed read or write leaves it unset, and the
    // next recount tries again.
    preferences.setBool(doneKey, true);
    co_return repaired;
}

QCoro::Task<> StreakRepository::recalculateStreakChain()
{
    // Runs before any day is counted, so the recount sees the moved Isha marks. Once the repair is
    // done this returns at once.
    auto repairing = repairIshaAfterMidnightHistory();
    co_await repairing;
    auto reading = getPrayerStreak();
    const PrayerStreak record = co_await reading;
    const QDateTime now = AppClock::now();
    const QDate today = now.date();
    auto testing = frozenDayTest();
    const std::function<bool(QDate)> isFrozen = co_await testing;

    auto readingToday = _history(today);
    const QMap<QString, bool> todayHistory = co_await readingToday;
    const QMap<QString, bool> ownFlags = flagMapOf(record);
    QList<QDateTime> counted;
    // One prayer is enough for today to count, from either the record or the history, while
    // earlier days need all five. An empty today does not end the run: with three full days before
    // it the result is 3, not 0.
    if (allFivePrayed(ownFlags) || allFivePrayed(todayHistory) || anyPrayed(ownFlags) || anyPrayed(todayHistory)
        || isFrozen(today))
        counted.append(startOf(today));

    for (int k = 1; k <= recountDays; ++k) {
        // Calendar steps: a 23-hour or 25-hour day is still exactly one day.
        const QDate day = today.addDays(-k);
        // A rest day counts whatever was prayed on it, so its history is not read.
        bool counts = isFrozen(day);
        if (!counts) {
            auto readingDay = _history(day);
            const QMap<QString, bool> flags = co_await readingDay;
            counts = allFivePrayed(flags);
            // Only yesterday can count with Isha missing, and only in flexible mode while its Isha
            // may still be prayed after midnight. At a later recount the same four prayers no
            // longer suffice and the run ends there.
            if (!counts && k == 1 && onlyIshaOpen(flags)) {
                const std::shared_ptr<PrayerWindowRepository> windows = sl.get<PrayerWindowRepository>();
                const bool flexible = co_await windows->isFlexibleMode();
                if (flexible) {
                    const bool ishaStillOpen = co_await windows->isIshaAfterMidnight(now);
                    counts = ishaStillOpen;
                }
            }
        }
        if (!counts)
            break;
        counted.append(startOf(day));
    }

    // The flags and the date stay as read; only the run, its history and the longest streak
    // change, and the longest streak can only grow. The history is stored newest day first.
    PrayerStreak recounted = record;
    recounted.currentStreak = int(counted.size());
    recounted.longestStreak = std::max(record.longestStreak, recounted.currentStreak);
    recounted.streakHistory = counted;
    auto saving = _savePrayerStreak(recounted);
    co_await saving;
    auto checking = _checkAchievements(recounted);
    co_await checking;
}

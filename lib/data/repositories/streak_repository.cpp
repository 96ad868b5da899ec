/*
 * Keeps the single streak record and brings it up to date whenever it is read. A read waits its
 * turn on the shared lock, loads the record from the box or, failing that, from the legacy
 * preference, and rolls it onto today. The roll lets the run go on if yesterday counts or rest
 * days bridge the gap, and otherwise sets it to 0. Code that runs while the lock is held must not
 * call getPrayerStreak, because that read would wait for the one it is part of. Past days are
 * answered through the history lookup given to the constructor.
 */
#include "data/repositories/streak_repository.h"

#include "app/service_locator.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/repositories/streak_day_rules.h"
#include "data/services/user_profile_service.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"

#include <algorithm>
#include <optional>

namespace {

// The first reader has no predecessor, so the lock starts out completed; otherwise that read would
// wait forever.
Completer<void> completedStreakLock()
{
    Completer<void> lock;
    lock.complete();
    return lock;
}

PrayerStreak storedStreakOf(const QVariant& stored)
{
    // QVariant::value would turn a foreign type into a default record without complaint, and the
    // roll could then save it over the stored data. Throwing keeps what is stored.
    if (stored.metaType() != QMetaType::fromType<PrayerStreak>())
        throw BoxStoreError("The stored prayer streak is not a streak record");
    return stored.value<PrayerStreak>();
}

// The legacy text as a record; todayPrayers missing or null reads as all five false.
PrayerStreak legacyStreakOf(const QString& text, const QDateTime& now)
{
    return PrayerStreak::fromJson(nlohmann::json::parse(text.toStdString()), now);
}

} // namespace

using namespace StreakDayRules;

Completer<void> StreakRepository::_lock = completedStreakLock();

// An empty function is replaced by the WidgetUpdateService one, so both members can be called
// without a test.
StreakRepository::StreakRepository(HistoryLookup completionHistory, HistoryWriter historyWriter)
    : _completionHistory(completionHistory ? std::move(completionHistory) : &WidgetUpdateService::getPrayerCompletionForDate)
    , _historyWriter(historyWriter ? std::move(historyWriter) : &WidgetUpdateService::writePrayerCompletion)
{
}

QCoro::Task<PrayerStreak> StreakRepository::getPrayerStreak()
{
    // Take the place in line before the first suspension, so reads run in call order.
    const Completer<void> predecessor = _lock;
    Completer<void> mine;
    // From here the next caller waits on this call's completer, which is completed below once the
    // read has ended.
    _lock = mine;
    QCoro::Task<> waiting = predecessor.future();
    co_await waiting;

    std::optional<PrayerStreak> streak;
    std::exception_ptr failure;
    try {
        QCoro::Task<PrayerStreak> reading = _getPrayerStreakLocked();
        PrayerStreak read = co_await reading;
        streak = std::move(read);
    } catch (...) {
        // The failure is kept until the lock is released. Leaving this method before
        // mine.complete() would block every later read.
        failure = std::current_exception();
    }
    mine.complete();
    if (failure)
        std::rethrow_exception(failure);
    co_return *streak;
}

QCoro::Task<PrayerStreak> StreakRepository::_getPrayerStreakLocked()
{
    // Comes before the record is rolled, because the roll reads yesterday's history.
    QCoro::Task<> migrating = WidgetUpdateService::ensureHistoryMigrated();
    co_await migrating;

    Box& box = BoxStore::instance().openBox(QString::fromLatin1(boxName));
    // A record in the box takes precedence, so the legacy preference is consulted only while the
    // box has none.
    if (box.containsKey(QString::fromLatin1(recordKey))) {
        const PrayerStreak stored = storedStreakOf(box.get(QString::fromLatin1(recordKey)));
        QCoro::Task<PrayerStreak> rolling = _updateStreakForNewDay(stored);
        PrayerStreak rolled = co_await rolling;
        co_return rolled;
    }

    const QDateTime now = AppClock::now();
    std::optional<PrayerStreak> migrated;
    try {
        const std::optional<QString> legacy =
            Preferences::instance().getString(QString::fromLatin1(legacyPreferenceKey));
        if (legacy) {
            PrayerStreak record = legacyStreakOf(*legacy, now);
            QCoro::Task<> saving = _savePrayerStreak(record);
            co_await saving;
            // Set only after the save has succeeded. If parsing or saving fails, this read answers
            // with the empty record.
            migrated = std::move(record);
        }
    } catch (const std::exception&) {
        // Nothing is stored and the preference stays, so the next read tries again.
    }
    if (!migrated)
        co_return PrayerStreak::empty(now);
    // Outside the try block, so a failure while rolling reaches the caller instead of passing for
    // a failed migration.
    QCoro::Task<PrayerStreak> rolling = _updateStreakForNewDay(*migrated);
    PrayerStreak rolled = co_await rolling;
    co_return rolled;
}

// The record is held by reference across suspensions, so the caller must keep it alive until the
// task has finished; both callers await it at once.
QCoro::Task<bool> StreakRepository::_previousDayCounts(const PrayerStreak& record, QDateTime now)
{
    // The calendar day before today: after a 23-hour day, 24 hours back would skip that day.
    const QDate yesterday = now.date().addDays(-1);
    QCoro::Task<QMap<QString, bool>> readingHistory = _history(yesterday);
    const QMap<QString, bool> history = co_await readingHistory;
    // The record's own flags speak for yesterday only when the record is yesterday's.
    const bool recordIsYesterdays = record.lastPrayerDate.date() == yesterday;
    const QMap<QString, bool> ownFlags = recordIsYesterdays ? flagMapOf(record) : QMap<QString, bool>();
    if (allFivePrayed(history) || (recordIsYesterdays && allFivePrayed(ownFlags)))
        co_return true;

    const std::shared_ptr<PrayerWindowRepository> windows = sl.get<PrayerWindowRepository>();
    const bool flexible = co_await windows->isFlexibleMode();
    // In flexible mode a day that lacks only Isha still counts while that Isha may be prayed after
    // midnight. Either the history or yesterday's own record may show this.
    if (flexible && (onlyIshaOpen(history) || (recordIsYesterdays && onlyIshaOpen(ownFlags)))) {
        const bool ishaAfterMidnight = co_await windows->isIshaAfterMidnight(now);
        if (ishaAfterMidnight)
            co_return true;
    }
    const bool frozen = co_await _isDateFrozen(yesterday.startOfDay(now.timeZone()));
    co_return frozen;
}

QCoro::Task<int> StreakRepository::_runAfterGap(const PrayerStreak& record, QDateTime now)
{
    // Rest days between the record's day and today may bridge the gap, with at most one open day among them.
    const int frozenDays = co_await _countFrozenDaysBetween(record.lastPrayerDate, now);
    // Counts the days strictly between the two dates. From the 10th to the 14th there are three,
    // so two frozen days carry the run on and one does not. With no day between, frozenDays is 0
    // and the result is 0, as there is no gap to bridge.
    const qint64 daysBetween = std::max<qint64>(0, record.lastPrayerDate.date().daysTo(now.date()) - 1);
    co_return frozenDays >= 1 && frozenDays >= daysBetween - 1 ? record.currentStreak + 1 : 0;
}

QCoro::Task<PrayerStreak> StreakRepository::_updateStreakForNewDay(PrayerStreak record)
{
    const QDateTime now = AppClock::now();
    if (_isSameDay(record.lastPrayerDate, now))
        co_return record;

    const bool previousDayCounts = co_await _previousDayCounts(record, now);
    // Today joins the run at the roll, before any of its prayers is marked: 6 becomes 7. A broken
    // run becomes 0, and today's first mark then starts it at 1.
    int run = record.currentStreak + 1;
    if (!previousDayCounts)
        run = co_await _runAfterGap(record, now);

    PrayerStreak rolled = PrayerStreak::empty(now);
    rolled.currentStreak = run;
    rolled.longestStreak = std::max(record.longestStreak, run);
    // This dates the record, not a prayer. It makes later reads today return early, so the run is
    // not raised twice.
    rolled.lastPrayerDate = now;
    rolled.streakHistory = record.streakHistory;
    QCoro::Task<> saving = _savePrayerStreak(rolled);
    co_await saving;
    co_return rolled;
}

QCoro::Task<bool> StreakRepository::_isDateFrozen(QDateTime date)
{
    const bool excused = co_await restDaysExcuse();
    if (!excused)
        co_return false;
    const std::shared_ptr<CycleTrackingRepository> cycles = sl.get<CycleTrackingRepository>();
    const bool inCycle = co_await cycles->isDateInCycle(date);
    co_return inCycle;
}

QCoro::Task<int> StreakRepository::_countFrozenDaysBetween(QDateTime from, QDateTime to)
{
    // The profile is asked once for the whole span, not for each day.
    const bool excused = co_await restDaysExcuse();
    if (!excused)
        co_return 0;
    const std::shared_ptr<CycleTrackingRepository> cycles = sl.get<CycleTrackingRepository>();
    int frozen = 0;
    const QTimeZone zone = to.timeZone();
    // Both ends are left out, and the steps are calendar days, so a clock change neither skips nor
    // repeats one.
    for (QDate day = from.date().addDays(1); day < to.date(); day = day.addDays(1)) {
        const bool inCycle = co_await cycles->isDateInCycle(day.startOfDay(zone));
        if (inCycle)
            ++frozen;
    }
    co_return frozen;
}

QCoro::Task<bool> StreakRepository::isStreakFrozenToday()
{
    const bool frozen = co_await _isDateFrozen(AppClock::now());
    co_return frozen;
}

QCoro::Task<QMap<QString, bool>> StreakRepository::getPrayerCompletionForDate(QDateTime date)
{
    // Today goes through getPrayerStreak, so a record left from an earlier day is rolled first and
    // its old flags are not returned as today's.
    if (_isSameDay(date, AppClock::now())) {
        QCoro::Task<PrayerStreak> reading = getPrayerStreak();
        const PrayerStreak streak = co_await reading;
        co_return flagMapOf(streak);
    }
    QCoro::Task<QMap<QString, bool>> readingHistory = _completionHistory(date);
    const QMap<QString, bool> history = co_await readingHistory;
    co_return history;
}

bool StreakRepository::_isSameDay(const QDateTime& a, const QDateTime& b) { return sameCalendarDay(a, b); }

QCoro::Task<> StreakRepository::_savePrayerStreak(PrayerStreak record)
{
    // Takes no lock, because the locked read saves through here itself and would otherwise wait
    // for its own end.
    BoxStore::instance().openBox(QString::fromLatin1(boxName)).put(QString::fromLatin1(recordKey),
                                                                    QVariant::fromValue(record));
    co_return;
}

QCoro::Task<QMap<QString, bool>> StreakRepository::_history(QDate day)
{
    // Noon of the day: its date is the same in the app's zone whatever the clock change.
    QCoro::Task<QMap<QString, bool>> reading = _completionHistory(QDateTime(day, QTime(12, 0), AppClock::zone()));
    const QMap<QString, bool> history = co_await reading;
    co_return history;
}

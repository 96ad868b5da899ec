#include "data/repositories/streak_repository.h"

#include "app/service_locator.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/prayer_window_repository.h"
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

constexpr qint64 kStreakDaySeconds = 86400;

Completer<void> completedStreakLock()
{
    Completer<void> lock;
    lock.complete();
    return lock;
}

bool prayerFlagOf(const QMap<QString, bool>& flags, const char* prayer)
{
    return flags.value(QString::fromLatin1(prayer), false);
}

// All five prayers done; a prayer missing from the map is not done.
bool allFivePrayed(const QMap<QString, bool>& flags)
{
    return std::all_of(PrayerNames::daily.cbegin(), PrayerNames::daily.cend(),
                       [&](const char* prayer) { return prayerFlagOf(flags, prayer); });
}

// Fajr to Maghrib done and Isha still open.
bool onlyIshaOpen(const QMap<QString, bool>& flags)
{
    return std::all_of(PrayerNames::daily.cbegin(), PrayerNames::daily.cend(), [&](const char* prayer) {
        return prayerFlagOf(flags, prayer) == (QLatin1String(prayer) != QLatin1String("Isha"));
    });
}

QMap<QString, bool> streakFlagMap(const PrayerStreak& streak)
{
    QMap<QString, bool> flags;
    for (const auto& [name, done] : streak.todayPrayers)
        flags.insert(name, done);
    return flags;
}

PrayerStreak storedStreakOf(const QVariant& stored)
{
    if (stored.metaType() != QMetaType::fromType<PrayerStreak>())
        throw BoxStoreError("The stored prayer streak is not a streak record");
    return stored.value<PrayerStreak>();
}

// Rest days excuse prayers only for a female user who tracks cycles; the
// rest-period store is asked only then.
QCoro::Task<bool> restDaysExcuse()
{
    const bool female = co_await UserProfileService::isFemale();
    if (!female)
        co_return false;
    const bool tracking = co_await UserProfileService::isCycleTrackingEnabled();
    co_return tracking;
}

// The legacy text as a record; todayPrayers missing or null reads as all five false.
PrayerStreak legacyStreakOf(const QString& text, const QDateTime& now)
{
    return PrayerStreak::fromJson(nlohmann::json::parse(text.toStdString()), now);
}

} // namespace

Completer<void> StreakRepository::_lock = completedStreakLock();

StreakRepository::StreakRepository(HistoryLookup completionHistory)
    : _completionHistory(completionHistory ? std::move(completionHistory) : &WidgetUpdateService::getPrayerCompletionForDate)
{
}

QCoro::Task<PrayerStreak> StreakRepository::getPrayerStreak()
{
    // Take the place in line before the first suspension, so reads run in call order.
    const Completer<void> predecessor = _lock;
    Completer<void> mine;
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
        failure = std::current_exception();
    }
    mine.complete();
    if (failure)
        std::rethrow_exception(failure);
    co_return *streak;
}

QCoro::Task<PrayerStreak> StreakRepository::_getPrayerStreakLocked()
{
    QCoro::Task<> migrating = WidgetUpdateService::ensureHistoryMigrated();
    co_await migrating;

    Box& box = BoxStore::instance().openBox(QString::fromLatin1(boxName));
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
            migrated = std::move(record);
        }
    } catch (const std::exception&) {
        // Nothing is stored and the preference stays, so the next read tries again.
    }
    if (!migrated)
        co_return PrayerStreak::empty(now);
    QCoro::Task<PrayerStreak> rolling = _updateStreakForNewDay(*migrated);
    PrayerStreak rolled = co_await rolling;
    co_return rolled;
}

QCoro::Task<PrayerStreak> StreakRepository::_updateStreakForNewDay(PrayerStreak record)
{
    const QDateTime now = AppClock::now();
    if (_isSameDay(record.lastPrayerDate, now))
        co_return record;

    // 24 hours back, not the previous calendar day: after a 23-hour day this
    // lands on the day before yesterday.
    const QDateTime yesterday = now.addSecs(-kStreakDaySeconds);
    QCoro::Task<QMap<QString, bool>> readingHistory = _completionHistory(yesterday);
    const QMap<QString, bool> history = co_await readingHistory;
    const QMap<QString, bool> ownFlags = streakFlagMap(record);
    bool previousDayCounts = allFivePrayed(history) || allFivePrayed(ownFlags);

    if (!previousDayCounts) {
        const std::shared_ptr<PrayerWindowRepository> windows = sl.get<PrayerWindowRepository>();
        const bool flexible = co_await windows->isFlexibleMode();
        if (flexible && (onlyIshaOpen(history) || onlyIshaOpen(ownFlags))) {
            const bool ishaAfterMidnight = co_await windows->isIshaAfterMidnight(now);
            previousDayCounts = ishaAfterMidnight;
        }
    }
    if (!previousDayCounts) {
        const bool frozen = co_await _isDateFrozen(yesterday);
        previousDayCounts = frozen;
    }

    int run = 0;
    if (previousDayCounts) {
        run = record.currentStreak + 1;
    } else {
        const int frozenDays = co_await _countFrozenDaysBetween(record.lastPrayerDate, now);
        const qint64 wholeDays = record.lastPrayerDate.secsTo(now) / kStreakDaySeconds;
        run = frozenDays >= 1 && frozenDays >= wholeDays - 1 ? record.currentStreak + 1 : 0;
    }

    PrayerStreak rolled = PrayerStreak::empty(now);
    rolled.currentStreak = run;
    rolled.longestStreak = std::max(record.longestStreak, run);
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
    const bool excused = co_await restDaysExcuse();
    if (!excused)
        co_return 0;
    const std::shared_ptr<CycleTrackingRepository> cycles = sl.get<CycleTrackingRepository>();
    int frozen = 0;
    for (QDateTime moment = from.addSecs(kStreakDaySeconds); moment < to; moment = moment.addSecs(kStreakDaySeconds)) {
        // Only the days between: a step that lands earlier on `to`'s own day is not one of them.
        if (_isSameDay(moment, to))
            break;
        const bool inCycle = co_await cycles->isDateInCycle(moment);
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
    if (_isSameDay(date, AppClock::now())) {
        QCoro::Task<PrayerStreak> reading = getPrayerStreak();
        const PrayerStreak streak = co_await reading;
        co_return streakFlagMap(streak);
    }
    QCoro::Task<QMap<QString, bool>> readingHistory = _completionHistory(date);
    const QMap<QString, bool> history = co_await readingHistory;
    co_return history;
}

bool StreakRepository::_isSameDay(const QDateTime& a, const QDateTime& b) { return sameCalendarDay(a, b); }

QCoro::Task<> StreakRepository::_savePrayerStreak(PrayerStreak record)
{
    BoxStore::instance().openBox(QString::fromLatin1(boxName)).put(QString::fromLatin1(recordKey),
                                                                    QVariant::fromValue(record));
    co_return;
}

QCoro::Task<> StreakRepository::checkAchievementsPublic(PrayerStreak)
{
    co_return;
}

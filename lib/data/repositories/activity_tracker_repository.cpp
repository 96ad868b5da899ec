/*
 * Counts user activity and starts an achievement check when a count rises. Counters pass through
 * _step, which reads the old value, applies the change, saves it and then awaits the check if the
 * caller asked for one. Counters, the install date and the widget days live in a box, while opened
 * books stay a list of ids in the preferences. The default check fetches StreakRepository from the
 * service locator, so that service must be registered before the first count that asks for a
 * check.
 */
#include "data/repositories/activity_tracker_repository.h"

#include "app/service_locator.h"
#include "data/repositories/streak_repository.h"
#include "engine/app_clock.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"

#include <algorithm>

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

Box& trackerBox() { return BoxStore::instance().openBox(QString::fromLatin1(ActivityTrackerRepository::boxName)); }

QString keyOf(const char* key) { return QString::fromLatin1(key); }

// Reads the current streak and hands it to the streak repository's achievement check. The lookup
// happens on each call, so a tracker can be built before the service is registered. The local
// shared pointer keeps the repository alive across both awaits.
QCoro::Task<> recheckThroughStreaks()
{
    const std::shared_ptr<StreakRepository> streaks = sl.get<StreakRepository>();
    auto reading = streaks->getPrayerStreak();
    const PrayerStreak record = co_await reading;
    auto checking = streaks->checkAchievementsPublic(record);
    co_await checking;
}

} // namespace

// Searches by name; an unknown name gives 0, just like a counter that was never raised.
int activityStat(const ActivityStats& stats, const QString& name)
{
    for (const auto& [key, value] : stats) {
        if (key == name)
            return value;
    }
    return 0;
}

// An empty function selects the check through StreakRepository.
ActivityTrackerRepository::ActivityTrackerRepository(Recheck recheck)
    : _recheck(recheck ? std::move(recheck) : Recheck(&recheckThroughStreaks))
{
}

// Returns a counter from the box, filling it from the preferences on first use, so even a plain
// getter may write. With 7 in the preferences and no box entry, it stores and returns 7; later
// changes to the preference are ignored.
int ActivityTrackerRepository::_getOrMigrateInt(const QString& key)
{
    Box& box = trackerBox();
    if (box.containsKey(key))
        return int(box.get(key).toLongLong());
    // An older release kept it among the preferences; it moves to the box once.
    const qint64 carried = Preferences::instance().getInt(key).value_or(0);
    // A 0 is stored too, because the key's presence is what ends the lookup in the preferences.
    box.put(key, carried);
    return int(carried);
}

void ActivityTrackerRepository::_saveInt(const QString& key, qint64 value) { trackerBox().put(key, value); }

QCoro::Task<QDateTime> ActivityTrackerRepository::getInstallDate()
{
    const QString key = keyOf(installDateKey);
    Box& box = trackerBox();
    qint64 installedMs = 0;
    if (box.containsKey(key)) {
        installedMs = box.get(key).toLongLong();
    } else {
        // With no carried value, the first call itself sets the install date to now. Storing it
        // keeps later calls from moving it.
        installedMs = Preferences::instance().getInt(key).value_or(AppClock::nowMs());
        box.put(key, installedMs);
    }
    co_return QDateTime::fromMSecsSinceEpoch(installedMs, AppClock::zone());
}

QCoro::Task<int> ActivityTrackerRepository::getDaysSinceInstall()
{
    auto reading = getInstallDate();
    const QDateTime installed = co_await reading;
    // A clock set back to before the install date would give a negative span, which becomes 0.
    const qint64 elapsed = std::max<qint64>(0, AppClock::nowMs() - installed.toMSecsSinceEpoch());
    // Counts full 24-hour periods, not calendar dates: 47 hours give 1, and an install at 23:00
    // asked about at 01:00 gives 0.
    co_return int(elapsed / kDayMs);
}

QCoro::Task<int> ActivityTrackerRepository::getAppOpenCount() { co_return _getOrMigrateInt(keyOf(appOpenKey)); }
QCoro::Task<int> ActivityTrackerRepository::getPerfectDaysCount() { co_return _getOrMigrateInt(keyOf(perfectDaysKey)); }
QCoro::Task<int> ActivityTrackerRepository::getFajrCount() { co_return _getOrMigrateInt(keyOf(fajrKey)); }
QCoro::Task<int> ActivityTrackerRepository::getWidgetUsedCount() { co_return _getOrMigrateInt(keyOf(widgetUsedKey)); }
QCoro::Task<int> ActivityTrackerRepository::getQiblaUsedCount() { co_return _getOrMigrateInt(keyOf(qiblaUsedKey)); }
QCoro::Task<int> ActivityTrackerRepository::getTasbihCyclesCount() { co_return _getOrMigrateInt(keyOf(tasbihCyclesKey)); }
QCoro::Task<int> ActivityTrackerRepository::getDuaReadCount() { co_return _getOrMigrateInt(keyOf(duaReadKey)); }
QCoro::Task<int> ActivityTrackerRepository::getHadithReadCount() { co_return _getOrMigrateInt(keyOf(hadithReadKey)); }

// Ids are stored without repeats, so this counts distinct books, not openings.
QCoro::Task<int> ActivityTrackerRepository::getBooksOpenedCount()
{
    const QStringList ids = Preferences::instance().getStringList(keyOf(booksOpenedKey)).value_or(QStringList());
    co_return int(ids.size());
}

// The names used here are the ones activityStat matches exactly, so renaming one makes its lookup
// return 0.
QCoro::Task<ActivityStats> ActivityTrackerRepository::getAllActivityStats()
{
    auto readingDays = getDaysSinceInstall();
    const int days = co_await readingDays;
    const int books = int(Preferences::instance().getStringList(keyOf(booksOpenedKey)).value_or(QStringList()).size());
    co_return ActivityStats{
        {QStringLiteral("hadithRead"), _getOrMigrateInt(keyOf(hadithReadKey))},
        {QStringLiteral("duaRead"), _getOrMigrateInt(keyOf(duaReadKey))},
        {QStringLiteral("tasbihCycles"), _getOrMigrateInt(keyOf(tasbihCyclesKey))},
        {QStringLiteral("booksOpened"), books},
        {QStringLiteral("qiblaUsed"), _getOrMigrateInt(keyOf(qiblaUsedKey))},
        {QStringLiteral("widgetUsed"), _getOrMigrateInt(keyOf(widgetUsedKey))},
        {QStringLiteral("fajrCount"), _getOrMigrateInt(keyOf(fajrKey))},
        {QStringLiteral("perfectDays"), _getOrMigrateInt(keyOf(perfectDaysKey))},
        {QStringLiteral("appOpens"), _getOrMigrateInt(keyOf(appOpenKey))},
        {QStringLiteral("daysSinceInstall"), days},
    };
}

// Applies delta to one counter, never going below zero. From 4, a delta of 1 saves 5 and may run
// the check; from 0, a delta of -1 stays at 0, so nothing is saved or checked.
QCoro::Task<> ActivityTrackerRepository::_step(const char* key, int delta, AchievementRecheck recheck)
{
    // Read and write with no await between, so concurrent steps each count.
    const QString name = keyOf(key);
    const int before = _getOrMigrateInt(name);
    const int after = std::max(0, before + delta);
    if (after != before)
        _saveInt(name, after);
    // The new count is already saved here, so the check can see it. A falling count does not start
    // a check.
    if (recheck == AchievementRecheck::run && after > before) {
        auto rechecking = _recheckAchievements();
        co_await rechecking;
    }
}

QCoro::Task<> ActivityTrackerRepository::_recheckAchievements()
{
    auto rechecking = _recheck();
    co_await rechecking;
}

// Opening the app counts without a check, whatever the new total.
QCoro::Task<> ActivityTrackerRepository::incrementAppOpenCount() { return _step(appOpenKey, 1, AchievementRecheck::skip); }
// The caller chooses whether this count starts a check, as with perfect days below.
QCoro::Task<> ActivityTrackerRepository::incrementFajrCount(AchievementRecheck recheck) { return _step(fajrKey, 1, recheck); }
QCoro::Task<> ActivityTrackerRepository::incrementPerfectDays(AchievementRecheck recheck)
{
    return _step(perfectDaysKey, 1, recheck);
}
QCoro::Task<> ActivityTrackerRepository::incrementTasbihCycles() { return _step(tasbihCyclesKey, 1, AchievementRecheck::run); }
QCoro::Task<> ActivityTrackerRepository::incrementDuaRead() { return _step(duaReadKey, 1, AchievementRecheck::run); }
QCoro::Task<> ActivityTrackerRepository::incrementHadithRead() { return _step(hadithReadKey, 1, AchievementRecheck::run); }
QCoro::Task<> ActivityTrackerRepository::incrementQiblaUsed() { return _step(qiblaUsedKey, 1, AchievementRecheck::run); }
QCoro::Task<> ActivityTrackerRepository::decrementFajrCount() { return _step(fajrKey, -1, AchievementRecheck::skip); }
QCoro::Task<> ActivityTrackerRepository::decrementPerfectDays() { return _step(perfectDaysKey, -1, AchievementRecheck::skip); }

const QStringList& ActivityTrackerRepository::widgetKinds()
{
    static const QStringList kinds{QStringLiteral("VelunorNextPrayerWidget"), QStringLiteral("VelunorDayRingWidget"),
                                   QStringLiteral("VelunorHijriDateWidget")};
    return kinds;
}

// Counts a widget at most once in a row for the same day, and answers whether it counted. Each
// kind has its own key holding the last day as a Julian day number, so two kinds shown on one day
// add 2, while a repeat of either adds nothing and answers false.
QCoro::Task<bool> ActivityTrackerRepository::recordWidgetShown(QString kind, QDate day)
{
    // The kind comes over the session bus: only the program's own widgets count.
    if (!widgetKinds().contains(kind) || !day.isValid())
        co_return false;
    const QString key = keyOf(widgetShownPrefix) + kind;
    Box& box = trackerBox();
    if (box.containsKey(key) && box.get(key).toLongLong() == day.toJulianDay())
        co_return false;
    // The day is stored before the await, so a second report arriving during the check is already
    // refused.
    box.put(key, day.toJulianDay());
    auto counting = _step(widgetUsedKey, 1, AchievementRecheck::run);
    co_await counting;
    co_return true;
}

// Adds a book the first time its id is seen; a repeat returns without a check. The list is written
// before the check runs, so the check can count the new book.
QCoro::Task<> ActivityTrackerRepository::recordBookOpened(QString bookId)
{
    const QString key = keyOf(booksOpenedKey);
    QStringList ids = Preferences::instance().getStringList(key).value_or(QStringList());
    if (ids.contains(bookId))
        co_return;
    ids.append(bookId);
    Preferences::instance().setStringList(key, ids);
    auto rechecking = _recheckAchievements();
    co_await rechecking;
}

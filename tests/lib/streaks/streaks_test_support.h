/*
 * Sets up the surroundings that streak tests need: preferences, typed boxes, a fixed clock and
 * service entries, with helpers to build dates, rest periods and stored records. StreakWorld
 * installs itself in process-wide places (the BoxStore instance, the widget service and the
 * service locator) when built and clears them when destroyed, so its lifetime must span the calls
 * under test. Tests write a record or history through it, run the real repositories, then read the
 * outcome back from the same boxes.
 */
#pragma once

#include "app/service_locator.h"
#include "data/repositories/achievement_adapters.h"
#include "data/repositories/achievement_notification_repository.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/cycle_local_storage.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/prayer_streak_adapter.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/repositories/streak_repository.h"
#include "data/services/widget_update_service.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/today/today_test_support.h"
#include "platform/box_store/box_store.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QTimeZone>

#include <memory>

namespace streaktest {

inline const QTimeZone london("Europe/London");

inline QDateTime londonAt(QDate day, int h, int m = 0) { return QDateTime(day, QTime(h, m), london); }
// A day as the rest-period screen hands it over.
inline QDateTime utcMidnight(QDate day) { return QDateTime(day, QTime(0, 0), QTimeZone::utc()); }

inline CyclePeriod restPeriod(const QDateTime& start, const QDateTime& end)
{
    CyclePeriod period;
    period.startDate = start;
    period.endDate = end;
    return period;
}

// Both ends are midnights, so the period ends at the start of the last day: the 3rd to the 5th is
// stored as 00:00 UTC on the 3rd to 00:00 UTC on the 5th.
inline CyclePeriod restDays(QDate first, QDate last) { return restPeriod(utcMidnight(first), utcMidnight(last)); }

// The message of a refusal, "other: ..." for any other failure, "" for none.
inline std::string refusalOf(QCoro::Task<> task)
{
    try {
        todaytest::finish(std::move(task));
    } catch (const CycleRefusal& refusal) {
        // This handler stands before the general one, so a refusal's message comes back bare,
        // without the "other: " prefix.
        return refusal.what();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return {};
}

// Preferences, the typed boxes of the streak and the history, a London clock,
// and the registry entries the streak store reaches.
class StreakWorld {
public:
    explicit StreakWorld(const QDateTime& now, const QTimeZone& zone = london) : clock(now, zone)
    {
        // The adapters go in before the boxes open, and the boxes are open before the store
        // becomes the shared instance, so code that looks it up finds both ready.
        boxes.registerAdapter(std::make_shared<PrayerStreakAdapter>());
        boxes.registerAdapter(std::make_shared<ColorAdapter>());
        boxes.registerAdapter(std::make_shared<IconDataAdapter>());
        boxes.registerAdapter(std::make_shared<AchievementAdapter>());
        boxes.openBox(QString::fromLatin1(StreakRepository::boxName));
        boxes.openBox(QString::fromLatin1(WidgetUpdateService::boxName));
        BoxStore::setInstanceForTesting(&boxes);
        WidgetUpdateService::resetForTesting();
        // The reset must come before registerServices, or it would drop the new entries together
        // with those of an earlier test.
        sl.resetForTesting();
        registerServices(std::make_shared<QuranReadingLocalStorage>());
    }
    // The registry entries marking and the achievement check reach.
    static void registerServices(std::shared_ptr<QuranReadingLocalStorage> quranStorage)
    {
        sl.registerLazySingleton<CycleLocalStorage>([] { return std::make_shared<CycleLocalStorage>(); });
        // The factory looks up CycleLocalStorage when it runs, not when it is registered, so both
        // repositories share the storage entry above.
        sl.registerLazySingleton<CycleTrackingRepository>(
            [] { return std::make_shared<CycleTrackingRepository>(sl.get<CycleLocalStorage>()); });
        sl.registerLazySingleton<PrayerWindowRepository>([] { return std::make_shared<PrayerWindowRepository>(); });
        sl.registerLazySingleton<StreakRepository>([] { return std::make_shared<StreakRepository>(); });
        sl.registerLazySingleton<ActivityTrackerRepository>([] { return std::make_shared<ActivityTrackerRepository>(); });
        sl.registerLazySingleton<AchievementNotificationRepository>(
            [] { return std::make_shared<AchievementNotificationRepository>(); });
        // The factory holds its own shared reference to the storage, so a caller may pass in a
        // prepared one and let go of it.
        sl.registerLazySingleton<QuranReadingRepository>(
            [quranStorage] { return std::make_shared<QuranReadingRepository>(quranStorage); });
    }
    ~StreakWorld()
    {
        // This body runs before the members are destroyed, so the global entries are dropped while
        // the boxes they may reach still exist.
        sl.resetForTesting();
        WidgetUpdateService::resetForTesting();
        BoxStore::setInstanceForTesting(nullptr);
    }

    Box& streakBox() { return boxes.box(QString::fromLatin1(StreakRepository::boxName)); }
    std::optional<PrayerStreak> storedStreak()
    {
        // Tells a missing record from an empty one: value<PrayerStreak>() on an invalid QVariant
        // would give a default-built streak.
        if (!streakBox().containsKey(QString::fromLatin1(StreakRepository::recordKey)))
            return std::nullopt;
        return streakBox().get(QString::fromLatin1(StreakRepository::recordKey)).value<PrayerStreak>();
    }
    void storeStreak(const PrayerStreak& streak)
    {
        streakBox().put(QString::fromLatin1(StreakRepository::recordKey), QVariant::fromValue(streak));
    }
    // One day of the per-day history, as marking leaves it.
    void storeHistory(QDate day, const QVariantMap& flags)
    {
        // The key is the ISO date, such as "2026-03-06"; storing the same day again goes to the
        // same key.
        boxes.box(QString::fromLatin1(WidgetUpdateService::boxName)).put(day.toString(Qt::ISODate), flags);
    }
    // A female user with cycle tracking on, whose rest periods freeze days.
    void tracksCycles(bool female = true)
    {
        // Passing false changes the gender alone: tracking stays switched on, which lets a test
        // show that the switch is not enough by itself.
        prefs->setString(QStringLiteral("user_gender"), female ? QStringLiteral("female") : QStringLiteral("male"));
        prefs->setBool(QStringLiteral("cycle_tracking_enabled"), true);
    }
    void addRestDays(QDate first, QDate last)
    {
        // Goes through the repository and its checks, not straight to storage, so a refused period
        // throws out of this call.
        todaytest::finish(sl.get<CycleTrackingRepository>()->addCycle(restDays(first, last)));
    }

    ScopedPreferences prefs;
    TempDir dir;
    // Declared after dir because its path comes from there; members are destroyed in reverse, so
    // the store closes before the directory goes.
    BoxStore boxes{dir.file(QStringLiteral("boxes.sqlite"))};
    FakeClock clock;
};

} // namespace streaktest

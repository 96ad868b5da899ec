/*
 * Runs the widget scheduler against a temporary preferences store and a clock fixed at an
 * afternoon in London, then reads back the keys it wrote. Data goes from the stored city,
 * coordinates and settings, or from a cached day record, to one epoch-millisecond string per
 * prayer plus tomorrow's Fajr. The fixture makes its store the global preferences instance, so
 * test and scheduler share the same keys. The last test also uses the static turn state that
 * decides who may use the stores, and resets it before and after.
 */
#include "data/services/widget_scheduler_service.h"

#include "data/repositories/prayer_times_repository.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/shared_store_turn.h"
#include "platform/backend/await_task.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// London is on summer time on this day, one hour ahead of UTC, so a time wrongly read as UTC would
// be stored an hour off and fail the comparisons.
const QDate kSchedulerDay(2024, 5, 20);

class WidgetSchedulerServiceTest : public testing::Test {
protected:
    // The members are built before this body runs, so the global instance already points at a live
    // store when the city and country are set.
    WidgetSchedulerServiceTest()
    {
        Preferences::setInstanceForTesting(&prefs);
        prefs.setString(QStringLiteral("user_city"), QStringLiteral("London"));
        prefs.setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while prefs
    // still exists and never dangles.
    ~WidgetSchedulerServiceTest() override { Preferences::setInstanceForTesting(nullptr); }

    // The epoch milliseconds the scheduler should store for a local clock time.
    static QString millisAt(QDate day, const QString& localText)
    {
        // Characters 11 to 15 of an ISO text are its hour and minute: "2024-05-20T03:07:31" gives
        // "03:07". The seconds are dropped, and the date in the text is ignored in favour of the
        // day passed in.
        const QTime clock = QTime::fromString(localText.mid(11, 5), QStringLiteral("HH:mm"));
        return QString::number(QDateTime(day, clock, zone()).toMSecsSinceEpoch());
    }
    static QTimeZone zone() { return QTimeZone(QByteArrayLiteral("Europe/London")); }

    // Declared before prefs because the database file lies in this directory; destruction in
    // reverse order closes the store first.
    TempDir dir;
    Preferences prefs{dir.file(QStringLiteral("preferences.sqlite"))};
    // At 15:00 Fajr and Dhuhr are already past, yet the tests still expect today's times for them,
    // not tomorrow's.
    FakeClock clock{QDateTime(kSchedulerDay, QTime(15, 0), zone()), zone()};
};

} // namespace

TEST_F(WidgetSchedulerServiceTest, OutsideSriLankaBothDaysAreComputedWithTheStoredMethodAndCached)
{
    prefs.setDouble(QStringLiteral("city_lat"), 51.50853);
    prefs.setDouble(QStringLiteral("city_lng"), -0.12574);
    // The method and the Asr setting are passed again as 3 and true to the calculator below, so a
    // scheduler that ignored either stored value would give different records.
    prefs.setInt(QStringLiteral("prayer_calculation_method"), 3);
    prefs.setBool(QStringLiteral("asr_hanafi"), true);
    awaitTask(WidgetSchedulerService::rescheduleWidgetUpdates());

    for (const QDate day : {kSchedulerDay, kSchedulerDay.addDays(1)}) {
        // The expected record comes from the same calculator, so this checks the arguments the
        // scheduler passes and the text it stores, not the astronomy.
        const PrayerDayRecord expected
            = PrayerTimeCalculator::calculatePrayerTimes(QStringLiteral("London"), day, 51.50853, -0.12574, 3, true);
        EXPECT_EQ(prefs.getString(PrayerTimesRepository::dayCacheKey(QStringLiteral("London"), day)), expected.toJsonText())
            << day.toString().toStdString();
    }
    const PrayerDayRecord today
        = PrayerTimeCalculator::calculatePrayerTimes(QStringLiteral("London"), kSchedulerDay, 51.50853, -0.12574, 3, true);
    // These five names complete the keys the scheduler writes; sunrise is part of a day record but
    // is not checked as a widget key.
    for (const char* name : {"fajr", "dhuhr", "asr", "maghrib", "isha"})
        EXPECT_EQ(prefs.getString(QStringLiteral("prayer_time_") + QString::fromLatin1(name)),
            millisAt(kSchedulerDay, today.text(name)))
            << name;
    // Tomorrow's Fajr must carry tomorrow's date; with today's date it would be about 24 hours too
    // early.
    const PrayerDayRecord tomorrow = PrayerTimeCalculator::calculatePrayerTimes(
        QStringLiteral("London"), kSchedulerDay.addDays(1), 51.50853, -0.12574, 3, true);
    EXPECT_EQ(prefs.getString(QStringLiteral("prayer_time_tomorrow_fajr")), millisAt(kSchedulerDay.addDays(1), tomorrow.text("fajr")));
}

TEST_F(WidgetSchedulerServiceTest, ACachedDayIsUsedAsItIsAndKeepsOnlyItsHourAndMinute)
{
    // No coordinates: only the cache can answer, and it does.
    const QString cached = QStringLiteral(
        R"({"date":"2024-05-20","city":"London","fajr":"2024-05-20T03:07:31","sunrise":"2024-05-20T05:00","dhuhr":"2024-05-20T13:00",)"
        R"("asr":"2024-05-20T17:05","maghrib":"2024-05-20T20:50","isha":"2024-05-20T22:30"})");
    // Fajr is cached with 31 seconds, which the stored time must lose: 03:07 in London is 02:07
    // UTC, so 1716170820000 is expected and not 1716170851000.
    prefs.setString(PrayerTimesRepository::dayCacheKey(QStringLiteral("London"), kSchedulerDay), cached);
    awaitTask(WidgetSchedulerService::scheduleWidgetUpdates());

    EXPECT_EQ(prefs.getString(QStringLiteral("prayer_time_fajr")),
        QString::number(QDateTime(kSchedulerDay, QTime(3, 7), zone()).toMSecsSinceEpoch()));
    EXPECT_EQ(prefs.getString(QStringLiteral("prayer_time_isha")),
        QString::number(QDateTime(kSchedulerDay, QTime(22, 30), zone()).toMSecsSinceEpoch()));
    // The cached text must stay identical, seconds included: a cache hit is not rewritten in a
    // normalised form.
    EXPECT_EQ(prefs.getString(PrayerTimesRepository::dayCacheKey(QStringLiteral("London"), kSchedulerDay)), cached);
    // Tomorrow could be neither found nor computed: today's values stay, tomorrow's Fajr is not written.
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("prayer_time_tomorrow_fajr")));
    EXPECT_FALSE(prefs.containsKey(PrayerTimesRepository::dayCacheKey(QStringLiteral("London"), kSchedulerDay.addDays(1))));
}

TEST_F(WidgetSchedulerServiceTest, FailuresAreSwallowedAndLeaveNothingBehind)
{
    struct Case {
        const char* name;
        const char* country;
        const char* fajr; // a cached today with this Fajr text, or none
    };
    // The city is Colombo in each case, so the country and the cached day are what tell the cases
    // apart.
    const Case cases[] = {
        {"Sri Lanka without a zone id", "Sri Lanka", nullptr},
        {"no coordinates outside Sri Lanka", "United Kingdom", nullptr},
        {"a cached day whose time does not parse", "United Kingdom", "dawn"},
    };
    for (const Case& c : cases) {
        // Clearing also removes the fixture's city and country and whatever an earlier case left,
        // so the keys found afterwards belong to this case.
        prefs.clear();
        prefs.setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
        prefs.setString(QStringLiteral("user_country"), QString::fromLatin1(c.country));
        if (c.fajr) {
            prefs.setString(PrayerTimesRepository::dayCacheKey(QStringLiteral("Colombo"), kSchedulerDay),
                QStringLiteral(R"({"fajr":"%1","dhuhr":"12:00","asr":"15:00","maghrib":"18:00","isha":"19:00"})")
                    .arg(QString::fromLatin1(c.fajr)));
        }
        awaitTask(WidgetSchedulerService::rescheduleWidgetUpdates());
        // Taking away the keys the case itself put in leaves what the scheduler wrote. For the
        // "dawn" record that must be nothing, so one unreadable time also keeps the other four
        // prayers from being stored.
        QStringList written = prefs.keys();
        written.removeAll(QStringLiteral("user_city"));
        written.removeAll(QStringLiteral("user_country"));
        if (c.fajr)
            written.removeAll(PrayerTimesRepository::dayCacheKey(QStringLiteral("Colombo"), kSchedulerDay));
        EXPECT_TRUE(written.isEmpty()) << c.name << ": " << written.join(QStringLiteral(", ")).toStdString();
    }
}

// A background refresh holding the stores keeps the scheduler from writing
// until it gives them back; the scheduler then gives its own turn back.
TEST_F(WidgetSchedulerServiceTest, WaitsForTheBackgroundRefreshToReleaseTheStores)
{
    // The turn state is static and outlives a test, so it has to start from a known state here.
    SharedStoreTurn::resetForTesting();
    prefs.setDouble(QStringLiteral("city_lat"), 51.50853);
    prefs.setDouble(QStringLiteral("city_lng"), -0.12574);
    awaitTask(SharedStoreTurn::acquireBackground());

    bool finished = false;
    // The flag travels as a parameter: a coroutine lambda's captures die with the lambda.
    auto scheduling = [](bool* done) -> QCoro::Task<> {
        co_await WidgetSchedulerService::scheduleWidgetUpdates();
        *done = true;
    }(&finished);
    // Several rounds of the event loop give the scheduler the chance to go on if it were not
    // really blocked; a single round could miss a write that takes several steps.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    EXPECT_FALSE(prefs.getString(QStringLiteral("prayer_time_fajr")).has_value());

    SharedStoreTurn::releaseBackground();
    awaitTask(std::move(scheduling));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(prefs.getString(QStringLiteral("prayer_time_fajr")).has_value());
    // Zero holders shows that the scheduler returned its turn; a leaked one would still be counted
    // here.
    EXPECT_EQ(SharedStoreTurn::foregroundHolders(), 0);
    SharedStoreTurn::resetForTesting();
}

/*
 * Checks, for one table of places, dates and clock zones, that the desktop Today view model, the
 * phone home view model and the alert plan agree on the instants of a prayer day. The fixture
 * starts the home world at the row's clock reading and feeds both view models from one calculator,
 * so the test can work out each expected instant again through record(). Alerts handed to the
 * scheduler are kept and examined after loading. The call-to-prayer service, menu-bar channel and
 * desktop clock are shared by the process, so they are reset around each row.
 */
#include "lib/home/home_test_support.h"

#include "data/services/mac_azan_service.h"
#include "data/services/prayer_time_calculator.h"
#include "domain/models/prayer_names.h"
#include "engine/method_call_recorder.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/view_models/today_view_model.h"
#include "utils/prayer_utils.h"

#include <gtest/gtest.h>

// One table over place, date and the computer's clock zone: both windows and the
// alert plan read a prayer day as its record's instants, wherever they fall here.
namespace prayerdayzones {

// Degrees, with north and east positive: Reykjavik lies west at -21.9426 and Jakarta south at
// -6.2088. The name goes into both the city preference and the calculated record, so the two
// match.
struct Place {
    const char* name;
    double latitude;
    double longitude;
};

constexpr Place oslo{"Oslo", 59.9139, 10.7522};
constexpr Place reykjavik{"Reykjavik", 64.1466, -21.9426};
constexpr Place londonPlace{"London", 51.5085, -0.1257};
constexpr Place mecca{"Mecca", 21.4225, 39.8262};
constexpr Place colombo{"Colombo", 6.9271, 79.8612};
constexpr Place jakarta{"Jakarta", -6.2088, 106.8456};

// The clock's date and prayerDay can differ. Oslo at 00:30 on 21 June is still in the day of 20
// June, whose Isha comes at 01:19, while 23:50 in London on 18 December is already 05:20 on the
// 19th in Colombo.
struct ZoneCase {
    const char* label;
    Place place;
    const char* clockZone;
    QDate date;      // the clock's date
    QTime time;      // and time
    QDate prayerDay; // the day whose record the clock is in
    const char* next;
    // The home also counts down to sunrise; otherwise both name the same.
    const char* homeNext = nullptr;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ZoneCase; without it a failure would print the row as raw bytes.
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.label; }

const ZoneCase zoneCases[] = {
    // Isha of 20 June begins at 01:19 on 21 June.
    {"OsloEvening", oslo, "Europe/Oslo", QDate(2027, 6, 20), QTime(20, 30), QDate(2027, 6, 20), "Maghrib"},
    {"OsloAfterMidnightBeforeIsha", oslo, "Europe/Oslo", QDate(2027, 6, 21), QTime(0, 30), QDate(2027, 6, 20), "Isha"},
    // North of 64°: the sun sets only after 00:00.
    {"ReykjavikSolsticeNight", reykjavik, "Atlantic/Reykjavik", QDate(2027, 6, 21), QTime(0, 1), QDate(2027, 6, 20),
     "Maghrib"},
    {"LondonJune", londonPlace, "Europe/London", QDate(2027, 6, 20), QTime(21, 30), QDate(2027, 6, 20), "Isha"},
    {"LondonDecember", londonPlace, "Europe/London", QDate(2026, 12, 16), QTime(12, 30), QDate(2026, 12, 16), "Asr"},
    {"Mecca", mecca, "Asia/Riyadh", QDate(2027, 3, 10), QTime(4, 30), QDate(2027, 3, 10), "Fajr"},
    // The clock goes forward at 01:00 and back at 02:00.
    {"LondonSpringChange", londonPlace, "Europe/London", QDate(2027, 3, 28), QTime(3, 30), QDate(2027, 3, 28), "Fajr"},
    {"LondonAutumnChange", londonPlace, "Europe/London", QDate(2027, 10, 31), QTime(1, 30), QDate(2027, 10, 31), "Fajr"},
    // A place kept on another zone's clock: its day begins before midnight here.
    {"ColomboOnALondonClock", colombo, "Europe/London", QDate(2026, 12, 18), QTime(8, 0), QDate(2026, 12, 18), "Asr"},
    {"ColomboOnALondonClockLateEvening", colombo, "Europe/London", QDate(2026, 12, 18), QTime(23, 50),
     QDate(2026, 12, 19), "Dhuhr", "Sunrise"},
    {"JakartaOnALondonClock", jakarta, "Europe/London", QDate(2026, 12, 18), QTime(6, 0), QDate(2026, 12, 18), "Asr"},
};

class PrayerDayAcrossZones : public testing::TestWithParam<ZoneCase> {
protected:
    PrayerDayAcrossZones()
        : home(QDateTime(GetParam().date, GetParam().time, QTimeZone(QByteArray(GetParam().clockZone))))
    {
        MacAzanService::instance().resetForTesting();
        MacAzanService::instance().setChannelCall([](QString) -> QCoro::Task<> { co_return; });
        MenubarChannel::resetForTesting();
        DesktopClock::resetForTesting();
        home.prefs->setString(QStringLiteral("user_city"), QString::fromLatin1(GetParam().place.name));
        home.prefs->setString(QStringLiteral("user_country"), QStringLiteral("Anywhere"));
        home.fetchAnswer = [this](QDate date) { return record(date); };
    }
    // Dispose, run pending work, then destroy: a task still waiting could otherwise resume on a
    // deleted view model. today stays null until startToday() runs.
    ~PrayerDayAcrossZones() override
    {
        if (today)
            today->dispose();
        todaytest::settle();
        today.reset();
        MacAzanService::instance().resetForTesting();
        MenubarChannel::resetForTesting();
        DesktopClock::resetForTesting();
    }

    // The calculator's record of the place, on the clock's zone.
    PrayerDayRecord record(QDate day) const
    {
        const Place& place = GetParam().place;
        return PrayerTimeCalculator::calculatePrayerTimes(QString::fromLatin1(place.name), day, place.latitude,
                                                          place.longitude, 2);
    }
    // Milliseconds since the epoch compare the moment itself, whatever zone a QDateTime is
    // expressed in. The key must name a time the record holds, since the result is dereferenced
    // directly.
    qint64 instant(QDate day, const char* key) const { return record(day).localTime(key)->toMSecsSinceEpoch(); }

    // The collaborators answer at once with no Hijri text and no iqamah settings, and the
    // follow-ups hand the reminders back unchanged, so the captured plan holds only what the view
    // model made itself.
    TodayViewModel& startToday()
    {
        TodayViewModel::Collaborators c;
        c.fetchDay = [this](QString, QString, QDate date) -> QCoro::Task<PrayerDayRecord> { co_return record(date); };
        c.hijriText = [](QDateTime, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        c.hijriInfo = [](QDateTime, QString) -> QCoro::Task<std::optional<HijriDateInfo>> { co_return std::nullopt; };
        c.scheduleAlerts = [this](QList<DesktopPrayerTime> times, QList<DesktopReminder> reminders) -> QCoro::Task<> {
            // A call with no times clears the alerts; keeping it would wipe the plan the test is
            // about to read.
            if (!times.isEmpty())
                plannedTimes = times, plannedReminders = reminders;
            co_return;
        };
        c.applyFollowUps = [](QDateTime, QList<DesktopPrayerTime>, QList<DesktopReminder> reminders,
                              std::optional<QDateTime>, std::optional<QDateTime>) -> QCoro::Task<QList<DesktopReminder>> {
            co_return reminders;
        };
        c.iqamahConfig = [] { return std::optional<IqamahConfig>(); };
        today = std::make_unique<TodayViewModel>(c);
        todaytest::finish(today->load());
        todaytest::settle();
        return *today;
    }

    hometest::HomeWorld home;
    MethodCallRecorder menubarHost{QString::fromLatin1(MenubarChannel::channelName)};
    MethodCallRecorder widgetHost{QStringLiteral("com.quillmark.velunor/widget_data")};
    std::unique_ptr<TodayViewModel> today;
    // The scheduler lambda writes here through this. Declaration order would destroy these lists
    // before today, so the explicit reset in the destructor matters.
    QList<DesktopPrayerTime> plannedTimes;
    QList<DesktopReminder> plannedReminders;
};

TEST_P(PrayerDayAcrossZones, BothWindowsAndThePlanReadTheDaysInstants)
{
    const ZoneCase& c = GetParam();
    const QDate day = c.prayerDay;
    TodayViewModel& vm = startToday();
    ASSERT_FALSE(vm.error) << vm.error->toStdString();

    // Today: the prayer day's own instants, the next day's after them.
    ASSERT_EQ(vm.todaySlots.size(), 5);
    // Both size checks stop the test before the loop indexes past a short list.
    ASSERT_EQ(vm.tomorrowSlots.size(), 5);
    for (size_t i = 0; i < PrayerNames::dailyKeys.size(); ++i) {
        const char* key = PrayerNames::dailyKeys[i];
        EXPECT_EQ(vm.todaySlots[int(i)].time.toMSecsSinceEpoch(), instant(day, key)) << key;
        // addDays moves the calendar date and not 24 hours, so a row on a clock change still asks
        // for the next date's own record.
        EXPECT_EQ(vm.tomorrowSlots[int(i)].time.toMSecsSinceEpoch(), instant(day.addDays(1), key)) << key;
    }
    EXPECT_EQ(vm.nextPrayerName, QString::fromLatin1(c.next));

    // The phone home names the same next prayer, from its records' instants.
    HomeViewModel& homeVm = home.start();
    ASSERT_FALSE(homeVm.days.isEmpty());
    // Without homeNext the two must agree on name and instant. With it only the name is compared,
    // because the home then counts down to Sunrise while Today counts to Dhuhr.
    if (!c.homeNext) {
        EXPECT_EQ(homeVm.nextPrayerName, QString::fromLatin1(c.next));
        EXPECT_EQ(homeVm.nextPrayerTime->toMSecsSinceEpoch(), vm.nextPrayerTime->toMSecsSinceEpoch());
    } else {
        EXPECT_EQ(homeVm.nextPrayerName, QString::fromLatin1(c.homeNext));
    }
    // Nothing here requires the home's first day to be prayerDay, so its Isha is checked against
    // the record of its own date.
    const HomeDay& homeToday = homeVm.days.first();
    EXPECT_EQ(homeToday.prayerSlots[4].adhanTime.toMSecsSinceEpoch(), instant(homeToday.date.date(), "isha"));

    // The plan: tonight's Isha is the prayer day's own, and no warning of a
    // night's Islamic midnight comes before that night's Isha begins.
    ASSERT_EQ(plannedTimes.size(), 10);
    EXPECT_EQ(plannedTimes[4].name, QStringLiteral("Isha"));
    EXPECT_EQ(plannedTimes[4].time.toMSecsSinceEpoch(), instant(day, "isha"));
    const QDateTime isha = *record(day).localTime("isha");
    const QDateTime lastIsha = *record(day.addDays(-1)).localTime("isha");
    const QDateTime midnight =
        islamicMidnightBetween(*record(day).localTime("maghrib"), *record(day.addDays(1)).localTime("fajr"));
    bool tonightWarned = false;
    for (const DesktopReminder& reminder : std::as_const(plannedReminders)) {
        // Keys beginning with Isha_previous pass this filter too, but they belong to the night
        // before and are held to that night's Isha.
        if (!reminder.key.startsWith(QStringLiteral("Isha_")) || reminder.key == QStringLiteral("Isha_after"))
            continue;
        const bool lastNight = reminder.key.startsWith(QStringLiteral("Isha_previous"));
        EXPECT_GE(reminder.time, lastNight ? lastIsha : isha) << reminder.key.toStdString();
        tonightWarned = tonightWarned || (!lastNight && reminder.time < midnight);
    }
    // A warning is expected exactly when Isha begins more than ten minutes before Islamic
    // midnight. With midnight at 23:30 the limit is 23:20: Isha at 19:30 needs a warning, while
    // Isha at 23:25 must have none before midnight.
    EXPECT_EQ(tonightWarned, isha < midnight.addSecs(-10 * 60));
}

// The label becomes part of the test name, so labels must be unique and use only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(PlaceDateClock, PrayerDayAcrossZones, testing::ValuesIn(zoneCases),
                         [](const testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.label); });

} // namespace prayerdayzones

/*
 * Runs backgroundCallback to its end and checks what it leaves in the preferences, the bridge's
 * call log, the console and the breadcrumbs. The fixture installs a box store, a city and test
 * sources for the streak and the texts; a test then caches day records, sets the clock where it
 * matters and calls run(). The refresh finds today's record (cached, fetched or calculated),
 * writes the next prayer to the preferences, pushes values to the widget store and asks for
 * redraws last. A failure on that path ends as a console line, so tests look there and not for an
 * exception. Two tests call the analytics and text helpers directly.
 */
#include "data/repositories/prayer_streak_adapter.h"
#include "data/repositories/streak_repository.h"
#include "data/services/phone_widget_background_refresh.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_names.h"
#include "platform/backend/backend_client.h"
#include "platform/box_store/box_store.h"
#include "utils/day_key.h"

#include "lib/widget_screens/widget_screens_support.h"
#include "platform/backend/await_task.h"
#include "support/http_server.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using widgetscreens::BridgeCall;
using widgetscreens::WidgetScreensFixture;
using widgetscreens::london;

namespace {

// A London day with these local wall-clock times and a Hijri object.
QString londonDay(QDate day, const char* fajr = "05:02")
{
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["date"] = dayKey(day).toStdString();
    record["city"] = "London";
    // The times carry no UTC offset, so they are read in local time: 16:41 is 16:41 in London,
    // which is 15:41 UTC in April. Fajr is the one time a caller can change, which lets a test
    // tell tomorrow's record (04:58) from today's (05:02).
    const std::map<std::string, std::string> clock{{"fajr", fajr}, {"sunrise", "06:30"}, {"dhuhr", "13:07"},
        {"asr", "16:41"}, {"maghrib", "19:44"}, {"isha", "21:03"}};
    // The literal list sets the key order; walking the map would sort the keys by letter. at()
    // throws on a key the map lacks instead of adding an empty time.
    for (const char* key : {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"})
        record[key] = dayKey(day).toStdString() + "T" + clock.at(key);
    // The Hijri entry comes from the same calculator that the expected hijri_date is built with,
    // so no calendar text has to be written out by hand.
    record["hijri"] = PrayerTimeCalculator::getHijriDate(day).toJson();
    return QString::fromStdString(record.dump());
}

// These two build calls in the form the bridge logs them. A save carries key and value; an update
// puts the provider name in the key field and has an invalid QVariant as value, so one list can
// check pushes and redraws together.
BridgeCall saved(const char* key, const QVariant& value) { return {QStringLiteral("save"), QString::fromLatin1(key), value}; }
BridgeCall redrawn(const char* provider) { return {QStringLiteral("update"), QString::fromLatin1(provider), {}}; }

PrayerStreak sampleStreak()
{
    PrayerStreak streak = PrayerStreak::empty(QDateTime(QDate(2026, 4, 15), QTime(9, 0), london));
    streak.currentStreak = 12;
    streak.longestStreak = 30;
    // Three prayers are true, which gives the expected today_prayers of 3 and a completion of 3 /
    // 5 = 60 percent. Isha has no entry at all, to cover a prayer the map does not know.
    streak.todayPrayers = {{"Fajr", true}, {"Dhuhr", true}, {"Asr", false}, {"Maghrib", true}};
    streak.streakHistory = {QDateTime(QDate(2026, 4, 14), QTime(21, 0), london), QDateTime(QDate(2026, 4, 15), QTime(21, 0), london)};
    return streak;
}

// The base is built first, so dir and prefs are ready when this constructor uses them. The box
// store, the sources and the backend client are reached through process-wide hooks; the destructor
// undoes them, which keeps one test's state from reaching the next.
class WidgetBackgroundRefresh : public WidgetScreensFixture {
protected:
    WidgetBackgroundRefresh()
        : boxes(std::make_unique<BoxStore>(dir.file(QStringLiteral("boxes.sqlite"))))
    {
        // The shared instance is a borrowed pointer to a store that this fixture owns, so it must
        // not be used after boxes is destroyed.
        BoxStore::setInstanceForTesting(boxes.get());
        // The adapter is registered before the streak box is opened and before a test puts a
        // PrayerStreak into it.
        boxes->registerAdapter(std::make_shared<PrayerStreakAdapter>());
        boxes->openBox(QString::fromLatin1(StreakRepository::boxName));
        boxes->openBox(QStringLiteral("prayer_history"));
        WidgetUpdateService::resetForTesting();
        prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
        prefs->setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
        PhoneWidgetBackgroundRefresh::Sources sources;
        // The lambdas capture this and read the members when they are called, so a test can still
        // change dailyContent after construction and the refresh sees the change. The counter
        // shows whether, and how often, the streak was read.
        sources.getPrayerStreak = [this]() -> QCoro::Task<PrayerStreak> {
            ++streakReads;
            co_return PrayerStreak(streak); // a copy: the task moves what it returns
        };
        sources.getDailyText = [this]() -> QCoro::Task<QString> { co_return QString(dailyText); };
        sources.getDailyContent = [this]() -> QCoro::Task<QMap<QString, QString>> { co_return QMap<QString, QString>(dailyContent); };
        PhoneWidgetBackgroundRefresh::setSourcesForTesting(sources);
    }
    ~WidgetBackgroundRefresh() override
    {
        // This body runs before the members are destroyed. The sources hold this and the shared
        // store pointer refers to boxes, so both are let go while their targets still exist.
        PhoneWidgetBackgroundRefresh::setSourcesForTesting({});
        BackendClient::reset();
        WidgetUpdateService::resetForTesting();
        BoxStore::setInstanceForTesting(nullptr);
    }

    // The cache key is city, underscore and day, for example London_2026-04-16. The city is fixed
    // here, so a test for another city has to use its own key.
    void cacheDay(QDate day, const QString& text) { prefs->setString(QStringLiteral("London_") + dayKey(day), text); }
    // Blocks until the whole refresh has finished, so the checks after it see the final state.
    void run() { awaitTask(backgroundCallback(QUrl(QStringLiteral("homeWidget://refresh")))); }
    // Scans from the front and gives the first save of the key; a later save of the same key would
    // not be seen. A key that was not saved gives an invalid QVariant.
    QVariant widgetValue(const QString& key) const
    {
        for (const BridgeCall& call : bridge->calls)
            if (call.operation == QLatin1String("save") && call.key == key)
                return call.value;
        return {};
    }
    // Completes the first names of PrayerNames::daily, so 3 means the first three, and the count
    // must stay within that array. Noon is far from midnight and from the hour of a clock change,
    // so the completion lands on the intended date.
    void markDay(QDate day, int prayers)
    {
        for (int i = 0; i < prayers; ++i)
            awaitTask(WidgetUpdateService::savePrayerCompletion(QString::fromLatin1(PrayerNames::daily[i]), true,
                QDateTime(day, QTime(12, 0), london)));
    }

    std::unique_ptr<BoxStore> boxes;
    PrayerStreak streak = sampleStreak();
    int streakReads = 0;
    // The line breaks and inner quotes are part of the value: the whole text is expected to reach
    // the hadith key unchanged.
    QString dailyText = QStringLiteral("Trust in Allah\n\"And whoever relies upon Allah, then He is sufficient for him.\"\nQuran 65:3");
    QMap<QString, QString> dailyContent{{"category", "Good Character"}, {"arabic", ""},
        {"english", "The best of people are those most beneficial to people."}, {"source", "Hadith"}};
};

} // namespace

// The next prayer is the first whose minute is after the current minute;
// after Isha it is Fajr on tomorrow's date.
TEST_F(WidgetBackgroundRefresh, NextPrayerAndCountdown)
{
    // The moment in now also decides which day is cached as today. Preferences are checked against
    // prayer, the widget store against shownName; the two differ in the Friday case, where Dhuhr
    // is stored and Jummah is shown.
    struct Case {
        const char* name;
        QDateTime now;
        std::optional<QString> tomorrow; // tomorrow's cached day, if any
        const char* prayer;
        const char* shortTime;
        const char* raw;
        const char* countdown;
        const char* shownName;
    };
    const QDate thursday(2026, 4, 16);
    const QDate friday(2026, 4, 17);
    // At 16:41:20 the minute is already Asr's, so Maghrib is next; 3h 2m 40s remain and are cut to
    // 3h 2m. At 16:40:20 Asr is still next with 40 seconds left, shown as now. At 23:00 without a
    // usable record for tomorrow, today's 05:02 is placed on the 17th, 6h 2m away; a cached 04:58
    // gives 5h 58m instead.
    const Case cases[] = {
        {"afternoon", QDateTime(thursday, QTime(15, 24), london), {}, "Asr", "4:41 PM", "2026-04-16T16:41:00", "in 1h 17m", "Asr"},
        {"prayer at this minute is not next", QDateTime(thursday, QTime(16, 41, 20), london), {}, "Maghrib", "7:44 PM",
            "2026-04-16T19:44:00", "in 3h 2m", "Maghrib"},
        {"forty seconds to go", QDateTime(thursday, QTime(16, 40, 20), london), {}, "Asr", "4:41 PM", "2026-04-16T16:41:00",
            "now", "Asr"},
        {"fifty-nine minutes", QDateTime(thursday, QTime(15, 42), london), {}, "Asr", "4:41 PM", "2026-04-16T16:41:00",
            "in 59m", "Asr"},
        {"sixty-one minutes", QDateTime(thursday, QTime(15, 40), london), {}, "Asr", "4:41 PM", "2026-04-16T16:41:00",
            "in 1h 1m", "Asr"},
        {"after Isha without tomorrow", QDateTime(thursday, QTime(23, 0), london), {}, "Fajr", "5:02 AM",
            "2026-04-17T05:02:00", "in 6h 2m", "Fajr"},
        {"after Isha with tomorrow cached", QDateTime(thursday, QTime(23, 0), london), londonDay(friday, "04:58"), "Fajr",
            "4:58 AM", "2026-04-17T04:58:00", "in 5h 58m", "Fajr"},
        {"after Isha with tomorrow unreadable", QDateTime(thursday, QTime(23, 0), london), QStringLiteral("{not json"),
            "Fajr", "5:02 AM", "2026-04-17T05:02:00", "in 6h 2m", "Fajr"},
        {"Friday noon", QDateTime(friday, QTime(12, 0), london), {}, "Dhuhr", "1:07 PM", "2026-04-17T13:07:00",
            "in 1h 7m", "Jummah"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the log is emptied to make the first three calls belong
        // to this run.
        bridge->calls.clear();
        // An earlier case may have cached Friday, which would then answer a case that should have
        // no tomorrow. The removal has to come before cacheDay, because the Friday case stores its
        // own today under this same key.
        prefs->remove(QStringLiteral("London_") + dayKey(friday));
        clock.setNow(c.now);
        cacheDay(c.now.date(), londonDay(c.now.date()));
        if (c.tomorrow)
            cacheDay(friday, *c.tomorrow);

        run();

        EXPECT_EQ(prefs->getString(QStringLiteral("next_prayer_name")), QString::fromLatin1(c.prayer));
        EXPECT_EQ(prefs->getString(QStringLiteral("next_prayer_time")), QString::fromLatin1(c.shortTime));
        EXPECT_EQ(prefs->getString(QStringLiteral("next_prayer_time_raw")), QString::fromLatin1(c.raw));
        EXPECT_EQ(prefs->getString(QStringLiteral("countdown_text")), QString::fromLatin1(c.countdown));
        // mid() shortens its result quietly when the list is too short, so the size is checked
        // first. A failed ASSERT ends the whole test, not just this case.
        ASSERT_GE(bridge->calls.size(), 3);
        EXPECT_THAT(bridge->calls.mid(0, 3),
            ElementsAre(saved("next_prayer_name", QString::fromLatin1(c.shownName)),
                saved("next_prayer_time", QString::fromLatin1(c.shortTime)),
                saved("next_prayer_time_raw", QString::fromLatin1(c.raw))));
    }
}

TEST_F(WidgetBackgroundRefresh, PushesEveryValueInOrderThenRedrawsTheThreeProviders)
{
    // The clock is left where the base fixture puts it; the expected values place that on this
    // Thursday between Dhuhr and Asr.
    const QDate today(2026, 4, 16);
    cacheDay(today, londonDay(today));
    // These marks feed the analytics: Monday's 5 and today's 3 make 8 for the week, the 2 of 1
    // April bring the month to 10, and 10 over 30 days is the average of 0.333. The total_prayers
    // value of 2 does not come from adding them up.
    markDay(QDate(2026, 4, 13), 5); // Monday of this week
    markDay(QDate(2026, 4, 1), 2);
    markDay(today, 3);

    run();

    const HijriDateRecord hijri = PrayerTimeCalculator::getHijriDate(today);
    const QString hijriText = hijri.day + " " + hijri.monthEn + " " + hijri.year;
    // The full log is compared, so an extra, missing or swapped call fails, as would a bridge call
    // made by markDay. The redraws come last because a provider redrawn earlier could show old
    // values. The streak and today's count are pushed twice, under two pairs of keys.
    EXPECT_THAT(bridge->calls,
        ElementsAreArray({
            saved("next_prayer_name", "Asr"), saved("next_prayer_time", "4:41 PM"),
            saved("next_prayer_time_raw", "2026-04-16T16:41:00"), saved("hijri_date", hijriText),
            saved("hadith", dailyText), saved("daily_category", "Good Character"), saved("daily_arabic", ""),
            saved("daily_english", "The best of people are those most beneficial to people."),
            saved("daily_source", "Hadith"), saved("fajr_time", "5:02 AM"), saved("dhuhr_time", "1:07 PM"),
            saved("asr_time", "4:41 PM"), saved("maghrib_time", "7:44 PM"), saved("isha_time", "9:03 PM"),
            saved("tasbih_count", 0), saved("current_dhikr", "SubhanAllah"),
            saved("prayer_streak", 12), saved("today_prayers", 3), saved("longest_streak", 30),
            saved("prayer_fajr_completed", true), saved("prayer_dhuhr_completed", true),
            saved("prayer_asr_completed", false), saved("prayer_maghrib_completed", true),
            saved("prayer_isha_completed", false), // absent from the record
            saved("streak_count", 12), saved("today_progress", 3), saved("max_progress", 5),
            saved("prayers_this_week", 8), saved("prayers_this_month", 10), saved("total_prayers", 2),
            saved("daily_average", "0.3333333333333333"), saved("completion_percentage", 60),
            redrawn("PrayerTimeWidgetProvider"), redrawn("PrayerTimeWidgetProviderLarge"),
            redrawn("PrayerStreakWidgetProvider"),
        }));
    // The streak numbers, the completion flags and the completion percentage all come from one
    // read, so they cannot disagree with each other.
    EXPECT_EQ(streakReads, 1);
    // These preferences hold instants in milliseconds since the epoch, while the widget store gets
    // the same times as short texts.
    EXPECT_EQ(prefs->getInt(QStringLiteral("prayer_time_fajr")), QDateTime(today, QTime(5, 2), london).toMSecsSinceEpoch());
    EXPECT_EQ(prefs->getInt(QStringLiteral("prayer_time_isha")), QDateTime(today, QTime(21, 3), london).toMSecsSinceEpoch());
    EXPECT_THAT(console, Contains(QStringLiteral("📱 Using cached prayer data for widgets")));
    EXPECT_THAT(console, Contains(QStringLiteral("📱 BackgroundCallback: Asr at 4:41 PM (raw: 2026-04-16T16:41:00)")));
}

// Without stand-ins the refresh reads the stored streak through an engine of
// its own and the day's texts kept by the daily content services.
TEST_F(WidgetBackgroundRefresh, TheStoredStreakAndTheDaysTextsReachTheWidgets)
{
    const QDate today(2026, 4, 16);
    cacheDay(today, londonDay(today));
    PrayerStreak stored = PrayerStreak::empty(QDateTime(today, QTime(6, 0), london).addSecs(86400));
    stored.currentStreak = 4;
    stored.longestStreak = 9;
    // Two of five gives the 2 and the 40 percent expected below. The test source would give 3 and
    // 60, so the two origins cannot be mixed up.
    stored.todayPrayers = {{"Fajr", true}, {"Dhuhr", true}, {"Asr", false}, {"Maghrib", false}, {"Isha", false}};
    boxes->box(QString::fromLatin1(StreakRepository::boxName))
        .put(QString::fromLatin1(StreakRepository::recordKey), QVariant::fromValue(stored));
    // Both kept texts carry today's date, so they count as the day's own, and the test needs no
    // backend.
    prefs->setString(QStringLiteral("daily_content_date"), QStringLiteral("2026-04-16"));
    prefs->setString(QStringLiteral("daily_hadith_cache"), QStringLiteral("Kept text of the day"));
    prefs->setString(QStringLiteral("supabase_daily_content_date"), QStringLiteral("2026-04-16"));
    for (const char* field : {"category", "arabic", "english", "source"})
        prefs->setString(QStringLiteral("supabase_daily_content_cache_") + QString::fromLatin1(field),
            QStringLiteral("kept ") + QString::fromLatin1(field));
    // Takes out the sources set by the constructor; with them in place the refresh would push a
    // streak of 12 and 30 instead of the stored 4 and 9.
    PhoneWidgetBackgroundRefresh::setSourcesForTesting({});

    run();

    EXPECT_EQ(widgetValue("hadith"), QVariant("Kept text of the day"));
    EXPECT_EQ(widgetValue("daily_category"), QVariant("kept category"));
    EXPECT_EQ(widgetValue("daily_source"), QVariant("kept source"));
    EXPECT_EQ(widgetValue("prayer_streak"), QVariant(4));
    EXPECT_EQ(widgetValue("longest_streak"), QVariant(9));
    EXPECT_EQ(widgetValue("today_prayers"), QVariant(2));
    EXPECT_EQ(widgetValue("prayer_dhuhr_completed"), QVariant(true));
    EXPECT_EQ(widgetValue("prayer_asr_completed"), QVariant(false));
    EXPECT_EQ(widgetValue("completion_percentage"), QVariant(40));
    // A redraw as the last call shows that the refresh reached its end and did not stop at a
    // failure on the way.
    EXPECT_EQ(bridge->calls.back(), redrawn("PrayerStreakWidgetProvider"));
}

TEST_F(WidgetBackgroundRefresh, DailyContentWithoutItsEntriesPushesTheDefaults)
{
    cacheDay(QDate(2026, 4, 16), londonDay(QDate(2026, 4, 16)));
    // The map is replaced as a whole, so english is its single entry. A missing category turns
    // into a fixed title, a missing arabic or source into an empty string, and the keys are pushed
    // all the same.
    dailyContent = {{"english", "Only this"}};

    run();

    EXPECT_EQ(widgetValue("daily_category"), QVariant("Islamic Teaching"));
    EXPECT_EQ(widgetValue("daily_arabic"), QVariant(""));
    EXPECT_EQ(widgetValue("daily_english"), QVariant("Only this"));
    EXPECT_EQ(widgetValue("daily_source"), QVariant(""));
}

// Week, month and 30-day average walk calendar dates, so the week of the
// autumn change still starts on its Monday.
TEST_F(WidgetBackgroundRefresh, AnalyticsCountTheDayHistoryByCalendarDate)
{
    // The days sit around the edges of the three ranges. 30 September is outside October but in
    // the same week as the 1st and within 30 days of each case; 26 October lies after each case's
    // now.
    markDay(QDate(2026, 9, 30), 4);
    markDay(QDate(2026, 10, 1), 2);
    markDay(QDate(2026, 10, 19), 5); // Monday
    markDay(QDate(2026, 10, 24), 1);
    markDay(QDate(2026, 10, 25), 3); // Sunday of the change
    markDay(QDate(2026, 10, 26), 5); // next Monday: never this week's

    struct Case {
        const char* name;
        QDateTime now;
        PhoneWidgetBackgroundRefresh::Analytics expected;
    };
    // On 25 October the week from Monday the 19th holds 5 + 1 + 3 = 9, the 2 of the 1st make 11
    // for the month, and the 30 days from 26 September also take in the 4 of the 30th: 15 / 30 =
    // 0.5. On Thursday the 1st the week reaches back to 28 September: 4 + 2 = 6, and 6 / 30 = 0.2.
    // The 60 is the sample streak's 3 of 5.
    const Case cases[] = {
        {"Sunday night after the autumn change", QDateTime(QDate(2026, 10, 25), QTime(23, 30), london), {9, 11, 0.5, 60}},
        {"a Monday counts only today", QDateTime(QDate(2026, 10, 19), QTime(10, 0), london), {5, 7, 11 / 30.0, 60}},
        {"the first of the month counts only today", QDateTime(QDate(2026, 10, 1), QTime(9, 0), london), {6, 2, 0.2, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marks are all stored by now, so moving the clock back also checks that later days
        // are left out: on the 19th, those of the 24th to the 26th must not count.
        clock.setNow(c.now);
        const PhoneWidgetBackgroundRefresh::Analytics analytics =
            awaitTask(PhoneWidgetBackgroundRefresh::_calculateAnalytics(sampleStreak()));
        EXPECT_EQ(analytics.week, c.expected.week);
        EXPECT_EQ(analytics.month, c.expected.month);
        EXPECT_DOUBLE_EQ(analytics.dailyAverage, c.expected.dailyAverage);
        EXPECT_EQ(analytics.completionPercentage, c.expected.completionPercentage);
    }
}

TEST_F(WidgetBackgroundRefresh, CountdownAndDecimalTexts)
{
    // Seconds are cut, not rounded: 59 is still now and 3599 is still 59m. A full hour keeps its
    // 0m, and hours do not turn into days, so 25 hours stay 25h.
    const std::pair<qint64, const char*> countdowns[] = {
        {40, "now"}, {59, "now"}, {60, "in 1m"}, {59 * 60 + 59, "in 59m"}, {3600, "in 1h 0m"}, {61 * 60, "in 1h 1m"},
        {25 * 3600 + 5 * 60, "in 25h 5m"}};
    for (const auto& [seconds, text] : countdowns)
        EXPECT_EQ(PhoneWidgetBackgroundRefresh::countdownText(seconds), QString::fromLatin1(text)) << seconds;
    // A whole number keeps one decimal place. Other values print enough digits to read back as the
    // same double, which for 11 / 30 takes 17.
    const std::pair<double, const char*> decimals[] = {
        {0.0, "0.0"}, {5.0, "5.0"}, {0.5, "0.5"}, {11 / 30.0, "0.36666666666666664"}, {1 / 30.0, "0.03333333333333333"}};
    for (const auto& [value, text] : decimals)
        EXPECT_EQ(PhoneWidgetBackgroundRefresh::decimalText(value), QString::fromLatin1(text)) << value;
}

// On this platform the widget store has no native side: the preferences are
// written, the first store call fails into the log, and the streak is never read.
TEST_F(WidgetBackgroundRefresh, AFailingWidgetStoreKeepsTheEarlierWritesAndIsLogged)
{
    cacheDay(QDate(2026, 4, 16), londonDay(QDate(2026, 4, 16)));
    // Calls are counted from zero, so the very first one fails. The bridge logs a call before
    // failing it, which is why the list below holds one entry.
    bridge->failFromCall = 0;

    run();

    EXPECT_THAT(bridge->calls, ElementsAre(saved("next_prayer_name", "Asr")));
    // Asr at 16:41 is 1h 17m after 15:24. The text is present because the preferences are written
    // before the first push.
    EXPECT_EQ(prefs->getString(QStringLiteral("countdown_text")), QStringLiteral("in 1h 17m"));
    EXPECT_TRUE(prefs->getInt(QStringLiteral("prayer_time_maghrib")).has_value());
    EXPECT_EQ(streakReads, 0);
    EXPECT_THAT(console, Contains(QStringLiteral("Error in backgroundCallback: MissingPluginException(no widget store)")));
}

TEST_F(WidgetBackgroundRefresh, AFailingStreakEngineStopsAfterTheFirstValuesWithoutRedraws)
{
    cacheDay(QDate(2026, 4, 16), londonDay(QDate(2026, 4, 16)));
    // A new Sources starts out empty, so the two text sources are given again and the streak is
    // the single one that fails.
    PhoneWidgetBackgroundRefresh::Sources sources;
    // The co_return after the throw is what makes this lambda a coroutine. The exception is
    // therefore kept in the task and comes out where the refresh awaits it, not at the call.
    sources.getPrayerStreak = []() -> QCoro::Task<PrayerStreak> {
        throw std::runtime_error("box is closed");
        co_return PrayerStreak();
    };
    sources.getDailyText = [this]() -> QCoro::Task<QString> { co_return QString(dailyText); };
    sources.getDailyContent = [this]() -> QCoro::Task<QMap<QString, QString>> { co_return QMap<QString, QString>(dailyContent); };
    PhoneWidgetBackgroundRefresh::setSourcesForTesting(sources);

    run();

    // Sixteen calls lead up to current_dhikr: 3 for the next prayer, 1 for the Hijri date, 5 for
    // the daily texts, 5 for the prayer times and 2 for the counter and its dhikr. The streak is
    // awaited after them, so they stay pushed.
    ASSERT_EQ(bridge->calls.size(), 16);
    EXPECT_EQ(bridge->calls.back(), saved("current_dhikr", "SubhanAllah"));
    EXPECT_THAT(console, Contains(QStringLiteral("Error in backgroundCallback: box is closed")));
}

// Without a cached day: the backend's row for the city and date in Sri Lanka,
// with the calculated Hijri date in place of the stored one.
TEST_F(WidgetBackgroundRefresh, SriLankaFetchesTheDayFromTheBackendAndCachesIt)
{
    HttpServer server;
    BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
    prefs->setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    prefs->setString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    clock.setNow(QDateTime(QDate(2026, 4, 16), QTime(10, 0), london));
    // A Hijri month has at most 30 days, so 99 cannot match a calculated date. If the row's own
    // value were kept, the comparison of the cached record below would fail.
    const nlohmann::json row = {{"city", "Colombo"}, {"date", "2026-04-16"}, {"fajr", "2026-04-16T04:50"},
        {"sunrise", "2026-04-16T06:03"}, {"dhuhr", "2026-04-16T12:10"}, {"asr", "2026-04-16T15:28"},
        {"maghrib", "2026-04-16T18:17"}, {"isha", "2026-04-16T19:26"}, {"hijri", {{"day", "99"}}}};
    server.on("GET", "/rest/v1/prayer_times", HttpServerResponse::json(QByteArray::fromStdString(row.dump())));

    run();

    const HttpServerRequest request = server.lastRequest();
    // The filters use the PostgREST form, where eq. before the value asks for equality. They show
    // that both the city and the day narrow the query.
    EXPECT_EQ(request.queryValue("city"), QStringLiteral("eq.Colombo"));
    EXPECT_EQ(request.queryValue("date"), QStringLiteral("eq.2026-04-16"));
    EXPECT_EQ(request.queryValue("limit"), QStringLiteral("1"));
    const std::optional<QString> cached = prefs->getString(QStringLiteral("Colombo_2026-04-16"));
    ASSERT_TRUE(cached);
    EXPECT_EQ(PrayerDayRecord::fromJsonText(*cached).hijri(), PrayerTimeCalculator::getHijriDate(QDate(2026, 4, 16)));
    EXPECT_EQ(prefs->getString(QStringLiteral("next_prayer_name")), QStringLiteral("Dhuhr"));
    EXPECT_THAT(console, Contains(QStringLiteral("📱 Fetched fresh prayer data for widgets")));
}

TEST_F(WidgetBackgroundRefresh, ElsewhereTheDayIsCalculatedFromTheStoredCoordinates)
{
    clock.setNow(QDateTime(QDate(2026, 4, 16), QTime(10, 0), london));
    // Nothing is cached and the country is the United Kingdom, so the record comes from the
    // calculator, which needs both coordinates. The exact times are left open: the test asks for a
    // cached record and for Dhuhr as the prayer after 10:00.
    prefs->setDouble(QStringLiteral("city_lat"), 51.5074);
    prefs->setDouble(QStringLiteral("city_lng"), -0.1278);

    run();

    ASSERT_TRUE(prefs->getString(QStringLiteral("London_2026-04-16")).has_value());
    EXPECT_THAT(crash->breadcrumbs, Contains(QStringLiteral("🧮 (Widget) Calculating offline prayers for London")));
    EXPECT_EQ(prefs->getString(QStringLiteral("next_prayer_name")), QStringLiteral("Dhuhr"));
}

TEST_F(WidgetBackgroundRefresh, WithoutCoordinatesNothingIsCachedAndTheReasonIsLogged)
{
    // The constructor sets a city and a country but no coordinates, and no day is cached, so there
    // is nothing to get today's record from. The refresh ends before its first push, which leaves
    // the bridge log empty.
    run();

    EXPECT_FALSE(prefs->getString(QStringLiteral("London_2026-04-16")).has_value());
    EXPECT_THAT(crash->breadcrumbs,
        ElementsAre(QStringLiteral("🔍 (Widget) Coordinates not found. Geocoding London, United Kingdom..."),
            QStringLiteral("❌ (Widget) Could not geocode city: no stored coordinates")));
    EXPECT_THAT(console, Contains(QStringLiteral("Error in backgroundCallback: Could not determine location for London")));
    EXPECT_THAT(bridge->calls, IsEmpty());
}

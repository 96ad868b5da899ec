/*
 * Tests the phone's Hijri and prayer calendars, first the plain date and text rules on fixed
 * input, then the month grid and both screens. The fixtures swap the real look-ups for ones that
 * note each request and return an unfinished future, so a test decides when and in which order
 * answers arrive. Requests and answers are appended together, so an index in one list names the
 * same request in the other. After completing an answer a test drains the event loop before it
 * checks the screen. The look-ups are installed globally, so teardown has to clear them before the
 * next test.
 */
#include "lib/calendars/phone_calendars_support.h"

#include "data/repositories/rest_day_source.h"
#include "data/services/refresh_service.h"
#include "data/services/user_profile_service.h"
#include "engine/completer.h"
#include "screens/hijri_calendar_screen.h"
#include "screens/hijri_month_grid.h"
#include "screens/phone_calendar_logic.h"
#include "screens/prayer_calendar_screen.h"
#include "utils/day_key.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a Hijri date without any converter. A month outside 1 to 12 is allowed and is named
// "Unknown", which the header test uses with month 0.
HijriDateInfo hijriOn(int day, int month, int year = 1447)
{
    static const char* names[] = {"Muharram", "Safar", "Rabi' Al-Awwal", "Rabi' Al-Thani", "Jumada Al-Awwal",
                                  "Jumada Al-Thani", "Rajab", "Sha'aban", "Ramadan", "Shawwal", "Dhu Al-Qi'dah",
                                  "Dhu Al-Hijjah"};
    // The range check comes before the index: month 9 reads names[8], "Ramadan", while month 0
    // would read before the array.
    return HijriDateInfo{day, month, year, month >= 1 && month <= 12 ? QString(names[month - 1]) : QString("Unknown")};
}

TEST(PhoneCalendarRules, EventOfADay)
{
    const QDate friday(2026, 3, 13);
    const QDate monday(2026, 3, 16);
    struct Case {
        const char* what;
        HijriDateInfo info;
        QDate date;
        const char* expected; // empty: none
    };
    // The rows fix the order of precedence. 10 Muharram and the odd nights 21 to 29 of Ramadan win
    // over Friday, and Friday shows only when neither applies, as on the 22nd and the 30th.
    const Case cases[] = {
        {"odd night on a Friday", hijriOn(27, 9), friday, "Laylat al-Qadr (Potential)"},
        {"21st", hijriOn(21, 9), monday, "Laylat al-Qadr (Potential)"},
        {"29th", hijriOn(29, 9), monday, "Laylat al-Qadr (Potential)"},
        {"even night on a Friday", hijriOn(22, 9), friday, "Jumu'ah (Friday)"},
        {"30th on a Friday", hijriOn(30, 9), friday, "Jumu'ah (Friday)"},
        {"19th is no potential night", hijriOn(19, 9), monday, ""},
        {"odd day outside Ramadan", hijriOn(23, 8), monday, ""},
        {"a fixed day wins over Friday", hijriOn(10, 1), friday, "Ashura"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto event = PhoneCalendar::dayEvent(c.info, c.date);
        // An ordinary day must give no event at all, not an event with an empty title.
        if (QString(c.expected).isEmpty()) {
            EXPECT_FALSE(event.has_value());
        } else {
            ASSERT_TRUE(event.has_value());
            // Only the start of the title is compared, so a title may go on after the expected
            // words.
            EXPECT_TRUE(event->title.startsWith(c.expected)) << event->title.toStdString();
        }
    }
    EXPECT_EQ(PhoneCalendar::laylatAlQadrEvent().color, QColor(0xFF673AB7));
    EXPECT_TRUE(PhoneCalendar::jumuahEvent().isWeekly);
}

TEST(PhoneCalendarRules, HeadersPagesAndOffsets)
{
    // June 2025 runs from Dhu al-Hijjah 1446 into Muharram 1447.
    const auto converter = PhoneCalendar::headerFromConverter(QDate(2025, 6, 14));
    // Both month names and both years appear, joined by a slash, because the Gregorian month
    // crosses a Hijri new year.
    EXPECT_EQ(converter, (PhoneCalendar::HeaderTexts{"Dhu Al-Hijjah / Muharram", "ذو الحجة / محرم", "1446 / 1447"}));

    // The keys are days of the Gregorian month. Month 0 adds "Unknown" to the Latin title but
    // nothing to the Arabic one, and the year shared by all three days is written once.
    QMap<int, HijriDateInfo> days{{1, hijriOn(29, 9)}, {2, hijriOn(1, 10)}, {3, hijriOn(2, 0)}};
    EXPECT_EQ(PhoneCalendar::headerFromDays(days),
              (PhoneCalendar::HeaderTexts{"Ramadan / Shawwal / Unknown", "رمضان / شوال", "1447"}));
    EXPECT_EQ(PhoneCalendar::headerFromDays({}), PhoneCalendar::HeaderTexts{});

    // Page 1000 stands for the month of the given date, and the result is the first of that month.
    // Starting from the 31st shows that the day does not spill over into a neighbouring month.
    EXPECT_EQ(PhoneCalendar::monthOfPage(QDate(2026, 1, 31), 1000), QDate(2026, 1, 1));
    EXPECT_EQ(PhoneCalendar::monthOfPage(QDate(2026, 1, 31), 999), QDate(2025, 12, 1));
    // Twelve pages on from January 2026 is January 2027, so the year has to carry.
    EXPECT_EQ(PhoneCalendar::monthOfPage(QDate(2026, 1, 31), 1012), QDate(2027, 1, 1));
    // The offset counts the blank cells before the 1st in a week that starts on Monday: 1
    // September 2025 is a Monday and gives 0, 1 June 2025 is a Sunday and gives 6.
    EXPECT_EQ(PhoneCalendar::mondayOffset(QDate(2025, 9, 1)), 0);
    EXPECT_EQ(PhoneCalendar::mondayOffset(QDate(2025, 6, 1)), 6);
}

TEST(PhoneCalendarRules, PrayerCalendarTimes)
{
    CalendarWorld world(QDateTime(QDate(2026, 3, 18), QTime(14, 0), calendarLondon));
    // Maghrib holds text that is no time. It must be passed over without upsetting the others, so
    // at 19:00 the answer is still Asr, Isha being due at 19:40.
    const PrayerDayRecord record = PrayerDayRecord::fromJsonText(
        R"({"fajr":"2026-03-18T04:58","sunrise":"2026-03-18T06:10","dhuhr":"2026-03-18T12:12",)"
        R"("asr":"2026-03-18T15:40","maghrib":"bad","isha":"2026-03-18T19:40"})");
    const QDate day(2026, 3, 18);
    struct Case {
        int h;
        int m;
        const char* expected;
    };
    // The latest entry that has begun wins, and sunrise counts as one. 04:00 comes before Fajr at
    // 04:58 and gives none; 14:00 lies between 12:12 and 15:40 and gives Dhuhr.
    const Case cases[] = {{4, 0, ""}, {5, 0, "Fajr"}, {7, 0, "Sunrise"}, {14, 0, "Dhuhr"}, {19, 0, "Asr"}, {23, 0, "Isha"}};
    for (const Case& c : cases) {
        const auto current = PhoneCalendar::currentPrayerName(record, day, QDateTime(day, QTime(c.h, c.m), calendarLondon));
        EXPECT_EQ(current.value_or(""), QString(c.expected)) << c.h;
    }
    // The moment is on the 18th but the day asked about is the 19th, so no prayer is current.
    EXPECT_FALSE(PhoneCalendar::currentPrayerName(record, day.addDays(1), QDateTime(day, QTime(14, 0), calendarLondon)));

    // A summer night whose Isha begins after 00:00: before then Maghrib is still under way.
    const PrayerDayRecord lateIsha = PrayerDayRecord::fromJsonText(
        R"({"fajr":"2026-06-20T02:40","sunrise":"2026-06-20T04:43","dhuhr":"2026-06-20T13:03",)"
        R"("asr":"2026-06-20T17:26","maghrib":"2026-06-20T21:22","isha":"2026-06-21T00:19"})");
    const QDate june(2026, 6, 20);
    // At 22:30 Maghrib (21:22) has begun and Isha has not. If the date in Isha's text were
    // dropped, 00:19 would count as long past and Isha would be named instead.
    EXPECT_EQ(PhoneCalendar::currentPrayerName(lateIsha, june, QDateTime(june, QTime(22, 30), calendarLondon)),
              std::optional<QString>(QStringLiteral("Maghrib")));
    // The date written in the text wins over the day passed in, so the result falls on 21 June.
    EXPECT_EQ(PhoneCalendar::timeOnDay(QStringLiteral("2026-06-21T00:19"), june),
              QDateTime(june.addDays(1), QTime(0, 19), calendarLondon));
    EXPECT_EQ(PhoneCalendar::formatRowTime("2026-03-18T04:58:40", day), "4:58 AM");
    // A trailing Z is accepted. London keeps GMT on this date, so the hour is the same with or
    // without a conversion.
    EXPECT_EQ(PhoneCalendar::formatRowTime("2026-03-18T19:40:00Z", day), "7:40 PM");
    EXPECT_EQ(PhoneCalendar::formatRowTime("later", day), "later");
    // Two prayers done out of the five of a day give 2 / 5 = 0.4; the divisor is not the three
    // entries listed.
    EXPECT_DOUBLE_EQ(PhoneCalendar::completionFraction({{"Fajr", true}, {"Dhuhr", false}, {"Asr", true}}), 0.4);
}

// Month and day look-ups held until the test answers them.
class HeldLookups : public ::testing::Test {
protected:
    // Installs both loaders before a test builds its grid or screen. The completer kept in the
    // list shares its state with the future handed out, so completing the list's copy answers the
    // waiting caller.
    void SetUp() override
    {
        HijriMonthGrid::setMonthLoaderForTesting([this](QDate month, QString country) {
            monthAsked << qMakePair(month, country);
            Completer<QMap<int, HijriDateInfo>> answer;
            monthAnswers << answer;
            return answer.future();
        });
        phone::HijriCalendarScreen::setDayLoaderForTesting([this](QDate date, QString country) {
            dayAsked << qMakePair(date, country);
            Completer<HijriDateInfo> answer;
            dayAnswers << answer;
            return answer.future();
        });
    }
    // The loaders capture this fixture, so they must be gone before it is destroyed. The prayer
    // sources and rest days are cleared here too, on behalf of the derived fixture.
    void TearDown() override
    {
        HijriMonthGrid::setMonthLoaderForTesting({});
        phone::HijriCalendarScreen::setDayLoaderForTesting({});
        PrayerCalendarScreen::setSourcesForTesting({});
        RestDaySource::setInstance(nullptr);
    }

    // Today is Friday 6 March 2026 in every test of this fixture. As the first member, the world
    // is built before the request lists and destroyed after them.
    CalendarWorld world{QDateTime(QDate(2026, 3, 6), QTime(10, 0), calendarLondon)};
    QList<QPair<QDate, QString>> monthAsked;
    QList<Completer<QMap<int, HijriDateInfo>>> monthAnswers;
    QList<QPair<QDate, QString>> dayAsked;
    QList<Completer<HijriDateInfo>> dayAnswers;
};

TEST_F(HeldLookups, AGridKeepsOnlyItsNewestAnswerAndReloadsOnlyForANewCountry)
{
    QList<PhoneCalendar::HeaderTexts> reports;
    HijriMonthGrid grid(QDate(2026, 3, 1), "Loading...", QDate(2026, 3, 6), {},
                        [&](const PhoneCalendar::HeaderTexts& texts) { reports << texts; }, 400,
                        world.host(QSize(400, 500)));
    // Only the selected day changes here, which must not ask again; the new country on the next
    // call must.
    grid.setParameters("Loading...", QDate(2026, 3, 7));
    grid.setParameters("Sri Lanka", QDate(2026, 3, 7));
    // The placeholder country "Loading..." is looked up as "Global".
    ASSERT_EQ(monthAsked, (QList<QPair<QDate, QString>>{{QDate(2026, 3, 1), "Global"}, {QDate(2026, 3, 1), "Sri Lanka"}}));

    // The Sri Lanka answer first, then the late Global one.
    monthAnswers[1].complete({{6, hijriOn(17, 9)}});
    world.drain();
    monthAnswers[0].complete({{6, hijriOn(16, 9)}});
    world.drain();
    // The older Global answer came last with 16 and was dropped, so day 6 keeps 17. Day 7 had no
    // entry in the answer and shows a dash.
    EXPECT_EQ(grid.cellLook(6).text, "17");
    EXPECT_EQ(grid.cellLook(7).text, "-");
    EXPECT_FALSE(grid.cellLook(13).event.has_value()); // a Friday without Hijri information
    // Fixes the count of header reports, so that the empty answer below can be shown to add none.
    ASSERT_EQ(reports.size(), 2);

    // An empty Sri Lanka month keeps the header.
    RefreshService::instance().triggerRefresh("hijri_calendar");
    // The refresh has already asked again by the time it returns, so the last answer belongs to
    // that new request.
    monthAnswers.last().complete({});
    world.drain();
    EXPECT_EQ(reports.size(), 2);
}

TEST_F(HeldLookups, ASlowAnswerForAnEarlierDayNeverShowsUnderTheDaySelectedSince)
{
    phone::HijriCalendarScreen screen(world.host(QSize(400, 800)));
    screen.resize(400, 800);
    world.drain();
    // Opening the screen makes look-ups of its own, so the two selections are indexed from this
    // count.
    const int before = dayAnswers.size();
    screen._selectDate(QDate(2026, 3, 10));
    screen._selectDate(QDate(2026, 3, 16));
    ASSERT_EQ(dayAnswers.size(), before + 2);
    // With no country stored in the preferences, the screen asks for Sri Lanka.
    EXPECT_EQ(dayAsked.last(), qMakePair(QDate(2026, 3, 16), QString("Sri Lanka")));

    // The newer day is answered first, then the older one; the 21 that arrives late must not
    // replace the 27.
    dayAnswers[before + 1].complete(hijriOn(27, 9));
    world.drain();
    dayAnswers[before].complete(hijriOn(21, 9));
    world.drain();
    ASSERT_TRUE(screen.selectedInfo().has_value());
    EXPECT_EQ(screen.selectedInfo()->day, 27);
    EXPECT_TRUE(screen.showsTodayPill());
}

TEST_F(HeldLookups, PagingAndToday)
{
    // Stored before the screen is made, so that its first reading of the country finds it.
    world.prefs->setString("user_country", "United Kingdom");
    phone::HijriCalendarScreen screen(world.host(QSize(400, 800)));
    screen.resize(400, 800);
    world.drain();
    EXPECT_EQ(screen.country(), "United Kingdom");
    // No month look-up has been answered yet, so this title does not depend on the loader.
    EXPECT_EQ(screen.hijriMonthTitle(), "Ramadan / Shawwal");
    EXPECT_FALSE(screen.showsTodayPill());

    screen._onPageChanged(1001);
    EXPECT_EQ(screen.focusedMonth(), QDate(2026, 4, 1));
    EXPECT_EQ(screen.grid()->month(), QDate(2026, 4, 1));
    // Today stays selected: no pill while another month is on display.
    EXPECT_FALSE(screen.showsTodayPill());
    // A late report of the month paged away from changes nothing.
    monthAnswers.first().complete({{1, hijriOn(11, 9)}});
    world.drain();
    // Had the late March answer been taken, the title would now read "Ramadan".
    EXPECT_EQ(screen.hijriMonthTitle(), "Shawwal / Dhu Al-Qi'dah");

    screen._selectDate(QDate(2026, 4, 2));
    EXPECT_TRUE(screen.showsTodayPill());
    screen._jumpToToday();
    EXPECT_EQ(screen.page(), 1000);
    EXPECT_EQ(screen.selectedDate(), QDate(2026, 3, 6));
    EXPECT_FALSE(screen.showsTodayPill());

    // Page 0 is the lowest page; a request for -1 leaves the screen where it is.
    screen._onPageChanged(0);
    screen._onPageChanged(-1);
    EXPECT_EQ(screen.page(), 0);
}

// The month turns with Left/Right and PageUp/PageDown, also after a click
// left the focus on the grid or elsewhere in the page.
TEST_F(HeldLookups, KeysTurnTheMonthWhateverHasTheFocus)
{
    QWidget* host = world.host(QSize(400, 800));
    // The host is the parent and deletes the screen, so the test must not.
    auto* screen = new phone::HijriCalendarScreen(host);
    screen->resize(400, 800);
    host->show();
    world.drain();
    struct Case {
        Qt::Key key;
        QDate month;
    };
    // Two steps forward and two back end in March again, so the second widget starts from the same
    // month as the first.
    const Case cases[] = {
        {Qt::Key_PageDown, QDate(2026, 4, 1)},
        {Qt::Key_Right, QDate(2026, 5, 1)},
        {Qt::Key_PageUp, QDate(2026, 4, 1)},
        {Qt::Key_Left, QDate(2026, 3, 1)},
    };
    // The grid pointer is taken once, before any key is sent, so the same grid widget has to live
    // through the page turns.
    for (QWidget* focused : {static_cast<QWidget*>(screen), static_cast<QWidget*>(screen->grid())}) {
        for (const Case& c : cases) {
            QTest::keyClick(focused, c.key);
            EXPECT_EQ(screen->focusedMonth(), c.month) << focused->metaObject()->className() << " key " << c.key;
        }
    }
}

// The limit itself is still short text: 80 characters offer no toggle, 81 do.
TEST(ExpandableTextRule, ReadMoreOnlyPastEightyCharacters)
{
    ExpandableText exact(QString(80, 'a'), Qt::black, Qt::blue);
    EXPECT_EQ(exact.toggleText(), "");
    ExpandableText longer(QString(81, 'a'), Qt::black, Qt::blue);
    EXPECT_EQ(longer.toggleText(), "Read More");
    longer.toggle();
    EXPECT_EQ(longer.toggleText(), "Show Less");
}

// Adds the prayer screen's sources to the held look-ups: day records wait for the test, while
// completion maps are answered at once from a table.
class PrayerCalendar : public HeldLookups {
protected:
    // Must be called before the screen is built, because opening it already asks for today's
    // record.
    void holdDays()
    {
        PrayerCalendarScreen::Sources sources;
        sources.loadDay = [this](QDate day) {
            loadAsked << day;
            Completer<PrayerDayRecord> answer;
            loadAnswers << answer;
            return answer.future();
        };
        // Nothing is awaited here, so the answer is ready straight away. A day missing from the
        // table gives an empty map.
        sources.completionFor = [this](QDate day) -> QCoro::Task<QMap<QString, bool>> {
            completionAsked << day;
            co_return completion.value(day);
        };
        PrayerCalendarScreen::setSourcesForTesting(sources);
    }
    // A single arg() call fills all three %1 marks, so the record's date and its two times always
    // fall on the same day.
    PrayerDayRecord recordOf(QDate day)
    {
        return PrayerDayRecord::fromJsonText(QString(R"({"date":"%1","fajr":"%1T04:58","dhuhr":"%1T12:12"})").arg(dayKey(day)));
    }

    QList<QDate> loadAsked;
    QList<Completer<PrayerDayRecord>> loadAnswers;
    QList<QDate> completionAsked;
    QMap<QDate, QMap<QString, bool>> completion;
};

// Rest days of a tracked cycle.
class FixedRestDays final : public RestDaySource {
public:
    QCoro::Task<QList<QDate>> getAllCycleDates() override { co_return QList<QDate>{QDate(2026, 3, 2), QDate(2026, 3, 3)}; }
};

// Rest days that note each time they are asked.
class AskedRestDays final : public RestDaySource {
public:
    QCoro::Task<QList<QDate>> getAllCycleDates() override
    {
        ++asked;
        co_return QList<QDate>{QDate(2026, 3, 2)};
    }
    int asked = 0;
};

TEST_F(PrayerCalendar, RestDaysAreAskedForOnlyWhileCycleTrackingIsOn)
{
    holdDays();
    const auto source = std::make_shared<AskedRestDays>();
    RestDaySource::setInstance(source);
    {
        // The inner block destroys this screen before tracking is switched on, so the one request
        // counted later can only come from the second screen.
        PrayerCalendarScreen screen(world.host(QSize(400, 900)));
        world.drain();
        EXPECT_EQ(source->asked, 0);
        screen._selectDay(QDate(2026, 3, 2));
        EXPECT_FALSE(screen._selectedIsRestDay());
    }
    run(UserProfileService::setCycleTrackingEnabled(true));
    PrayerCalendarScreen screen(world.host(QSize(400, 900)));
    world.drain();
    EXPECT_EQ(source->asked, 1);
    screen._selectDay(QDate(2026, 3, 2));
    EXPECT_TRUE(screen._selectedIsRestDay());
}

TEST_F(PrayerCalendar, ALateDayNeverShowsUnderAnotherAndFailuresShowTheSentence)
{
    holdDays();
    PrayerCalendarScreen screen(world.host(QSize(400, 900)));
    screen._selectDay(QDate(2026, 3, 2));
    screen._selectDay(QDate(2026, 3, 3));
    // Each selection asks at once, without a turn of the event loop; the first entry is today,
    // asked for when the screen opened.
    ASSERT_EQ(loadAsked, (QList<QDate>{QDate(2026, 3, 6), QDate(2026, 3, 2), QDate(2026, 3, 3)}));
    // Answers the day now selected first and the two abandoned ones afterwards, so either could
    // overwrite it if the screen did not check.
    loadAnswers[2].complete(recordOf(QDate(2026, 3, 3)));
    world.drain();
    loadAnswers[1].complete(recordOf(QDate(2026, 3, 2)));
    loadAnswers[0].complete(recordOf(QDate(2026, 3, 6)));
    world.drain();
    ASSERT_TRUE(screen.dayRecord().has_value());
    EXPECT_EQ(screen.dayRecord()->date(), "2026-03-03");
    EXPECT_FALSE(screen.isLoading());

    screen._selectDay(QDate(2026, 3, 4));
    loadAnswers.last().completeWithError(std::make_exception_ptr(std::runtime_error("No location")));
    world.drain();
    // The user sees a fixed sentence; the text of the exception, "No location", is not shown.
    EXPECT_EQ(screen.error().value_or(""), "Prayer times not available for this date");
}

TEST_F(PrayerCalendar, CompletionBarsRestDaysAndMonths)
{
    holdDays();
    run(UserProfileService::setCycleTrackingEnabled(true));
    RestDaySource::setInstance(std::make_shared<FixedRestDays>());
    // Set before the screen is built, which reads the table as it opens. Two done count as 2 / 5 =
    // 0.4 although only three prayers are listed.
    completion[QDate(2026, 3, 2)] = {{"Fajr", true}, {"Dhuhr", true}, {"Asr", false}};
    completion[QDate(2026, 3, 5)] = {{"Fajr", true}, {"Dhuhr", true}, {"Asr", true}, {"Maghrib", true}, {"Isha", true}};
    PrayerCalendarScreen screen(world.host(QSize(400, 900)));
    world.drain();

    // Up to today only, one request a day.
    EXPECT_EQ(completionAsked.size(), 6);
    // The six requests cover 1 to 6 March and stop at today.
    EXPECT_EQ(completionAsked.last(), QDate(2026, 3, 6));
    const auto rest = screen.cellLook(QDate(2026, 3, 2));
    EXPECT_DOUBLE_EQ(rest.completion, 0.4);
    EXPECT_EQ(rest.fill.red(), 0x9B);
    // The tolerance leaves room for rounding in the colour: 0.16 stored in eight bits is 41 / 255,
    // about 0.161.
    EXPECT_NEAR(rest.fill.alphaF(), 0.16, 0.01);
    EXPECT_DOUBLE_EQ(screen.cellLook(QDate(2026, 3, 5)).completion, 1.0);
    const auto today = screen.cellLook(QDate(2026, 3, 6));
    EXPECT_TRUE(today.fill.isValid()); // selected
    // Today is also the selected day here, and then it has the fill without a border.
    EXPECT_FALSE(today.border.isValid());
    EXPECT_FALSE(screen.cellLook(QDate(2026, 3, 4)).fill.isValid());

    // A month wholly ahead asks nothing; coming back asks again.
    screen._changeMonth(1);
    EXPECT_EQ(completionAsked.size(), 6);
    // Turning the month is enough to bring up the pill here, whereas the Hijri screen keeps it
    // hidden while today stays selected.
    EXPECT_TRUE(screen.showsTodayPill());
    screen._changeMonth(-1);
    world.drain();
    // Six more requests for the same six days: completion is read afresh on each return to the
    // month.
    EXPECT_EQ(completionAsked.size(), 12);
    screen._selectDay(QDate(2026, 3, 3));
    EXPECT_TRUE(screen._selectedIsRestDay());
    screen._goToday();
    EXPECT_FALSE(screen.showsTodayPill());
}

} // namespace

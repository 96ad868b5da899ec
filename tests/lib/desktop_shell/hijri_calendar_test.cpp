/*
 * Checks the calendar in two layers. The first group of tests calls the HijriCalendar functions
 * directly with hand-made or converted days, covering trimming, stepping, layout, texts, events
 * and record times. The second group opens the calendar page in a test window with a fake source
 * of prayer times, then selects days, steps months and switches mode. Page loads finish
 * asynchronously, so those tests wait for loading to end before they read days or titles.
 */
#include "desktop_shell_support.h"

#include "ui/core/widgets/desktop_button.h"
#include "ui/features/desktop/views/hijri_calendar_screen.h"

#include <QLabel>

using namespace desktopshell;
using HijriCalendar::Day;
using HijriCalendar::Mode;

namespace {

// Date and Hijri day are given separately and need not agree with the converter, which lets a test
// build repeated days or gaps. The month name follows from the number.
Day hijriDay(QDate date, int day, int month, int year = 1447)
{
    return Day{date, HijriDateInfo{day, month, year, hijriMonthName(month)}};
}

// The converter's Hijri month around `date`, as consecutive days.
QList<Day> converterMonth(QDate date)
{
    const HijriDateInfo focus = HijriCacheService::libraryInfo(date, false);
    // Goes back to day 1 of the month. For 4 March 2026, which is 15 Ramadan, that is 1 - 15 = -14
    // days, giving 18 February.
    QDate first = date.addDays(1 - focus.day);
    QList<Day> days;
    // Has no end date of its own: it stops at the first day that falls in another month, so a
    // month of 29 or 30 days comes out at its true length.
    for (QDate d = first;; d = d.addDays(1)) {
        const HijriDateInfo info = HijriCacheService::libraryInfo(d, false);
        if (info.month != focus.month)
            break;
        days << Day{d, info};
    }
    return days;
}

// ---- Month building ----

TEST(CalendarMonth, TwoFirstDaysStartAtTheLaterOneAndNoHijriDayRepeats)
{
    const QDate start(2026, 2, 17);
    // Given out of order on purpose. By date the Hijri days run 1, 1, 2, 3, 3, 4 from 17 February.
    QList<Day> kept{hijriDay(start.addDays(2), 2, 9), hijriDay(start, 1, 9), hijriDay(start.addDays(1), 1, 9),
        hijriDay(start.addDays(3), 3, 9), hijriDay(start.addDays(4), 3, 9), hijriDay(start.addDays(5), 4, 9)};
    const QList<Day> month = HijriCalendar::trimHijriMonth(kept);
    // The earlier day 1 on 17 February is dropped, leaving 18, 19 and 20 February as days 1, 2 and
    // 3. The second day 3 ends the month, so the day 4 after it is left out too.
    ASSERT_EQ(month.size(), 3);
    EXPECT_EQ(month.first().date, start.addDays(1));
    EXPECT_EQ(month.last().date, start.addDays(3));
}

TEST(CalendarMonth, SteppingAHijriMonthMovesPastItsShownDays)
{
    // The last shown day is 30 Sha'ban.
    const QList<Day> shaban{hijriDay(QDate(2026, 1, 19), 29, 8), hijriDay(QDate(2026, 1, 20), 30, 8)};
    // In Hijri mode the shown days decide and the focus of 10 January plays no part: one day after
    // the last gives 21 January, one day before the first gives 18 January.
    EXPECT_EQ(HijriCalendar::stepFocus(Mode::hijri, shaban, QDate(2026, 1, 10), 1), QDate(2026, 1, 21));
    EXPECT_EQ(HijriCalendar::stepFocus(Mode::hijri, shaban, QDate(2026, 1, 10), -1), QDate(2026, 1, 18));
    // Gregorian mode goes from the focus to the first of the neighbouring month and ignores the
    // shown days.
    EXPECT_EQ(HijriCalendar::stepFocus(Mode::gregorian, shaban, QDate(2026, 1, 10), 1), QDate(2026, 2, 1));
    // With no days to step past, Hijri mode falls back to Gregorian months, here across the turn
    // of the year.
    EXPECT_EQ(HijriCalendar::stepFocus(Mode::hijri, {}, QDate(2026, 1, 10), -1), QDate(2025, 12, 1));
}

TEST(CalendarMonth, TheBodyWidthDecidesThePanelAndTheCompactGrid)
{
    struct Case {
        int width;
        int panel;
        int gap;
        bool compact;
    };
    // The pairs 860/859 and 600/599 sit on either side of the widths where the panel changes size.
    // The grid turns compact separately: 859 and 700 share a panel width but differ in that.
    for (const Case& c : {Case{1000, 320, 24, false}, Case{860, 320, 24, false}, Case{859, 260, 16, false},
             Case{700, 260, 16, true}, Case{600, 260, 16, true}, Case{599, 220, 16, true}}) {
        const HijriCalendar::BodyLayout layout = HijriCalendar::bodyLayout(c.width);
        EXPECT_EQ(layout.panelWidth, c.panel) << c.width;
        EXPECT_EQ(layout.gap, c.gap) << c.width;
        EXPECT_EQ(layout.compact, c.compact) << c.width;
    }
    // The cell width is what remains after panel and gap, split over seven columns: (700 - 260 -
    // 16) / 7 = 60.57, and (1000 - 320 - 24) / 7 = 93.71.
    EXPECT_NEAR(HijriCalendar::bodyLayout(700).cellWidth, 60.57, 0.01);
    EXPECT_NEAR(HijriCalendar::bodyLayout(1000).cellWidth, 93.71, 0.01);
}

TEST(CalendarMonth, TitlesAndSubtitles)
{
    const QList<Day> ramadan = converterMonth(QDate(2026, 3, 4));
    EXPECT_EQ(HijriCalendar::title(Mode::hijri, QDate(2026, 3, 4), ramadan.first().info), QStringLiteral("Ramadan"));
    // Month number 0 gives the general title, and the name that came with it is not shown.
    EXPECT_EQ(HijriCalendar::title(Mode::hijri, QDate(2026, 3, 4), HijriDateInfo{1, 0, 1447, "x"}),
        QStringLiteral("Hijri calendar"));
    EXPECT_EQ(HijriCalendar::title(Mode::gregorian, QDate(2026, 3, 4), std::nullopt), QStringLiteral("March"));
    EXPECT_EQ(HijriCalendar::subtitle(Mode::hijri, {}), QStringLiteral("A different way to mark the passing days."));
    EXPECT_EQ(ramadan.first().date, QDate(2026, 2, 18));
    // The end date and the day count are taken from the converter's own days, so only the start is
    // fixed in the expected text.
    EXPECT_EQ(HijriCalendar::subtitle(Mode::hijri, ramadan),
        QStringLiteral("18 February – %1 · %2 days")
            .arg(AppFormatters::pattern(QDateTime(ramadan.last().date, QTime(0, 0)), QStringLiteral("d MMMM y")))
            .arg(ramadan.size()));
    // Two days are enough here: the subtitle spans from the Hijri month of the first to that of
    // the last.
    const QList<Day> march{hijriDay(QDate(2026, 3, 1), 12, 9), hijriDay(QDate(2026, 3, 31), 12, 10)};
    EXPECT_EQ(HijriCalendar::subtitle(Mode::gregorian, march), QStringLiteral("Ramadan – Shawwal 1447 AH"));
    // Without Hijri information the subtitle falls back to the Gregorian year.
    EXPECT_EQ(HijriCalendar::subtitle(Mode::gregorian, {Day{QDate(2026, 3, 1), std::nullopt}}), QStringLiteral("2026"));
}

TEST(CalendarMonth, CellTextsTagsAndNames)
{
    const QDate today(2026, 3, 4);
    const Day friday = hijriDay(QDate(2026, 3, 6), 17, 9);
    HijriCalendar::CellTexts t = HijriCalendar::cellTexts(friday, Mode::hijri, false, today);
    EXPECT_EQ(t.number, QStringLiteral("17"));
    EXPECT_EQ(t.second, QStringLiteral("6 Mar"));
    // The event of the day comes before the Friday tag, and the accessible name repeats the tags
    // in the same order.
    EXPECT_EQ(t.tags, (QStringList{"Battle of Badr", "Jumuʿah"}));
    EXPECT_EQ(t.accessibleName, QStringLiteral("Friday 6 March, 17 Ramadan 1447, Battle of Badr, Jumuʿah"));
    // A compact cell drops the month from the second date, so "6 Mar" becomes "6".
    EXPECT_EQ(HijriCalendar::cellTexts(friday, Mode::hijri, true, today).second, QStringLiteral("6"));

    const Day todayWhite = hijriDay(today, 14, 9);
    t = HijriCalendar::cellTexts(todayWhite, Mode::gregorian, false, today);
    // Gregorian mode swaps the two numbers: the Gregorian day leads and the Hijri day comes
    // second.
    EXPECT_EQ(t.number, QStringLiteral("4"));
    EXPECT_EQ(t.second, QStringLiteral("14"));
    EXPECT_EQ(t.tags, (QStringList{"Today", "White day"}));

    const Day firstOfShawwal = hijriDay(QDate(2026, 3, 20), 1, 10);
    // The first day of a Hijri month adds the month's name, where other days show the number
    // alone.
    EXPECT_EQ(HijriCalendar::cellTexts(firstOfShawwal, Mode::gregorian, false, today).second, QStringLiteral("1 Shawwal"));
    // A day without Hijri information has an empty number in Hijri mode; the Gregorian day does
    // not take its place.
    EXPECT_EQ(HijriCalendar::cellTexts(Day{QDate(2026, 3, 21), std::nullopt}, Mode::hijri, false, today).number, QString());
}

TEST(CalendarMonth, TheMonthListOfAHijriMonth)
{
    const DesktopPalette palette = DesktopPalette::resolve(false, AppThemes::themes().first().light, "emerald_teal");
    const QList<Day> ramadan = converterMonth(QDate(2026, 3, 4));
    const QList<HijriCalendar::MonthEvent> events = HijriCalendar::monthEvents(ramadan, Mode::hijri, palette);
    // A lower bound only, as other occasions of the month may lie between the entries checked
    // below.
    ASSERT_GE(events.size(), 3);
    // The white days lead the list although they fall on the 13th to 15th, ahead of the entry for
    // the 1st, so the list is not purely in date order.
    EXPECT_EQ(events.first().title, QStringLiteral("Ayyām al-Bīḍ · White days"));
    EXPECT_TRUE(events.first().subtitle.startsWith(QStringLiteral("13–15 Ramadan · "))) << events.first().subtitle.toStdString();
    EXPECT_EQ(events.first().color, palette.positive);
    EXPECT_EQ(events.at(1).title, QStringLiteral("Ramadan"));
    EXPECT_TRUE(events.at(1).subtitle.startsWith(QStringLiteral("1 Ramadan · ")));
    EXPECT_EQ(events.last().title, QStringLiteral("Shawwal begins"));
    // The next month begins the day after the last shown day, so this entry points outside the
    // days passed in.
    EXPECT_EQ(events.last().subtitle,
        AppFormatters::pattern(QDateTime(ramadan.last().date.addDays(1), QTime(0, 0)), QStringLiteral("EEEE, d MMM")));
    // Fridays are tagged on their cells but kept out of the list.
    for (const HijriCalendar::MonthEvent& event : events)
        EXPECT_NE(event.title, QStringLiteral("Jumuʿah"));
}

TEST(CalendarMonth, AGregorianViewListsMonthStartsAndOnlyFullWhiteDays)
{
    const DesktopPalette palette = DesktopPalette::resolve(false, AppThemes::themes().first().light, "emerald_teal");
    // Only the 14th and 15th of one month, then the start of the next.
    const QList<Day> days{hijriDay(QDate(2026, 5, 1), 14, 11), hijriDay(QDate(2026, 5, 2), 15, 11),
        hijriDay(QDate(2026, 5, 18), 1, 12), hijriDay(QDate(2026, 5, 27), 10, 12)};
    const QList<HijriCalendar::MonthEvent> events = HijriCalendar::monthEvents(days, Mode::gregorian, palette);
    QStringList titles;
    for (const auto& event : events)
        titles << event.title;
    // The 13th is missing from the days, and the entry needs all three white days.
    EXPECT_FALSE(titles.contains(QStringLiteral("Ayyām al-Bīḍ · White days")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Dhu al-Hijjah begins")));
    // A Gregorian view reports month starts that lie among its days and does not add the one that
    // follows.
    EXPECT_FALSE(titles.last().endsWith(QStringLiteral("Muharram begins")));
}

TEST(CalendarMonth, OutsideCellsCarryTheNextMonthToTheRowsEnd)
{
    QList<Day> days;
    // Starts on a Sunday, 29 days: one full row short of 35.
    for (int i = 0; i < 29; ++i)
        days << hijriDay(QDate(2026, 3, 1).addDays(i), i + 1, 12);
    const QList<HijriCalendar::OutsideDay> outside = HijriCalendar::outsideDays(days);
    // Twenty-nine days fill four rows and one cell of a fifth, so 35 - 29 = 6 cells are left over.
    ASSERT_EQ(outside.size(), 6);
    EXPECT_EQ(outside.first().number, 1);
    // Month 12 is followed by month 1. Only the first outside day carries the month's name.
    EXPECT_EQ(outside.first().label, QStringLiteral("Muharram"));
    EXPECT_TRUE(outside.at(1).label.isEmpty());
    EXPECT_EQ(HijriCalendar::leadingBlanks(days), 0);
}

TEST(CalendarMonth, RecordTimesAreReadAsLocalTimes)
{
    const PrayerDayRecord utc = PrayerDayRecord::fromJson({{"date", "2026-03-05"}, {"fajr", "2026-03-05T05:00:00Z"},
        {"dhuhr", "2026-03-05T12:10:00Z"}, {"asr", "2026-03-05T15:00:00Z"}, {"maghrib", "2026-03-05T17:50:00Z"},
        {"isha", "2026-03-05T19:20:00+01:00"}});
    const QList<QPair<QString, QDateTime>> times = HijriCalendar::recordTimes(utc);
    ASSERT_EQ(times.size(), 5);
    EXPECT_EQ(times.first().first, QStringLiteral("Fajr"));
    EXPECT_EQ(times.first().second.toUTC(), QDateTime(QDate(2026, 3, 5), QTime(5, 0), QTimeZone::utc()));
    // The offset counts: 19:20+01:00 is 18:20 in UTC. Comparing in UTC keeps the result the same
    // in whatever time zone the test runs.
    EXPECT_EQ(times.last().second.toUTC(), QDateTime(QDate(2026, 3, 5), QTime(18, 20), QTimeZone::utc()));
    PrayerDayRecord missing = utc;
    missing.setText("asr", QStringLiteral("soon"));
    // A time that cannot be read throws for the whole record instead of leaving out one row.
    EXPECT_THROW(HijriCalendar::recordTimes(missing), std::runtime_error);
}

// ---- Page ----

class CalendarPage : public ::testing::Test, public ShellWorld {
protected:
    // The Hijri cache is shared by the process, so it is emptied before the view model loads and
    // could pick up days from an earlier test.
    CalendarPage()
    {
        HijriCacheService::resetForTesting();
        loadAt(at(wednesday, 10, 0));
    }
    // Runs before ShellWorld's destructor, so the cache is cleared while the window still exists.
    ~CalendarPage() { HijriCacheService::resetForTesting(); }

    CalendarFetchDay fetch()
    {
        // The date is noted before the failure check, so failed requests are counted too. The flag
        // is read on each call, which lets a test start failing after the page is built.
        return [this](QString city, QString country, QDate date) -> QCoro::Task<PrayerDayRecord> {
            fetched << date;
            if (fetchFails)
                throw std::runtime_error("offline");
            co_return todaytest::dayRecord(date, city);
        };
    }
    HijriCalendarScreen* show(QSize size = QSize(1200, 800))
    {
        auto* screen = host([this](QWidget* parent) { return new HijriCalendarScreen(vm.get(), fetch(), parent); }, size);
        // Bounded, so a load that never ends shows up as a failed check instead of a hanging test.
        // The page may therefore still be loading when it is returned.
        for (int i = 0; i < 100 && screen->isLoading(); ++i)
            settle();
        return screen;
    }
    void waitLoaded(HijriCalendarScreen* screen)
    {
        for (int i = 0; i < 100 && screen->isLoading(); ++i)
            settle();
    }

    QList<QDate> fetched;
    bool fetchFails = false;
};

TEST_F(CalendarPage, OpensOnTodaysHijriMonthWithTodaysTimesFromTheViewModel)
{
    HijriCalendarScreen* screen = show();
    EXPECT_EQ(screen->mode(), Mode::hijri);
    // Has to stop the test here, because first() must not be called on an empty list.
    ASSERT_FALSE(screen->days().isEmpty());
    EXPECT_EQ(screen->days().first().info->day, 1);
    EXPECT_EQ(screen->page()->titleLabel()->text(), QStringLiteral("Ramadan"));
    EXPECT_EQ(screen->page()->eyebrowLabel()->text(), QStringLiteral("HIJRI CALENDAR"));
    EXPECT_EQ(screen->grid()->cells().size(), screen->days().size());
    CalendarDayPanel* panel = screen->dayPanel();
    EXPECT_EQ(panel->day().date, wednesday);
    // Today's times come from the loaded view model, so opening the page must not ask the source
    // for them.
    EXPECT_TRUE(fetched.isEmpty());
    EXPECT_TRUE(panel->timesPlaceholder().isEmpty());
    const QList<CalendarDayPanel::TimeRow> rows = panel->timeRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(1).name, QStringLiteral("Dhuhr"));
    EXPECT_EQ(rows.at(1).time, QStringLiteral("12:30 PM"));
    // 10:00 is morning: no current prayer.
    for (const auto& row : rows)
        EXPECT_FALSE(row.current);
}

TEST_F(CalendarPage, AnotherDaysTimesAreFetchedAndFridaysDhuhrReadsJummah)
{
    HijriCalendarScreen* screen = show();
    screen->selectDay(QDate(2026, 3, 6));
    // Waits for the times themselves, as isLoading is about the month and not about the chosen
    // day.
    for (int i = 0; i < 20 && !screen->dayPanel()->times(); ++i)
        settle();
    EXPECT_EQ(fetched, QList<QDate>{QDate(2026, 3, 6)});
    const QList<CalendarDayPanel::TimeRow> rows = screen->dayPanel()->timeRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(1).name, QStringLiteral("Jummah"));
    // Choosing the same day again fetches nothing.
    screen->selectDay(QDate(2026, 3, 6));
    settle();
    EXPECT_EQ(fetched.size(), 1);

    fetchFails = true;
    // Needs a day not yet asked for: the times of 6 March are already held and would hide the
    // failure.
    screen->selectDay(QDate(2026, 3, 7));
    settle();
    EXPECT_TRUE(screen->dayPanel()->timesFailed());
    EXPECT_EQ(screen->dayPanel()->timesPlaceholder(), QStringLiteral("Times unavailable for this day."));
}

TEST_F(CalendarPage, SwitchingModeCentresOnTheSelectedDay)
{
    HijriCalendarScreen* screen = show();
    // Chosen in February while today is in March, so the switch must follow the selection and not
    // today's date.
    screen->selectDay(QDate(2026, 2, 20));
    screen->setMode(Mode::gregorian);
    waitLoaded(screen);
    EXPECT_EQ(screen->focus(), QDate(2026, 2, 20));
    EXPECT_EQ(screen->days().size(), 28);
    EXPECT_EQ(screen->page()->titleLabel()->text(), QStringLiteral("February"));
    EXPECT_EQ(screen->page()->eyebrowLabel()->text(), QStringLiteral("GREGORIAN CALENDAR"));
}

TEST_F(CalendarPage, SteppingForwardFromShabanShowsRamadan)
{
    // The clock is moved before the page is built, since the page takes its opening month from it.
    clock.setNow(at(QDate(2026, 2, 1), 10, 0));
    HijriCalendarScreen* screen = show();
    EXPECT_EQ(screen->days().first().info->month, 8);
    // Forward then back must end in the same month, with the new month starting at its day 1.
    screen->step(1);
    waitLoaded(screen);
    EXPECT_EQ(screen->days().first().info->month, 9);
    EXPECT_EQ(screen->days().first().info->day, 1);
    screen->step(-1);
    waitLoaded(screen);
    EXPECT_EQ(screen->days().first().info->month, 8);
}

TEST_F(CalendarPage, WithoutACountryTheBodyAsksForALocationAndTryAgainReloads)
{
    prefs->remove(QStringLiteral("user_country"));
    HijriCalendarScreen* screen = show();
    EXPECT_EQ(screen->error(), std::optional<QString>(QStringLiteral("Choose your location in Preferences.")));
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("calendarErrorTitle")), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("calendarErrorTitle"))->text(), QStringLiteral("Calendar unavailable"));
    prefs->setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
    DesktopButton* retry = nullptr;
    // Looks at visibility relative to the page, so a matching button that is hidden there is
    // passed over.
    for (DesktopButton* button : screen->findChildren<DesktopButton*>())
        if (button->label() == QLatin1String("Try again") && button->isVisibleTo(screen))
            retry = button;
    ASSERT_NE(retry, nullptr);
    retry->accessiblePress();
    // Lets the press start the reload first; waitLoaded returns at once if loading has not begun.
    settle();
    waitLoaded(screen);
    EXPECT_EQ(screen->error(), std::nullopt);
    EXPECT_FALSE(screen->days().isEmpty());
}

TEST_F(CalendarPage, ANarrowBodyMakesACompactGrid)
{
    HijriCalendarScreen* screen = show(QSize(760, 760));
    ASSERT_NE(screen->grid(), nullptr);
    EXPECT_EQ(screen->grid()->weekdayLabels().first(), QStringLiteral("S"));
    // A second show replaces the window and destroys the first page with it, so the earlier
    // pointer must not be used from here on.
    HijriCalendarScreen* wide = show(QSize(1400, 800));
    EXPECT_EQ(wide->grid()->weekdayLabels().first(), QStringLiteral("SUN"));
}

} // namespace

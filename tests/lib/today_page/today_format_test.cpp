/*
 * Checks the plain functions behind the Today page by tables of inputs and expected results:
 * durations as text, AM and PM suffixes, the page layout for a given area, and the moon's name and
 * lit share for a day of the Hijri month. No widget is built, so a failure here points at the
 * calculation and not at the drawing. The tables sit close to the limits where a result changes,
 * and the message after a failed check names the input.
 */
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/today/today_format.h"
#include "ui/features/desktop/today/today_page_model.h"
#include "utils/day_key.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using namespace TodayFormat;

TEST(TodaySpan, HoursAndMinutes)
{
    struct Case {
        milliseconds duration;
        const char* expected;
    };
    // Seconds are dropped, not rounded: 59 minutes 59 seconds stays "59m". From 60 minutes the
    // hours appear and the minutes take two digits, so 65 minutes is "1h 05m". Hours do not roll
    // over into days.
    const Case cases[] = {
        {minutes(0), "0m"},
        {seconds(59), "0m"},
        {minutes(59), "59m"},
        {minutes(59) + seconds(59), "59m"},
        {minutes(60), "1h 00m"},
        {minutes(65), "1h 05m"},
        {hours(13) + minutes(40), "13h 40m"},
        {hours(240), "240h 00m"},
        {minutes(-5), "0m"},
        {hours(-2) - minutes(5), "-2h 55m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_span(c.duration), QString::fromUtf8(c.expected)) << c.duration.count();
}

TEST(TodayHms, PadsEachFieldToTwoDigits)
{
    struct Case {
        qint64 seconds;
        const char* expected;
    };
    // 45296 is 12 × 3600 + 34 × 60 + 56, hence 12:34:56. Two digits are a minimum, so 864000
    // seconds gives 240 hours in full.
    const Case cases[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {61, "00:01:01"}, {3600, "01:00:00"},
        {45296, "12:34:56"}, {359999, "99:59:59"}, {864000, "240:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_hms(c.seconds), QString::fromUtf8(c.expected)) << c.seconds;
}

TEST(TodayMeridiem, FollowsTheClockFormat)
{
    // The clock format is shared state. Without the reset, a 24-hour choice left by another test
    // could remove the "AM" expected here.
    DesktopClock::resetForTesting();
    const QDateTime morning(QDate(2026, 3, 4), QTime(6, 30));
    EXPECT_EQ(_withMeridiem(QStringLiteral("Sunrise"), morning), QStringLiteral("Sunrise · AM"));
    EXPECT_TRUE(sameCalendarDay(morning, QDateTime(QDate(2026, 3, 4), QTime(23, 59))));
    // One minute separates 23:59 from midnight, but the comparison is by date and not by distance
    // in time.
    EXPECT_FALSE(sameCalendarDay(morning, QDateTime(QDate(2026, 3, 5), QTime(0, 0))));
}

TEST(TodayPageLayout, ByAvailableArea)
{
    struct Case {
        QSize area;
        TodayPage::Layout expected;
    };
    // The expected fields are page height, scrolling, margin, content width and whether the info
    // row shows. A 500 high area gets a 600 high page that scrolls. Width is the area less two
    // margins, up to 1200: 1000 − 80 = 920, 899 − 56 = 843, and 1600 − 80 is cut to 1200. Heights
    // 759 and 760 lie on either side of the info row's limit.
    const Case cases[] = {
        {{1280, 800}, {800, false, 40, 1200, true}},
        {{1000, 700}, {700, false, 40, 920, false}},
        {{1000, 500}, {600, true, 40, 920, false}},
        {{1000, 800}, {800, false, 40, 920, true}},
        {{960, 800}, {800, false, 40, 880, true}},
        {{899, 760}, {760, false, 28, 843, true}},
        {{759, 900}, {900, false, 28, 703, false}},
        {{1000, 759}, {759, false, 40, 920, false}},
        {{1600, 900}, {900, false, 40, 1200, true}},
    };
    for (const Case& c : cases) {
        const TodayPage::Layout layout = TodayPage::layoutFor(c.area);
        EXPECT_EQ(layout, c.expected) << c.area.width() << "x" << c.area.height() << ": " << layout.pageHeight << " "
                                      << layout.scrolls << " " << layout.margin << " " << layout.contentWidth << " "
                                      << layout.showInfoRow;
    }
}

TEST(TodayMoon, PhaseNamesAndLitShare)
{
    struct Case {
        int day;
        const char* name;
        int percent;
    };
    // The days are the first and last of the named phases, so moving a limit by one day fails: 6
    // is still a crescent and 7 the first quarter, 13 is gibbous and 14 full. The share climbs to
    // 100 on day 15 and is back at 0 on days 29 and 30, which take the name of day 1.
    const Case cases[] = {
        {1, "New crescent", 1},     {2, "Waxing crescent", 4}, {6, "Waxing crescent", 36},
        {7, "First quarter", 46},   {8, "First quarter", 57},   {9, "Waxing gibbous", 67},
        {13, "Waxing gibbous", 97}, {14, "Full moon", 99},       {15, "Full moon", 100},
        {16, "Full moon", 98},      {17, "Waning gibbous", 94},  {21, "Waning gibbous", 62},
        {22, "Last quarter", 52},   {23, "Last quarter", 41},     {24, "Waning crescent", 31},
        {28, "Waning crescent", 3}, {29, "New crescent", 0},     {30, "New crescent", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TodayPage::moonPhaseName(c.day), QString::fromUtf8(c.name)) << c.day;
        EXPECT_EQ(TodayPage::moonPercent(c.day), c.percent) << c.day;
    }
}

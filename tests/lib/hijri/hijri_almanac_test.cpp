/*
 * Checks the almanac view model against the Umm al-Qura converter, then the day tags, month names,
 * Arabic digits and the fixed event table. almanacOn() pairs a Gregorian day with the converter's
 * Hijri date; the tests on the table's end and on odd months pass the numbers by hand instead. Two
 * results are probed: daysUntil(), which gives no value for a past date, and upcoming(), which
 * lists the next month start and the events after today. Nothing is shared between tests, so they
 * can run in any order.
 */
#include "ui/core/reference/islamic_events.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "utils/arabic_digits.h"
#include "utils/umm_al_qura.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Almanac as seen on a Gregorian day, with that day's Umm al-Qura date.
HijriAlmanac almanacOn(QDate date)
{
    const HijriYmd hijri = UmmAlQura::fromGregorian(date).value();
    // The fields go date, day, month, year, while daysUntil() takes year, month, day. All three
    // numbers are ints, so a swapped pair would compile.
    return {date, hijri.day, hijri.month, hijri.year};
}

std::vector<std::string> titles(const QList<AlmanacEvent>& events)
{
    std::vector<std::string> out;
    for (const AlmanacEvent& event : events)
        out.push_back(event.title.toStdString());
    return out;
}

// The pointer leads into the list passed in, so the list must be a named one that outlives it;
// null means no event has that title.
const AlmanacEvent* find(const QList<AlmanacEvent>& events, const QString& title)
{
    for (const AlmanacEvent& event : events) {
        if (event.title == title)
            return &event;
    }
    return nullptr;
}

TEST(HijriAlmanac, DaysUntil)
{
    // 20 Dhu al-Hijjah 1447; the year ends after 29 days.
    const HijriAlmanac almanac = almanacOn(QDate(2026, 6, 6));
    ASSERT_EQ(almanac.hijriDay, 20);
    ASSERT_EQ(almanac.hijriMonth, 12);

    struct Case {
        int year, month, day;
        std::optional<int> expected;
    };
    // From the 20th, 9 days reach 29 Dhu al-Hijjah and 1 more reaches 1 Muharram, hence 10.
    // Ramadan 1448 adds the 237 days of the eight months before it: 10 + 237 = 247. Today counts
    // as 0, and a past date gives no value even when it lies in the current month.
    const Case cases[] = {
        {1447, 12, 20, 0},  {1447, 12, 19, std::nullopt}, {1447, 11, 25, std::nullopt}, {1446, 12, 25, std::nullopt},
        {1447, 12, 29, 9},  {1448, 1, 1, 10},             {1448, 1, 10, 19},            {1448, 9, 1, 247},
    };
    for (const Case& c : cases)
        EXPECT_EQ(almanac.daysUntil(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
}

TEST(HijriAlmanac, DaysUntilLandsOnTheConvertersDateAcrossYears)
{
    for (const QDate today : {QDate(2023, 3, 23), QDate(2024, 7, 6), QDate(2025, 6, 25), QDate(2026, 6, 15)}) {
        const HijriAlmanac almanac = almanacOn(today);
        for (int year = almanac.hijriYear; year <= almanac.hijriYear + 3; ++year) {
            for (int month = 1; month <= 12; ++month) {
                // Day 29 is the highest day that every Hijri month has, so no combination here
                // names a day missing from its month.
                for (int day : {1, 10, 29}) {
                    const QDate expected = UmmAlQura::toGregorian(year, month, day);
                    const std::optional<int> days = almanac.daysUntil(year, month, day);
                    // Past dates turn up in the first year of the loop and must give no value.
                    // Today itself goes to the other branch, where the answer is 0.
                    if (expected < today) {
                        EXPECT_FALSE(days) << year << "-" << month << "-" << day;
                    } else {
                        ASSERT_TRUE(days) << year << "-" << month << "-" << day;
                        EXPECT_EQ(today.addDays(*days), expected) << year << "-" << month << "-" << day;
                    }
                }
            }
        }
    }
}

TEST(HijriAlmanac, MonthsBeyondTheTableCountThirtyDays)
{
    const HijriAlmanac almanac{QDate(2077, 11, 14), 29, 12, 1500};
    // The rest of Dhu al-Hijjah 1500 is its length less 29, one more day reaches 1 Muharram 1501,
    // and Muharram, which lies past the table, is taken as 30 days.
    EXPECT_EQ(almanac.daysUntil(1501, 2, 1), UmmAlQura::monthLength(1500, 12) - 29 + 1 + 30);
}

TEST(HijriAlmanac, AnyMonthCarriesIntoTheYearsAndGetsAnAnswer)
{
    // Stored or announced dates may hold any month: it counts from Muharram of the year given.
    const QDate today(2026, 3, 4);
    struct Case {
        int day, month, year;
        int sameDay, sameMonth, sameYear;
    };
    // Month 25 of 1445 is two whole years and one month, so Muharram 1447; month 0 is the last
    // month of the year before, and -11 is Muharram of that same year. Days do not carry: 40 is
    // held to 30 and -3 is raised to 1, both within the month given.
    const Case cases[] = {
        {10, 13, 1446, 10, 1, 1447},  {10, 0, 1447, 10, 12, 1446}, {10, 25, 1445, 10, 1, 1447},
        {10, -11, 1447, 10, 1, 1446}, {10, 24, 1447, 10, 12, 1448}, {40, 9, 1447, 30, 9, 1447},
        {-3, 9, 1447, 1, 9, 1447},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "-" << c.month << "-" << c.year);
        const HijriAlmanac given{today, c.day, c.month, c.year};
        const HijriAlmanac same{today, c.sameDay, c.sameMonth, c.sameYear};
        const QList<AlmanacEvent> events = given.upcoming(20);
        ASSERT_FALSE(events.isEmpty());
        const QList<AlmanacEvent> expected = same.upcoming(20);
        ASSERT_EQ(events.size(), expected.size());
        for (qsizetype i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].title, expected[i].title);
            EXPECT_EQ(events[i].daysAway, expected[i].daysAway);
            EXPECT_EQ(events[i].isEstimate, expected[i].isEstimate);
        }
        EXPECT_EQ(given.daysUntil(c.sameYear + 1, 1, 1), same.daysUntil(c.sameYear + 1, 1, 1));
    }

    // Target months carry the same way.
    const HijriAlmanac ramadan{today, 15, 9, 1447};
    // Month 13 is Muharram of the next year, and month 0 in the line below is Dhu al-Hijjah of the
    // year before.
    EXPECT_EQ(ramadan.daysUntil(1447, 13, 1), ramadan.daysUntil(1448, 1, 1));
    EXPECT_EQ(ramadan.daysUntil(1448, 0, 5), ramadan.daysUntil(1447, 12, 5));
    EXPECT_FALSE(ramadan.daysUntil(1448, -4, 1));  // Sha'ban 1447, already past

    // Whatever the numbers, an answer comes back.
    for (const int month : {INT_MIN, -1000, 1000, INT_MAX}) {
        for (const int year : {INT_MIN, -1, 1447, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << month << " " << year);
            // Carrying months into years has to cope with both ends of int, together as well as
            // one at a time. One event is asked for, so an empty list would show up here.
            EXPECT_EQ(HijriAlmanac({today, 1, month, year}).upcoming(1).size(), 1);
        }
    }
}

TEST(HijriAlmanac, DuringShabanRamadanStartGivesWayToTheMonthStart)
{
    // 13 Sha'ban 1447.
    const HijriAlmanac almanac = almanacOn(QDate(2026, 2, 1));
    const QList<AlmanacEvent> next = almanac.upcoming();
    ASSERT_EQ(next.size(), 2);
    EXPECT_EQ(next[0].title, "1 Ramadan");
    EXPECT_EQ(next[0].date, QDate(2026, 2, 18));
    EXPECT_EQ(next[0].daysAway, 17);
    // The start of the coming month is not an estimate, while Badr, a day inside that month, is
    // one.
    EXPECT_FALSE(next[0].isEstimate);
    EXPECT_EQ(next[1].title, "Battle of Badr");
    EXPECT_EQ(next[1].date, QDate(2026, 3, 6));
    EXPECT_EQ(next[1].daysAway, 33);
    EXPECT_TRUE(next[1].isEstimate);

    // Asking for more than there is returns what exists: seven entries. The list has no separate
    // entry for the beginning of Ramadan, since the month start already stands for it.
    EXPECT_EQ(titles(almanac.upcoming(20)),
              (std::vector<std::string>{"1 Ramadan", "Battle of Badr", "Eid al-Fitr", "Day of Arafah", "Eid al-Adha",
                                        "Days of Tashreeq", "Ashura"}));
    EXPECT_EQ(titles(almanac.upcoming(1)), std::vector<std::string>{"1 Ramadan"});
    EXPECT_TRUE(almanac.upcoming(0).isEmpty());
}

TEST(HijriAlmanac, EventFallingTodayMovesToNextYear)
{
    // 9 Dhu al-Hijjah 1447, the Day of Arafah.
    const HijriAlmanac almanac = almanacOn(QDate(2026, 5, 26));
    ASSERT_EQ(almanac.hijriDay, 9);
    const QList<AlmanacEvent> next = almanac.upcoming(20);
    // The month start leads the list whatever its distance: Eid al-Adha is only 1 day away, yet it
    // comes after 1 Muharram. Code that reads the first entry as the nearest event would be wrong.
    EXPECT_EQ(next[0].title, "1 Muharram");
    EXPECT_EQ(next[0].date, UmmAlQura::toGregorian(1448, 1, 1));
    for (const AlmanacEvent& event : next)
        EXPECT_GT(event.daysAway, 0) << event.title.toStdString();

    const AlmanacEvent* arafah = find(next, "Day of Arafah");
    ASSERT_TRUE(arafah);
    EXPECT_EQ(arafah->date, UmmAlQura::toGregorian(1448, 12, 9));
    EXPECT_TRUE(arafah->isEstimate);

    const AlmanacEvent* eid = find(next, "Eid al-Adha");
    ASSERT_TRUE(eid);
    EXPECT_EQ(eid->daysAway, 1);
    // Eid falls in the current month, so its date is firm; Arafah and Ramadan of 1448 lie in later
    // months and are estimates.
    EXPECT_FALSE(eid->isEstimate);
    ASSERT_TRUE(find(next, "Ramadan 1448 begins"));
    EXPECT_TRUE(find(next, "Ramadan 1448 begins")->isEstimate);
}

TEST(HijriAlmanac, TashreeqIsListedByItsFirstDayOnly)
{
    // 12 Dhu al-Hijjah 1447: tomorrow's 13th is not listed, next year's 11th is.
    const QList<AlmanacEvent> next = almanacOn(QDate(2026, 5, 29)).upcoming(20);
    const AlmanacEvent* tashreeq = find(next, "Days of Tashreeq");
    ASSERT_TRUE(tashreeq);
    EXPECT_EQ(tashreeq->date, UmmAlQura::toGregorian(1448, 12, 11));
    EXPECT_EQ(std::count_if(next.begin(), next.end(), [](const AlmanacEvent& e) { return e.title == "Days of Tashreeq"; }),
              1);
}

TEST(HijriAlmanac, EidOnTheMonthStartIsDropped)
{
    // 17 Ramadan 1447: Shawwal's first day is listed once, as the month start;
    // Badr falls today and moves to next year.
    const QList<AlmanacEvent> next = almanacOn(QDate(2026, 3, 6)).upcoming(20);
    EXPECT_EQ(next[0].title, "1 Shawwal");
    // Ramadan 1447 has 30 days: from the 17th on 6 March, 13 days reach the 30th and the next day,
    // 20 March, is 1 Shawwal.
    EXPECT_EQ(next[0].date, QDate(2026, 3, 20));
    EXPECT_FALSE(find(next, "Eid al-Fitr"));
    const AlmanacEvent* badr = find(next, "Battle of Badr");
    ASSERT_TRUE(badr);
    EXPECT_EQ(badr->date, UmmAlQura::toGregorian(1448, 9, 17));
}

TEST(HijriDayTags, TagsInOrder)
{
    struct Case {
        int month, day;
        bool friday;
        QStringList expected;
    };
    // The order is the day's event, then the white day, then Friday, as 13 Dhu al-Hijjah on a
    // Friday shows. 1 Muharram gets no tag of its own although the fixed event table has an entry
    // for it.
    const Case cases[] = {
        {9, 1, false, {"Ramadan"}},
        {1, 1, true, {"Jumuʿah"}},
        {12, 13, true, {"Days of Tashreeq", "White day", "Jumuʿah"}},
        {3, 12, false, {}},
        {5, 14, false, {"White day"}},
        {1, 10, false, {"Ashura"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hijriDayTags(c.month, c.day, c.friday), c.expected) << c.month << "-" << c.day;
}

TEST(HijriNames, MonthNamesAndDigits)
{
    EXPECT_EQ(hijriMonthName(8), "Shaʿban");
    EXPECT_EQ(hijriMonthName(11), "Dhu al-Qaʿdah");
    // Numbers outside 1 to 12 give the fallback text passed by the caller.
    EXPECT_EQ(hijriMonthName(0, "?"), "?");
    EXPECT_EQ(hijriMonthName(13, "?"), "?");
    ASSERT_EQ(arabicHijriMonthNames().size(), 12);
    // The list counts from 0, so index 8 is month 9, whereas hijriMonthName() takes the month
    // number itself.
    EXPECT_EQ(arabicHijriMonthNames()[8], "رمضان");

    EXPECT_EQ(toArabicDigits(1447), QString::fromUtf16(u"\u0661\u0664\u0664\u0667"));
    EXPECT_EQ(toArabicDigits(0), QString::fromUtf16(u"\u0660"));
    EXPECT_EQ(toArabicDigits(-90), QString::fromUtf16(u"-\u0669\u0660"));
}

TEST(IslamicEvents, FixedTable)
{
    const QList<KeyedIslamicEvent>& events = IslamicEventsData::fixedEvents();
    ASSERT_EQ(events.size(), 11);
    // Keys are month-day without padding, and the table runs in calendar order from 1 Muharram to
    // 13 Dhu al-Hijjah.
    EXPECT_EQ(events.front().key, "1-1");
    EXPECT_EQ(events.back().key, "12-13");
    const IslamicEvent* newYear = IslamicEventsData::find(1, 1);
    ASSERT_TRUE(newYear);
    EXPECT_FALSE(newYear->isSunnah);
    EXPECT_EQ(newYear->color, QColor(0x9C, 0x27, 0xB0));
    EXPECT_EQ(IslamicEventsData::find(12, 10)->color, QColor(0xC6, 0x28, 0x28));
    EXPECT_FALSE(IslamicEventsData::find(2, 1));
    for (const KeyedIslamicEvent& entry : events)
        EXPECT_FALSE(entry.event.isWeekly);
}

}  // namespace

/*
 * Checks the journey feature's rules as plain functions and values, with no window, clock or
 * registry. The first tests cover rest periods: choosing a range by taps, the look of a calendar
 * day, the progress of an active period and the moving of its end. The later ones cover which
 * milestone a day count reaches, the star positions drawn for it, and the texts and visible
 * sections of the streak settings. Table-driven cases print their name or input on failure, so a
 * new rule is usually one more row.
 */
#include "ui/features/journey/view_models/cycle_management_view_model.h"
#include "ui/features/journey/view_models/milestones.h"
#include "ui/features/journey/view_models/streak_settings_values.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace RestPeriods;

namespace {

QDate march(int day) { return QDate(2026, 3, day); }

CyclePeriod period(QDate first, QDate last)
{
    CyclePeriod p;
    // Both ends go through `calendarDay`, so the tests name plain dates and leave the stored form
    // to the code under test.
    p.startDate = calendarDay(first);
    p.endDate = calendarDay(last);
    return p;
}

} // namespace

TEST(RestRangeSelection, TapsFollowTheCalendarRules)
{
    struct Case {
        const char* name;
        QList<int> taps;
        std::optional<int> start;
        std::optional<int> end;
        int days;
    };
    // Lengths count both ends: 10 to 14 is 5 days and 7 to 10 is 4. A range with only a start has
    // length 0. An earlier second tap swaps the roles, so the first tapped day becomes the end.
    const Case cases[] = {
        {"one tap starts a range", {10}, 10, {}, 0},
        {"the pending day again changes nothing", {10, 10}, 10, {}, 0},
        {"a later day ends it", {10, 14}, 10, 14, 5},
        {"an earlier day becomes the start", {10, 7}, 7, 10, 4},
        {"a tap after a whole range starts anew", {10, 14, 20}, 20, {}, 0},
        {"the end may be chosen again after the start", {10, 14, 20, 21}, 20, 21, 2},
    };
    for (const Case& c : cases) {
        RangeSelection range;
        for (int day : c.taps)
            range.tap(march(day));
        // The table holds day numbers, so a missing one has to become an empty date here instead
        // of a day in March.
        EXPECT_EQ(range.start, c.start ? std::optional<QDate>(march(*c.start)) : std::nullopt) << c.name;
        EXPECT_EQ(range.end, c.end ? std::optional<QDate>(march(*c.end)) : std::nullopt) << c.name;
        EXPECT_EQ(range.durationDays(), c.days) << c.name;
    }
}

TEST(RestRangeSelection, SavesOnlyOneToFifteenDays)
{
    // Both ends count, so 1 to 15 March is exactly the limit of 15 and one more day is refused. A
    // range without an end cannot be saved either.
    RangeSelection fifteen{march(1), march(15)};
    RangeSelection sixteen{march(1), march(16)};
    RangeSelection half{march(1), {}};
    EXPECT_TRUE(fifteen.canSave());
    EXPECT_FALSE(sixteen.canSave());
    EXPECT_FALSE(half.canSave());
    // The text is still given for a length that cannot be saved, and one day takes the singular.
    EXPECT_EQ(durationText(16), "Duration: 16 days");
    EXPECT_EQ(durationText(1), "Duration: 1 day");
}

TEST(RestCalendar, FirstMatchingRowDecidesTheLook)
{
    const QList<CyclePeriod> stored = {period(march(2), march(6))};
    struct Case {
        const char* name;
        QDate day;
        RangeSelection range;
        QDate today;
        DayLook look;
    };
    // Today lies inside the stored period of 2 to 6 March, so the rows can show which look wins
    // when several apply to one day.
    const QDate today = march(4);
    // The order the rows pin down is: other month, range end, today, inside the range, stored. The
    // limit is 365 days either way and includes the 365th: from 4 March 2026, 4 March 2027 can be
    // chosen and 5 March 2027 cannot.
    const Case cases[] = {
        {"another month's day is blank even inside a period", QDate(2026, 2, 28), {}, today, DayLook::otherMonth},
        {"a range end wins over today", today, {today, march(9)}, today, DayLook::rangeEnd},
        {"today inside a stored period", today, {}, today, DayLook::today},
        {"inside the chosen range wins over stored", march(5), {march(3), march(9)}, today, DayLook::inRange},
        {"a stored day", march(6), {}, today, DayLook::stored},
        {"the day after a period", march(7), {}, today, DayLook::plain},
        {"366 days ahead is disabled", QDate(2027, 3, 5), {}, QDate(2026, 3, 4), DayLook::disabled},
        {"365 days ahead can be chosen", QDate(2027, 3, 4), {}, QDate(2026, 3, 4), DayLook::plain},
        {"365 days back can be chosen", QDate(2025, 3, 4), {}, QDate(2026, 3, 4), DayLook::plain},
        {"366 days back is disabled", QDate(2025, 3, 3), {}, QDate(2026, 3, 4), DayLook::disabled},
    };
    for (const Case& c : cases) {
        // The month on show is normally the day's own. A February day is paired with March
        // instead, which makes it a day of another month.
        DayContext context{c.day, c.day.month() == 2 ? march(1) : QDate(c.day.year(), c.day.month(), 1), c.today, c.range, stored};
        EXPECT_EQ(dayLook(context), c.look) << c.name;
    }
}

TEST(RestCalendar, StoredDaysAreReadInTheirOwnZone)
{
    // Stored by the page as UTC midnights; an older local value still counts by its own date.
    CyclePeriod local;
    // 23:30 on 6 September in Santiago is already 7 September in UTC. Converting before taking the
    // date would drop 6 September from the period, which the second check below would catch.
    local.startDate = QDateTime(QDate(2025, 9, 6), QTime(23, 30), QTimeZone("America/Santiago"));
    local.endDate = QDateTime(QDate(2025, 9, 8), QTime(0, 0), QTimeZone::utc());
    EXPECT_FALSE(isStoredDay({local}, QDate(2025, 9, 5)));
    EXPECT_TRUE(isStoredDay({local}, QDate(2025, 9, 6)));
    EXPECT_TRUE(isStoredDay({local}, QDate(2025, 9, 7)));
    EXPECT_TRUE(isStoredDay({local}, QDate(2025, 9, 8)));
}

TEST(RestActivePeriod, DayNumberAndBar)
{
    // The first day is number 1, not 0, and the bar is day number over length: 1 / 5 = 0.2 on 4
    // March and 5 / 5 = 1.0 on the last day.
    const CyclePeriod five = period(march(4), march(8));
    EXPECT_EQ(activeDayNumber(five, march(4)), 1);
    EXPECT_DOUBLE_EQ(activeProgress(five, march(4)), 0.2);
    EXPECT_EQ(activeDayNumber(five, march(8)), 5);
    EXPECT_DOUBLE_EQ(activeProgress(five, march(8)), 1.0);
    // Day before month, with no leading zeros.
    EXPECT_EQ(dayText(five.startDate), "4/3/2026");
}

TEST(RestAdjustDialog, OffsetTextsSpansAndApply)
{
    struct Case {
        int offset;
        const char* text;
        int span;
        bool apply;
        const char* duration;
    };
    // A 14-day period: 13 days from start to end.
    const CyclePeriod fourteen = period(march(1), march(14));
    const char* before = "The end would come before the start";
    // The span is 13 plus the offset and the duration is one more than the span. Offset 2 gives
    // span 15 and 16 days, over the limit; offset -13 gives span 0 and 1 day, still allowed;
    // offset -14 gives span -1, so the text changes to the warning.
    const Case cases[] = {
        {0, "+0 days", 13, true, "Duration: 14 days (max 15)"}, {1, "+1 day", 14, true, "Duration: 15 days (max 15)"},
        {2, "+2 days", 15, false, "Duration: 16 days (max 15)"}, {-1, "-1 day", 12, true, "Duration: 13 days (max 15)"},
        {-3, "-3 days", 10, true, "Duration: 11 days (max 15)"},
        // The end on the start: one day.
        {-13, "-13 days", 0, true, "Duration: 1 day (max 15)"},
        // An end before the start has no duration and cannot be applied, however near or far.
        {-14, "-14 days", -1, false, before}, {-20, "-20 days", -7, false, before},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offsetText(c.offset), c.text);
        EXPECT_EQ(adjustedSpanDays(fourteen, c.offset), c.span) << c.offset;
        EXPECT_EQ(canApplyAdjustment(fourteen, c.offset), c.apply) << c.offset;
        EXPECT_EQ(adjustedDurationText(fourteen, c.offset), c.duration) << c.offset;
    }
    // The walk's case: six days off a five-day period.
    const CyclePeriod five = period(march(1), march(5));
    EXPECT_EQ(adjustedDurationText(five, -6), before);
    EXPECT_FALSE(canApplyAdjustment(five, -6));
    EXPECT_EQ(dayText(adjustedEnd(fourteen, 1)), "15/3/2026");
}

TEST(MilestoneRules, LargestMilestoneReached)
{
    // The result is the largest milestone not above the count: 45 gives 30 and 364 gives 300.
    // Below 3 there is none, and above 1000 it stays at 1000.
    const std::pair<int, std::optional<int>> cases[] = {
        {0, std::nullopt}, {2, std::nullopt}, {3, 3}, {6, 3}, {45, 30}, {364, 300}, {400, 365}, {999, 730}, {1000, 1000}, {5000, 1000},
    };
    for (const auto& [days, milestone] : cases)
        EXPECT_EQ(Milestones::milestoneForDays(days), milestone) << days;
}

TEST(MilestoneRules, TiersAndFallback)
{
    EXPECT_EQ(Milestones::tierFor(3).title, "First Steps");
    EXPECT_EQ(Milestones::tierFor(30).title, "A Month, Mashallah");
    EXPECT_EQ(Milestones::tierFor(30).arabic, QString::fromUtf8("شَهْر مُبَارَك"));
    EXPECT_EQ(Milestones::tierFor(1000).sky[2], QColor(0xD4, 0xAF, 0x37));
    // 42 is not a milestone, so it gets the fallback tier. The loop below then proves that no real
    // milestone falls through to it.
    EXPECT_EQ(Milestones::tierFor(42).title, "A Beautiful Start");
    EXPECT_EQ(Milestones::tierFor(42).arabic, QString::fromUtf8("بِدَايَة طَيِّبَة"));
    for (int milestone : Milestones::all)
        EXPECT_NE(Milestones::tierFor(milestone).title, "A Beautiful Start") << milestone;
}

TEST(MilestoneRules, StarsComeFromTheFixedSequence)
{
    // On a 1000 by 1000 area a coordinate reads as thousandths of the side, so the bound of 800
    // keeps the stars in the upper four fifths.
    const QList<Milestones::Star> stars = Milestones::stars(QSizeF(1000, 1000));
    ASSERT_EQ(stars.size(), Milestones::starCount);
    // The first dot; a 32-bit product would already differ here.
    EXPECT_NEAR(stars[0].centre.x(), 763.428, 0.001);
    EXPECT_NEAR(stars[0].centre.y(), 1000 * 0.437050, 0.001);
    EXPECT_NEAR(stars[0].radius, 0.777721, 1e-6);
    EXPECT_NEAR(stars[0].opacity, 0.203426, 1e-6);
    for (const Milestones::Star& star : stars) {
        EXPECT_LE(star.centre.y(), 800);
        EXPECT_GE(star.radius, 0.4);
        EXPECT_LE(star.opacity, 0.7);
    }
    // A second call must give the same sky, or the stars would jump between paints. Index 39 needs
    // at least 40 stars.
    EXPECT_EQ(Milestones::stars(QSizeF(1000, 1000))[39].centre, stars[39].centre);
}

TEST(StreakSettingsRules, ExplanationsAndToastsByLevel)
{
    EXPECT_TRUE(StreakSettingsTexts::strictnessExplanation("flexible").startsWith("You'll see warnings"));
    EXPECT_TRUE(StreakSettingsTexts::strictnessExplanation("strict").startsWith("Prayers can only be marked during their designated time windows (e.g."));
    // An unknown level falls back to the strict sentence without its example, and further down to
    // a neutral toast.
    EXPECT_EQ(StreakSettingsTexts::strictnessExplanation("weird"), "Prayers can only be marked during their designated time windows.");
    EXPECT_EQ(StreakSettingsTexts::strictnessToast("flexible"), "Flexible mode - warnings shown but marking allowed");
    EXPECT_EQ(StreakSettingsTexts::strictnessToast("strict"), "Strict mode - prayers only within time windows");
    EXPECT_EQ(StreakSettingsTexts::strictnessToast("weird"), "Prayer time strictness updated");

    // Cycle tracking switched on is not enough: with the other values at their defaults, both
    // cycle parts stay hidden.
    StreakSettingsValues male;
    male.cycleTracking = true;
    EXPECT_FALSE(male.showsCycleSection());
    EXPECT_FALSE(male.showsCycleManagement());
    // Turning streak tracking off hides the strictness choice but leaves the warnings section.
    StreakSettingsValues off;
    off.streakTracking = false;
    EXPECT_TRUE(off.showsWarnings());
    EXPECT_FALSE(off.showsStrictness());
}

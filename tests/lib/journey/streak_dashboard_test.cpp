/*
 * Checks the thirty-day prayer figures and the streak dashboard that shows them, from bare
 * arithmetic up to the visible widgets. The figures tests pass marks and rest-day keys straight to
 * collect, with no screen or clock. The dashboard tests arrange a fake data source first, then
 * open a screen or build a view model on it, because the first load starts at once and reads
 * whatever the fake holds. Gates in the fake hold a load open, so loading and overtaking loads can
 * be observed. The controlled clock decides which day is today and when the periodic reload is
 * due.
 */
#include "app/phone_routes.h"
#include "data/services/refresh_service.h"
#include "engine/navigator.h"
#include "platform/haptics/haptics.h"
#include "ui/core/widgets/shimmer_placeholder.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/view_models/journey_figures.h"
#include "ui/features/journey/views/streak_dashboard_screen.h"
#include "utils/day_key.h"

#include "lib/journey/journey_doubles.h"
#include "lib/journey/journey_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace journeytest;

namespace {

// Sunday 15 March 2026, evening in London.
const QDateTime kDashboardNow(QDate(2026, 3, 15), QTime(20, 0), london);

// A fully marked day counts as 5, so thirty of them make the 150 marks that stand for 100 %.
QMap<QString, bool> allFive()
{
    QMap<QString, bool> marks;
    for (const QString& prayer : PrayerNames::dailyList())
        marks[prayer] = true;
    return marks;
}

// Prayers that are not listed stay absent from the map instead of being stored as false. The
// "false flags" case below covers a stored false, which has to count the same as an absent entry.
QMap<QString, bool> only(std::initializer_list<const char*> prayers)
{
    QMap<QString, bool> marks;
    for (const char* prayer : prayers)
        marks[prayer] = true;
    return marks;
}

} // namespace

TEST(JourneyFiguresTest, WindowFigures)
{
    const QDate today(2026, 3, 15); // a Sunday
    // Offsets count days back from today, the same numbering the marks callback receives, so {1}
    // means 14 March here.
    auto restKeysOf = [&](std::initializer_list<int> offsets) {
        QSet<QString> keys;
        for (int n : offsets)
            keys.insert(dayKey(today.addDays(-n)));
        return keys;
    };
    // Offsets 0 to 29 cover the whole window including today, which leaves no counted day at all.
    QSet<QString> everyDay;
    for (int n = 0; n < 30; ++n)
        everyDay.insert(dayKey(today.addDays(-n)));
    struct Case {
        const char* name;
        // Receives the number of days before today, 0 being today itself.
        std::function<QMap<QString, bool>(int)> marks;
        QSet<QString> rest;
        int percent;
        // Empty when nothing is marked. On equal counts the earlier prayer of the day wins, and
        // the same holds for the weakest, so a fully marked window names Fajr for both.
        std::optional<QString> strongest;
        std::optional<QString> weakest;
        bool pattern;
    };
    // The percentage divides the marks by five per day that is not a rest day. Marks made on rest
    // days still count on top: 150 marks over 28 counted days would be 150 / 140 = 107 %, hence
    // the cap at 100. With thirty rest days there is nothing to divide by and the result is 0,
    // although Fajr still leads with 3 marks. One Isha a day gives 30 / 150 = 20 %.
    const Case cases[] = {
        {"no marks", [](int) { return QMap<QString, bool>{}; }, {}, 0, std::nullopt, std::nullopt, false},
        {"150 marks", [](int) { return allFive(); }, {}, 100, "Fajr", "Fajr", true},
        // 20 full days = 100 marks over 28 counted days: 100 / 140 = 71.4 %.
        {"100 marks, 2 rest days", [](int n) { return n < 20 ? allFive() : QMap<QString, bool>{}; }, restKeysOf({25, 26}), 71,
         "Fajr", "Fajr", true},
        {"all 30 days rest", [](int n) { return n < 3 ? only({"Fajr"}) : QMap<QString, bool>{}; }, everyDay, 0, "Fajr", "Dhuhr", false},
        {"marks on rest days stop at 100", [](int) { return allFive(); }, restKeysOf({1, 2}), 100, "Fajr", "Fajr", true},
        {"false flags count as unmarked", [](int) { return QMap<QString, bool>{{"Fajr", false}, {"Isha", true}}; }, {}, 20, "Isha", "Fajr", true},
    };
    for (const Case& c : cases) {
        const JourneyFigures figures = JourneyFigures::collect(today, c.rest, c.marks);
        EXPECT_EQ(figures.completion30Percent(), c.percent) << c.name;
        EXPECT_EQ(figures.strongestPrayer(), c.strongest) << c.name;
        EXPECT_EQ(figures.weakestPrayer(), c.weakest) << c.name;
        EXPECT_EQ(figures.hasWeekdayPattern(), c.pattern) << c.name;
    }
    // Five marks on every day must average exactly 5 for each weekday, whether it falls four or
    // five times in the window.
    const JourneyFigures full = JourneyFigures::collect(today, {}, [](int) { return allFive(); });
    for (double average : full.weekdayAverages)
        EXPECT_DOUBLE_EQ(average, 5.0);
    EXPECT_DOUBLE_EQ(full.prayerFraction("Asr"), 1.0);
    EXPECT_EQ(full.anchorSentence(), std::nullopt) << "equal counts: no anchor";

    // Three Fajr marks with no counted day: the divisor is raised from 0 to 1, so the fraction is
    // 3 / 1 and goes past 1.0. Dhuhr is named as weakest because it is the first of the four
    // prayers that have no marks.
    const JourneyFigures rested = JourneyFigures::collect(today, everyDay, [](int n) { return n < 3 ? only({"Fajr"}) : QMap<QString, bool>{}; });
    EXPECT_EQ(rested.restDaysInWindow, 30);
    EXPECT_DOUBLE_EQ(rested.prayerFraction("Fajr"), 3.0) << "divided by 1: a full bar";
    EXPECT_EQ(rested.anchorSentence(), "Fajr is your anchor - give Dhuhr a little care.");
    EXPECT_EQ(rested.restLine(), "30 rest days protected in this window");
    // A single rest day takes the singular form of the line.
    EXPECT_EQ(JourneyFigures::collect(today, restKeysOf({4}), [](int) { return QMap<QString, bool>{}; }).restLine(),
              "1 rest day protected in this window");
}

TEST(JourneyFiguresTest, WeekdaysLeaveOutTodayAndRestDaysAndTiesGoToTheEarlierDay)
{
    const QDate today(2026, 3, 15); // Sunday
    // Marks only on Mondays and Wednesdays, two prayers each: a tie, Monday first.
    const JourneyFigures tie = JourneyFigures::collect(today, {}, [&](int n) {
        // QDate numbers the weekdays from Monday as 1 to Sunday as 7, while weekdayAverages starts
        // with Monday at index 0. Monday is therefore 1 here and index 0 below, Wednesday 3 and
        // index 2.
        const int weekday = today.addDays(-n).dayOfWeek();
        return weekday == 1 || weekday == 3 ? only({"Fajr", "Asr"}) : QMap<QString, bool>{};
    });
    EXPECT_EQ(tie.bestWeekday(), 0);
    EXPECT_EQ(tie.strongestDaysSentence(), "Mondays are your strongest days.");
    EXPECT_DOUBLE_EQ(tie.weekdayAverages[0], 2.0);
    EXPECT_DOUBLE_EQ(tie.weekdayAverages[2], 2.0);

    // Today's marks never enter the averages.
    const JourneyFigures onlyToday = JourneyFigures::collect(today, {}, [](int n) { return n == 0 ? allFive() : QMap<QString, bool>{}; });
    EXPECT_FALSE(onlyToday.hasWeekdayPattern());
    // The count per prayer does include today, unlike the weekday averages, so the single Fajr
    // shows up here.
    EXPECT_EQ(onlyToday.countOf("Fajr"), 1);

    // A weekday whose counted days are all rest days averages 0.
    QSet<QString> saturdays;
    // Today is a Sunday, so the Saturdays lie 1, 8, 15, 22 and 29 days back. All five have to be
    // rest days to leave that weekday without a divisor.
    for (int n = 0; n < 30; ++n)
        if (today.addDays(-n).dayOfWeek() == 6)
            saturdays.insert(dayKey(today.addDays(-n)));
    const JourneyFigures restedSaturdays = JourneyFigures::collect(today, saturdays, [](int) { return allFive(); });
    // Index 5 is Saturday and index 6 is Sunday. The earlier Sundays keep their full average, so
    // resting one weekday does not lower another.
    EXPECT_DOUBLE_EQ(restedSaturdays.weekdayAverages[5], 0.0);
    EXPECT_DOUBLE_EQ(restedSaturdays.weekdayAverages[6], 5.0);
}

// Opens the dashboard in a phone-sized navigator at a fixed time. A test sets up the fake before
// calling open(), since the screen begins its first load while it is being opened.
class JourneyDashboard : public testing::Test {
protected:
    // The route added in open() captures this fixture, so the shared route table is reset before
    // the fixture is destroyed.
    void TearDown() override { PhoneRoutes::resetForTesting(); }
    StreakDashboardScreen* open(bool settle = true)
    {
        theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(420, 1500));
        PhoneRoutes::resetForTesting();
        PhoneRoutes::add("TasbihScreen", [this](const QVariant&) {
            pushed.append("TasbihScreen");
            return new QWidget;
        });
        auto* screen = new StreakDashboardScreen(fake->sources(fake), haptics);
        navigator.push(Route::page(screen, {"StreakDashboardScreen", {}}));
        if (settle)
            settlePage();
        return screen;
    }
    // Finds a figure by its label and returns an empty list when the entry is absent or hidden, so
    // comparing with an empty list asserts that the figure is not on view.
    QStringList stat(QWidget* screen, const char* label)
    {
        QWidget* entry = screen->findChild<QWidget*>(QStringLiteral("journeyStat_") + label);
        return entry && entry->isVisibleTo(screen) ? visibleTexts(entry, "journeyStatValue") : QStringList{};
    }
    bool shows(QWidget* screen, const char* name)
    {
        QWidget* widget = screen->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(screen);
    }

    // Declared first so that the test clock and stores exist before the members below and are
    // destroyed after them.
    JourneyWorld world{kDashboardNow};
    std::shared_ptr<FakeJourney> fake = std::make_shared<FakeJourney>();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    Navigator navigator;
    std::unique_ptr<ThemeProvider> theme;
    QStringList pushed;
};

TEST_F(JourneyDashboard, FirstLoadShowsTheNightSkyAndZeroes)
{
    // The gate has to be queued before open(), otherwise the first load would run to its end while
    // the page settles and the placeholder would never be seen.
    fake->gates.push_back(std::make_shared<Completer<void>>());
    auto gate = fake->gates.front();
    StreakDashboardScreen* screen = open();
    // The load is still waiting although the page has settled, so the zeroes below are the values
    // shown before any data arrives.
    EXPECT_EQ(screen->currentBody(), screen->placeholder());
    EXPECT_EQ(screen->viewModel()->sky(), StreakDashboardViewModel::Sky::night);
    EXPECT_EQ(visibleTexts(screen, "journeyStreakNumber"), QStringList{"0"});
    EXPECT_EQ(visibleTexts(screen, "journeyStreakUnit"), QStringList{"days"});
    EXPECT_EQ(stat(screen, "Best"), QStringList{"0"});
    EXPECT_EQ(stat(screen, "Today"), QStringList{"0/5"});
    EXPECT_EQ(stat(screen, "30 days"), QStringList{"0%"});
    EXPECT_FALSE(shows(screen, "journeyFlame"));
    gate->complete();
    settlePage();
    EXPECT_EQ(screen->currentBody(), screen->cardsBody());
}

TEST_F(JourneyDashboard, HeroByTheDaysState)
{
    // Each case describes the fake's state and what the top of the screen must show for it. The
    // stats list is compared as a whole, so an extra label or a different order fails too.
    struct Case {
        const char* name;
        std::function<void(FakeJourney&)> arrange;
        StreakDashboardViewModel::Sky sky;
        QString number, unit;
        bool flame, pill;
        QStringList stats; // labels shown
        QStringList resumes;
    };
    // A rest day takes precedence over the streak: a run of 12 keeps its number but loses the
    // flame and gains the pill. With a known period, Resumes takes the place of Today and 30 days,
    // and its end date of 9 March reads "9/3", day first. Only a run of 1 uses "day"; 0 and 12 use
    // "days".
    const Case cases[] = {
        {"streak 1", [](FakeJourney& f) { f.streak.currentStreak = 1; f.streak.longestStreak = 4; },
         StreakDashboardViewModel::Sky::warm, "1", "day", true, false, {"Best", "Today", "30 days"}, {}},
        {"rest day with a period ending 9 March",
         [](FakeJourney& f) {
             f.streak.currentStreak = 12;
             f.frozen = true;
             f.active = restDays(QDate(2026, 3, 2), QDate(2026, 3, 9));
         },
         StreakDashboardViewModel::Sky::rest, "12", "days", false, true, {"Best", "Resumes"}, {"9/3"}},
        {"rest day without a period", [](FakeJourney& f) { f.frozen = true; },
         StreakDashboardViewModel::Sky::rest, "0", "days", false, true, {"Best", "Today", "30 days"}, {}},
        {"a run of 0", [](FakeJourney&) {}, StreakDashboardViewModel::Sky::night, "0", "days", false, false,
         {"Best", "Today", "30 days"}, {}},
    };
    for (const Case& c : cases) {
        // A new fake and a new navigator for each case keep the state of one from leaking into the
        // next.
        fake = std::make_shared<FakeJourney>();
        c.arrange(*fake);
        Navigator page;
        theme = showPhoneNavigator(page, kLightAndDarkLooks[0], QSize(420, 1500));
        auto* screen = new StreakDashboardScreen(fake->sources(fake), haptics);
        page.push(Route::page(screen));
        settlePage();
        EXPECT_EQ(screen->viewModel()->sky(), c.sky) << c.name;
        EXPECT_EQ(visibleTexts(screen, "journeyStreakNumber"), QStringList{c.number}) << c.name;
        EXPECT_EQ(visibleTexts(screen, "journeyStreakUnit"), QStringList{c.unit}) << c.name;
        EXPECT_EQ(shows(screen, "journeyFlame"), c.flame) << c.name;
        EXPECT_EQ(shows(screen, "journeyRestPill"), c.pill) << c.name;
        EXPECT_EQ(visibleTexts(screen, "journeyStatLabel"), c.stats) << c.name;
        EXPECT_EQ(stat(screen, "Resumes"), c.resumes) << c.name;
    }
}

TEST_F(JourneyDashboard, CardsFromTheFigures)
{
    fake->markAll(19); // today and 19 days before: 100 marks
    fake->streak.currentStreak = 20;
    // These dates lie 23 and 24 days back, outside the twenty marked days, so the window has 28
    // counted days and 100 / 140 gives the 71 % below.
    fake->restDates = {QDate(2026, 2, 20).startOfDay(london), QDate(2026, 2, 19).startOfDay(london)};
    StreakDashboardScreen* screen = open();
    EXPECT_EQ(stat(screen, "Today"), QStringList{"5/5"});
    EXPECT_EQ(stat(screen, "30 days"), QStringList{"71%"});
    EXPECT_EQ(visibleTexts(screen, "rhythmCount_Fajr"), QStringList{"20"});
    EXPECT_EQ(visibleTexts(screen, "restLine"), QStringList{"2 rest days protected in this window"});
    // All five prayers have twenty marks, so none stands out as an anchor and the sentence is left
    // out.
    EXPECT_TRUE(visibleTexts(screen, "anchorSentence").isEmpty());
    EXPECT_EQ(visibleTexts(screen, "dhikrCount"), QStringList{"4/10"});
    EXPECT_EQ(visibleTexts(screen, "achievementsCount"), QStringList{"3 of 54 unlocked"});

    screen->findChild<QWidget*>("dhikrRow");
    dynamic_cast<TapArea*>(screen->findChild<QWidget*>("dhikrRow"))->tap();
    settlePage();
    // The list grows only when the registered builder runs, so one entry proves that one tap built
    // the page once.
    EXPECT_EQ(pushed, QStringList{"TasbihScreen"});
    EXPECT_EQ(navigator.currentRoute()->name(), "TasbihScreen");
    navigator.pop();
    settlePage();
    // No achievements page in this window yet: its placeholder opens.
    dynamic_cast<TapArea*>(screen->findChild<QWidget*>("journeyAchievementsCard"))->tap();
    settlePage();
    EXPECT_EQ(navigator.currentRoute()->name(), "AchievementsScreen");
}

TEST_F(JourneyDashboard, NoMarksNoDhikrAndTrackingOff)
{
    fake->dhikr = {0, 0};
    fake->cycleTracking = false;
    // Yesterday is stored as a rest day on purpose: with tracking off it must be neither read nor
    // shown.
    fake->restDates = {QDate(2026, 3, 14).startOfDay(london)};
    StreakDashboardScreen* screen = open();
    EXPECT_FALSE(shows(screen, "dhikrRow"));
    EXPECT_EQ(fake->cycleDateReads, 0) << "rest days only count while tracking is on";
    EXPECT_TRUE(visibleTexts(screen, "restLine").isEmpty());
    EXPECT_TRUE(visibleTexts(screen, "strongestDays").isEmpty());
    // With no marks the seven weekday bars keep a height of 6 instead of vanishing.
    EXPECT_EQ(screen->weekdayBarHeights(), QList<double>(7, 6.0));
}

TEST_F(JourneyDashboard, TheWindowWalksCalendarDays)
{
    struct Case {
        const char* name;
        QDateTime now;
        QTimeZone zone;
    };
    // Both windows contain a clock change: London moves forward on 29 March 2026, and in Santiago
    // 7 September 2025 starts at 01:00. Stepping back by 24 hours, or relying on midnight to
    // exist, could skip or repeat a date.
    const Case cases[] = {
        {"London over the spring change", QDateTime(QDate(2026, 4, 10), QTime(9, 0), london), london},
        {"Santiago over a missing midnight", QDateTime(QDate(2025, 9, 20), QTime(9, 0), santiago), santiago},
    };
    for (const Case& c : cases) {
        world.clock.setZone(c.zone);
        world.clock.setNow(c.now);
        fake = std::make_shared<FakeJourney>();
        StreakDashboardViewModel model(fake->sources(fake));
        todaytest::finish(model.load());
        // The load asks for the 29 days before today, so today's key is added by hand to reach
        // thirty. A repeated date would leave fewer than 30 keys.
        QSet<QString> keys{dayKey(AppClock::today())};
        for (const QDateTime& day : fake->askedDays) {
            ASSERT_TRUE(day.isValid()) << c.name;
            keys.insert(dayKey(day.date()));
        }
        EXPECT_EQ(fake->askedDays.size(), 29) << c.name;
        EXPECT_EQ(keys.size(), 30) << c.name;
        EXPECT_FALSE(keys.contains(QString())) << c.name;
    }
}

TEST_F(JourneyDashboard, AnOlderLoadNeverReplacesNewerFigures)
{
    auto older = std::make_shared<Completer<void>>();
    auto newer = std::make_shared<Completer<void>>();
    // Gates are taken in the order the loads begin, so the first load waits on older and the
    // second on newer.
    fake->gates = {older, newer};
    StreakDashboardViewModel model(fake->sources(fake));
    fake->streak.currentStreak = 3;
    auto first = model.load();
    fake->streak.currentStreak = 4;
    auto second = model.load();
    // The second load finishes while the first is still waiting, which puts the results in the
    // reverse order of the requests.
    newer->complete();
    todaytest::finish(std::move(second));
    EXPECT_EQ(model.streakNumber(), 4);
    // The first load, begun with a run of 3, now ends last and must leave the 4 in place.
    older->complete();
    todaytest::finish(std::move(first));
    EXPECT_EQ(model.streakNumber(), 4);
}

TEST_F(JourneyDashboard, AFailedFirstLoadOffersTryAgainAndLaterFailuresKeepTheFigures)
{
    fake->failing = true;
    StreakDashboardScreen* screen = open();
    ASSERT_EQ(screen->currentBody(), screen->errorBody());
    EXPECT_EQ(visibleTexts(screen, "journeyErrorText"), QStringList{"Could not load your journey."});
    fake->failing = false;
    fake->streak.currentStreak = 6;
    // The button is found by its accessible name, so the test also relies on that name being set
    // for screen readers.
    for (QWidget* widget : screen->errorBody()->findChildren<QWidget*>())
        if (widget->accessibleName() == "Try again")
            QTest::mouseClick(widget, Qt::LeftButton);
    settlePage();
    ASSERT_EQ(screen->currentBody(), screen->cardsBody());
    EXPECT_EQ(visibleTexts(screen, "journeyStreakNumber"), QStringList{"6"});
    // Once cards have been shown, a failed load must leave them and their numbers standing instead
    // of switching to the error body.
    fake->failing = true;
    todaytest::finish(screen->viewModel()->load());
    settlePage();
    EXPECT_EQ(screen->currentBody(), screen->cardsBody());
    EXPECT_EQ(visibleTexts(screen, "journeyStreakNumber"), QStringList{"6"});
}

TEST_F(JourneyDashboard, ReloadsEveryThirtySecondsOnTopicAndKeysUntilClosed)
{
    StreakDashboardScreen* screen = open();
    EXPECT_EQ(fake->loadsBegun, 1);
    // One second short of the period nothing may start; the next second completes the thirty.
    world.clock.advanceSeconds(29);
    settlePage();
    EXPECT_EQ(fake->loadsBegun, 1);
    world.clock.advanceSeconds(1);
    settlePage();
    EXPECT_EQ(fake->loadsBegun, 2);
    world.clock.advanceSeconds(30);
    settlePage();
    EXPECT_EQ(fake->loadsBegun, 3);

    RefreshService::instance().triggerRefresh(RefreshTopics::streakDashboard);
    settlePage();
    EXPECT_EQ(fake->loadsBegun, 4);

    screen->setFocus();
    // The two key presses come before any settling, yet each starts its own load, taking the count
    // from 4 to 6.
    QTest::keyClick(screen, Qt::Key_F5);
    QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
    settlePage();
    EXPECT_EQ(fake->loadsBegun, 6);
    // Only the two key presses give haptic feedback; the timed and topic reloads before them added
    // nothing to this list.
    EXPECT_EQ(haptics->kinds, (QList<HapticKind>{HapticKind::lightImpact, HapticKind::lightImpact}));

    navigator.pop();
    settlePage();
    // Ninety seconds would be three more periods, and the topic is triggered as well, so a
    // surviving timer or subscription would raise the count.
    world.clock.advanceSeconds(90);
    RefreshService::instance().triggerRefresh(RefreshTopics::streakDashboard);
    settlePage();
    EXPECT_EQ(fake->loadsBegun, 6) << "nothing runs once the screen is gone";
}

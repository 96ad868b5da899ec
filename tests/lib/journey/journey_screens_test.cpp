/*
 * Draws the journey pages in light and dark looks and saves a screenshot of each state. Each shot
 * builds a fresh world with a fixed clock and a phone-sized navigator, arranges preferences, rest
 * periods or a fake dashboard, pushes the page and lets it settle before saving. Besides checking
 * that a picture was written, some tests check what is on the page: the colour of the delete
 * button, and cut labels or unreachable controls at the largest text size.
 */
#include "engine/navigator.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/views/achievements_screen.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/features/journey/views/cycle_management_screen.h"
#include "ui/features/journey/views/streak_dashboard_screen.h"
#include "ui/features/journey/views/milestone_celebration.h"
#include "ui/features/journey/views/streak_settings_screen.h"
#include "ui/features/journey/view_models/milestones.h"

#include "lib/journey/journey_doubles.h"
#include "lib/journey/journey_test_support.h"
#include "lib/text_size.h"
#include "support/screenshot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace journeytest;

namespace {

// The dates in the tests are chosen around this day, so moving it changes which periods are active
// and which days are past.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), london);

void shoot(Navigator& navigator, const QString& name, const Look& look)
{
    // Settles first, so pending loads and layout are done before the picture is taken. QFileInfo
    // gives size 0 for a missing file, so the check catches both a failed save and an empty one.
    // The look's label ends the name and keeps the light and dark shots apart.
    settlePage();
    EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name + QStringLiteral("_") + QString::fromLatin1(look.label))).size(), 0);
}

} // namespace

TEST(JourneyScreens, RestPeriods)
{
    for (const Look& look : kLightAndDarkLooks) {
        {
            // Declared before the navigator, so it is destroyed after it: the pages go while the
            // registry, the preferences and the clock they use still exist. The other tests keep
            // the same order.
            JourneyWorld world(kNow);
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 900));
            navigator.push(Route::page(new CycleManagementScreen, {"CycleManagementScreen", {}}));
            shoot(navigator, "rest_periods_empty", look);
        }
        {
            JourneyWorld world(kNow);
            // 8 to 13 March contains the fixed day, 10 March, so this period is the active one.
            // The February period is already over.
            world.addRestDays(QDate(2026, 3, 8), QDate(2026, 3, 13));
            world.addRestDays(QDate(2026, 2, 10), QDate(2026, 2, 15));
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 1250));
            auto* screen = new CycleManagementScreen;
            navigator.push(Route::page(screen, {"CycleManagementScreen", {}}));
            settlePage();
            shoot(navigator, "rest_periods_active", look);
            // The result is held in a variable while the dialog is on screen; popping the route
            // with 0 ends the dialog before the next one is opened.
            auto adjusting = screen->_adjustCurrentCycle();
            settlePage();
            shoot(navigator, "rest_periods_adjust", look);
            navigator.pop(0);
            settlePage();
            // Deleting is confirmed with "Delete" in the danger colour.
            auto deleting = screen->_deleteCycle(0);
            settlePage();
            // The confirmation is looked up under the navigator after settling, since it exists
            // only once the delete call has opened it.
            AppDialog* dialog = navigator.findChild<AppDialog*>();
            ASSERT_NE(dialog, nullptr);
            AppButton* remove = nullptr;
            // The dialog may hold several buttons, so the one wanted is picked by its label.
            for (AppButton* button : dialog->findChildren<AppButton*>())
                if (button->label() == "Delete")
                    remove = button;
            ASSERT_NE(remove, nullptr);
            const AppThemeColors colors = ThemeProvider::of(remove)->colors();
            // Hue runs from 0 to 1, so 0.03 is about 11 degrees. Only the hue is compared, which
            // leaves the theme free to lighten or darken the red for the contrast checked next.
            EXPECT_NEAR(remove->currentColors().content.hslHueF(), colors.error.hslHueF(), 0.03) << look.label;
            EXPECT_GE(ColorUtils::contrast(remove->currentColors().content, colors.backgroundCard), 4.5) << look.label;
            shoot(navigator, "rest_periods_delete", look);
            // Ends the dialog with false instead of pressing Delete, once the picture is saved.
            dialog->finish(false);
            settlePage();
        }
        {
            JourneyWorld world(kNow);
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 1100));
            auto* screen = new CycleManagementScreen;
            navigator.push(Route::page(screen, {"CycleManagementScreen", {}}));
            settlePage();
            // 14 to 29 March counts both ends, so it is 16 days: one more than can be saved.
            screen->tapDay(QDate(2026, 3, 14));
            screen->tapDay(QDate(2026, 3, 29));
            shoot(navigator, "rest_periods_range_16", look);
        }
    }
}

TEST(JourneyScreens, StreakSettings)
{
    for (const Look& look : kLightAndDarkLooks) {
        struct Shot {
            const char* name;
            std::function<void(Preferences&)> store;
        };
        const Shot shots[] = {
            {"streak_settings_first_visit", [](Preferences&) {}},
            {"streak_settings_female_cycle_on",
             [](Preferences& prefs) {
                 prefs.setString("user_gender", "female");
                 prefs.setBool("cycle_tracking_enabled", true);
                 prefs.setString("prayer_time_strictness", "strict");
             }},
            {"streak_settings_tracking_off",
             [](Preferences& prefs) {
                 prefs.setBool("streak_tracking_enabled", false);
                 prefs.setBool("notif_qadha_10m_enabled", false);
             }},
        };
        for (const Shot& shot : shots) {
            // The preferences are written after the world has made its own store and before the
            // screen is built, so the screen opens on them. The first-visit case writes nothing
            // and shows the defaults.
            JourneyWorld world(kNow);
            shot.store(*world.prefs);
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 900));
            navigator.push(Route::page(new StreakSettingsScreen({[] {}, [] {}}), {"StreakSettingsScreen", {}}));
            shoot(navigator, shot.name, look);
        }
    }
}

TEST(JourneyScreens, Milestones)
{
    for (const Look& look : kLightAndDarkLooks) {
        for (int days : {3, 30, 1000}) {
            JourneyWorld world(kNow);
            // The record that a celebration was shown is shared by the whole run. Without this
            // reset only the first of the six pictures would have a dialog.
            MilestoneCelebration::resetForTesting();
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 900));
            auto* page = new QWidget;
            // The page is the component's parent and deletes it, so no pointer is kept.
            new MilestoneCelebration([days]() -> QCoro::Task<int> { co_return days; }, page);
            navigator.push(Route::page(page));
            // The dialog waits for this delay on the fake clock; the settling inside `shoot` then
            // lets it open.
            world.clock.advanceMs(Milestones::delayMs);
            shoot(navigator, QStringLiteral("milestone_%1").arg(days), look);
            // Leaves the shared record clear for whichever test runs next.
            MilestoneCelebration::resetForTesting();
        }
    }
}

TEST(JourneyScreens, StreakDashboard)
{
    for (const Look& look : kLightAndDarkLooks) {
        struct Shot {
            const char* name;
            std::function<void(FakeJourney&)> arrange;
        };
        const Shot shots[] = {
            {"streak_dashboard_loading", [](FakeJourney& f) { f.gates.push_back(std::make_shared<Completer<void>>()); }},
            {"streak_dashboard_loaded",
             [](FakeJourney& f) {
                 // Must come before the edits of entries 3 and 4 below, because it is what fills
                 // today's list.
                 f.markAll(12);
                 // Every second day from 13 to 29 days ago gets a partial record of three prayers.
                 // Isha is marked only where the number divides by 3, so on days 15, 21 and 27.
                 for (int n = 13; n < 30; n += 2)
                     f.history[AppClock::today().addDays(-n)] = {{"Fajr", true}, {"Maghrib", true}, {"Isha", n % 3 == 0}};
                 f.streak.currentStreak = 13;
                 f.streak.longestStreak = 21;
                 // The last two of today's prayers are left open, so the page shows a day in
                 // progress.
                 f.streak.todayPrayers[3].second = false;
                 f.streak.todayPrayers[4].second = false;
             }},
            {"streak_dashboard_rest_day",
             [](FakeJourney& f) {
                 f.markAll(6);
                 f.streak.currentStreak = 9;
                 f.streak.longestStreak = 9;
                 f.frozen = true;
                 f.active = restDays(QDate(2026, 3, 8), QDate(2026, 3, 13));
                 // The rest dates stop at today, 10 March, although the active period runs to the
                 // 13th.
                 for (int day = 8; day <= 10; ++day)
                     f.restDates.append(QDate(2026, 3, day).startOfDay(london));
             }},
            {"streak_dashboard_error", [](FakeJourney& f) { f.failing = true; }},
        };
        for (const Shot& shot : shots) {
            JourneyWorld world(kNow);
            auto fake = std::make_shared<FakeJourney>();
            // Runs after the world is made, because `markAll` and the history above count back
            // from the app clock's today.
            shot.arrange(*fake);
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, QSize(420, 1250));
            navigator.push(Route::page(new StreakDashboardScreen(fake->sources(fake)), {"StreakDashboardScreen", {}}));
            shoot(navigator, shot.name, look);
        }
    }
}

TEST(JourneyScreens, Achievements)
{
    // The shipped catalogue with a few unlocked and some way along.
    QList<Achievement> set = achievementCatalogue();
    // Entries 0, 5, 10 and so on are unlocked, each dated i days before 1 March, so no two share a
    // date. The rest stand at a third of their target; whole-number division makes that 0 for a
    // target of 1 or 2.
    for (int i = 0; i < set.size(); ++i) {
        if (i % 5 == 0) {
            set[i].isUnlocked = true;
            set[i].current = set[i].target;
            set[i].unlockedDate = QDateTime(QDate(2026, 3, 1).addDays(-i), QTime(9, 0), london);
        } else {
            set[i].current = set[i].target / 3;
        }
    }
    QString lockedId, unlockedId;
    for (const Achievement& a : set) {
        // Takes the first locked entry with a target above 1, so its detail has progress to show,
        // and the first unlocked one.
        if (!a.isUnlocked && a.target > 1 && lockedId.isEmpty())
            lockedId = a.id;
        if (a.isUnlocked && unlockedId.isEmpty())
            unlockedId = a.id;
    }
    for (const Look& look : kLightAndDarkLooks) {
        JourneyWorld world(kNow);
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, QSize(420, 900));
        auto* screen = new AchievementsScreen([set]() -> QCoro::Task<QList<Achievement>> {
            const QList<Achievement> copy = set;
            co_return copy;
        });
        navigator.push(Route::page(screen, {"AchievementsScreen", {}}));
        shoot(navigator, "achievements_all", look);
        // The name must belong to a tap area under the screen. Settling afterwards lets the tab or
        // detail open before the next step.
        auto tap = [&](const QString& name) {
            dynamic_cast<TapArea*>(screen->findChild<QWidget*>(name))->tap();
            settlePage();
        };
        tap("achievementTab_quran");
        shoot(navigator, "achievements_quran", look);
        // Back to the full list first: the two ids were picked from the whole catalogue, so their
        // cards need not be on the tab just shown.
        tap("achievementTab_all");
        tap(QStringLiteral("achievementCard_") + lockedId);
        shoot(navigator, "achievements_detail_locked", look);
        // Closes the first detail, so that the second picture has one detail above the list and
        // not two.
        navigator.pop();
        settlePage();
        tap(QStringLiteral("achievementCard_") + unlockedId);
        shoot(navigator, "achievements_detail_unlocked", look);
    }
}

// At the largest text size in the phone window's width, today's prayers on Your
// Journey keep their whole names and no word runs off the page.
TEST(JourneyScreens, StreakDashboardAtTheLargestTextSize)
{
    // The scale is the ratio of the theme's largest font scale to its smallest.
    const TextScaleForTest largest(ThemeProvider::maxFontScale / ThemeProvider::minFontScale);
    for (const Look& look : kLightAndDarkLooks) {
        SCOPED_TRACE(look.label);
        JourneyWorld world(kNow);
        auto fake = std::make_shared<FakeJourney>();
        fake->markAll(12);
        fake->streak.currentStreak = 13;
        fake->streak.longestStreak = 21;
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, QSize(430, 1250));
        auto* screen = new StreakDashboardScreen(fake->sources(fake));
        navigator.push(Route::page(screen, {"StreakDashboardScreen", {}}));
        // This also settles the page, so the two checks below see the final layout. Each prints
        // what it found, one per line.
        shoot(navigator, "largest_text_streak_dashboard", look);
        { const QStringList cut = clippedLabels(screen); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
        { const QStringList cut = unreachableControls(screen); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
    }
}

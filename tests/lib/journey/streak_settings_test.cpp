/*
 * Drives the streak settings page against real preference storage and checks what each change sets
 * off. Tests put values into the store first, because the page reads them while it opens, and then
 * call its handlers directly and wait for them to finish. A successful change is followed from the
 * stored key to the visible cards and switches, the toast, the refresh topic, the navigation route
 * and the phone and desktop callbacks. Which of these follow differs by setting, so several tests
 * also assert that nothing else happened. The last test replaces the store with one that refuses
 * writes, where none of the callbacks may run.
 */
#include "data/services/navigation_service.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/settings_tile.h"
#include "ui/features/journey/views/cycle_management_screen.h"
#include "ui/features/journey/views/streak_settings_screen.h"

#include "lib/journey/journey_test_support.h"
#include "support/temp_dir.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace journeytest;

namespace {

const QDateTime kSettingsNow(QDate(2026, 3, 10), QTime(12, 0), london);

// What the page set off beyond the stores, in order.
struct EffectLog {
    QStringList calls;
    // The first callback is recorded as "phone" and the second as "desktop". Both write to this
    // object through its address, so it has to stay in place as long as a screen may call them.
    StreakSettingsScreen::Effects effects()
    {
        return {[this] { calls.append("phone"); }, [this] { calls.append("desktop"); }};
    }
};

// Holds the page together with records of its side effects. The log and the routes are not cleared
// between steps, so counts add up over a whole test.
class StreakSettingsPage : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before addListener so that the service starts without leftovers and this
        // listener stays registered for the test.
        NavigationService::resetForTesting();
        // A change without a route is recorded as an empty string, which keeps it visible in the
        // list instead of dropping it.
        _listener = NavigationService::addListener([this](const std::optional<QString>& route) { routes.append(route.value_or("")); });
    }
    // The listener captures this fixture, so the service is reset before the fixture is destroyed.
    void TearDown() override { NavigationService::resetForTesting(); }

    StreakSettingsScreen* open()
    {
        theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(420, 1400));
        auto* screen = new StreakSettingsScreen(log.effects());
        navigator.push(Route::page(screen, {"StreakSettingsScreen", {}}));
        settlePage();
        return screen;
    }
    // Returns null for a switch that is hidden as well as for one that does not exist. Tests use
    // null to assert that a setting is not offered, and have to bring its card into view before
    // reading its value.
    AppSwitch* switchNamed(QWidget* screen, const QString& name)
    {
        for (AppSwitch* toggle : screen->findChildren<AppSwitch*>())
            if (toggle->accessibleName() == name && toggle->isVisibleTo(screen))
                return toggle;
        return nullptr;
    }
    bool shows(QWidget* screen, const char* name)
    {
        QWidget* widget = screen->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(screen);
    }
    // Empty when no toast is showing, so comparing with "" asserts that none appeared.
    QString toast() const { return ToastService::currentToast() ? ToastService::currentToast()->message() : QString(); }

    JourneyWorld world{kSettingsNow};
    Navigator navigator;
    std::unique_ptr<ThemeProvider> theme;
    EffectLog log;
    QStringList routes;

private:
    int _listener = 0;
};

TEST_F(StreakSettingsPage, FirstVisitStoresFlexibleAndShowsTheStrictnessCard)
{
    StreakSettingsScreen* screen = open();
    ASSERT_TRUE(screen->isLoaded());
    // Nothing was stored beforehand: opening the page itself writes the default level.
    EXPECT_EQ(world.prefs->getString("prayer_time_strictness"), "flexible");
    EXPECT_TRUE(screen->values().streakTracking);
    EXPECT_TRUE(shows(screen, "strictnessCard"));
    EXPECT_FALSE(shows(screen, "warningsCard"));
    EXPECT_EQ(switchNamed(screen, "Cycle Tracking"), nullptr);
    EXPECT_TRUE(shows(screen, "strictness_flexible"));
    // The check mark exists as a child only in the selected row, so its presence is tested and not
    // its visibility.
    EXPECT_EQ(screen->findChild<QWidget*>("strictness_flexible")->findChild<QWidget*>("strictnessCheck") != nullptr, true);
    EXPECT_EQ(screen->findChild<QWidget*>("strictness_strict")->findChild<QWidget*>("strictnessCheck"), nullptr);
    // "(Default)" marks the level a fresh install gets, the one just selected.
    const auto subtitleOf = [&](const char* row) {
        return screen->findChild<QWidget*>(row)->findChild<QLabel*>("strictnessSubtitle")->text();
    };
    EXPECT_EQ(subtitleOf("strictness_flexible"), "Warnings shown, but marking allowed (Default)");
    EXPECT_EQ(subtitleOf("strictness_strict"), "Only within prayer time windows");
    // Writing the default on the first visit is not a change made by the user and must not run the
    // callbacks.
    EXPECT_TRUE(log.calls.isEmpty());
}

TEST_F(StreakSettingsPage, TurningTrackingOffShowsTheWarningsAndTellsEveryone)
{
    // One warning is switched off in advance while Sunnah Reminder has no stored value, so the
    // card has to show both a stored false and the default true.
    world.prefs->setBool("notif_qadha_10m_enabled", false);
    TopicCounter home(RefreshTopics::home);
    StreakSettingsScreen* screen = open();
    todaytest::finish(screen->_toggleStreakTracking(false));
    settlePage();
    EXPECT_EQ(world.prefs->getBool("streak_tracking_enabled"), false);
    EXPECT_FALSE(shows(screen, "strictnessCard"));
    ASSERT_TRUE(shows(screen, "warningsCard"));
    EXPECT_TRUE(switchNamed(screen, "Sunnah Reminder")->value());
    EXPECT_FALSE(switchNamed(screen, "10-min Qadha Warning")->value());
    EXPECT_EQ(toast(), "Streak tracking disabled");
    EXPECT_EQ(home.count, 1);
    // The order matters in this comparison: the phone callback runs before the desktop one, each
    // once.
    EXPECT_EQ(log.calls, (QStringList{"phone", "desktop"}));
    EXPECT_EQ(routes, QStringList{"home"});
}

TEST_F(StreakSettingsPage, WarningSwitchStoresReplansAndShowsNoToast)
{
    // The warning switches are on view only while streak tracking is off; with it on, switchNamed
    // would return null below.
    world.prefs->setBool("streak_tracking_enabled", false);
    TopicCounter home(RefreshTopics::home);
    StreakSettingsScreen* screen = open();
    struct Case {
        const char* kind;
        const char* key;
        const char* title;
    };
    const Case cases[] = {
        {"sunnah", "notif_sunnah_reminder_enabled", "Sunnah Reminder"},
        {"qadha30", "notif_qadha_30m_enabled", "30-min Qadha Warning"},
        {"qadha10", "notif_qadha_10m_enabled", "10-min Qadha Warning"},
        {"midnight", "notif_midnight_warning_enabled", "Islamic Midnight Warning"},
    };
    // Grows with the loop because the log keeps its entries, so after the third case three desktop
    // calls are expected.
    int replans = 0;
    for (const Case& c : cases) {
        todaytest::finish(screen->_toggleWarningNotif(c.kind, false));
        settlePage();
        EXPECT_EQ(world.prefs->getBool(c.key), false) << c.kind;
        EXPECT_FALSE(switchNamed(screen, c.title)->value()) << c.kind;
        replans += 1;
        EXPECT_EQ(log.calls.count("desktop"), replans) << c.kind;
    }
    // An unknown kind stores nothing but still reloads and replans.
    todaytest::finish(screen->_toggleWarningNotif("other", false));
    EXPECT_EQ(log.calls.count("desktop"), replans + 1);
    EXPECT_EQ(toast(), "");
    // Unlike turning streak tracking off, a warning switch neither refreshes the home page nor
    // navigates.
    EXPECT_EQ(home.count, 0);
    EXPECT_TRUE(routes.isEmpty());
}

TEST_F(StreakSettingsPage, StrictnessChoicesAndStoredLevels)
{
    struct Case {
        const char* stored;
        const char* selectedRow; // "" for neither
        const char* explanationStart;
    };
    // An unknown stored level selects neither row and falls back to the strict explanation without
    // its example. The two texts part after "time windows", where one goes on with "(e.g." and the
    // other ends with a full stop.
    const Case cases[] = {
        {"strict", "strictness_strict", "Prayers can only be marked during their designated time windows (e.g."},
        {"flexible", "strictness_flexible", "You'll see warnings"},
        {"weird", "", "Prayers can only be marked during their designated time windows."},
    };
    for (const Case& c : cases) {
        world.prefs->setString("prayer_time_strictness", c.stored);
        Navigator page;
        theme = showPhoneNavigator(page, kLightAndDarkLooks[0], QSize(420, 1400));
        auto* screen = new StreakSettingsScreen(log.effects());
        page.push(Route::page(screen));
        settlePage();
        for (const char* row : {"strictness_strict", "strictness_flexible"}) {
            const bool checked = screen->findChild<QWidget*>(row)->findChild<QWidget*>("strictnessCheck") != nullptr;
            EXPECT_EQ(checked, QString(row) == c.selectedRow) << c.stored << " " << row;
        }
        const QStringList explanation = visibleTexts(screen, "strictnessExplanation");
        ASSERT_EQ(explanation.size(), 1);
        EXPECT_TRUE(explanation[0].startsWith(c.explanationStart)) << c.stored;
        // A prefix match would also accept further text, so the fallback is compared in full to
        // show that no example follows.
        if (QString(c.stored) == "weird")
            EXPECT_EQ(explanation[0], c.explanationStart);
    }
    StreakSettingsScreen* screen = open();
    TopicCounter home(RefreshTopics::home);
    // The same level is chosen twice on purpose: repeating the current choice still shows the
    // toast and refreshes home, hence the count of 2.
    for (const char* level : {"strict", "strict"}) {
        todaytest::finish(screen->_updatePrayerStrictness(level));
        EXPECT_EQ(toast(), "Strict mode - prayers only within time windows");
    }
    EXPECT_EQ(world.prefs->getString("prayer_time_strictness"), "strict");
    EXPECT_EQ(home.count, 2);
}

TEST_F(StreakSettingsPage, CycleSectionOnlyForAFemaleUser)
{
    world.prefs->setString("user_gender", "male");
    // Tracking is stored as on, so the section stays hidden because of the gender alone.
    world.prefs->setBool("cycle_tracking_enabled", true);
    StreakSettingsScreen* male = open();
    EXPECT_EQ(switchNamed(male, "Cycle Tracking"), nullptr);
    EXPECT_FALSE(shows(male, "manageCyclePeriods"));

    world.prefs->setString("user_gender", "female");
    world.prefs->setBool("cycle_tracking_enabled", false);
    // The open page does not have to be rebuilt: loading again picks up the changed values and
    // brings the section in.
    todaytest::finish(male->_loadAll());
    settlePage();
    ASSERT_NE(switchNamed(male, "Cycle Tracking"), nullptr);
    EXPECT_FALSE(shows(male, "manageCyclePeriods"));
    todaytest::finish(male->_toggleCycleTracking(true));
    settlePage();
    EXPECT_EQ(toast(), "Cycle tracking enabled. Streak freezes during cycle.");
    EXPECT_EQ(ToastService::currentToast()->color(), QColor(0xFF2E7D32));
    ASSERT_TRUE(shows(male, "manageCyclePeriods"));
    // The toast from switching on is removed first, so the empty result below shows that switching
    // off brings none of its own.
    ToastService::_remove();
    todaytest::finish(male->_toggleCycleTracking(false));
    settlePage();
    EXPECT_EQ(toast(), "");
    EXPECT_TRUE(log.calls.isEmpty());

    // The tile for managing periods is shown only with tracking on, so it is switched back on
    // before the tap.
    todaytest::finish(male->_toggleCycleTracking(true));
    settlePage();
    male->findChild<SettingsTile*>("manageCyclePeriods")->tap();
    settlePage();
    ASSERT_NE(navigator.currentRoute(), nullptr);
    EXPECT_NE(qobject_cast<CycleManagementScreen*>(navigator.currentRoute()->widget()), nullptr);
}

TEST_F(StreakSettingsPage, AFailedWriteKeepsTheSwitchAndSaysSo)
{
    // A level other than flexible is stored, so the attempt below is a real change and the value
    // can be seen to survive it.
    world.prefs->setString("prayer_time_strictness", "strict");
    StreakSettingsScreen* screen = open();
    // The same store, now refusing every write.
    Preferences readOnly(world.prefs->filePath(), true);
    // Swapped in only after the page has opened, so loading is unaffected and the handlers are the
    // first to meet the refusal.
    Preferences::setInstanceForTesting(&readOnly);
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> action;
    };
    const Case cases[] = {
        {"streak tracking", [&] { return screen->_toggleStreakTracking(false); }},
        {"strictness", [&] { return screen->_updatePrayerStrictness("flexible"); }},
        {"warning", [&] { return screen->_toggleWarningNotif("sunnah", false); }},
        {"cycle tracking", [&] { return screen->_toggleCycleTracking(true); }},
    };
    for (const Case& c : cases) {
        // The old toast is cleared for each case; otherwise the identical message from the
        // previous one would satisfy the check.
        ToastService::_remove();
        // The refused write must end in a toast and not in an exception that leaves the handler.
        EXPECT_NO_THROW(todaytest::finish(c.action())) << c.name;
        settlePage();
        EXPECT_EQ(toast(), "Could not save this setting. Please try again.") << c.name;
        EXPECT_EQ(ToastService::currentToast()->color(), theme->colors().error) << c.name;
    }
    EXPECT_TRUE(switchNamed(screen, "Streak & Tracking")->value());
    EXPECT_EQ(screen->values().strictness, "strict");
    // The callbacks and the navigation depend on a successful write, so all four failed attempts
    // leave both records empty.
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_TRUE(routes.isEmpty());
    // The read-only store is a local variable, so the shared instance has to point back to the
    // fixture's store before this function returns.
    Preferences::setInstanceForTesting(&*world.prefs);
}

} // namespace

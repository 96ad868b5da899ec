/*
 * Drives the settings page as a user would, through clicks, accessible presses and direct
 * view-model calls, and checks that controls, stored preferences, scheduled alerts and status text
 * agree afterwards. SettingsWorld supplies the preferences, scheduler, host answers and logs; a
 * test sets these first, opens the page, acts, lets the event loop finish the work, and then
 * looks. Completer gates hold an operation halfway so that the busy state can be observed.
 * Controls are mostly looked up again after an action instead of being kept, since a reload can
 * rebuild the page.
 */
#include "settings_test_support.h"

#include "domain/models/prayer_names.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/widgets/account_card.h"
#include "ui/features/desktop/widgets/desktop_avatar.h"

#include <QTest>
#include <QWindow>

#include <functional>

using namespace settingstest;

namespace {

// Spins the event loop until `done` holds (bounded); work started by a click finishes this way.
bool settleUntil(const std::function<bool()>& done)
{
    // The bound counts passes of the loop, not time. The passes do not block for new events, so a
    // condition that depends on a long real timer can run out of passes and return false.
    for (int i = 0; i < 5000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

// A double click as the desktop delivers it: press, release, press, double click, release.
void doubleClick(QWidget* widget)
{
    // The events go to the native window and not straight to the widget, so the widget's centre
    // has to be mapped into window coordinates. The handle exists only once the window has been
    // created.
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseDClick(window, Qt::LeftButton, {}, widget->mapTo(widget->window(), widget->rect().center()));
}

// Clicks a control and waits for the operation behind it. A failed assertion leaves only this
// helper, as always in GoogleTest, so the calling test continues with its own checks.
void clickAndWait(SettingsWorld& world, QWidget* control)
{
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    ASSERT_TRUE(settleUntil([&] { return !world.screen->viewModel().isBusy(); }));
    // The end of the busy state is not the end of the work: queued updates of the page still have
    // to run before a test reads the controls.
    settle();
}

// Keeps the ids in the two ranges the desktop schedule uses, both ends included. Anything else
// that is pending, such as other kinds of notifications, is left out of the comparison.
QSet<int> desktopIds(const QMap<int, QDateTime>& pending)
{
    QSet<int> ids;
    for (const int id : pending.keys()) {
        if ((id >= NotificationService::desktopAlertFirstId && id <= NotificationService::desktopAlertLastId) ||
            (id >= NotificationService::followUpFirstId && id <= NotificationService::followUpLastId))
            ids.insert(id);
    }
    return ids;
}

// Today's and tomorrow's alert ids of a prayer: the alerts come first, in day order.
QSet<int> prayerAlertIds(int dayIndex) { return {8000 + dayIndex, 8005 + dayIndex}; }

// Gives each test one fresh world. Tests that walk through a table declare a local `world` for
// each case, which hides this one, so that nothing stored by one case reaches the next.
class SettingsPage : public ::testing::Test {
protected:
    SettingsWorld world;
};

} // namespace

// ---- state and layout ----

TEST_F(SettingsPage, WithNothingStoredEverySwitchIsOnButNotificationsAndEveryOffsetIsZero)
{
    world.open();
    const SettingsViewModel& vm = world.screen->viewModel();
    EXPECT_FALSE(vm.values().notificationsEnabled);
    // Reminders and prayer alerts count as on when no key is stored, even while notifications as a
    // whole are off. Turning the master switch on therefore starts with everything enabled.
    for (const QString& key : SettingsViewModel::reminderKeys())
        EXPECT_TRUE(vm.reminderOn(key)) << key.toStdString();
    for (const char* prayer : PrayerNames::daily) {
        EXPECT_TRUE(vm.alertOn(QString::fromLatin1(prayer)));
        EXPECT_EQ(world.stepper(QString::fromLatin1(prayer))->value(), 0);
    }
    EXPECT_EQ(vm.values().method, 2);
    EXPECT_EQ(vm.values().alertSound, WindowsAlertSound::system);
    // Notifications off: the Reminders group holds only its master switch.
    EXPECT_EQ(world.rowTitles(QStringLiteral("Reminders")), QStringList{QStringLiteral("Prayer notifications")});
    EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("Prayer notifications"))->value());
    // No answer from the host about the login item: only the title format.
    EXPECT_EQ(world.rowTitles(QStringLiteral("Menu bar")), (QStringList{"Menu bar shows", "Quit Velunor"}));
    EXPECT_NE(world.row(QStringLiteral("London")), nullptr);
}

TEST_F(SettingsPage, StoredValuesAreShownWithNotificationsOnAndALoginItemAnswer)
{
    // Everything is stored before open(), so the page has to pick the values up from the store
    // while it loads.
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    world.prefs->setBool(QStringLiteral("notif_qadha_10m_enabled"), false);
    world.prefs->setBool(QStringLiteral("windows_alert_Maghrib"), false);
    world.prefs->setString(QStringLiteral("windows_alert_sound"), QStringLiteral("silent"));
    world.prefs->setInt(QStringLiteral("prayer_offset_isha"), -4);
    world.prefs->setInt(QStringLiteral("prayer_calculation_method"), 3);
    world.loginItem = true;
    world.open();
    EXPECT_EQ(world.rowTitles(QStringLiteral("Reminders")),
              (QStringList{"Prayer notifications", "After prayer", "30-minute warning", "10-minute warning",
                           "Islamic midnight", "Alert me for", "Alert sound", "Test your setup"}));
    EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("10-minute warning"))->value());
    EXPECT_TRUE(world.control<AppSwitch>(QStringLiteral("30-minute warning"))->value());
    EXPECT_FALSE(world.chip(QStringLiteral("Maghrib"))->isSelected());
    EXPECT_TRUE(world.chip(QStringLiteral("Dhuhr / Jummah"))->isSelected());
    // Compared as a number because a segment carries its value as a variant.
    EXPECT_EQ(world.control<DesktopSegmented>(QStringLiteral("Alert sound"))->selected().toInt(),
              int(WindowsAlertSound::silent));
    // The accessible name has to include the sign and the value, as it is what a screen reader
    // says about the stepper.
    EXPECT_EQ(world.stepper(QStringLiteral("Isha"))->accessibleName(), QStringLiteral("Isha adjustment, -4 minutes"));
    EXPECT_EQ(world.rowTitles(QStringLiteral("Menu bar")), (QStringList{"Open at login", "Menu bar shows", "Quit Velunor"}));
    EXPECT_TRUE(world.control<AppSwitch>(QStringLiteral("Open at login"))->value());
    auto* method = world.row(QStringLiteral("Calculation method"));
    ASSERT_NE(method, nullptr);
    bool shown = false;
    // The row holds several labels, so it is enough that one of them shows the name of the stored
    // method 3.
    for (auto* label : method->findChildren<QLabel*>())
        shown = shown || label->text() == PrayerTimesRepository::getCalculationMethodName(3);
    EXPECT_TRUE(shown);
}

TEST_F(SettingsPage, WithoutAStatusAreaNoRowSpeaksOfAMenuBarAndTheTitleFormatSaysWhyItCannotAct)
{
    // Set before the page is opened, because it decides the group's title, the row names and
    // whether the title format can be used.
    DesktopStatusArea::setAvailableForTesting(false);
    world.loginItem = true;
    world.open();
    EXPECT_TRUE(world.rowTitles(QStringLiteral("Menu bar")).isEmpty());
    EXPECT_EQ(world.rowTitles(QStringLiteral("Running Velunor")),
        (QStringList{"Open at login", "Status area title", "Quit Velunor"}));
    auto* format = world.control<DesktopSegmented>(QStringLiteral("Status area title"));
    // The control stays on the page but is disabled, and the explanation beside it is checked
    // further down. Hiding it would leave the user without a reason.
    ASSERT_NE(format, nullptr);
    EXPECT_FALSE(format->isEnabled());
    // Goes through the labels of the whole page and ignores case, so a leftover mention in some
    // other group is found as well.
    for (auto* label : world.screen->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("menu bar"), Qt::CaseInsensitive)) << label->text().toStdString();
    QStringList lines;
    for (auto* label : world.row(QStringLiteral("Status area title"))->findChildren<QLabel*>())
        lines << label->text();
    EXPECT_TRUE(lines.contains(QStringLiteral("This desktop has no status area, so there is no title to show.")));
}

TEST_F(SettingsPage, BelowNineEightyOneColumnWithAppearanceLastFromNineEightyTwo)
{
    // The order of groups() is the same in both layouts; only the position on screen changes.
    const QStringList order{"Account", "Location", "Prayer times", "Reminders", "Menu bar", "Appearance"};
    struct Case {
        int bodyWidth;
        bool twoColumns;
    };
    // 979 and 980 pin the threshold from both sides, with 980 itself already in two columns. The
    // last case goes back to a narrow body after wide ones.
    for (const Case c : {Case{979, false}, Case{980, true}, Case{1100, true}, Case{700, false}}) {
        world.open(QSize(1000, 900));
        world.resizeBodyTo(c.bodyWidth);
        // Stops if the body did not take the wanted width, since every check below would then be
        // about another layout.
        ASSERT_EQ(world.screen->page()->body()->width(), c.bodyWidth);
        EXPECT_EQ(world.screen->hasTwoColumns(), c.twoColumns) << c.bodyWidth;
        QStringList titles;
        for (auto* group : world.screen->groups())
            titles << group->title();
        EXPECT_EQ(titles, order) << c.bodyWidth;
        auto* appearance = world.screen->groups().last();
        // Index 3 is Reminders in the order above, and index 4, used for the single column, is
        // Menu bar.
        auto* reminders = world.screen->groups().at(3);
        if (c.twoColumns) {
            // In two columns Appearance starts level with Account, at the top, and lies further
            // right than the width of Reminders. That places it at the head of the second column.
            EXPECT_EQ(appearance->mapTo(world.screen.get(), QPoint()).y(),
                      world.screen->accountGroup()->mapTo(world.screen.get(), QPoint()).y());
            EXPECT_GT(appearance->mapTo(world.screen.get(), QPoint()).x(), reminders->width());
        } else {
            // In one column it has to lie below Menu bar, the group before it in the order.
            EXPECT_GT(appearance->mapTo(world.screen.get(), QPoint()).y(),
                      world.screen->groups().at(4)->mapTo(world.screen.get(), QPoint()).y());
        }
    }
}

TEST_F(SettingsPage, SriLankaShowsTheTimetableRowAndKeepsOffsetsAndTimeFormat)
{
    world.prefs->setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    world.prefs->setString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    // Built again after the place is stored, so that the schedule starts from Colombo and not from
    // the city the world began with.
    world.today = std::make_unique<TodayViewModel>(world.collaborators());
    world.open();
    EXPECT_EQ(world.rowTitles(QStringLiteral("Prayer times")),
              (QStringList{"ACJU timetable", "Adjust times", "Time format"}));
    // The timetable row takes the place of the calculation method, so there must be no button for
    // changing one.
    EXPECT_EQ(world.button(QStringLiteral("Change")), nullptr);
}

TEST_F(SettingsPage, AnEmptyCityAsksForALocationAndTheMethodCannotBeChanged)
{
    // Removes the stored city and then builds the schedule again, so both the page and the
    // schedule start without a place.
    world.prefs->remove(QStringLiteral("user_city"));
    world.today = std::make_unique<TodayViewModel>(world.collaborators());
    world.open();
    EXPECT_NE(world.row(QStringLiteral("Choose your location")), nullptr);
    ASSERT_NE(world.button(QStringLiteral("Change")), nullptr);
    // The button stays visible but inactive while there is no city. Choosing a city remains
    // possible, which is the way out of this state.
    EXPECT_FALSE(world.button(QStringLiteral("Change"))->isActive());
    EXPECT_TRUE(world.button(QStringLiteral("Change city"))->isActive());
}

TEST_F(SettingsPage, AtAccountScrollsToTheAccountGroupAfterEveryLoad)
{
    // The method dialog will answer 3. The test needs a real change later on, because that change
    // triggers the second load.
    world.methodChoice = 3;
    // The window is kept low so that the page is taller than its view and has somewhere to scroll.
    SettingsScreen& screen = world.open(QSize(900, 500), true);
    settle();
    QScrollBar* bar = screen.scrollArea()->verticalScrollBar();
    const int accountTop = screen.accountGroup()->mapTo(screen.scrollArea()->widget(), QPoint()).y();
    // With the group at 0 the next check would pass on a page that never scrolled.
    ASSERT_GT(accountTop, 0);
    EXPECT_EQ(bar->value(), accountTop);
    // Scrolls away first, so that the position after the reload can only come from scrolling to
    // the account group again.
    bar->setValue(0);
    finish(screen.viewModel().changeMethod());
    settle();
    // The group's top is measured again, because the reload may have changed the heights of the
    // rows above it.
    EXPECT_EQ(bar->value(), screen.accountGroup()->mapTo(screen.scrollArea()->widget(), QPoint()).y());
}

TEST_F(SettingsPage, WithoutAtAccountThePageStaysAtTheTop)
{
    SettingsScreen& screen = world.open(QSize(900, 500), false);
    settle();
    EXPECT_EQ(screen.scrollArea()->verticalScrollBar()->value(), 0);
}

// ---- location and calculation ----

TEST_F(SettingsPage, MethodAsrRuleAndOffsetsChangeTheTimesAndTheScheduledAlerts)
{
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    world.methodChoice = 3;
    SettingsScreen& screen = world.open();
    // Alerts have to be pending before the first change, since each step compares an alert with
    // its own earlier time.
    finish(world.today->refreshNotifications());
    settle();

    // Ties one change to the prayer it must move and to that prayer's alert for today. `apply`
    // runs inside the loop, so each control is looked up only when its turn comes.
    struct Change {
        const char* what;
        const char* prayer;
        int alertId;
        std::function<void()> apply;
    };
    // The changes add up and are not undone: the Asr step already runs with method 3, and the
    // offset with both. Each watches another prayer, so an earlier change cannot be mistaken for
    // its effect.
    const std::vector<Change> changes{
        {"method", "Fajr", 8000, [&] { finish(screen.viewModel().changeMethod()); }},
        {"Asr rule", "Asr", 8002,
         [&] {
             world.control<DesktopSegmented>(QStringLiteral("Asr time"))->segmentViews().at(1)->accessiblePress();
         }},
        {"offset", "Maghrib", 8003,
         [&] { QTest::mouseClick(world.stepper(QStringLiteral("Maghrib"))->plusButton(), Qt::LeftButton); }},
    };
    for (const Change& change : changes) {
        // Both times are read before the change, because the waits below look for a difference
        // from them.
        const QDateTime shownBefore = world.todayTime(QString::fromLatin1(change.prayer));
        const QDateTime alertBefore = world.pendingAlerts().value(change.alertId);
        ASSERT_TRUE(alertBefore.isValid()) << change.what;
        change.apply();
        ASSERT_TRUE(settleUntil([&] { return world.todayTime(QString::fromLatin1(change.prayer)) != shownBefore; }))
            << change.what;
        // The page's times and the pending alerts are updated at different moments, so each gets
        // its own wait. Only when both have moved does comparing them say that the alert follows
        // the shown time.
        ASSERT_TRUE(settleUntil([&] { return world.pendingAlerts().value(change.alertId) != alertBefore; }))
            << change.what;
        EXPECT_EQ(world.pendingAlerts().value(change.alertId), world.todayTime(QString::fromLatin1(change.prayer)))
            << change.what;
    }
    EXPECT_EQ(world.prefs->getInt(QStringLiteral("prayer_calculation_method"), 0), 3);
    EXPECT_TRUE(world.prefs->getBool(QStringLiteral("asr_hanafi"), false));
    // One press of plus takes the offset from 0 to 1.
    EXPECT_EQ(world.prefs->getInt(QStringLiteral("prayer_offset_maghrib"), 0), 1);
    EXPECT_TRUE(world.log.contains(QStringLiteral("method dialog for London, United Kingdom")));
}

TEST_F(SettingsPage, ADoubleClickOnAStepperMovesItByTwoSteps)
{
    world.open();
    // The second press of a double click can reach a widget as a double-click event instead of a
    // press. A button that ignored it would end at 1, not 2.
    doubleClick(world.stepper(QStringLiteral("Fajr"))->plusButton());
    settle();
    EXPECT_EQ(world.prefs->getInt(QStringLiteral("prayer_offset_fajr"), 0), 2);
    EXPECT_EQ(world.stepper(QStringLiteral("Fajr"))->value(), 2);
    // Two double clicks are four steps down: 2 - 4 = -2, which also takes the stepper through
    // zero.
    doubleClick(world.stepper(QStringLiteral("Fajr"))->minusButton());
    doubleClick(world.stepper(QStringLiteral("Fajr"))->minusButton());
    settle();
    EXPECT_EQ(world.prefs->getInt(QStringLiteral("prayer_offset_fajr"), 0), -2);
    EXPECT_EQ(world.stepper(QStringLiteral("Fajr"))->accessibleName(), QStringLiteral("Fajr adjustment, -2 minutes"));
}

TEST_F(SettingsPage, AtTheLimitAStepStoresTheLimitAgainAndReloads)
{
    // 60 and -60 are the ends of the range, so a further step in the same direction must not go
    // past them.
    world.prefs->setInt(QStringLiteral("prayer_offset_dhuhr"), 60);
    world.prefs->setInt(QStringLiteral("prayer_offset_asr"), -60);
    world.open();
    // The keys are removed behind the page's back. If 60 and -60 are there again after the clicks,
    // the steps have written them, although the shown values did not change.
    world.prefs->remove(QStringLiteral("prayer_offset_dhuhr"));
    world.prefs->remove(QStringLiteral("prayer_offset_asr"));
    const int fetchesBefore = world.fetches;
    QTest::mouseClick(world.stepper(QStringLiteral("Dhuhr"))->plusButton(), Qt::LeftButton);
    QTest::mouseClick(world.stepper(QStringLiteral("Asr"))->minusButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(world.prefs->getInt(QStringLiteral("prayer_offset_dhuhr")), 60);
    EXPECT_EQ(world.prefs->getInt(QStringLiteral("prayer_offset_asr")), -60);
    // A step at the limit still reloads the schedule, which shows as at least one more fetch.
    EXPECT_TRUE(settleUntil([&] { return world.fetches > fetchesBefore; }));
}

TEST_F(SettingsPage, AnAsrRuleChangeClearsTheCityCacheAndAnOffsetDoesNot)
{
    world.open();
    // The day's times are cached per city and day. The key has to be there after opening, or the
    // checks below would have nothing to lose.
    const QString todayKey = PrayerTimesRepository::dayCacheKey(QStringLiteral("London"), wednesday);
    ASSERT_TRUE(world.prefs->containsKey(todayKey));
    // An offset leaves the cached times in place, so stepping one must not remove the entry.
    QTest::mouseClick(world.stepper(QStringLiteral("Isha"))->plusButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(world.prefs->containsKey(todayKey));
    // A cleared entry is filled again by the reload, so its presence would prove nothing. The
    // marker text tells a kept entry from a new one.
    world.prefs->setString(todayKey, QStringLiteral("stale"));
    finish(world.screen->viewModel().setHanafiAsr(true));
    EXPECT_NE(world.prefs->getString(todayKey, QString()), QStringLiteral("stale"));
}

TEST_F(SettingsPage, DetectingALocationEndsInTheRightMessage)
{
    // One path through detection. `permission`, `outcome`, `failure` and `accept` set the answers
    // along the way, and `calls` lists the steps that may run, so it shows where the path has to
    // stop.
    struct Case {
        const char* name;
        bool permission;
        LocationCheck::Outcome outcome;
        bool failure;
        bool accept;
        std::optional<QString> message;
        bool isError;
        QStringList calls;
    };
    const QString detectFailed = QStringLiteral("Could not detect your location. Use \"Change city\" instead.");
    // Each row gets one step further than those above it or ends differently there: no permission
    // means no check, only a move asks for confirmation, and only a confirmed move is applied. An
    // unavailable position and a failing service share one sentence.
    const std::vector<Case> cases{
        {"no permission", false, LocationCheck::Outcome::moved, false, true,
         QStringLiteral("Location access is off. Allow Velunor in your desktop’s privacy settings (Location Services), "
                        "or use \"Change city\"."),
         true, {"location permission"}},
        {"same place", true, LocationCheck::Outcome::unchanged, false, true,
         QStringLiteral("You are still in London. Nothing changed."), false, {"location permission", "check location"}},
        {"no position", true, LocationCheck::Outcome::unavailable, false, true, detectFailed, true,
         {"location permission", "check location"}},
        {"service error", true, LocationCheck::Outcome::moved, true, true, detectFailed, true,
         {"location permission", "check location"}},
        {"declined", true, LocationCheck::Outcome::moved, false, false, std::nullopt, false,
         {"location permission", "check location", "confirm Leeds, United Kingdom"}},
        {"moved", true, LocationCheck::Outcome::moved, false, true, QStringLiteral("Location updated."), false,
         {"location permission", "check location", "confirm Leeds, United Kingdom", "apply Leeds, United Kingdom",
          "method for Leeds"}},
    };
    for (const Case& c : cases) {
        SettingsWorld world;
        world.locationPermission = c.permission;
        world.detected.outcome = c.outcome;
        // Only a move comes with a new place; the other outcomes leave `change` unset.
        if (c.outcome == LocationCheck::Outcome::moved)
            world.detected.change =
                DetectedLocationChange{QStringLiteral("Leeds"), QStringLiteral("United Kingdom"), 53.8, -1.55};
        world.locationFailure = c.failure;
        world.acceptPlace = c.accept;
        SettingsScreen& screen = world.open();
        // A card from before is cleared when detection begins.
        screen.viewModel().status(QStringLiteral("earlier"));
        finish(screen.viewModel().detectLocation());
        settle();
        EXPECT_EQ(world.log, c.calls) << c.name;
        EXPECT_EQ(screen.viewModel().statusText(), c.message) << c.name;
        EXPECT_EQ(screen.viewModel().statusIsError(), c.isError) << c.name;
        EXPECT_FALSE(screen.viewModel().isBusy()) << c.name;
        const bool moved = QString::fromLatin1(c.name) == QStringLiteral("moved");
        // The city changes in the confirmed case alone. A declined or failed detection leaves
        // London in place.
        EXPECT_EQ(screen.viewModel().values().city, moved ? QStringLiteral("Leeds") : QStringLiteral("London")) << c.name;
    }
}

TEST_F(SettingsPage, ChoosingACityReloadsThePageAndTheSchedule)
{
    // The answer the city dialog will give when it is opened. The coordinates are stored next to
    // it before the page opens.
    world.cityChoice = std::make_pair(QStringLiteral("Paris"), QStringLiteral("France"));
    world.prefs->setDouble(QStringLiteral("city_lat"), 48.8566);
    world.prefs->setDouble(QStringLiteral("city_lng"), 2.3522);
    SettingsScreen& screen = world.open();
    world.button(QStringLiteral("Change city"))->accessiblePress();
    // Waits for the schedule's own city and not only for the page, because the choice has to reach
    // both.
    ASSERT_TRUE(settleUntil([&] { return world.today->userCity == QStringLiteral("Paris"); }));
    EXPECT_EQ(world.log, QStringList{QStringLiteral("city dialog over settingsScreen")});
    EXPECT_NE(world.row(QStringLiteral("Paris")), nullptr);
    // Choosing by hand gives no status message, unlike a detected move, which says that the
    // location was updated.
    EXPECT_FALSE(screen.viewModel().statusText().has_value());
}

// ---- alerts, reminders and sound ----

TEST_F(SettingsPage, TurningNotificationsOffCancelsEveryDesktopAlertId)
{
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    world.open();
    finish(world.today->refreshNotifications());
    // Without pending alerts the check after the click would pass even if nothing had been
    // cancelled.
    ASSERT_FALSE(desktopIds(world.pendingAlerts()).isEmpty());
    // Forgets the calls that set the alerts up, so the list compared below holds only what the
    // switch caused.
    world.scheduler->calls.clear();
    clickAndWait(world, world.control<AppSwitch>(QStringLiteral("Prayer notifications")));
    EXPECT_TRUE(desktopIds(world.pendingAlerts()).isEmpty());
    // Turning off cancels the full range of ids in ascending order, whether or not each one is
    // pending, and then the 60 ids from 8200 to 8259. The whole list is compared, so a stray
    // schedule call would fail as well.
    QStringList expected;
    for (int id = NotificationService::desktopAlertFirstId; id <= NotificationService::desktopAlertLastId; ++id)
        expected << QStringLiteral("cancel %1").arg(id);
    for (int id = 8200; id <= 8259; ++id)
        expected << QStringLiteral("cancel %1").arg(id);
    EXPECT_EQ(world.scheduler->calls, expected);
    // The default is the opposite of the expected value, so a key that was never written fails
    // here.
    EXPECT_FALSE(world.prefs->getBool(QStringLiteral("notifications_enabled"), true));
    EXPECT_EQ(world.rowTitles(QStringLiteral("Reminders")), QStringList{QStringLiteral("Prayer notifications")});
}

TEST_F(SettingsPage, TurningOnePrayerChipOffCancelsThatPrayersAlertsOnly)
{
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    world.open();
    finish(world.today->refreshNotifications());
    // A copy of the full schedule. The expected result is this copy without the two Dhuhr alerts,
    // so a change to any other id or time fails the test.
    const QMap<int, QDateTime> before = world.pendingAlerts();
    // The Dhuhr chip stands for Dhuhr and writes its key.
    clickAndWait(world, world.chip(QStringLiteral("Dhuhr / Jummah")));
    EXPECT_FALSE(world.prefs->getBool(QStringLiteral("windows_alert_Dhuhr"), true));
    QMap<int, QDateTime> expected = before;
    // Index 1 is Dhuhr, so 8001 for today and 8006 for tomorrow are removed.
    for (const int id : prayerAlertIds(1))
        expected.remove(id);
    EXPECT_EQ(world.pendingAlerts(), expected);
    EXPECT_FALSE(world.chip(QStringLiteral("Dhuhr / Jummah"))->isSelected());
}

TEST_F(SettingsPage, AFailedRescheduleLeavesSwitchStoreAndAlertsInAgreement)
{
    // Turning notifications on fails on the first alert: everything stays off.
    {
        SettingsWorld world;
        world.open();
        // Set after the page is open, so the failure strikes the first alert that turning the
        // switch on tries to schedule.
        world.scheduler->failScheduleOf = 8000;
        clickAndWait(world, world.control<AppSwitch>(QStringLiteral("Prayer notifications")));
        EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("Prayer notifications"))->value());
        // The switch, the store and the schedule have to tell the same story. A stored true with
        // no alerts would show notifications as on after the next start while none arrive.
        EXPECT_FALSE(world.prefs->getBool(QStringLiteral("notifications_enabled"), false));
        EXPECT_TRUE(desktopIds(world.pendingAlerts()).isEmpty());
        EXPECT_EQ(world.statusText(), QStringLiteral("Could not change notifications. Please try again."));
        EXPECT_TRUE(world.screen->viewModel().statusIsError());
    }
    // Turning the Asr chip back on fails on Asr's alert: the chip, the key and the alerts keep Asr off.
    {
        SettingsWorld world;
        world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
        world.prefs->setBool(QStringLiteral("windows_alert_Asr"), false);
        world.open();
        finish(world.today->refreshNotifications());
        // Taken with Asr already off, so an exact match afterwards means that the other prayers
        // kept their alerts although the reschedule broke off at Asr.
        const QMap<int, QDateTime> before = world.pendingAlerts();
        // 8002 is today's Asr alert. The alerts before it can be scheduled, so the failure comes
        // in the middle of the work and not at its start.
        world.scheduler->failScheduleOf = 8002;
        clickAndWait(world, world.chip(QStringLiteral("Asr")));
        EXPECT_FALSE(world.chip(QStringLiteral("Asr"))->isSelected());
        EXPECT_FALSE(world.prefs->getBool(QStringLiteral("windows_alert_Asr"), true));
        EXPECT_EQ(world.pendingAlerts(), before);
        EXPECT_EQ(world.statusText(), QStringLiteral("Could not change the Asr alert. Please try again."));
    }
}

TEST_F(SettingsPage, RefusedPermissionKeepsNotificationsOff)
{
    // The user's answer to the permission question is set before the click that asks it.
    world.notificationPermission = false;
    world.open();
    clickAndWait(world, world.control<AppSwitch>(QStringLiteral("Prayer notifications")));
    // A refusal writes nothing, not even false, so the preference stays as if the user had never
    // chosen.
    EXPECT_FALSE(world.prefs->containsKey(QStringLiteral("notifications_enabled")));
    EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("Prayer notifications"))->value());
    EXPECT_EQ(world.rowTitles(QStringLiteral("Reminders")), QStringList{QStringLiteral("Prayer notifications")});
    EXPECT_EQ(world.statusText(), QStringLiteral("Notification permission denied."));
    EXPECT_EQ(world.log, QStringList{QStringLiteral("notification permission")});
}

TEST_F(SettingsPage, TheSoundControlStoresTheSoundAndWhetherTheCallToPrayerPlays)
{
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    QStringList hostCalls;
    // Replaces the host's sound channel with a recorder. It goes through a singleton, so it has to
    // be in place before the page can call it.
    MacAzanService::instance().setChannelCall([&hostCalls](QString method) -> QCoro::Task<> {
        hostCalls << method;
        co_return;
    });
    world.open();
    // Calls made while the page opened are of no interest here.
    hostCalls.clear();
    struct Case {
        int segment;
        const char* stored;
        bool azan;
    };
    // The short call to prayer comes first because the system sound is the default: starting from
    // another value makes each later case a real change.
    for (const Case c : {Case{1, "shortAzan", true}, Case{0, "system", false}, Case{2, "silent", false}}) {
        auto* sound = world.control<DesktopSegmented>(QStringLiteral("Alert sound"));
        ASSERT_NE(sound, nullptr);
        sound->segmentViews().at(c.segment)->accessiblePress();
        ASSERT_TRUE(settleUntil([&] { return !world.screen->viewModel().isBusy(); }));
        EXPECT_EQ(world.prefs->getString(QStringLiteral("windows_alert_sound"), QString()), QLatin1String(c.stored));
        // Passing the opposite as default means that the key must really have been stored, both
        // for true and for false.
        EXPECT_EQ(world.prefs->getBool(QStringLiteral("windows_azan_enabled"), !c.azan), c.azan) << c.stored;
        // Any other sound stops a call to prayer that is playing; the short one sets its timers instead.
        EXPECT_EQ(hostCalls, c.azan ? QStringList() : QStringList{QStringLiteral("stopAzan")}) << c.stored;
        // Only the short call to prayer leaves timers pending; each of the other sounds must have
        // removed them.
        EXPECT_EQ(MacAzanService::instance().pendingKeys().isEmpty(), !c.azan) << c.stored;
        hostCalls.clear();
    }
    EXPECT_EQ(world.control<DesktopSegmented>(QStringLiteral("Alert sound"))->segmentViews().at(0)->label(),
              QStringLiteral("System sound"));
}

TEST_F(SettingsPage, AReminderSwitchStoresItsKeyAndReschedules)
{
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    world.open();
    // Cleared so that a cancel found below belongs to this switch.
    world.scheduler->calls.clear();
    clickAndWait(world, world.control<AppSwitch>(QStringLiteral("Islamic midnight")));
    EXPECT_FALSE(world.prefs->getBool(QStringLiteral("notif_midnight_warning_enabled"), true));
    EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("Islamic midnight"))->value());
    // Rescheduling cancels the old ids first, so a cancel of 8000 shows that the switch set it off
    // and did not only store its key.
    EXPECT_TRUE(world.scheduler->calls.contains(QStringLiteral("cancel 8000")));
}

TEST_F(SettingsPage, TheTestAlertNeedsNotificationsAndSaysWhereToLook)
{
    world.open();
    // With notifications off the alert is refused and nothing reaches the scheduler, not even
    // without sound.
    finish(world.screen->viewModel().sendTestAlert());
    EXPECT_EQ(world.screen->viewModel().statusText(), QStringLiteral("The test alert could not be sent."));
    EXPECT_TRUE(world.scheduler->shown.isEmpty());
    // Stored directly while the page is open, and the next call already succeeds, so sending looks
    // at the current preference and not at the state the page was opened with.
    world.prefs->setBool(QStringLiteral("notifications_enabled"), true);
    finish(world.screen->viewModel().sendTestAlert());
    EXPECT_EQ(world.screen->viewModel().statusText(), QStringLiteral("Test alert sent. Check your desktop notifications."));
    EXPECT_FALSE(world.screen->viewModel().statusIsError());
    ASSERT_EQ(world.scheduler->shown.size(), 1);
    EXPECT_EQ(world.scheduler->shown.first().id, NotificationService::desktopTestAlertId);
    EXPECT_TRUE(world.scheduler->shown.first().playSound);

    // With the short call to prayer the alert is silent and the host plays the clip.
    QStringList hostCalls;
    MacAzanService::instance().setChannelCall([&hostCalls](QString method) -> QCoro::Task<> {
        hostCalls << method;
        co_return;
    });
    // The sound is changed in the store too, past the page's own control, and the next test alert
    // must follow it.
    world.prefs->setString(QStringLiteral("windows_alert_sound"), QStringLiteral("shortAzan"));
    finish(world.screen->viewModel().sendTestAlert());
    // Two in total: the first alert with the system sound and this silent one. The host is asked
    // to play exactly once, so the user does not hear two sounds together.
    ASSERT_EQ(world.scheduler->shown.size(), 2);
    EXPECT_FALSE(world.scheduler->shown.last().playSound);
    EXPECT_EQ(hostCalls, QStringList{QStringLiteral("playAzan")});
}

TEST_F(SettingsPage, WhileAGatedOperationRunsOnlyTheUngatedControlsAct)
{
    world.loginItem = false;
    // Holds the operation behind the switch until the test completes the gate, which keeps the
    // page busy for as long as the checks need.
    world.gate = Completer<void>();
    world.open();
    world.control<AppSwitch>(QStringLiteral("Prayer notifications"))->accessiblePress();
    settle();
    ASSERT_TRUE(world.screen->viewModel().isBusy());
    // The operations behind these buttons would run into the one still going on, so none of them
    // may start.
    for (const char* label : {"Change city", "Use my location", "Change", "Continue with Google", "Continue with Apple"})
        EXPECT_FALSE(world.button(QString::fromLatin1(label))->isActive()) << label;
    EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("Prayer notifications"))->isInteractive());
    EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("Open at login"))->isInteractive());
    EXPECT_FALSE(world.control<DesktopSegmented>(QStringLiteral("Asr time"))->isInteractive());
    // The time format and the menu-bar title stay usable while the page is busy.
    EXPECT_TRUE(world.control<DesktopSegmented>(QStringLiteral("Time format"))->isInteractive());
    EXPECT_TRUE(world.control<DesktopSegmented>(QStringLiteral("Menu bar shows"))->isInteractive());
    // Steppers are not gated either: the click is stored at once, 0 to 1, while the notification
    // change is still waiting.
    QTest::mouseClick(world.stepper(QStringLiteral("Asr"))->plusButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(world.prefs->getInt(QStringLiteral("prayer_offset_asr"), 0), 1);
    world.gate->complete();
    ASSERT_TRUE(settleUntil([&] { return !world.screen->viewModel().isBusy(); }));
    settle();
    // The held change ends as usual, so the step made in the meantime has neither cancelled nor
    // undone it.
    EXPECT_TRUE(world.control<AppSwitch>(QStringLiteral("Prayer notifications"))->value());
    EXPECT_TRUE(world.button(QStringLiteral("Change city"))->isActive());
}

TEST_F(SettingsPage, ThePageShowsNoSmartReminderOrFloatingWidgetControls)
{
    world.open();
    QStringList titles;
    for (auto* row : world.screen->findChildren<SettingsUi::Row*>())
        titles << row->title();
    // Row titles are compared without regard to case, so a row added under a slightly different
    // name is still found.
    for (const QString& title : titles) {
        EXPECT_FALSE(title.contains(QStringLiteral("calendar"), Qt::CaseInsensitive)) << title.toStdString();
        EXPECT_FALSE(title.contains(QStringLiteral("widget"), Qt::CaseInsensitive)) << title.toStdString();
    }
}

// ---- appearance, clock, menu-bar title and login item ----

TEST(SettingsTextSize, TheNearestStepWinsAndATieTakesTheSmaller)
{
    struct Case {
        double scale;
        double step;
    };
    // 0.875 lies halfway between 0.85 and 0.9 and goes to 0.85; 0.975 goes to 0.95 in the same
    // way. Scales outside the range end at its edges: 0.5 gives 0.8 and 1.3 gives 1.0.
    for (const Case c : {Case{0.8, 0.8}, Case{0.875, 0.85}, Case{0.88, 0.9}, Case{0.97, 0.95}, Case{0.975, 0.95},
                         Case{1.0, 1.0}, Case{0.5, 0.8}, Case{1.3, 1.0}})
        EXPECT_DOUBLE_EQ(SettingsScreen::nearestTextSize(c.scale), c.step) << c.scale;
}

TEST_F(SettingsPage, TheClockFormatReloadsTheScheduleAndTheMenuBarFormatDoesNot)
{
    world.open();
    const int before = world.fetches;
    world.control<DesktopSegmented>(QStringLiteral("Menu bar shows"))->segmentViews().at(1)->accessiblePress();
    settle();
    EXPECT_EQ(MenubarChannel::format(), MenubarTitleFormat::countdown);
    EXPECT_EQ(world.prefs->getString(QStringLiteral("menubar_title_format"), QString()), QStringLiteral("countdown"));
    // The menu-bar format only changes how a known time is written, so no prayer times may be
    // fetched for it.
    EXPECT_EQ(world.fetches, before);
    // Old titles are dropped and a tick is forced, so the title examined next was written in the
    // new format.
    world.menubarHost.clear();
    world.today->tickForTesting();
    settle();
    ASSERT_FALSE(world.menubarHost.callsOf(QStringLiteral("updateTitle")).isEmpty());
    // A countdown contains a colon, which is all that is checked; the exact text depends on the
    // time.
    EXPECT_TRUE(world.menubarHost.callsOf(QStringLiteral("updateTitle"))
                    .last()
                    .arguments.value(QStringLiteral("text"))
                    .toString()
                    .contains(QLatin1Char(':')));

    world.control<DesktopSegmented>(QStringLiteral("Time format"))->segmentViews().at(1)->accessiblePress();
    // Unlike the menu-bar format, the clock format does reload, seen as a fetch beyond the count
    // taken at the start.
    ASSERT_TRUE(settleUntil([&] { return world.fetches > before; }));
    EXPECT_TRUE(DesktopClock::use24());
    EXPECT_TRUE(world.prefs->getBool(QStringLiteral("time_format_24h"), false));
    // The control follows a change made elsewhere.
    finish(DesktopClock::set(false));
    settle();
    EXPECT_EQ(world.control<DesktopSegmented>(QStringLiteral("Time format"))->selected().toBool(), false);
}

TEST_F(SettingsPage, ThemeTilesColourTilesAndTextSizeGoToTheThemeProvider)
{
    world.open();
    // Finds a visible widget by its exact accessible name, or gives null. It searches anew at each
    // call, since a click may have rebuilt the tiles. The cast at the end gives both returns the
    // same type, which the lambda needs.
    auto tile = [&](const QString& name) {
        for (auto* each : world.screen->findChildren<QWidget*>()) {
            if (each->accessibleName() == name && each->isVisibleTo(world.screen.get()))
                return each;
        }
        return static_cast<QWidget*>(nullptr);
    };
    QTest::mouseClick(tile(QStringLiteral("Dark appearance")), Qt::LeftButton);
    settle();
    EXPECT_EQ(world.theme->themeMode(), ThemeMode::dark);
    // The mode is stored as a number, and 2 is dark.
    EXPECT_EQ(world.prefs->getInt(QStringLiteral("theme_mode"), 0), 2);
    EXPECT_TRUE(qobject_cast<SettingsUi::ThemeTile*>(tile(QStringLiteral("Dark appearance")))->isSelected());

    const AppTheme& other = AppThemes::themes().at(1);
    // A preview of a third theme is running when the second one is clicked. Choosing has to end
    // the preview, or the page would go on showing a theme that was not chosen.
    world.theme->previewTheme(AppThemes::themes().at(2));
    QTest::mouseClick(tile(other.name + QStringLiteral(" color theme")), Qt::LeftButton);
    settle();
    EXPECT_EQ(world.theme->currentTheme().id, other.id);
    EXPECT_FALSE(world.theme->previewedTheme().has_value());
    EXPECT_TRUE(qobject_cast<SettingsUi::ColorThemeTile*>(tile(other.name + QStringLiteral(" color theme")))->isSelected());

    QWidget* largest = tile(QStringLiteral("Text size 100%"));
    ASSERT_NE(largest, nullptr);
    // The text sizes are segments of a segmented control, so this one is pressed through its own
    // type.
    static_cast<DesktopSegment*>(largest)->accessiblePress();
    settle();
    EXPECT_DOUBLE_EQ(world.theme->fontScale(), 1.0);
}

TEST_F(SettingsPage, ARefusedLoginItemSwitchesBackAndTheCardStaysAfterALaterSuccess)
{
    // An answer of false, as opposed to no answer, makes the login row appear with its switch off.
    world.loginItem = false;
    world.refuseLoginItem = true;
    world.open();
    world.control<AppSwitch>(QStringLiteral("Open at login"))->accessiblePress();
    settle();
    // The switch shows what the host accepted and not what was pressed, so it has to go back to
    // off.
    EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("Open at login"))->value());
    const QString refused = QStringLiteral("Your desktop did not allow that. Check the autostart settings of your session.");
    EXPECT_EQ(world.statusText(), refused);
    world.refuseLoginItem = false;
    world.control<AppSwitch>(QStringLiteral("Open at login"))->accessiblePress();
    settle();
    EXPECT_TRUE(world.control<AppSwitch>(QStringLiteral("Open at login"))->value());
    // The second attempt succeeds without a message of its own, and the earlier card is left
    // standing.
    EXPECT_EQ(world.statusText(), refused);
    // Both presses ask for on. The second would have asked for off if the refused switch had
    // stayed on.
    EXPECT_EQ(world.log, (QStringList{"set login item on", "set login item on"}));
}

TEST_F(SettingsPage, QuitVelunorAsksTheHostToQuitAndARefusalIsSaid)
{
    world.open();
    // Looked up by object name, and again before the second click, since a status change may have
    // rebuilt the row.
    auto* quit = world.screen->findChild<DesktopButton*>(QStringLiteral("settingsQuit"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->accessibleName(), QStringLiteral("Quit Velunor"));
    QTest::mouseClick(quit, Qt::LeftButton, {}, quit->rect().center());
    settle();
    // One request to the host and no message: when quitting works there is nothing to tell the
    // user.
    EXPECT_EQ(world.log, QStringList{"quit"});
    EXPECT_TRUE(world.statusText().isEmpty());

    world.refuseQuit = true;
    quit = world.screen->findChild<DesktopButton*>(QStringLiteral("settingsQuit"));
    QTest::mouseClick(quit, Qt::LeftButton, {}, quit->rect().center());
    settle();
    EXPECT_EQ(world.log, (QStringList{"quit", "quit"}));
    // The refusal names a way to quit that does not depend on the host's answer.
    EXPECT_EQ(world.statusText(), QStringLiteral("Velunor could not quit from here. Press Ctrl+Q to quit."));
}

// ---- account ----

namespace {

const DesktopProfile kAmina{QStringLiteral("Amina Rahman"), std::nullopt, QStringLiteral("amina@example.org"), true};

// Looks the card up each time, because signing in or out can replace it. Gives null if the page
// has none.
AccountCard* accountCardOf(SettingsWorld& world) { return world.screen->findChild<AccountCard*>(); }

} // namespace

TEST_F(SettingsPage, EachSignInOutcomeEndsInItsSentence)
{
    // `browserOpens` and `failure` are the answers of the sign-in double; `call` and `message` are
    // what the page has to make of them.
    struct Case {
        const char* button;
        bool browserOpens;
        std::optional<std::string> failure;
        const char* call;
        const char* message;
        bool isError;
    };
    // Covers a browser that opens, one that does not, and a sign-in that fails outright. The
    // failure's own text is not shown; the page uses its general sentence instead.
    const Case cases[] = {
        {"Continue with Google", true, std::nullopt, "sign in google", "Finish signing in with your browser.", false},
        {"Continue with Apple", true, std::nullopt, "sign in apple", "Finish signing in with your browser.", false},
        {"Continue with Google", false, std::nullopt, "sign in google", "Could not open sign-in.", true},
        {"Continue with Apple", true, std::string(AuthService::noConnectionMessage), "sign in apple",
         "Sign-in did not complete. Please try again.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SettingsWorld world;
        world.browserOpens = c.browserOpens;
        world.signInFailure = c.failure;
        world.open();
        // Opening the page logs account calls too, so the log is emptied to leave only what the
        // button causes.
        world.accountLog.clear();
        clickAndWait(world, world.button(QString::fromLatin1(c.button)));
        EXPECT_EQ(world.accountLog, QStringList{QString::fromLatin1(c.call)});
        EXPECT_EQ(world.statusText(), QString::fromUtf8(c.message));
        EXPECT_EQ(world.screen->viewModel().statusIsError(), c.isError);
        // The sign-in finishes in the browser: the card is still signed out and can start again.
        EXPECT_FALSE(accountCardOf(world)->state().signedIn);
        EXPECT_TRUE(world.button(QStringLiteral("Continue with Google"))->isActive());
    }
}

// An install without the backend's keys or the site's address cannot sign in: the
// card says so and its buttons do nothing; a sign-in refused for that reason says the
// same, not that the user should try again.
TEST_F(SettingsPage, WithoutItsConfigurationSignInIsNotOfferedAndSaysWhy)
{
    const QString notSetUp = QStringLiteral("Sign-in is not set up on this computer.");
    // Here the lack of a setup is known before the page opens, so the card can explain it without
    // any click.
    world.signInSetUp = false;
    world.open();
    EXPECT_EQ(accountCardOf(world)->state().subtitle, notSetUp);
    for (const char* label : {"Continue with Google", "Continue with Apple"}) {
        DesktopButton* button = world.button(QString::fromLatin1(label));
        EXPECT_FALSE(button->isActive()) << label;
        EXPECT_EQ(button->toolTip(), notSetUp) << label;
    }

    // In this second world the buttons are offered and the lack shows only once sign-in is tried.
    // The attempt is logged, and the status gives the same sentence as the card above.
    SettingsWorld refused;
    refused.signInNotConfigured = true;
    refused.open();
    clickAndWait(refused, refused.button(QStringLiteral("Continue with Google")));
    EXPECT_EQ(refused.accountLog.filter(QStringLiteral("sign in")), QStringList{QStringLiteral("sign in google")});
    EXPECT_EQ(refused.statusText(), notSetUp);
    EXPECT_TRUE(refused.screen->viewModel().statusIsError());
}

TEST_F(SettingsPage, WhileTheBrowserOpensEveryGatedControlWaits)
{
    // Holds the sign-in at the point where the browser is being opened.
    world.accountGate = Completer<void>();
    world.open();
    world.button(QStringLiteral("Continue with Google"))->accessiblePress();
    settle();
    ASSERT_TRUE(world.screen->viewModel().isBusy());
    // Location buttons and the notification switch wait too, so the busy state covers the whole
    // page and not just the account card.
    for (const char* label : {"Continue with Google", "Continue with Apple", "Change city", "Use my location"})
        EXPECT_FALSE(world.button(QString::fromLatin1(label))->isActive()) << label;
    EXPECT_FALSE(world.control<AppSwitch>(QStringLiteral("Prayer notifications"))->isInteractive());
    // This press falls into the busy time. It must be dropped and not queued, so after the release
    // the log still holds one sign-in.
    world.button(QStringLiteral("Continue with Apple"))->accessiblePress();
    world.accountGate->complete();
    ASSERT_TRUE(settleUntil([&] { return !world.screen->viewModel().isBusy(); }));
    settle();
    EXPECT_EQ(world.accountLog.filter(QStringLiteral("sign in")), QStringList{QStringLiteral("sign in google")});
    EXPECT_TRUE(world.button(QStringLiteral("Continue with Apple"))->isActive());
}

TEST_F(SettingsPage, ASignInEventShowsTheProfileAndSaysSo)
{
    world.open();
    // The page follows account changes once; a second subscription would handle each event twice.
    EXPECT_EQ(world.accountLog.filter(QStringLiteral("follow auth")).size(), 1);
    EXPECT_EQ(world.statusText(), QString());
    EXPECT_EQ(accountCardOf(world)->state().title, QStringLiteral("Make yourself at home"));

    // The profile row's name arrives with the refresh.
    world.refreshGate = Completer<void>();
    world.refreshedProfile = DesktopProfile{QStringLiteral("Amina R."), std::nullopt, QStringLiteral("amina@example.org"), true};
    world.accountLog.clear();
    world.signInAs(kAmina, QStringLiteral("amina@example.org"));
    settle();
    // One event leads to one refresh, and the status is set without waiting for it.
    EXPECT_EQ(world.accountLog, QStringList{QStringLiteral("refresh profile")});
    EXPECT_EQ(world.statusText(), QStringLiteral("Signed in."));
    EXPECT_FALSE(world.screen->viewModel().statusIsError());
    const AccountCardState signedIn = accountCardOf(world)->state();
    EXPECT_TRUE(signedIn.signedIn);
    EXPECT_EQ(signedIn.title, QStringLiteral("Amina Rahman"));
    EXPECT_EQ(signedIn.subtitle, QStringLiteral("amina@example.org"));
    ASSERT_EQ(accountCardOf(world)->actions().size(), 1);
    EXPECT_EQ(accountCardOf(world)->actions().first()->label(), QStringLiteral("Sign out"));
    EXPECT_NE(qobject_cast<DesktopAvatar*>(accountCardOf(world)->leading()), nullptr);

    world.refreshGate->complete();
    // Once released, the refresh replaces the title with the new name and leaves the status as it
    // was.
    ASSERT_TRUE(settleUntil([&] { return accountCardOf(world)->state().title == QStringLiteral("Amina R."); }));
    EXPECT_EQ(world.statusText(), QStringLiteral("Signed in."));
}

TEST_F(SettingsPage, APageOpenedAfterAnAuthChangeSaysSoOnlyForSignInAndSignOut)
{
    // `latest` is the event that happened before the page existed, and an empty `status` means
    // that the page must stay silent about it.
    struct Case {
        AuthChangeEvent latest;
        bool signedIn;
        const char* status;
    };
    const Case cases[] = {
        {AuthChangeEvent::signedIn, true, "Signed in."},
        {AuthChangeEvent::signedOut, false, "Signed out."},
        {AuthChangeEvent::initialSession, true, ""},
        {AuthChangeEvent::tokenRefreshed, true, ""},
        {AuthChangeEvent::userUpdated, true, ""},
        // An old failed sign-in is no news to a new page.
        {AuthChangeEvent::error, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.latest));
        SettingsWorld world;
        if (c.signedIn) {
            world.userId = QStringLiteral("user-1");
            world.profile = kAmina;
        }
        // The text goes along with every event, so the case with the error shows that an old
        // failure is not repeated to the user.
        world.latestAuth = AuthState{c.latest, std::nullopt, QStringLiteral("old failure")};
        world.open();
        EXPECT_EQ(world.statusText(), QString::fromLatin1(c.status));
        EXPECT_EQ(accountCardOf(world)->state().signedIn, c.signedIn);
        // One refresh when the page opens, one more for an announced change.
        EXPECT_EQ(world.accountLog.filter(QStringLiteral("refresh profile")).size(), *c.status ? 2 : 1);
    }
}

TEST_F(SettingsPage, TokenRefreshesAndUserUpdatesLeaveTheStatusAlone)
{
    world.userId = QStringLiteral("user-1");
    world.profile = kAmina;
    world.open();
    // A message from another part of the page, which these background events must not replace.
    world.screen->viewModel().status(QStringLiteral("Location updated."));
    world.accountLog.clear();
    for (const AuthChangeEvent event : {AuthChangeEvent::tokenRefreshed, AuthChangeEvent::userUpdated})
        world.emitAuth(event);
    settle();
    EXPECT_EQ(world.statusText(), QStringLiteral("Location updated."));
    // Neither event may start a profile refresh, so the account log stays empty.
    EXPECT_TRUE(world.accountLog.isEmpty()) << world.accountLog.join(", ").toStdString();
}

TEST_F(SettingsPage, ABrowserThatComesBackWithoutASessionSaysSignInDidNotComplete)
{
    world.open();
    clickAndWait(world, world.button(QStringLiteral("Continue with Apple")));
    // The raw code that comes with the event is for the program; the page shows its own sentence
    // instead.
    world.emitAuth(AuthChangeEvent::error, QStringLiteral("access_denied"));
    settle();
    EXPECT_EQ(world.statusText(), QStringLiteral("Sign-in did not complete. Please try again."));
    EXPECT_TRUE(world.screen->viewModel().statusIsError());
    EXPECT_FALSE(accountCardOf(world)->state().signedIn);
}

TEST_F(SettingsPage, SigningOutEndsSignedOutAndAFailedRevocationIsReported)
{
    // Runs the same sign-out twice, once with the server's revocation failing. The card ends
    // signed out both times, and only the message and its error flag differ.
    for (const bool revocationFails : {false, true}) {
        SCOPED_TRACE(revocationFails);
        SettingsWorld world;
        world.userId = QStringLiteral("user-1");
        world.profile = DesktopProfile{QStringLiteral("Bilal"), std::nullopt, std::nullopt, true};
        world.revocationFails = revocationFails;
        world.open();
        // A profile without an e-mail gets this general subtitle.
        EXPECT_EQ(accountCardOf(world)->state().subtitle, QStringLiteral("Your Velunor account"));
        world.accountLog.clear();
        clickAndWait(world, world.button(QStringLiteral("Sign out")));
        // The sign-out event refreshes the card once.
        EXPECT_EQ(world.accountLog, (QStringList{"sign out", "refresh profile"}));
        EXPECT_FALSE(accountCardOf(world)->state().signedIn);
        EXPECT_NE(world.button(QStringLiteral("Continue with Google")), nullptr);
        // A failed revocation is still reported although the card is already signed out, so the
        // sign-out event must not cover it with its own message.
        EXPECT_EQ(world.statusText(), revocationFails ? QStringLiteral("Could not sign out. Please try again.")
                                                      : QStringLiteral("Signed out."));
        EXPECT_EQ(world.screen->viewModel().statusIsError(), revocationFails);
    }
}

TEST_F(SettingsPage, AFailedProfileSyncIsReportedOnlyWhenAnnounced)
{
    world.userId = QStringLiteral("user-1");
    world.profile = kAmina;
    // Set before opening, so that the first, unannounced refresh fails as well as the later one.
    world.refreshFails = true;
    world.open();
    // The quiet refresh of a new page says nothing and keeps the cached profile.
    EXPECT_EQ(world.statusText(), QString());
    EXPECT_EQ(accountCardOf(world)->state().title, QStringLiteral("Amina Rahman"));
    // The same failure after a sign-in event is reported, because the user has just acted and
    // expects a result. The cached name stays on the card either way.
    world.emitAuth(AuthChangeEvent::signedIn);
    settle();
    EXPECT_EQ(world.statusText(), QStringLiteral("Could not sync your account. Check your connection."));
    EXPECT_TRUE(world.screen->viewModel().statusIsError());
    EXPECT_EQ(accountCardOf(world)->state().title, QStringLiteral("Amina Rahman"));
}

TEST_F(SettingsPage, AnAnswerThatArrivesAfterThePageClosedChangesNothing)
{
    // Keeps the sign-in suspended so that the page can be closed in the middle of it.
    world.accountGate = Completer<void>();
    world.open();
    world.button(QStringLiteral("Continue with Google"))->accessiblePress();
    settle();
    // Destroys the page while its operation still waits on the gate; completing the gate
    // afterwards resumes that operation without a page to update.
    world.screen.reset();
    world.accountGate->complete();
    settle();
    // A sign-in event after closing must find no listener left behind by the page.
    world.signInAs(kAmina, std::nullopt);
    settle();
    // The single refresh is the one from opening the page; a listener still alive would have added
    // a second.
    EXPECT_EQ(world.accountLog.filter(QStringLiteral("refresh profile")).size(), 1);
}

/*
 * Drives the onboarding screen through its location step and its setup step, with scripted
 * services in place of permission prompts, dialogs and place detection. The fixture's lambdas
 * append their name to one shared list and answer from plain flags. A test sets the flags, shows a
 * screen, runs one of the screen's coroutines to its end, then compares the recorded calls, the
 * message and the widgets that are left. Preferences and the menubar host double come from the
 * shared shell support, so stored keys and host calls can be checked as well.
 */
#include "desktop_shell_support.h"

#include "data/repositories/auto_location_repository.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_segmented.h"

#include <QApplication>
#include <QLabel>

using namespace desktopshell;

namespace {

// ---- Onboarding ----

// Scripted place services that record what they were given, in order.
class Onboarding : public ::testing::Test, public ShellWorld {
protected:
    Onboarding()
    {
        loadAt(at(wednesday, 10, 0));
        detected = std::make_shared<DetectedLocationChange>();
        detected->city = QStringLiteral("Paris");
        detected->country = QStringLiteral("France");
        detected->latitude = 48.85;
        detected->longitude = 2.35;
    }

    // The lambdas capture the fixture and read its flags when the screen calls them, not when the
    // struct is built. A test can therefore change a flag between two runs on the same screen.
    OnboardingServices services()
    {
        OnboardingServices s;
        s.requestLocationPermission = [this]() -> QCoro::Task<bool> {
            calls << QStringLiteral("location permission");
            co_return locationAllowed;
        };
        s.requestNotificationPermission = [this]() -> QCoro::Task<bool> {
            calls << QStringLiteral("notification permission");
            co_return notificationsAllowed;
        };
        // Stores a city before answering true, so a true answer comes with a stored place. A false
        // answer leaves the preferences as they were, like a dialog that was closed.
        s.chooseCity = [this](QWidget*) -> QCoro::Task<bool> {
            calls << QStringLiteral("city dialog");
            if (cityStored)
                prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
            co_return cityStored;
        };
        s.checkForLocationChange = [this]() -> QCoro::Task<OnboardingServices::Change> {
            calls << QStringLiteral("detect");
            // A default-built change stands for "no place found", which the screen has to tell
            // apart from a refused permission.
            if (!found)
                co_return OnboardingServices::Change();
            co_return OnboardingServices::Change(detected); // a copy: QCoro moves from lvalues it returns
        };
        s.confirmDetectedLocation = [this](QWidget*, OnboardingServices::Change change) -> QCoro::Task<bool> {
            // City and country both go into the entry, so the tests also check which place the
            // screen passed on, as in "confirm Paris, France".
            calls << QStringLiteral("confirm ") + change->city + QStringLiteral(", ") + change->country;
            co_return confirmed;
        };
        s.applyLocationChange = [this](OnboardingServices::Change change) -> QCoro::Task<> {
            calls << QStringLiteral("apply ") + change->city;
            // The throw comes after the call is recorded and before anything is written. A failed
            // apply therefore shows up in the list but leaves both keys untouched.
            if (applyFails)
                throw std::runtime_error("disk full");
            prefs->setString(QStringLiteral("user_city"), change->city);
            prefs->setString(QStringLiteral("user_country"), change->country);
            co_return;
        };
        s.chooseMethodForDetectedLocation = [this](QWidget*, OnboardingServices::Change change) -> QCoro::Task<> {
            calls << QStringLiteral("method ") + change->city;
            co_return;
        };
        return s;
    }

    // Each screen gets a fresh set of services over the same flags and the same list. A test that
    // shows several screens has to clear the list itself before comparing it.
    DesktopOnboardingScreen* show(QSize size = QSize(1200, 800))
    {
        return host([this](QWidget* parent) {
            return new DesktopOnboardingScreen(vm.get(), [this] { ++done; }, services(), parent);
        }, size);
    }
    // Settles once more after the task has ended, because the checks that follow look at widgets
    // as well as at the screen's state.
    void run(QCoro::Task<> task)
    {
        finish(std::move(task));
        settle();
    }
    static QStringList labels(QWidget* w)
    {
        QStringList texts;
        // isVisibleTo asks whether the label would show if w did, so hidden labels are left out
        // without w itself having to be on screen.
        for (QLabel* label : w->findChildren<QLabel*>())
            if (label->isVisibleTo(w))
                texts << label->text();
        return texts;
    }

    // The services hand out this same object, so a test changes the detected place by editing it
    // before the run.
    std::shared_ptr<DetectedLocationChange> detected;
    // The defaults describe the run in which everything succeeds; a test turns off just the step
    // it is about.
    bool locationAllowed = true;
    bool notificationsAllowed = true;
    bool cityStored = true;
    bool found = true;
    bool confirmed = true;
    bool applyFails = false;
    int done = 0;
    // Entries stand in call order, and comparing the whole list also proves that no later step was
    // reached.
    QStringList calls;
};

TEST_F(Onboarding, TheLocationStepOffersBothWays)
{
    DesktopOnboardingScreen* screen = show();
    EXPECT_FALSE(screen->isSetupStep());
    EXPECT_TRUE(screen->isWide());
    const QStringList texts = labels(screen);
    EXPECT_TRUE(texts.contains(QStringLiteral("A little space.\nA daily return.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("START WITH YOUR LOCATION")));
    EXPECT_TRUE(texts.contains(QStringLiteral("No account needed. You can change this later.")));
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("onboardingSky")), nullptr);
}

TEST_F(Onboarding, ANarrowWindowHasNoSkyCard)
{
    DesktopOnboardingScreen* screen = show(QSize(760, 700));
    EXPECT_FALSE(screen->isWide());
    // findChild also finds hidden widgets, so a null result means the card was not built at all,
    // not merely hidden.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("onboardingSky")), nullptr);
}

TEST_F(Onboarding, DetectionFailuresShowTheirSentenceAndGiveTheButtonsBack)
{
    // One row for each point at which detection can stop. Each row's list of calls ends at the
    // step that stopped it, and an empty message means that no sentence is expected.
    struct Case {
        const char* name;
        bool allowed;
        bool found;
        bool confirmed;
        bool applyFails;
        std::optional<QString> message;
        QStringList calls;
    };
    const Case cases[] = {
        {"permission refused", false, true, true, false, DesktopOnboardingScreen::locationOffMessage(),
            {"location permission"}},
        {"no place", true, false, true, false, DesktopOnboardingScreen::cityUnknownMessage(),
            {"location permission", "detect"}},
        {"declined", true, true, false, false, std::nullopt, {"location permission", "detect", "confirm Paris, France"}},
        {"apply fails", true, true, true, true, DesktopOnboardingScreen::detectionFailedMessage(),
            {"location permission", "detect", "confirm Paris, France", "apply Paris"}},
    };
    // The fixture lives through all the rows, so flags, recorded calls and the stored city are set
    // anew for each one, and each gets its own screen so that no earlier message carries over.
    for (const Case& c : cases) {
        locationAllowed = c.allowed;
        found = c.found;
        confirmed = c.confirmed;
        applyFails = c.applyFails;
        calls.clear();
        prefs->remove(QStringLiteral("user_city"));
        DesktopOnboardingScreen* screen = show();
        run(screen->useMyLocation());
        EXPECT_EQ(screen->message(), c.message) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_FALSE(screen->isBusy()) << c.name;
        EXPECT_FALSE(screen->isSetupStep()) << c.name;
        auto* detect = screen->findChild<DesktopButton*>(QStringLiteral("onboardingUseLocation"));
        auto* choose = screen->findChild<DesktopButton*>(QStringLiteral("onboardingChooseCity"));
        // Both buttons must work again after a failure, or the user could neither retry nor pick a
        // city by hand.
        EXPECT_TRUE(detect->isActive() && choose->isActive()) << c.name;
        if (c.message)
            EXPECT_TRUE(labels(screen).contains(*c.message)) << c.name;
        // These rows stop before the apply step, so nothing may have written the city.
        if (!c.applyFails)
            EXPECT_FALSE(prefs->containsKey(QStringLiteral("user_city"))) << c.name;
    }
}

TEST_F(Onboarding, AConfirmedPlaceIsStoredThenTheMethodAskedThenTheSetupStep)
{
    DesktopOnboardingScreen* screen = show();
    // The setup step asks the host for this value, so the answer has to be in place before the run
    // that leads there.
    menubarHost.answer(QStringLiteral("getLaunchAtLogin"), EncodableValue(false));
    run(screen->useMyLocation());
    settle();
    // The order matters: the place is stored before the method question, and the question comes
    // before the setup step.
    EXPECT_EQ(calls, (QStringList{"location permission", "detect", "confirm Paris, France", "apply Paris", "method Paris"}));
    EXPECT_TRUE(screen->isSetupStep());
    EXPECT_EQ(screen->message(), std::nullopt);
    // The list is searched for an exact match, so the curly apostrophe and the line break are part
    // of what is checked.
    EXPECT_TRUE(labels(screen).contains(QStringLiteral("You’re set for\nParis.")));
}

TEST_F(Onboarding, ADetectedPlaceInSriLankaAsksForNoMethod)
{
    detected->city = QStringLiteral("Colombo");
    detected->country = QStringLiteral("Sri Lanka");
    OnboardingServices s = services();
    // The app's own follow-up: it would open the method dialog outside Sri Lanka.
    s.chooseMethodForDetectedLocation = OnboardingServices::app().chooseMethodForDetectedLocation;
    menubarHost.answer(QStringLiteral("getLaunchAtLogin"), EncodableValue(false));
    // Built by hand because show() installs the scripted services unchanged, while this test needs
    // the one replaced above.
    DesktopOnboardingScreen* screen = host([this, s](QWidget* parent) {
        return new DesktopOnboardingScreen(vm.get(), [] {}, s, parent);
    });
    run(screen->useMyLocation());
    settle();
    // The app's own follow-up does not write to this list, so the list ends at apply. Whether a
    // dialog was opened is judged by the widget checks below.
    EXPECT_EQ(calls, (QStringList{"location permission", "detect", "confirm Colombo, Sri Lanka", "apply Colombo"}));
    EXPECT_TRUE(screen->isSetupStep());
    // No dialog was put over the window.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(child == screen || !child->isVisible()) << child->metaObject()->className();
    EXPECT_TRUE(QApplication::topLevelWidgets().size() >= 1);
    // A dialog could also be a window of its own, so visible top-level widgets other than the test
    // window must not be modal.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top != window.get() && top->isModal()) << top->metaObject()->className();
}

TEST_F(Onboarding, TheCityDialogDismissedKeepsTheLocationStep)
{
    cityStored = false;
    DesktopOnboardingScreen* screen = show();
    run(screen->chooseCity());
    EXPECT_EQ(calls, QStringList{"city dialog"});
    EXPECT_FALSE(screen->isSetupStep());
    // The same screen is used again: a dismissed dialog must leave it able to ask a second time
    // and then move on.
    cityStored = true;
    run(screen->chooseCity());
    settle();
    EXPECT_TRUE(screen->isSetupStep());
}

TEST_F(Onboarding, TheSetupStepHidesTheLoginRowWhenTheHostCannotTell)
{
    DesktopOnboardingScreen* screen = show();
    menubarHost.fail(QStringLiteral("getLaunchAtLogin"), QStringLiteral("UNAVAILABLE"));
    run(screen->finish());
    EXPECT_TRUE(screen->isSetupStep());
    // An empty value means the host gave no answer, which is different from false. With false the
    // row would have a real state to show.
    EXPECT_EQ(screen->launchAtLogin(), std::nullopt);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("onboardingNotificationsRow")), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("onboardingFormatRow")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("onboardingLoginRow")), nullptr);

    menubarHost.answer(QStringLiteral("getLaunchAtLogin"), EncodableValue(true));
    // A second screen is needed to see the new answer, since the first one has already asked and
    // left the row out.
    DesktopOnboardingScreen* again = show();
    run(again->finish());
    EXPECT_EQ(again->launchAtLogin(), std::optional<bool>(true));
    ASSERT_NE(again->findChild<QWidget*>(QStringLiteral("onboardingLoginRow")), nullptr);
    EXPECT_TRUE(again->findChild<AppSwitch*>(QStringLiteral("onboardingLoginSwitch"))->value());
}

TEST_F(Onboarding, TheLoginSwitchFollowsTheHostAndKeepsItsValueWhenRefused)
{
    menubarHost.answer(QStringLiteral("getLaunchAtLogin"), EncodableValue(false));
    DesktopOnboardingScreen* screen = show();
    run(screen->finish());
    run(screen->setLaunchAtLogin(true));
    EXPECT_EQ(screen->launchAtLogin(), std::optional<bool>(true));
    // One change of the switch must lead to exactly one host call, and the argument map compared
    // below is the form the host expects.
    ASSERT_EQ(menubarHost.callsOf(QStringLiteral("setLaunchAtLogin")).size(), 1);
    EXPECT_EQ(menubarHost.callsOf(QStringLiteral("setLaunchAtLogin")).first().arguments,
        EncodableValue(EncodableMap{{"enabled", true}}));
    menubarHost.fail(QStringLiteral("setLaunchAtLogin"), QStringLiteral("DENIED"));
    run(screen->setLaunchAtLogin(false));
    // The refused call asked for false, yet the value stays at the true that the host last
    // accepted, and no message is shown.
    EXPECT_EQ(screen->launchAtLogin(), std::optional<bool>(true));
    EXPECT_EQ(screen->message(), std::nullopt);
}

TEST_F(Onboarding, TheFormatControlStoresTheChosenFormat)
{
    DesktopOnboardingScreen* screen = show();
    run(screen->finish());
    auto* format = screen->findChild<DesktopSegmented*>(QStringLiteral("onboardingFormat"));
    ASSERT_NE(format, nullptr);
    QStringList segments;
    for (DesktopSegment* segment : format->segmentViews())
        segments << segment->label();
    // The world is loaded at 10:00, more than five hours before 3:16 PM, so the eleven minutes in
    // these labels are samples and not a countdown from the loaded time.
    EXPECT_EQ(segments, (QStringList{"Asr · 11m", "0:11:27", "Ring · 11m", "Asr 3:16 PM"}));
    // Index 2 is the "Ring · 11m" segment in the list above. Both the value in memory and the
    // stored name must follow the press.
    format->segmentViews().at(2)->accessiblePress();
    settle();
    EXPECT_EQ(MenubarChannel::format(), MenubarTitleFormat::ring);
    EXPECT_EQ(prefs->getString(QStringLiteral("menubar_title_format")), QStringLiteral("ring"));
}

TEST_F(Onboarding, TheNotificationSwitchShowsWhatIsStored)
{
    const QString key = QStringLiteral("notifications_enabled");
    prefs->setBool(key, true);
    DesktopOnboardingScreen* screen = show();
    run(screen->finish());
    // It starts off whatever is stored.
    EXPECT_FALSE(screen->notificationsOn());

    // Refused permission: nothing written, switch off.
    prefs->remove(key);
    notificationsAllowed = false;
    run(screen->setNotifications(true));
    EXPECT_FALSE(screen->notificationsOn());
    // The key was removed beforehand, so even a stored false would fail here. A refusal must write
    // nothing at all.
    EXPECT_FALSE(prefs->containsKey(key));
    EXPECT_EQ(screen->message(), DesktopOnboardingScreen::notificationsOffMessage());

    // Granted: stored and rescheduled.
    notificationsAllowed = true;
    run(screen->setNotifications(true));
    EXPECT_TRUE(screen->notificationsOn());
    EXPECT_EQ(prefs->getBool(key), true);

    // Off asks nothing.
    calls.clear();
    run(screen->setNotifications(false));
    EXPECT_FALSE(screen->notificationsOn());
    EXPECT_EQ(prefs->getBool(key), false);
    // The list was emptied after the two permission requests, so a new entry could only come from
    // switching off.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(Onboarding, AFailedRescheduleLeavesTheSwitchAndTheStoreInAgreement)
{
    const QString key = QStringLiteral("notifications_enabled");
    auto crash = std::make_shared<todaytest::RecordingCrash>();
    // The backend is shared by the whole process, so it is set back to null at the end of the
    // test.
    CrashReporter::setBackend(crash);
    // A view model whose alert scheduling fails.
    TodayViewModel::Collaborators c = collaborators();
    c.scheduleAlerts = [](QList<DesktopPrayerTime>, QList<DesktopReminder>) -> QCoro::Task<> {
        throw std::runtime_error("scheduler gone");
        // Never reached, but it makes the lambda a coroutine. The exception is then kept in the
        // task and rethrown where it is awaited, instead of leaving the call itself.
        co_return;
    };
    // The old view model is disposed of and replaced before show(), because the screen is handed a
    // raw pointer to whichever one is current at that moment.
    vm->dispose();
    vm = std::make_unique<TodayViewModel>(c);
    finish(vm->load());
    DesktopOnboardingScreen* screen = show();
    run(screen->finish());
    run(screen->setNotifications(true));
    // The false fallback lets a missing key and a stored false both count as off. What matters is
    // that the switch and the store say the same.
    EXPECT_EQ(screen->notificationsOn(), prefs->getBool(key, false));
    EXPECT_FALSE(screen->notificationsOn());
    EXPECT_EQ(screen->message(), DesktopOnboardingScreen::notificationsFailedMessage());
    EXPECT_FALSE(screen->isBusy());
    CrashReporter::setBackend(nullptr);
}

} // namespace

/*
 * Tests the behaviour of the onboarding journey, from the sky's arithmetic through the intro,
 * permissions, summary and splash to the legal pages. Screens are opened on the fixture's
 * navigator and driven through their own methods, and results are read from the route names, the
 * stored preferences and the text on screen. The permission and summary fixtures replace system
 * services and the prayer time fetch with coroutines that log what was asked and answer from
 * members, so those members must be set before the screen opens or asks. Delays are stepped with
 * the fake clock, while settle() waits in real time for asynchronous work to finish.
 */
#include "lib/onboarding/journey_support.h"

#include "data/repositories/prayer_times_repository.h"
#include "data/services/prayer_settings_signal.h"
#include "engine/curve.h"
#include "engine/page_view.h"
#include "screens/permission_screen.h"
#include "screens/splash_screen.h"
#include "ui/features/about/views/privacy_policy_screen.h"
#include "ui/features/about/views/terms_screen.h"
#include "ui/features/onboarding/views/onboarding_intro_screen.h"
#include "ui/features/onboarding/views/onboarding_summary_screen_v2.h"

#include <QLabel>
#include <QSignalSpy>
#include <QVariantAnimation>

#include <vector>

namespace {

// ---- Sky

class SkyTest : public JourneyFixture {};

// Sunset sits at 0.75 and night at 1, so 0.875 is (0.875 - 0.75) / 0.25 = 0.5 of the way and
// already takes the later scene's flag, while 0.87 is 0.48 of the way and keeps the earlier one.
// Colours and star strength blend, but the flag can only switch. Progress outside 0 to 1 is
// clamped, so -3 gives the first scene and 7 the last.
TEST_F(SkyTest, ScenesBlendChannelWiseAndTheCrescentBelongsToTheLaterHalf)
{
    const JourneyScene preDawn = JourneyScene::at(0);
    const JourneyScene night = JourneyScene::at(1);
    EXPECT_EQ(preDawn.colors[0], QColor(0xFF0A0F2E));
    EXPECT_EQ(night.orb, QColor(0xFFE8ECF8));
    EXPECT_TRUE(night.night);
    const JourneyScene halfway = JourneyScene::at(0.875); // halfway from sunset to night
    EXPECT_TRUE(halfway.night) << "at exactly t = 0.5 the later scene's flag applies";
    EXPECT_DOUBLE_EQ(halfway.stars, 0.625);
    EXPECT_FALSE(JourneyScene::at(0.87).night);
    EXPECT_EQ(JourneyScene::at(-3).colors, preDawn.colors);
    EXPECT_EQ(JourneyScene::at(7).colors, night.colors);
    EXPECT_EQ(JourneyScene::at(0.25).stars, 0.0) << "morning draws no stars";
}

TEST_F(SkyTest, StarsAreTheSameSeventyInTheUpperSkyAndFadeWithoutMoving)
{
    const QSizeF size(430, 932);
    // A strength of 0.01 still counts as no stars; just above it the full field appears at once,
    // only fainter.
    EXPECT_TRUE(OnboardingSky::stars(size, 0.01).isEmpty());
    const auto faint = OnboardingSky::stars(size, 0.011);
    const auto full = OnboardingSky::stars(size, 1.0);
    // The sizes are asserted because the loop indexes both lists up to 69.
    ASSERT_EQ(faint.size(), 70);
    ASSERT_EQ(full.size(), 70);
    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(faint[i].centre, full[i].centre);
        // On a sky 932 high the lowest star may sit at 559.2.
        EXPECT_LE(full[i].centre.y(), size.height() * 0.6);
        EXPECT_LT(faint[i].alpha, full[i].alpha);
    }
    EXPECT_EQ(OnboardingSky::stars(size, 1.0)[3].centre, full[3].centre) << "the same field on every paint";
}

// For a width of 400 the orb travels from x -24 to x 424, which is 24 beyond either edge, so its
// middle falls at x 200. Its height goes from y 340 up to y 200 and back to 340; y grows
// downwards, so the smaller value is the peak.
TEST_F(SkyTest, TheOrbRisesBeyondTheLeftEdgePeaksInTheMiddleAndSetsBeyondTheRight)
{
    const QSizeF size(400, 1000);
    EXPECT_EQ(OnboardingSky::arcPoint(size, 0), QPointF(-24, 340));
    EXPECT_EQ(OnboardingSky::arcPoint(size, 1), QPointF(424, 340));
    EXPECT_NEAR(OnboardingSky::arcPoint(size, 0.5).y(), 200, 1e-9);
    EXPECT_NEAR(OnboardingSky::arcPoint(size, 0.5).x(), 200, 1e-9);
}

TEST_F(SkyTest, EachSkySweepsFromWhereTheLastWasHeadingAndBackOnReturn)
{
    // With motion off there would be no sweep to look at, so this test turns it on before building
    // the first sky.
    Motion::setEnabled(true);
    OnboardingSky first(0.58);
    EXPECT_DOUBLE_EQ(first.shownProgress(), 0.58) << "the first sky of the process starts still";
    OnboardingSky gender(0.68);
    // The sweep is paused before it is moved, so that real time cannot advance it between the seek
    // and the check.
    gender.sweep()->pause();
    gender.sweep()->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(gender.shownProgress(), 0.58);
    // The start value comes from state the skies share, which holds where the previous sky was
    // heading. The gender sky is still shown at 0.58 here, yet this one starts from 0.68, the
    // gender sky's target.
    OnboardingSky summary(1.0);
    summary.sweep()->pause();
    summary.sweep()->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(summary.shownProgress(), 0.68);
    summary.sweep()->setCurrentTime(OnboardingSky::sweepMs / 2);
    // The curve is applied to the fraction of time and then scaled to the distance of 0.32. The
    // curve is above 0.9 at half time, so the sky already shows more than 0.968.
    EXPECT_NEAR(summary.shownProgress(), 0.68 + 0.32 * Curve::emphasized(0.5), 1e-9);
    summary.sweep()->setCurrentTime(OnboardingSky::sweepMs);
    EXPECT_DOUBLE_EQ(summary.shownProgress(), 1.0);

    // Back from gender to permissions: the permission sky sweeps back from 0.68... once gender was the last.
    OnboardingSky::resetForTesting();
    OnboardingSky permissions(0.58);
    // Built only for what its construction records: 0.68 becomes the last heading, which is where
    // the sweep begins when the permissions sky is returned to.
    OnboardingSky genderAgain(0.68);
    permissions.didPopNext();
    permissions.sweep()->pause();
    permissions.sweep()->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(permissions.shownProgress(), 0.68);
    permissions.sweep()->setCurrentTime(OnboardingSky::sweepMs);
    EXPECT_DOUBLE_EQ(permissions.shownProgress(), 0.58);
}

// The two parts of the curve meet at one sixth of the time, where 0.4 of the way is done. Before
// that it starts below the straight line, and by half time more than nine tenths is covered,
// leaving the rest for a slow settling.
TEST_F(SkyTest, TheEmphasizedCurveStartsSlowJoinsAtItsKneeAndSettles)
{
    EXPECT_DOUBLE_EQ(Curve::emphasized(0), 0);
    EXPECT_DOUBLE_EQ(Curve::emphasized(1), 1);
    EXPECT_NEAR(Curve::emphasized(0.166666), 0.4, 1e-6);
    EXPECT_LT(Curve::emphasized(0.05), 0.05);
    EXPECT_GT(Curve::emphasized(0.5), 0.9);
}

// ---- Intro

class IntroTest : public JourneyFixture {};

TEST_F(IntroTest, FourPressesPageToTheEndAndTheFifthStoresStepTwoAndOpensPermissions)
{
    // A plain widget stands in for the permission screen, so opening it starts no permission
    // checks and the test sees only the route's name.
    PhoneRoutes::add(QStringLiteral("PermissionScreen"), [](const QVariant&) { return new QWidget; });
    auto* intro = open(new OnboardingIntroScreen, QStringLiteral("OnboardingIntroScreen"));
    const QStringList labels{"Continue", "Continue", "Continue", "Set up my prayers"};
    EXPECT_EQ(intro->buttonLabel(), QStringLiteral("Begin the journey"));
    for (int press = 0; press < 4; ++press) {
        intro->next();
        EXPECT_EQ(intro->page(), press + 1);
        EXPECT_EQ(intro->buttonLabel(), labels[press]);
        // The intro uses the first half of the sky's day: page 1 gives 0.125, page 3 gives 0.375
        // and the last page, 4, gives 0.5.
        EXPECT_DOUBLE_EQ(intro->sky()->progress(), (press + 1) / 4.0 * 0.5);
    }
    // Paging alone must not store a step; the value appears only with the press that leaves the
    // intro.
    EXPECT_FALSE(prefs.getInt(QStringLiteral("onboarding_step")));
    intro->next();
    EXPECT_TRUE(settle([&] { return routeNames().size() == 2; }));
    EXPECT_EQ(routeNames(), (QStringList{"OnboardingIntroScreen", "PermissionScreen"}));
    EXPECT_EQ(prefs.getInt(QStringLiteral("onboarding_step")), 2);

    // Back from page 4 to 3.
    intro->swipe(-1);
    // The intro stays alive under the permission page, so it can still be swiped and its label and
    // sky follow.
    EXPECT_EQ(intro->buttonLabel(), QStringLiteral("Continue"));
    EXPECT_DOUBLE_EQ(intro->sky()->progress(), 0.375);
}

// The width stays at 430 and only the height drops from 900 to 640, so height alone makes the
// layout compact. The layout changes on a page that is already open, and the number of pages does
// not change with it.
TEST_F(IntroTest, ShortWindowsGetTheCompactFeaturePages)
{
    auto* intro = open(new OnboardingIntroScreen, QStringLiteral("OnboardingIntroScreen"));
    EXPECT_FALSE(intro->isCompact());
    navigator.resize(430, 640);
    QCoreApplication::processEvents();
    EXPECT_TRUE(intro->isCompact());
    EXPECT_EQ(intro->pager()->count(), 5);
}

// ---- Permissions

class PermissionTest : public JourneyFixture {
protected:
    // Doubles that write each request to the log as name@milliseconds, counted on the fake clock
    // from startMs. What the system reports as granted and what a request answers are kept apart,
    // so a test can have a permission refused at first and granted when asked. A key missing from
    // either table reads as false.
    PermissionScreen::Services doubles()
    {
        PermissionScreen::Services s;
        s.checkAll = [this]() -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
            calls << QStringLiteral("check");
            // Battery optimisation is reported as granted but is not one of the screen's items:
            // with the other two false the chip still reads "0 of 3 granted".
            co_return std::vector<std::pair<QString, bool>>{{QStringLiteral("location"), granted.value("location")},
                {QStringLiteral("battery_optimization"), true}, {QStringLiteral("notification"), granted.value("notification")}};
        };
        s.requestLocation = [this]() -> QCoro::Task<bool> {
            calls << QStringLiteral("location@%1").arg(clock.nowMs() - startMs);
            co_return answers.value("location");
        };
        s.requestNotification = [this]() -> QCoro::Task<bool> {
            calls << QStringLiteral("notification@%1").arg(clock.nowMs() - startMs);
            co_return answers.value("notification");
        };
        s.startPush = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("push");
            co_return;
        };
        s.launchAtLogin = [this]() -> QCoro::Task<std::optional<bool>> { co_return launch; };
        // Stores the value as well as logging it, so the screen finds the new state when it reads
        // launchAtLogin again. A bool is formatted as a number, hence "launch=1".
        s.setLaunchAtLogin = [this](bool enabled) -> QCoro::Task<> {
            calls << QStringLiteral("launch=%1@%2").arg(enabled).arg(clock.nowMs() - startMs);
            launch = enabled;
            co_return;
        };
        return s;
    }

    // Fill granted and launch before calling this, since the screen reads them as it opens. The
    // drain lets that first check run, then the log is cleared and the time origin set, so a test
    // sees only the calls it causes, timed from 0.
    PermissionScreen* openPermissions()
    {
        PhoneRoutes::add(QStringLiteral("GenderSelectionScreen"), [](const QVariant&) { return new QWidget; });
        auto* screen = open(new PermissionScreen(doubles(), nullptr), QStringLiteral("PermissionScreen"));
        drain();
        calls.clear();
        startMs = clock.nowMs();
        return screen;
    }

    // What checkAll reports, as opposed to answers, which is what a later request returns.
    QHash<QString, bool> granted;
    QHash<QString, bool> answers;
    // False means the host can say and it is off; nullopt means the host cannot say, and the item
    // is then left out of the screen.
    std::optional<bool> launch = false;
    QStringList calls;
    qint64 startMs = 0;
};

// Nothing is granted and location is answered with false. Continue opens a dialog that a click
// outside cannot close; once it is popped, the screen waits 400 ms, asks for location once, and
// goes on to the next page even though the answer is no.
TEST_F(PermissionTest, RefusedLocationShowsTheDialogAsksAgainAfter400MsAndMovesOnAnyway)
{
    PermissionScreen* screen = openPermissions();
    EXPECT_EQ(screen->continueLabel(), QStringLiteral("Continue without location"));
    EXPECT_EQ(screen->chipText(), QStringLiteral("0 of 3 granted"));
    detached(screen->continueJourney());
    drain();
    ASSERT_EQ(navigator.currentRoute()->kind(), Route::Kind::Dialog);
    EXPECT_EQ(navigator.currentRoute()->widget()->accessibleName(), QStringLiteral("Location Required"));
    EXPECT_FALSE(navigator.currentRoute()->modalOptions().barrierDismissible);
    navigator.pop();
    drain();
    // Stopping one millisecond short shows that the request waits for the whole delay; the next
    // millisecond releases it.
    clock.advanceMs(399);
    drain();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(',').toStdString();
    clock.advanceMs(1);
    // The dialog must be gone as well, so the stack has to be exactly the permission page with the
    // gender page on top.
    EXPECT_TRUE(settle([&] { return routeNames().size() == 2 && routeNames().last() == "GenderSelectionScreen"; }));
    EXPECT_EQ(calls, QStringList{"location@400"});
    EXPECT_EQ(prefs.getInt(QStringLiteral("onboarding_step")), 3);
}

TEST_F(PermissionTest, WithLocationGrantedContinueMovesOnWithoutTheDialog)
{
    granted.insert("location", true);
    PermissionScreen* screen = openPermissions();
    EXPECT_EQ(screen->continueLabel(), QStringLiteral("Continue"));
    detached(screen->continueJourney());
    EXPECT_TRUE(settle([&] { return routeNames().last() == "GenderSelectionScreen"; }));
    // An empty log means that Continue neither asked for a permission nor checked them again.
    EXPECT_TRUE(calls.isEmpty());
}

// Notifications are granted from the start and so are skipped. Location is asked at 0, and launch
// at login follows 200 ms later, which makes three of three and removes the button that asks for
// all.
TEST_F(PermissionTest, ContinueAllAsksForTheRestInOrder200MsApart)
{
    granted.insert("notification", true);
    answers.insert("location", true);
    PermissionScreen* screen = openPermissions();
    EXPECT_EQ(screen->chipText(), QStringLiteral("1 of 3 granted"));
    detached(screen->requestAllPermissions());
    drain();
    // Location has been answered by now, but the clock has not moved, so the next request must
    // still be waiting for its pause.
    EXPECT_EQ(calls, QStringList{"location@0"});
    clock.advanceMs(200);
    drain();
    // Launch at Login is turned on through the host and read back.
    EXPECT_EQ(calls, (QStringList{"location@0", "launch=1@200"}));
    EXPECT_EQ(screen->chipText(), QStringLiteral("3 of 3 granted"));
    EXPECT_FALSE(screen->showsContinueAll());
}

TEST_F(PermissionTest, ARefusedRequestSaysWhyOnItsCardAndContinueAllStopsOfferingTheSame)
{
    answers.insert("location", true);
    // Without an answer about launch at login only location and notifications are left, which
    // keeps the offer of Continue All down to those two.
    launch.reset();
    PermissionScreen* screen = openPermissions();
    // A missing label and a hidden one both read as an empty string, so the checks need not know
    // which of the two the screen uses.
    const auto reasonOn = [&](const QString& key) {
        auto* label = screen->findChild<QLabel*>(QStringLiteral("permissionReason_") + key);
        return label && label->isVisibleTo(screen) ? label->text() : QString();
    };
    EXPECT_EQ(reasonOn("notification"), QString()) << "nothing said before asking";

    // No notification service here: the card says so instead of staying as it was.
    detached(screen->requestPermission(QStringLiteral("notification")));
    drain();
    EXPECT_TRUE(screen->wasRefused("notification"));
    EXPECT_EQ(reasonOn("notification"), PermissionScreen::refusalReason("notification"));
    EXPECT_TRUE(reasonOn("notification").contains("No notification service")) << reasonOn("notification").toStdString();
    // Counts visible widgets by accessible name, each match adding 1. The refusal must change the
    // card's button from "Continue" to "Check again", so one name is expected once and the other
    // not at all.
    const auto asks = [&](const QString& name) {
        int count = 0;
        for (QWidget* widget : screen->findChildren<QWidget*>())
            count += widget->isVisibleTo(screen) && widget->accessibleName() == name;
        return count;
    };
    EXPECT_EQ(asks("Notifications: Check again"), 1);
    EXPECT_EQ(asks("Notifications: Continue"), 0);
    EXPECT_TRUE(screen->showsContinueAll()) << "location was never asked";

    detached(screen->requestAllPermissions());
    drain();
    // Moves past the pause between two requests, so that a wrong second request for notifications
    // would have had time to reach the log.
    clock.advanceMs(PermissionScreen::continueAllPauseMs);
    drain();
    EXPECT_EQ(calls, (QStringList{"notification@0", "location@0"})) << "the refused item is not asked again by Continue All";
    EXPECT_TRUE(screen->isGranted("location"));
    // What remains is the refused item, which Continue All leaves out, so the button would have
    // nothing to do.
    EXPECT_FALSE(screen->showsContinueAll()) << "asking all again would change nothing";

    // Granted later (a service started): the reason goes.
    answers.insert("notification", true);
    // Asking from the card itself still works after a refusal, unlike Continue All, and a yes
    // clears both the refusal and its text.
    detached(screen->requestPermission(QStringLiteral("notification")));
    drain();
    EXPECT_FALSE(screen->wasRefused("notification"));
    EXPECT_EQ(reasonOn("notification"), QString());
}

// With launch at login unknown the chip counts two items instead of three. Push is started only
// once the notification request has been answered with yes, which is why it stands second in the
// log.
TEST_F(PermissionTest, AHostThatCannotSayLeavesLaunchAtLoginOutAndPushStartsAfterNotifications)
{
    launch.reset();
    answers.insert("notification", true);
    PermissionScreen* screen = openPermissions();
    QStringList keys;
    for (const auto& item : screen->items())
        keys << item.key;
    EXPECT_EQ(keys, (QStringList{"location", "notification"}));
    EXPECT_EQ(screen->chipText(), QStringLiteral("0 of 2 granted"));
    detached(screen->requestPermission(QStringLiteral("notification")));
    drain();
    EXPECT_EQ(calls, (QStringList{"notification@0", "push"}));
    EXPECT_TRUE(screen->isGranted(QStringLiteral("notification")));
}

TEST_F(PermissionTest, GrantedNotificationsTurnThisComputersAlertsOnAndRefusedOnesLeaveThemAlone)
{
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "granted" : "refused");
        // Both rounds share one preference store, so the switch is removed first to tell "left
        // unset" from a value of the round before.
        prefs.remove(QStringLiteral("notifications_enabled"));
        answers.insert("notification", answer);
        PermissionScreen* screen = openPermissions();
        // A new spy for each round starts at zero, and it is created after the screen has opened,
        // so only signals from the request are counted.
        QSignalSpy replans(&PrayerSettingsSignal::instance(), &PrayerSettingsSignal::changed);
        detached(screen->requestPermission(QStringLiteral("notification")));
        drain();
        // A refusal must leave the switch without a value, which is not the same as storing false.
        EXPECT_EQ(prefs.getBool(QStringLiteral("notifications_enabled")), answer ? std::optional<bool>(true) : std::nullopt)
            << "the switch Preferences › Reminders shows";
        EXPECT_EQ(replans.size(), answer ? 1 : 0) << "the desktop window plans the alerts";
        navigator.pop();
    }
}

// ---- Summary

class SummaryTest : public JourneyFixture {
protected:
    // Opens the summary with a fetch that logs "city/country/date" and then throws, answers from
    // fajrOf, or gives 5:02 on the requested date, in that order of precedence. It returns once
    // loading has ended, which a failed fetch must reach too, so tests can read the rows straight
    // away.
    OnboardingSummaryScreenV2* openSummary()
    {
        auto fetch = [this](QString city, QString country, QDate date) -> QCoro::Task<std::optional<QDateTime>> {
            asked << QStringLiteral("%1/%2/%3").arg(city, country, date.toString(Qt::ISODate));
            // Thrown inside the coroutine, so the error reaches the screen where it awaits the
            // task and not where it calls the function.
            if (fetchFails)
                throw std::runtime_error("offline");
            if (fajrOf)
                co_return fajrOf(date);
            co_return QDateTime(date, QTime(5, 2), AppClock::zone());
        };
        auto* screen = open(new OnboardingSummaryScreenV2(fetch, nullptr), QStringLiteral("OnboardingSummaryScreenV2"));
        EXPECT_TRUE(settle([&] { return !screen->isLoading(); }));
        return screen;
    }

    QStringList asked;
    bool fetchFails = false;
    std::function<QDateTime(QDate)> fajrOf;
};

TEST_F(SummaryTest, TheFirstFajrIsTheNextToComeOnTheDayItFallsOnHere)
{
    // Colombo kept on a London clock: a Colombo day's Fajr comes at 23:31 London the evening before.
    const QTimeZone londonZone("Europe/London");
    // In December London is on UTC and Colombo 5:30 ahead, so 23:31 in London is 05:01 on the
    // following day in Colombo, the date that was asked for.
    fajrOf = [londonZone](QDate date) { return QDateTime(date.addDays(-1), QTime(23, 31), londonZone); };
    prefs.setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    prefs.setString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    clock.setZone(londonZone);
    // The date is 18 December in both cases and the first request is for the 19th, whose Fajr
    // falls on the 18th at 23:31 in London. At 08:00 that is still ahead, so one request is enough
    // and the card says "Today". At 23:45 it has passed, so the 20th is asked for, which gives the
    // 19th at 23:31, and the card says "Tomorrow".
    const struct {
        QTime now;
        QString shown;
        QStringList asked;
    } cases[] = {
        {QTime(8, 0), QStringLiteral("Today · 11:31 PM"), {"Colombo/Sri Lanka/2026-12-19"}},
        // Past 23:31 that Fajr has begun: the first one to come is the next day's.
        {QTime(23, 45), QStringLiteral("Tomorrow · 11:31 PM"),
         {"Colombo/Sri Lanka/2026-12-19", "Colombo/Sri Lanka/2026-12-20"}},
    };
    for (const auto& c : cases) {
        // The log is emptied for each case because the exact list of requests is compared.
        asked.clear();
        clock.setNow(QDateTime(QDate(2026, 12, 18), c.now, londonZone));
        OnboardingSummaryScreenV2* screen = openSummary();
        EXPECT_EQ(asked, c.asked);
        QStringList texts;
        for (const QLabel* label : screen->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(c.shown)) << c.shown.toStdString() << " in " << texts.join(" | ").toStdString();
        navigator.pop();
        drain();
    }
}

TEST_F(SummaryTest, TheRowsFollowWhatWasSetUp)
{
    struct Case {
        std::optional<QString> gender;
        bool cycle;
        std::optional<int> method;
        std::optional<QString> country;
        QString greeting;
        QStringList rows;
        bool fajr;
    };
    const QString brother = QStringLiteral("Welcome, brother. Everything is ready.");
    const QString sister = QStringLiteral("Welcome, sister. Everything is ready.");
    // An unset gender is greeted like "male", and the cycle row depends on gender first: the male
    // case has tracking on and still shows no such row. The method row appears only if a method
    // was stored. In the last case the city is set but the country is not, so the place counts as
    // unset and no Fajr is fetched.
    const Case cases[] = {
        {std::nullopt, false, std::nullopt, QStringLiteral("Sri Lanka"), brother, {"Location: Colombo, Sri Lanka"}, true},
        {QStringLiteral("male"), true, 3, QStringLiteral("Sri Lanka"), brother,
            {"Location: Colombo, Sri Lanka", "Calculation method: " + PrayerTimesRepository::getCalculationMethodName(3)}, true},
        {QStringLiteral("female"), true, std::nullopt, QStringLiteral("Sri Lanka"), sister,
            {"Location: Colombo, Sri Lanka", "Cycle tracking: Enabled"}, true},
        {QStringLiteral("female"), false, std::nullopt, std::nullopt, sister, {"Location: Not set", "Cycle tracking: Disabled"}, false},
    };
    for (const Case& c : cases) {
        // Clears the whole store, since a case leaves unset values out instead of writing them and
        // would otherwise inherit those of the case before.
        prefs.clear();
        asked.clear();
        prefs.setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
        if (c.country)
            prefs.setString(QStringLiteral("user_country"), *c.country);
        if (c.gender)
            prefs.setString(QStringLiteral("user_gender"), *c.gender);
        prefs.setBool(QStringLiteral("cycle_tracking_enabled"), c.cycle);
        if (c.method)
            prefs.setInt(QStringLiteral("prayer_calculation_method"), *c.method);
        OnboardingSummaryScreenV2* screen = openSummary();
        EXPECT_EQ(screen->greeting(), c.greeting);
        EXPECT_EQ(screen->rows(), c.rows);
        EXPECT_EQ(screen->fajrText().has_value(), c.fajr);
        // One fetch is enough where there is a place, because the double's time for the next day
        // is still to come.
        EXPECT_EQ(asked.size(), c.fajr ? 1 : 0) << "no place, no fetch";
        navigator.pop();
        drain();
    }
}

// The exception must end the loading state and leave no time and no card, and its text, "offline",
// must not turn up in a label.
TEST_F(SummaryTest, AFailedFetchDropsTheFajrCardSilently)
{
    prefs.setString(QStringLiteral("user_city"), QStringLiteral("London"));
    prefs.setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
    fetchFails = true;
    OnboardingSummaryScreenV2* screen = openSummary();
    EXPECT_FALSE(screen->fajrText());
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("fajrCard")), nullptr);
    for (const QLabel* label : screen->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("offline")));
}

TEST_F(SummaryTest, TomorrowIsTheNextCalendarDayAcrossClockChanges)
{
    struct Case {
        const char* zone;
        QDateTime local;
        QDate tomorrow;
    };
    // Adding 24 hours fails in both directions. From 00:30 in London it gives 23:30 on the same 25
    // October, and from 23:30 in Santiago it gives 00:30 on 7 September, a day too far. The last
    // case has no clock change and checks the turn of the year.
    const Case cases[] = {
        // 00:30 on the autumn change: now + 24 h would still be the same date (25-hour day).
        {"Europe/London", QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone("Europe/London")), QDate(2026, 10, 26)},
        // 23:30 on the eve of the spring change: midnight does not exist there, + 24 h skips a day.
        {"America/Santiago", QDateTime(QDate(2026, 9, 5), QTime(23, 30), QTimeZone("America/Santiago")), QDate(2026, 9, 6)},
        {"Asia/Colombo", QDateTime(QDate(2026, 12, 31), QTime(23, 59), QTimeZone("Asia/Colombo")), QDate(2027, 1, 1)},
    };
    for (const Case& c : cases) {
        clock.setZone(QTimeZone(c.zone));
        clock.setNow(c.local);
        EXPECT_EQ(OnboardingSummaryScreenV2::tomorrowOf(AppClock::now()), c.tomorrow) << c.zone;
    }
}

TEST_F(SummaryTest, BeginTwiceWritesOnceAndLeavesOnlyTheSplash)
{
    // The splash is a plain widget here; a real one would go on to replace itself with the main
    // screen and spoil the comparison of routes.
    PhoneRoutes::add(QStringLiteral("SplashScreen"), [](const QVariant&) { return new QWidget; });
    prefs.setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    prefs.setString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    open(new QWidget, QStringLiteral("CitySelectionScreen"));
    OnboardingSummaryScreenV2* screen = openSummary();
    detached(screen->begin());
    // The second call comes before the event loop has been run again, as with a quick double
    // click.
    detached(screen->begin());
    EXPECT_TRUE(settle([&] { return routeNames() == QStringList{"SplashScreen"}; })) << routeNames().join(',').toStdString();
    // Gives the second call time to push a route of its own, which the next check would then find.
    drain();
    EXPECT_EQ(routeNames(), QStringList{"SplashScreen"});
    EXPECT_EQ(prefs.getInt(QStringLiteral("onboarding_step")), 6);
    // The stored value is optional, and an empty one does not equal false, so this also proves
    // that the preference was written.
    EXPECT_EQ(prefs.getBool(QStringLiteral("is_first_launch")), false);
}

// ---- Splash

class SplashTest : public JourneyFixture {};

TEST_F(SplashTest, TheRevealEndsByStoringTheMomentAndReplacingItselfWithTheMainScreen)
{
    // Motion is off here, so the test does not have to drive the reveal; settle() waits until the
    // splash has been replaced.
    open(new SplashScreen, QStringLiteral("SplashScreen"));
    EXPECT_TRUE(settle([&] { return routeNames() == QStringList{"MainScreen"}; })) << routeNames().join(',').toStdString();
    // The fake clock does not advance by itself, so the stored moment can be compared exactly.
    EXPECT_EQ(prefs.getInt(QStringLiteral("last_splash_date")), clock.nowMs());
    EXPECT_FALSE(navigator.canPop());
}

TEST_F(SplashTest, ClosedBeforeTheEndItStoresNothing)
{
    Motion::setEnabled(true);
    open(new QWidget, QStringLiteral("Below"));
    auto* splash = open(new SplashScreen, QStringLiteral("SplashScreen"));
    // Paused so that the reveal cannot reach its end, and store the date, before the page is
    // popped.
    splash->reveal()->pause();
    navigator.pop();
    // Destroys the popped splash now if it is waiting in deleteLater; the drain after it would let
    // any step it left behind run before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drain();
    EXPECT_FALSE(prefs.getInt(QStringLiteral("last_splash_date")));
    EXPECT_EQ(routeNames(), QStringList{"Below"});
}

// ---- Legal pages

TEST(LegalPages, HeadingsTitlesAndDateAreExactAndNoPageSaysItSendsNothing)
{
    // The lists are compared whole and in order, so adding, renaming or moving a section on either
    // page means changing them here too.
    const QStringList privacy{"Introduction", "Information We Collect", "How We Use Your Information",
        "Prayer Time Calculations", "Audio & Microphone", "Data Storage", "Third-Party Services",
        "Background Processing & Battery", "Your Rights", "Your Legal Rights (GDPR & CCPA)", "Data Retention",
        "Children's Privacy", "Changes to This Policy", "Contact Us"};
    const QStringList terms{"Agreement to Terms", "Description of Service", "User Accounts", "Quran Audio & Content",
        "Acceptable Use", "Intellectual Property", "Religious Disclaimer", "Limitation of Liability",
        "Disclaimer of Warranties", "Privacy", "Changes to Terms", "Termination", "Governing Law", "Contact Us"};
    const auto titles = [](const QList<LegalPage::Section>& sections) {
        QStringList out;
        for (const auto& s : sections)
            out << s.title;
        return out;
    };
    EXPECT_EQ(titles(PrivacyPolicyScreen::content()), privacy);
    EXPECT_EQ(titles(TermsScreen::content()), terms);
    // Joins the section bodies of both pages, so a phrase is ruled out for both at once and a
    // required one may stand in either; titles are not part of the search.
    QString all;
    for (const auto& s : PrivacyPolicyScreen::content() + TermsScreen::content())
        all += s.body;
    // This build sends coordinates to places search and tiles, and uses no push service.
    EXPECT_FALSE(all.contains(QStringLiteral("Firebase")));
    EXPECT_FALSE(all.contains(QStringLiteral("Android")));
    EXPECT_FALSE(all.contains(QStringLiteral("not sent to the servers")));
    EXPECT_TRUE(all.contains(QStringLiteral("Sign in with Apple")));
    EXPECT_TRUE(all.contains(QStringLiteral("keyring")));
    EXPECT_EQ(LegalPage::lastUpdated, QStringLiteral("Last Updated: April 2026"));
}

class LegalPageTest : public JourneyFixture {};

TEST_F(LegalPageTest, TheBackArrowDoesNothingOnTheOnlyRoute)
{
    auto* page = open(new PrivacyPolicyScreen, QStringLiteral("PrivacyPolicyScreen"));
    // The arrow is found by its accessible name, the same text a screen reader uses, and clicked
    // as a user would. With one route on the stack there is nothing to go back to, so the page has
    // to stay.
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (child->accessibleName() == QLatin1String("Back")) {
            QTest::mouseClick(child, Qt::LeftButton);
            break;
        }
    }
    drain();
    EXPECT_EQ(routeNames(), QStringList{"PrivacyPolicyScreen"});
}

} // namespace

/*
 * Tests MenubarEndpoint from the library's side: calls go in over a joined messenger pair, and the
 * answers are compared with the status model, a recording login item and a journal of clip plays
 * and stops. The fixture's loader hands out clips from a queue, so each test decides beforehand
 * which loads succeed. Messages in the other direction are caught by a handler on the app end. For
 * those that are retried, a fake clock moves time, and each step waits until the endpoint has
 * armed or dropped its timer. The closing tests use the real MediaAzanClip.
 */
#include "host/login_item.h"
#include "host/menubar_endpoint.h"
#include "host/status_item_model.h"
#include "tests/host/host_test_support.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using hosttest::argumentMap;
using hosttest::callHost;
using hosttest::CallOutcome;
using hosttest::expectRefused;

namespace {

// Records what it was asked to do; refuses with `failure` when set.
class RecordingLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override
    {
        // Recorded before the failure check, so a refused request is listed too, while enabled
        // keeps its old value.
        requests.push_back(value);
        if (!failure.isEmpty())
            throw LoginItemError(failure.toStdString());
        enabled = value;
    }
    bool enabled = false;
    std::vector<bool> requests;
    QString failure;
};

// A clip that logs its plays and stops into a shared journal.
class JournalClip final : public AzanClip {
public:
    // The journal is held by reference and must outlive the clip. With starts false the clip loads
    // but reports that it did not begin to play.
    JournalClip(QString name, bool starts, QStringList& journal) : _name(std::move(name)), _starts(starts), _journal(journal) {}
    QCoro::Task<bool> play() override
    {
        // Logged before the answer, so an attempt that does not start still leaves its play line.
        _journal << _name + QStringLiteral(" play");
        co_return _starts;
    }
    void stop() override { _journal << _name + QStringLiteral(" stop"); }

private:
    QString _name;
    bool _starts;
    QStringList& _journal;
};

class MenubarEndpointTest : public ::testing::Test {
protected:
    MenubarEndpointTest()
    {
        // An empty queue and a null entry both count as a failed load. The null entry is used up,
        // though, so a test can let one load fail and the next succeed.
        endpoint = std::make_unique<MenubarEndpoint>(status, loginItem, [this](const QString& file) -> std::shared_ptr<AzanClip> {
            loadedFiles << file;
            if (nextClips.empty())
                return nullptr;
            std::shared_ptr<AzanClip> clip = nextClips.front();
            nextClips.erase(nextClips.begin());
            return clip;
        }, channels.host);
    }

    // Sends the call from the library's end and waits for its answer, so the effects can be
    // checked on return.
    CallOutcome call(const char* method, EncodableValue arguments = {})
    {
        return callHost(channels.app, QString::fromLatin1(MenubarEndpoint::channelName), QString::fromLatin1(method),
            std::move(arguments));
    }

    std::shared_ptr<AzanClip> clip(const char* name, bool starts = true)
    {
        return std::make_shared<JournalClip>(QString::fromLatin1(name), starts, journal);
    }

    // The endpoint is declared last and therefore destroyed first, while the channels, the model,
    // the login item and the journal it works with still exist.
    hosttest::ChannelPair channels;
    StatusItemModel status;
    RecordingLoginItem loginItem;
    QStringList journal;
    std::vector<std::shared_ptr<AzanClip>> nextClips;
    // The file asked of the loader at each load; empty for the bundled clip.
    QStringList loadedFiles;
    // Held by pointer so that a test can end the endpoint's life early with reset.
    std::unique_ptr<MenubarEndpoint> endpoint;
};

} // namespace

TEST_F(MenubarEndpointTest, UpdateTitleSetsTheTextAndTheClampedProgress)
{
    // Numbers are clamped to the range 0 to 1: 1.7 gives 1.0, -0.2 gives 0.0, and the integer 1 is
    // taken as 1.0. A progress that is text or null counts as absent, yet the title is still set.
    const struct {
        EncodableValue arguments;
        const char* title;
        std::optional<double> progress;
    } cases[] = {
        {argumentMap({{"text", "Asr · 12m"}}), "Asr · 12m", std::nullopt},
        {argumentMap({{"text", "12m"}, {"progress", 0.25}}), "12m", 0.25},
        {argumentMap({{"text", "12m"}, {"progress", 1.7}}), "12m", 1.0},
        {argumentMap({{"text", "12m"}, {"progress", -0.2}}), "12m", 0.0},
        {argumentMap({{"text", "12m"}, {"progress", 1}}), "12m", 1.0},
        {argumentMap({{"text", "Isha · 2h"}, {"progress", "0.5"}}), "Isha · 2h", std::nullopt},
        {argumentMap({{"text", "Isha · 2h"}, {"progress", EncodableValue()}}), "Isha · 2h", std::nullopt},
        {argumentMap({{"text", ""}}), "", std::nullopt},
    };
    // The cases run on one model, so order matters: the "0.5" row follows a progress of 1.0 and
    // shows that an update without a usable number clears the old one.
    for (const auto& c : cases) {
        const CallOutcome outcome = call("updateTitle", c.arguments);
        EXPECT_EQ(outcome.kind, CallOutcome::Success);
        EXPECT_TRUE(outcome.result.isNull());
        EXPECT_EQ(status.title(), c.title);
        EXPECT_EQ(status.progress(), c.progress) << c.arguments.toDebugString().toStdString();
    }
    // The title updates leave the tooltip alone.
    EXPECT_EQ(status.toolTip(), "Velunor");
}

TEST_F(MenubarEndpointTest, UpdateTitleRefusesBadArgumentsAndChangesNothing)
{
    // Puts known values in place, so that a refused call which still changed something would show.
    ASSERT_EQ(call("updateTitle", argumentMap({{"text", "12m"}, {"progress", 0.5}})).kind, CallOutcome::Success);
    // The last entry carries a valid progress but no text. The 0.1 must not be applied, so the
    // arguments have to be checked before anything is set.
    const EncodableValue bad[] = {
        EncodableValue(),
        EncodableValue("Asr"),
        EncodableValue(EncodableMap()),
        argumentMap({{"text", 12}}),
        argumentMap({{"title", "Asr"}}),
        argumentMap({{"progress", 0.1}}),
    };
    for (const EncodableValue& arguments : bad) {
        expectRefused(call("updateTitle", arguments), "bad_args", "expected {text: String}");
        EXPECT_EQ(status.title(), "12m");
        EXPECT_EQ(status.progress(), 0.5);
    }
}

TEST_F(MenubarEndpointTest, LoginItemCallsReachTheLoginItem)
{
    EXPECT_EQ(call("getLaunchAtLogin").result, EncodableValue(false));
    EXPECT_EQ(call("setLaunchAtLogin", argumentMap({{"enabled", true}})).kind, CallOutcome::Success);
    EXPECT_EQ(call("getLaunchAtLogin").result, EncodableValue(true));
    EXPECT_EQ(call("setLaunchAtLogin", argumentMap({{"enabled", false}})).kind, CallOutcome::Success);
    EXPECT_EQ(call("getLaunchAtLogin").result, EncodableValue(false));
    EXPECT_EQ(loginItem.requests, (std::vector<bool>{true, false}));

    // Anything but a boolean is refused rather than read as "off".
    for (const EncodableValue& arguments :
        {EncodableValue(), argumentMap({{"enabled", "true"}}), argumentMap({{"enabled", 1}}), argumentMap({})})
        expectRefused(call("setLaunchAtLogin", arguments), "bad_args", "expected {enabled: bool}");
    // Still the two requests from above: the refused calls never reached the login item.
    EXPECT_EQ(loginItem.requests.size(), 2u);

    // The text of the thrown LoginItemError reaches the caller unchanged, under the code
    // login_item.
    loginItem.failure = QStringLiteral("Could not write /x/velunor.desktop: Permission denied");
    expectRefused(call("setLaunchAtLogin", argumentMap({{"enabled", true}})), "login_item",
        "Could not write /x/velunor.desktop: Permission denied");
}

TEST_F(MenubarEndpointTest, PlayingTwiceStopsTheFirstClipAndStopSilencesTheSecond)
{
    nextClips = {clip("first"), clip("second")};
    EXPECT_EQ(call("playAzan").kind, CallOutcome::Success);
    EXPECT_EQ(call("playAzan").kind, CallOutcome::Success);
    EXPECT_EQ(call("stopAzan").kind, CallOutcome::Success);
    // The first clip is stopped before the second starts, so the two never sound together.
    EXPECT_EQ(journal, (QStringList{"first play", "first stop", "second play", "second stop"}));
    EXPECT_FALSE(endpoint->hasAzanSound());
    // Nothing loaded: stopping still answers null.
    EXPECT_EQ(call("stopAzan").kind, CallOutcome::Success);
}

TEST_F(MenubarEndpointTest, AClipThatCannotLoadLeavesThePlayingOneAndOneThatDoesNotStartIsKept)
{
    nextClips = {clip("first")};
    ASSERT_EQ(call("playAzan").kind, CallOutcome::Success);
    // The queue is empty now, so this load fails. The missing "first stop" in the journal shows
    // that the old clip is let go only once a new one has loaded.
    expectRefused(call("playAzan"), "audio_path", "Could not load the Azan clip");
    EXPECT_EQ(journal, (QStringList{"first play"}));
    EXPECT_TRUE(endpoint->hasAzanSound());

    // This clip loads, so the first is stopped before the new one is tried. When play answers
    // false the caller gets an error, but the clip stays held, and the later stopAzan reaches it
    // as "mute stop".
    nextClips = {clip("mute", false)};
    expectRefused(call("playAzan"), "audio_playback", "Linux could not play the Azan clip");
    EXPECT_TRUE(endpoint->hasAzanSound());
    EXPECT_EQ(call("stopAzan").kind, CallOutcome::Success);
    EXPECT_EQ(journal, (QStringList{"first play", "first stop", "mute play", "mute stop"}));
}

TEST_F(MenubarEndpointTest, TheChosenCallToPrayerPlaysAndOneThatCannotLoadFallsBackToTheBundledClip)
{
    nextClips = {clip("chosen")};
    ASSERT_EQ(call("playAzan", argumentMap({{"file", "/support/azan_sounds/custom_azan.ogg"}})).kind, CallOutcome::Success);
    EXPECT_EQ(loadedFiles, QStringList{"/support/azan_sounds/custom_azan.ogg"});

    // The chosen file is gone: the loader is asked for it, then for the bundled clip.
    loadedFiles.clear();
    // The null entry answers the load of the chosen file, the second entry the load that follows
    // it.
    nextClips = {nullptr, clip("bundled")};
    ASSERT_EQ(call("playAzan", argumentMap({{"file", "/support/azan_sounds/custom_azan.ogg"}})).kind, CallOutcome::Success);
    EXPECT_EQ(loadedFiles, (QStringList{"/support/azan_sounds/custom_azan.ogg", ""}));
    // The journal covers both calls: the clip from the first keeps playing through the failed load
    // and stops just before the bundled one starts.
    EXPECT_EQ(journal, (QStringList{"chosen play", "chosen stop", "bundled play"}));

    loadedFiles.clear();
    nextClips = {clip("plain")};
    ASSERT_EQ(call("playAzan").kind, CallOutcome::Success);
    EXPECT_EQ(loadedFiles, QStringList{""}) << "no file named: the bundled clip";
}

TEST_F(MenubarEndpointTest, UnknownMethodsAreNotImplementedAndWindowEventsReachTheLibrary)
{
    EXPECT_EQ(call("setBadge", argumentMap({{"text", "1"}})).kind, CallOutcome::NotImplemented);
    // Method names are matched with their case, so the capital U makes this an unknown method.
    EXPECT_EQ(call("UpdateTitle", argumentMap({{"text", "x"}})).kind, CallOutcome::NotImplemented);

    QStringList received;
    // The channel object is a temporary, but its handler stays registered on the app end and
    // receives what is sent later. It writes to the local list, which has to live as long as
    // messages can arrive.
    MethodChannel(QString::fromLatin1(MenubarEndpoint::channelName), channels.app)
        .setMethodCallHandler([&received](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            received << call.method + QStringLiteral(":") + call.arguments.toDebugString();
            co_return EncodableValue();
        });
    endpoint->sendWindowClosed();
    endpoint->sendOpenPreferences();
    // Waiting runs the event loop until both messages are in; the comparison then checks their
    // order as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QStringList{"windowClosed:null", "openPreferences:null"}));
}

TEST_F(MenubarEndpointTest, QuitRunsTheQuitHandlerOnceAndIsNotImplementedWithoutOne)
{
    // Before a handler is set the method answers like an unknown one; afterwards the same call
    // succeeds with a null result.
    EXPECT_EQ(call("quit").kind, CallOutcome::NotImplemented);
    int quits = 0;
    endpoint->setQuitHandler([&quits] { ++quits; });
    const CallOutcome outcome = call("quit");
    EXPECT_EQ(outcome.kind, CallOutcome::Success);
    EXPECT_EQ(outcome.result, EncodableValue());
    EXPECT_EQ(quits, 1);
}

TEST_F(MenubarEndpointTest, BackgroundRefreshReachesTheLibraryWithItsReason)
{
    QStringList received;
    MethodChannel(QString::fromLatin1(MenubarEndpoint::channelName), channels.app)
        .setMethodCallHandler([&received](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            // The reason travels as a plain string and not inside a map, so toString gives it back
            // without quotes.
            received << call.method + QStringLiteral(":") + call.arguments.toString();
            co_return EncodableValue();
        });
    endpoint->sendBackgroundRefresh(QStringLiteral("midnight"));
    endpoint->sendBackgroundRefresh(QStringLiteral("resume"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QStringList{"backgroundRefresh:midnight", "backgroundRefresh:resume"}));
}

namespace {

// The library's end for "openLink": records method and argument, and answers
// not-implemented (a shell that does not listen yet) while `listening` is false.
class SignInLinkTest : public MenubarEndpointTest {
protected:
    SignInLinkTest()
    {
        MethodChannel(QString::fromLatin1(MenubarEndpoint::channelName), channels.app)
            .setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<EncodableValue> {
                // Maps are recorded in their debug form and other arguments as plain strings,
                // which is why the expected texts below differ in style. The entry is added before
                // the answer is chosen, so refused tries are counted too.
                received << call.method + QStringLiteral(" ")
                        + (call.arguments.getIf<EncodableMap>() ? call.arguments.toDebugString() : call.arguments.toString());
                // Read anew at each delivery, so a test can flip the flag between two tries.
                if (!listening)
                    throw MissingPluginException();
                co_return EncodableValue(true);
            });
    }

    // Waits for the try under way to be answered and the next one (if any) to be armed.
    void waitForTries(int tries, int pendingAfter)
    {
        // Both conditions are needed. The try is recorded before its answer gets back to the
        // endpoint, and the retry timer is armed only after that. Moving the clock in between
        // would pass over a timer that does not exist yet. A pending count of 1 means a retry is
        // due, 0 that the endpoint is done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == tries && clock.pendingTimers() == pendingAfter; }))
            << received.size() << " tries, " << clock.pendingTimers() << " timers";
    }

    // Never handed to the endpoint, which the base fixture has already built by this point; the
    // retries nevertheless wait on this clock's timers.
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc())};
    QStringList received;
    bool listening = false;
};

} // namespace

TEST_F(SignInLinkTest, ANotImplementedAnswerIsRetriedUntilTheLibraryTakesTheLink)
{
    const QString link = QStringLiteral("velunor://auth/callback?code=abc123&state=x%20y");
    endpoint->sendLink(link);
    waitForTries(1, 1);
    // One millisecond short of the interval nothing is sent; the next millisecond brings the
    // second try.
    clock.advanceMs(MenubarEndpoint::linkRetryMs - 1);
    waitForTries(1, 1);
    clock.advanceMs(1);
    waitForTries(2, 1);

    listening = true;
    clock.advanceMs(MenubarEndpoint::linkRetryMs);
    waitForTries(3, 0);
    const QString sent = QStringLiteral("openLink ") + link;
    EXPECT_EQ(received, (QStringList{sent, sent, sent}));
    // With the link taken no timer is left, so another minute must not bring a fourth try.
    clock.advanceSeconds(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 3);
}

TEST_F(SignInLinkTest, ThePhoneLayoutIsAskedForLikeALinkWithItsRouteWhenGiven)
{
    // The route is sent as a map entry. Without one the map is empty, not null, as the last
    // expected text shows.
    endpoint->sendOpenPhoneShell(QStringLiteral("widget_config:small"));
    waitForTries(1, 1);
    listening = true;
    clock.advanceMs(MenubarEndpoint::linkRetryMs);
    waitForTries(2, 0);
    // The library is listening by now, so the first try is accepted and no timer remains.
    endpoint->sendOpenPhoneShell(std::nullopt);
    waitForTries(3, 0);
    const QString withRoute = QStringLiteral(R"(openPhoneShell {"route": "widget_config:small"})");
    EXPECT_EQ(received, (QStringList{withRoute, withRoute, QStringLiteral("openPhoneShell {}")}));
}

TEST_F(SignInLinkTest, AWidgetUseWaitsForTheLibraryLikeALink)
{
    // The widget's name goes out as a plain string and is repeated unchanged on the retry.
    endpoint->sendWidgetShown(QStringLiteral("VelunorDayRingWidget"));
    waitForTries(1, 1);
    listening = true;
    clock.advanceMs(MenubarEndpoint::linkRetryMs);
    waitForTries(2, 0);
    const QString sent = QStringLiteral("widgetShown VelunorDayRingWidget");
    EXPECT_EQ(received, (QStringList{sent, sent}));
}

TEST_F(SignInLinkTest, RetriesGiveUpAfterTheirBoundAndStopWithTheEndpoint)
{
    const QString link = QStringLiteral("VELUNOR://auth/callback?code=zz");
    endpoint->sendLink(link);
    waitForTries(1, 1);
    // A try at every half second from the first, up to and including the bound.
    const int tries = static_cast<int>(MenubarEndpoint::linkGiveUpMs / MenubarEndpoint::linkRetryMs) + 1;
    // The first try was made above, so counting starts at 2. If the bound were ten intervals there
    // would be 11 tries: one at the start and one after each interval. The last leaves no timer
    // behind.
    for (int i = 2; i <= tries; ++i) {
        clock.advanceMs(MenubarEndpoint::linkRetryMs);
        waitForTries(i, i == tries ? 0 : 1);
    }
    clock.advanceSeconds(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), tries);
    // Every try carries the same text, with the scheme's capitals kept as they were given.
    EXPECT_EQ(received.count(received.front()), tries);
    EXPECT_EQ(received.front(), QStringLiteral("openLink ") + link);

    // An endpoint that goes away takes its pending retry with it.
    received.clear();
    // Giving up ends only that link's tries; a new link starts again from its first.
    endpoint->sendLink(link);
    waitForTries(1, 1);
    endpoint.reset();
    listening = true;
    // Five seconds span several retry intervals, so a timer that outlived the endpoint would have
    // fired and added a second entry.
    clock.advanceSeconds(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 1);
}

TEST_F(MenubarEndpointTest, CallsAfterTheEndpointIsGoneAnswerNull)
{
    endpoint.reset();
    // A known method still succeeds but has no effect, as the unchanged title shows, while an
    // unknown one remains not implemented.
    EXPECT_EQ(call("updateTitle", argumentMap({{"text", "late"}})).kind, CallOutcome::Success);
    EXPECT_EQ(status.title(), "");
    EXPECT_EQ(call("nothing").kind, CallOutcome::NotImplemented);
}

TEST(MediaAzanClipTest, TheBundledClipLoadsAndAMissingOneDoesNot)
{
    EXPECT_TRUE(QFile::exists(MediaAzanClip::bundledPath()));
    // A path that cannot be loaded gives a null pointer, the result the endpoint turns into
    // audio_path.
    EXPECT_EQ(MediaAzanClip::load(QStringLiteral("/nonexistent/azan_short.wav")), nullptr);
    std::shared_ptr<AzanClip> clip = MediaAzanClip::load(MediaAzanClip::bundledPath());
    ASSERT_NE(clip, nullptr);
    // Without an audio device the player's error path answers false; with one it plays. Either
    // way the answer comes back, and stopping is safe.
    std::optional<bool> started;
    // The clip and the result are parameters and not captures, because a coroutine keeps its
    // parameters in its own frame, while captures stay in the lambda object.
    QCoro::waitFor([](std::shared_ptr<AzanClip> c, std::optional<bool>& out) -> QCoro::Task<> {
        QCoro::Task<bool> playing = c->play();
        out = co_await playing;
    }(clip, started));
    // Only the arrival of an answer is checked, since its value depends on the machine's audio
    // device.
    EXPECT_TRUE(started.has_value());
    clip->stop();
}

TEST(MediaAzanClipTest, TheEndpointAnswersAudioPathForAMissingClip)
{
    hosttest::ChannelPair channels;
    StatusItemModel status;
    RecordingLoginItem loginItem;
    // Whatever name it is asked for, this loader tries a file that does not exist, so the real
    // load function supplies the failure.
    MenubarEndpoint endpoint(status, loginItem, [](const QString&) { return MediaAzanClip::load(QStringLiteral("/nonexistent.wav")); },
        channels.host);
    expectRefused(callHost(channels.app, QString::fromLatin1(MenubarEndpoint::channelName), QStringLiteral("playAzan")),
        "audio_path", "Could not load the Azan clip");
    EXPECT_FALSE(endpoint.hasAzanSound());
}

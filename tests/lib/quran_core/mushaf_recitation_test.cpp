// The mushaf's recitation over the shipped pack, a local timings service and
// a scripted player: where play starts, how the pages follow, reciter changes
// and failures. The screen is stood in for by a host that records every move.
#include "quran_test_pack.h"

#include "app/service_locator.h"
#include "data/services/quran_audio_player.h"
#include "domain/models/mushaf_layout.h"
#include "platform/audio/scripted_audio_player.h"
#include "platform/haptics/haptics.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "ui/features/quran/views/mushaf/mushaf_recitation.h"

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gmock/gmock.h>

namespace {

using Call = ScriptedAudioPlayer::Call;

// Where verse `ayah` of a chapter starts in the test timings of a reciter.
qint64 verseStartMs(int reciterBaseMs, int ayah) { return reciterBaseMs + qint64(ayah - 1) * 10'000; }

// Stands in for the screen. The recitation reads page, pager and continuous from it, and tests set
// them to put the screen in a given state. Each move is written to moves as text in the order it
// was asked for, and page and pager are updated as well, so later reads see the result of the
// move.
class RecordingHost final : public MushafRecitationHost {
public:
    int currentPage() const override { return page; }
    // Falls back to chapter 1 when no surah matches, as with a list that is still empty.
    int chapterForPage(int p) const override
    {
        const std::optional<Surah> surah = mushaf::surahForPage(surahs, p);
        return surah ? surah->id : 1;
    }
    bool usesContinuousList() const override { return continuous; }
    std::optional<int> pagerPage() const override { return pager; }
    // Does nothing until a test sets turned, so by default the recitation never hears back about
    // its own page turns.
    void turn(int p)
    {
        if (turned)
            turned(p);
    }
    void setCurrentPage(int p) override
    {
        moves << QStringLiteral("current:%1").arg(p);
        page = p;
    }
    void saveLastPage(int p) override { moves << QStringLiteral("save:%1").arg(p); }
    // The pager is updated before turn() runs, so a callback that reads the host sees the new
    // page.
    void jumpPager(int p) override
    {
        moves << QStringLiteral("jump:%1").arg(p);
        pager = p;
        turn(p);
    }
    // Finishes at once and only records the duration. The clock does not have to be moved for an
    // animation to end.
    QCoro::Task<> animatePager(int p, int durationMs) override
    {
        moves << QStringLiteral("animate:%1:%2").arg(p).arg(durationMs);
        pager = p;
        turn(p);
        co_return;
    }
    // The strip has no pager, so unlike the two pager moves this changes no state and reports no
    // turn.
    QCoro::Task<> scrollList(int p, int durationMs) override
    {
        moves << QStringLiteral("scroll:%1:%2").arg(p).arg(durationMs);
        co_return;
    }
    void showBars() override { moves << QStringLiteral("bars"); }

    QList<Surah> surahs;
    int page = 1;
    bool continuous = false;
    // Empty when the screen shows no pager, which the tests use for both the strip and the
    // two-page spread.
    std::optional<int> pager = 1;
    QStringList moves;
    // What the screen's pager reports back after a programmatic turn.
    std::function<void(int)> turned;
};

class MushafRecitationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the preferences and the pack are created, so that they work inside this
        // test's own directory.
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        AssetBundle::setRootDirectory({});
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
        // The sink captures the fixture, so TearDown has to remove it before the fixture is gone.
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
        pack = std::make_shared<ContentPackService>(ContentPackDescriptor::quran());
        // Has to finish before the statements below, which open the pack's database by its path.
        awaitTask(pack->ensureReady());
        // Reciter 7 is the default; 9 is the one switched to.
        execSql(pack->db()->path(),
            QStringLiteral("DELETE FROM quran_reciters;"
                           "INSERT INTO quran_reciters VALUES (7, 7, 'Reciter Seven', NULL, 'Murattal', 'hafs', NULL, 0, 1);"
                           "INSERT INTO quran_reciters VALUES (9, 9, 'Reciter Nine', NULL, 'Mujawwad', 'hafs', NULL, 0, 1);"));
    }
    void serveTimings()
    {
        // The answer is built when a request arrives, from the chapter in its query. The handler
        // also reads host.surahs, which start() fills only after the routes are registered but
        // before anything is played.
        for (int reciter : { 7, 9 })
            server.on("GET", QStringLiteral("/api/qdc/audio/reciters/%1/audio_files").arg(reciter),
                [this, reciter](const HttpServerRequest& request) { return timingsFor(reciter, request); });
    }
    void TearDown() override
    {
        // The recitation goes first, while the console sink and the preferences it may still use
        // are in place.
        recitation.reset();
        setConsoleSinkForTesting({});
        // Clears the shared pointer before the preferences object it points to is destroyed with
        // the fixture.
        Preferences::setInstanceForTesting(nullptr);
    }

    // One surah file per reciter and chapter; verse n starts at base + (n − 1) × 10 s
    // (base 1 s for reciter 7, 2 s for reciter 9), two words each.
    HttpServerResponse timingsFor(int reciter, const HttpServerRequest& request)
    {
        const int chapter = QUrlQuery(QString::fromLatin1(request.rawQuery)).queryItemValue(QStringLiteral("chapter")).toInt();
        const int base = reciter == 7 ? 1000 : 2000;
        // Looks the surah up by position, so the list has to be in surah order: chapter 2 is at
        // index 1.
        const int count = host.surahs.value(chapter - 1).versesCount;
        nlohmann::json timings = nlohmann::json::array();
        for (int ayah = 1; ayah <= count; ++ayah) {
            // For reciter 7, verse 6 runs from 51000 to 60999 ms and verse 7 starts at 61000, so
            // no position belongs to two verses. The second word starts 5 s into the verse, here
            // at 56000.
            const qint64 from = verseStartMs(base, ayah);
            timings.push_back({ { "verse_key", QStringLiteral("%1:%2").arg(chapter).arg(ayah).toStdString() }, { "timestamp_from", from },
                { "timestamp_to", from + 9999 }, { "segments", { { 1, from, from + 5000 }, { 2, from + 5000, from + 9999 } } } });
        }
        // The extra pair of braces around the object makes audio_files an array with one entry;
        // the inner pairs become the fields of that entry.
        const nlohmann::json body = { { "audio_files",
            { { { "id", chapter }, { "audio_url", audioUrl(reciter, chapter).toStdString() }, { "verse_timings", timings } } } } };
        return HttpServerResponse::json(QByteArray::fromStdString(body.dump()));
    }
    // Used both in the served answer and in the expected playlist, so the two can only differ if
    // the recitation loads another file.
    QString audioUrl(int reciter, int chapter) const
    {
        return server.url(QStringLiteral("/audio/%1/%2.mp3").arg(reciter).arg(chapter)).toString();
    }

    // Builds a new recitation over the fixture's pack and server. It can be called several times
    // in one test: calls, requests, routes and recorded moves start afresh, while the host's page,
    // pager and continuous flag, the failures and the haptics stay as they were.
    void start(QuranServiceSettings settings, bool serve = true)
    {
        // The old recitation is dropped before the host, the routes and the player it works with
        // are changed under it.
        recitation.reset();
        host.moves.clear();
        // A callback left by an earlier run would otherwise report turns to the new recitation.
        host.turned = {};
        server.clearRoutes();
        server.clearRequests();
        if (serve)
            serveTimings();
        quran = std::make_shared<QuranRepository>(pack, settings, network);
        host.surahs = awaitTask(quran->fetchSurahList());
        // The raw pointer is kept for scripting and reading calls, while ownership passes to the
        // player on the next line. It is valid only as long as that player lives, and each start()
        // replaces it.
        scripted = new ScriptedAudioPlayer;
        auto player = std::make_shared<QuranAudioPlayer>(std::unique_ptr<AudioPlayer>(scripted));
        recitation = std::make_unique<MushafRecitation>(host, MushafRecitation::Services { quran, player, haptics });
        // Connected before anything is loaded, so a failure at any point of the run is recorded.
        // The prefix keeps the offline flag visible in a plain string comparison.
        QObject::connect(recitation.get(), &MushafRecitation::failed,
            [this](const QString& message, bool offline) { failures << (offline ? "offline: " : "") + message; });
        // Play needs a reciter, so the list is awaited here and tests can play straight away.
        awaitTask(recitation->loadReciters());
    }
    void start()
    {
        QuranServiceSettings settings;
        settings.timingsUrl = server.url();
        start(settings);
    }
    // Runs the event loop ten times so that queued steps of a task can finish. The fake clock does
    // not move, so timed waits stay pending.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // Lets the guards' fixed waits pass.
    void passGuards() { clock.advanceMs(MushafRecitation::guardReleaseMs); }
    // The recitation counts in milliseconds and the player in microseconds: 51000 ms becomes
    // 51000000. Positions and durations reported by the tests are in microseconds too.
    Call seekTo(qint64 ms) const { return { QStringLiteral("seek"), { ms * 1000, QVariant() } }; }
    Call playlist(int reciter, int chapter) const { return { QStringLiteral("setPlaylist"), { audioUrl(reciter, chapter) } }; }
    // Keeps the order of the remaining calls, so a test can leave out session setup and still
    // check the exact sequence.
    std::vector<Call> callsWithout(const QStringList& names) const
    {
        std::vector<Call> kept;
        for (const Call& call : scripted->calls)
            if (!names.contains(call.name))
                kept.push_back(call);
        return kept;
    }
    // Lists the timings requests as reciter/chapter. In /api/qdc/audio/reciters/7/audio_files
    // section 5 is the 7, because section 0 is the empty part before the first slash; with
    // chapter=2 in the query this gives "7/2".
    QStringList requestedChapters() const
    {
        QStringList asked;
        for (const HttpServerRequest& request : server.requests())
            if (request.path.startsWith(QStringLiteral("/api/qdc/")))
                asked << request.path.section(QLatin1Char('/'), 5, 5) + QLatin1Char('/')
                        + QUrlQuery(QString::fromLatin1(request.rawQuery)).queryItemValue(QStringLiteral("chapter"));
        return asked;
    }
    // Starts the recitation on `page` and lets its guard go.
    void playOn(int page)
    {
        // Page and pager are set together, as on a screen that shows this page. Tests for the
        // strip or the spread change the pager afterwards.
        host.page = page;
        host.pager = page;
        awaitTask(recitation->toggleAudio());
        passGuards();
    }

    // Members are destroyed in reverse order, so the directory outlives the preferences and the
    // pack that keep files in it.
    TempDir _dir;
    std::unique_ptr<Preferences> _preferences;
    FakeClock clock { QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()) };
    QStringList console;
    std::shared_ptr<ContentPackService> pack;
    HttpServer server;
    std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
    std::shared_ptr<QuranRepository> quran;
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    // Declared before the recitation, which holds a reference to it.
    RecordingHost host;
    ScriptedAudioPlayer* scripted = nullptr;
    std::unique_ptr<MushafRecitation> recitation;
    QStringList failures;
};

TEST_F(MushafRecitationTest, PlayStartsAtThePagesFirstVerseOfThePagesSurah)
{
    struct Case {
        int page;
        int chapter;
        int ayah; // where the audio starts
    };
    // Page 3 opens with 2:6; page 50 with 3:1; page 106 ends surah 4 and starts surah 5.
    for (const Case c : { Case { 3, 2, 6 }, Case { 50, 3, 1 }, Case { 106, 5, 1 } }) {
        start();
        playOn(c.page);
        EXPECT_EQ(requestedChapters(), QStringList { QStringLiteral("7/%1").arg(c.chapter) }) << c.page;
        // The seek comes before play, so no sound is heard from the start of the file. For page 3
        // it goes to verse 6: 1000 + 5 × 10000 = 51000 ms.
        EXPECT_EQ(callsWithout({ "configureSession" }),
            (std::vector<Call> { playlist(7, c.chapter), seekTo(verseStartMs(1000, c.ayah)), { "play", {} } }))
            << c.page;
        EXPECT_EQ(recitation->audioChapter(), c.chapter);
        EXPECT_TRUE(recitation->isPlaying());
        EXPECT_EQ(recitation->activeVerseKey(), QStringLiteral("%1:%2").arg(c.chapter).arg(c.ayah));
        EXPECT_TRUE(host.moves.isEmpty()) << "the start moves no page: " << host.moves.join(' ').toStdString();
    }
}

TEST_F(MushafRecitationTest, PlayAfterPauseResumesOnTheSamePageAndRestartsOnAnotherSurahsPage)
{
    start();
    playOn(3);
    recitation->pause();
    scripted->calls.clear();

    // Still on the page of the paused verse: it goes on from there.
    awaitTask(recitation->toggleAudio());
    passGuards();
    // No seek and no new playlist: the player is still at the paused position.
    EXPECT_EQ(scripted->calls, (std::vector<Call> { { "play", {} } }));
    recitation->pause();

    // Turned to another page of the same surah while paused: its first verse (2:17 on page 4).
    host.page = 4;
    scripted->calls.clear();
    awaitTask(recitation->toggleAudio());
    passGuards();
    // The file for surah 2 is already loaded, so only a seek is needed, to 1000 + 16 × 10000 =
    // 161000 ms.
    EXPECT_EQ(scripted->calls, (std::vector<Call> { seekTo(verseStartMs(1000, 17)), { "play", {} } }));
    recitation->pause();

    // Another surah's page: that surah is fetched and starts at its first verse there.
    host.page = 50;
    scripted->calls.clear();
    awaitTask(recitation->toggleAudio());
    passGuards();
    // The whole test makes two requests. The resumed play and the one on page 4 reused the file
    // loaded first.
    EXPECT_EQ(requestedChapters(), (QStringList { "7/2", "7/3" }));
    EXPECT_EQ(callsWithout({ "configureSession" }),
        (std::vector<Call> { playlist(7, 3), seekTo(verseStartMs(1000, 1)), { "play", {} } }));
    // Four presses of play, four impacts; the direct calls to pause() add none.
    EXPECT_EQ(haptics->kinds.count(HapticKind::lightImpact), 4);
}

TEST_F(MushafRecitationTest, PagesFollowTheRecitedVerse)
{
    struct Case {
        const char* name;
        bool continuous;
        std::optional<int> pager;
        int ayah; // of surah 2, recited while page 8 shows
        QStringList moves;
    };
    // 2:58 is on page 9, 2:101 on page 15, 2:6 on page 3, 2:49 on page 8.
    const Case cases[] = {
        { "next page slides", false, 8, 58, { "current:9", "save:9", "animate:9:420" } },
        { "far ahead jumps next to it, then slides one", false, 8, 101,
            { "current:15", "save:15", "jump:14", "animate:15:420" } },
        { "far back lands after it", false, 8, 6, { "current:3", "save:3", "jump:4", "animate:3:420" } },
        { "the strip scrolls", true, std::nullopt, 101, { "current:15", "save:15", "scroll:15:420" } },
        { "the spread only changes the page", false, std::nullopt, 101, { "current:15" } },
        { "the page already shown stays", false, 8, 49, {} },
    };
    // One page away is a single slide. Farther off, the pager first jumps to the page next to the
    // target on the near side, so from 8 to 15 it jumps to 14 and from 8 to 3 it jumps to 4.
    // Without a pager the strip scrolls, and the spread only gets its current page changed, with
    // nothing saved.
    for (const Case& c : cases) {
        start();
        playOn(8);
        host.moves.clear();
        // Changed only after playOn(), because in the strip a press of play would ask for a verse
        // instead of starting.
        host.continuous = c.continuous;
        host.pager = c.pager;
        // 100 ms past the start lies clearly inside the verse.
        scripted->reportPosition((verseStartMs(1000, c.ayah) + 100) * 1000);
        // Lets the pause between the jump and the slide pass; without it the slide would still be
        // pending when the moves are compared.
        clock.advanceMs(MushafRecitation::followJumpPauseMs);
        settle();
        EXPECT_EQ(host.moves, c.moves) << c.name;
        EXPECT_EQ(recitation->activeVerseKey(), QStringLiteral("2:%1").arg(c.ayah)) << c.name;
        EXPECT_FALSE(recitation->isFollowing()) << c.name;
        // start() leaves this flag alone, so it has to be put back before the next case plays.
        host.continuous = false;
    }
}

TEST_F(MushafRecitationTest, TurningThePagerMovesTheAudioButAFollowingTurnDoesNot)
{
    start();
    playOn(3);
    // The reader turns to page 5: the audio goes to its first verse, 2:25.
    scripted->calls.clear();
    host.page = 5;
    host.pager = 5;
    recitation->pageTurned(5);
    settle();
    // Verse 25 starts at 241000 ms. The audio is already playing, so no play call is needed.
    EXPECT_EQ(scripted->calls, (std::vector<Call> { seekTo(verseStartMs(1000, 25)) }));
    // The guard of that seek has to be over before new positions are reported, or they might not
    // be followed.
    passGuards();

    // A word of the same verse asks for no page; the recitation reaching page 6 turns it,
    // and the pager's own report of that turn does not move the audio back.
    host.moves.clear();
    // 6 s into the verse is its second word, which starts at 5 s. The verse key is unchanged, so
    // no page is asked for.
    scripted->reportPosition((verseStartMs(1000, 25) + 6000) * 1000);
    EXPECT_TRUE(host.moves.isEmpty());
    scripted->calls.clear();
    // From here on the host reports its turns the way a real pager does, from inside the animate
    // call.
    host.turned = [this](int page) { recitation->pageTurned(page); };
    scripted->reportPosition((verseStartMs(1000, 30) + 100) * 1000);
    EXPECT_EQ(host.moves, (QStringList { "current:6", "save:6", "animate:6:420" }));
    // A seek here would mean that the recitation took its own page turn for one by the reader and
    // jumped back to the start of page 6.
    EXPECT_TRUE(scripted->calls.empty());

    // While paused a turn moves nothing.
    recitation->pause();
    scripted->calls.clear();
    recitation->pageTurned(7);
    settle();
    EXPECT_EQ(scripted->calls.size(), 0u);
}

TEST_F(MushafRecitationTest, ChangingTheReciterKeepsTheVerseAndWhetherItPlayed)
{
    // Run once paused and once playing, since the new reciter has to take over whichever state it
    // finds.
    for (const bool playing : { false, true }) {
        start();
        playOn(3);
        // The recitation reached 2:10, still on page 3.
        scripted->reportPosition((verseStartMs(1000, 10) + 100) * 1000);
        if (!playing)
            recitation->pause();
        scripted->calls.clear();
        host.moves.clear();

        const QList<Reciter> reciters = recitation->reciters();
        const auto found = std::find_if(reciters.begin(), reciters.end(), [](const Reciter& r) { return r.id == 9; });
        ASSERT_NE(found, reciters.end());
        const Reciter nine = *found;
        auto choosing = recitation->chooseReciter(nine);
        awaitTask(std::move(choosing));
        passGuards();
        // The time is looked up from the verse, not carried over: 2:10 starts at 91000 ms for
        // reciter 7 but at 92000 for reciter 9. The old audio is stopped before the new file is
        // set.
        std::vector<Call> expected { { "stop", {} }, playlist(9, 2), seekTo(verseStartMs(2000, 10)) };
        if (playing)
            expected.push_back({ "play", {} });
        EXPECT_EQ(callsWithout({ "configureSession" }), expected) << playing;
        EXPECT_EQ(recitation->activeVerseKey(), "2:10");
        EXPECT_EQ(recitation->isPlaying(), playing);
        EXPECT_EQ(recitation->reciter()->id, 9);
        EXPECT_TRUE(host.moves.isEmpty());

        // The chosen reciter again: nothing happens.
        scripted->calls.clear();
        awaitTask(recitation->chooseReciter(nine));
        EXPECT_TRUE(scripted->calls.empty());
    }
}

TEST_F(MushafRecitationTest, FailuresLeaveNoAudioAndSayWhy)
{
    struct Case {
        const char* name;
        bool closedService;   // the timings service is unreachable
        bool notFound;        // it answers 404
        bool playerRefuses;
        QString said;
    };
    const Case cases[] = {
        { "unreachable", true, false, false, "offline: " + MushafRecitation::offlineText },
        { "404", false, true, false, MushafRecitation::loadFailedText },
        { "player refuses", false, false, true, MushafRecitation::loadFailedText },
    };
    for (const Case& c : cases) {
        failures.clear();
        QuranServiceSettings settings;
        settings.timingsUrl = c.closedService ? QUrl(QStringLiteral("http://127.0.0.1:1")) : server.url();
        // For the 404 case no timings routes are served, so that the one added below is the only
        // answer.
        start(settings, !c.notFound);
        // Added after start(), which clears all routes.
        if (c.notFound)
            server.on("GET", QStringLiteral("/api/qdc/audio/reciters/7/audio_files"), HttpServerResponse::json("{}", 404));
        // Has to follow start() as well, because that creates a new player.
        if (c.playerRefuses)
            scripted->failNextLoad(QStringLiteral("no decoder"));
        playOn(3);
        // The message must come exactly once, even though several steps depend on the failed one.
        EXPECT_EQ(failures, QStringList { c.said }) << c.name;
        EXPECT_FALSE(recitation->audioFile().has_value()) << c.name;
        // Chapter 0 means that nothing is loaded.
        EXPECT_EQ(recitation->audioChapter(), 0) << c.name;
        EXPECT_FALSE(recitation->isLoading()) << c.name;
        EXPECT_FALSE(recitation->isSeeking()) << c.name;
        EXPECT_FALSE(recitation->isPlaying()) << c.name;
    }

    // After a refused load the next play fetches and loads again.
    start();
    scripted->failNextLoad(QStringLiteral("no decoder"));
    playOn(3);
    playOn(3);
    // The refused load also drops the fetched timings, so the second play asks the service again.
    EXPECT_EQ(requestedChapters(), (QStringList { "7/2", "7/2" }));
    // The first playlist is followed by neither a seek nor play; the second load runs through.
    EXPECT_EQ(callsWithout({ "configureSession" }),
        (std::vector<Call> { playlist(7, 2), playlist(7, 2), seekTo(verseStartMs(1000, 6)), { "play", {} } }));
}

TEST_F(MushafRecitationTest, SeeksAreClampedAndTheGuardWaitsForThePosition)
{
    start();
    playOn(3);
    // Before the duration is known a seek has no upper bound.
    scripted->calls.clear();
    // The task is held, not awaited, because it waits for its guard on the fake clock. The seek
    // itself has already been sent when the call returns.
    auto unbounded = recitation->seekToTimestamp(900'000'000);
    EXPECT_EQ(scripted->calls.front(), seekTo(900'000'000));
    // The clock moves only when a test moves it, so awaiting the task before this line would never
    // end.
    clock.advanceMs(MushafRecitation::seekGuardReleaseMs);
    awaitTask(std::move(unbounded));

    scripted->reportDuration(120'000'000);
    EXPECT_EQ(recitation->durationMs(), 120'000);
    scripted->calls.clear();
    auto beyond = recitation->skipBy(MushafRecitation::skipMs * 100);
    // Far past the end, so the target is cut to the duration of 120000 ms.
    EXPECT_EQ(scripted->calls.front(), seekTo(120'000));
    clock.advanceMs(MushafRecitation::seekGuardReleaseMs);
    awaitTask(std::move(beyond));
    scripted->reportPosition(4'000'000);
    scripted->calls.clear();
    auto back = recitation->skipBy(-MushafRecitation::skipMs);
    // From 4 s the skip would land before the beginning, so it is cut to 0.
    EXPECT_EQ(scripted->calls.front(), seekTo(0));
    clock.advanceMs(MushafRecitation::seekGuardReleaseMs);
    awaitTask(std::move(back));

    // A jump to a page's start is settled by a position closer than 2 s to where it
    // landed (2:6 at 51 s), not by one 2 s away; else the fixed wait ends it.
    recitation->pause();
    host.page = 3;
    awaitTask(recitation->toggleAudio());
    // toggleAudio() returns while the guard is still up, and the clock has not moved since, so
    // only a reported position can release it.
    ASSERT_TRUE(recitation->isSeeking());
    scripted->reportPosition(53'000'000);
    EXPECT_TRUE(recitation->isSeeking());
    scripted->reportPosition(52'999'000);
    EXPECT_FALSE(recitation->isSeeking());
}

TEST_F(MushafRecitationTest, WithoutAReciterOrASourceNothingPlays)
{
    // No source set up: a reciter alone is not enough.
    start(QuranServiceSettings {});
    // With no address set the reciter list still loads, since it comes from the pack.
    EXPECT_TRUE(recitation->reciter().has_value());
    EXPECT_FALSE(recitation->isAvailable());

    execSql(pack->db()->path(), QStringLiteral("DELETE FROM quran_reciters;"));
    // The reciters are read again here, now from the emptied table.
    start();
    EXPECT_FALSE(recitation->reciter().has_value());
    EXPECT_FALSE(recitation->isAvailable());
    playOn(3);
    awaitTask(recitation->startAudioFromVerse(QStringLiteral("2:7")));
    // Neither way of starting sends a request, touches the player or reports a failure: without a
    // reciter both simply do nothing.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(scripted->calls.empty());
    EXPECT_TRUE(failures.isEmpty());

    // In the strip play only asks for the verse to start at.
    host.continuous = true;
    // Asking for a verse does not depend on a reciter; the bars are shown and nothing is loaded.
    awaitTask(recitation->toggleAudio());
    EXPECT_TRUE(recitation->isAwaitingStartAyah());
    EXPECT_EQ(host.moves, QStringList { "bars" });
}

TEST_F(MushafRecitationTest, AVerseTappedInTheStripStartsThere)
{
    start();
    host.continuous = true;
    // The strip has no pager, so the start has to work from the tapped verse alone.
    host.pager.reset();
    awaitTask(recitation->toggleAudio());
    ASSERT_TRUE(recitation->isAwaitingStartAyah());
    // The press only arms the choice of a verse; the player stays untouched until one is tapped.
    EXPECT_TRUE(scripted->calls.empty());
    auto starting = recitation->startAudioFromVerse(QStringLiteral("3:4"));
    awaitTask(std::move(starting));
    passGuards();
    EXPECT_FALSE(recitation->isAwaitingStartAyah());
    EXPECT_EQ(requestedChapters(), QStringList { "7/3" });
    // The tapped verse decides both surah and position, whatever page the host is on: 3:4 loads
    // chapter 3 and seeks to 31000 ms.
    EXPECT_EQ(callsWithout({ "configureSession" }),
        (std::vector<Call> { playlist(7, 3), seekTo(verseStartMs(1000, 4)), { "play", {} } }));
    // The tap gives its own feedback, the last one recorded, after that of the play press.
    EXPECT_EQ(haptics->kinds.last(), HapticKind::selectionClick);
}

} // namespace

// The real player on GStreamer, offscreen, against WAV files from the local server.
#include "platform/audio/media_audio_player.h"
#include "platform/audio/media_backend.h"

#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/http_server.h"

#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// `seconds` of a quiet 440 Hz tone, 8 kHz mono 16-bit PCM.
QByteArray wav(double seconds)
{
    // For 1.5 seconds this gives 8000 * 1.5 = 12,000 samples, which at two bytes each make 24,000
    // bytes of audio data. A fractional sample count is cut off, not rounded.
    const int rate = 8000;
    const int samples = static_cast<int>(rate * seconds);
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const qint16 sample = static_cast<qint16>(1000 * std::sin(2 * M_PI * 440 * i / rate));
        data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    // WAV header fields have fixed widths and are little-endian, so these two helpers convert the
    // number explicitly before its bytes join the header.
    auto u32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    auto u16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    // The RIFF size counts what follows its own field: 36 remaining header bytes plus the data, so
    // 24,036 for the 1.5-second tone in a file of 24,044 bytes. The byte rate is rate * 2 and the
    // block size is 2 because a mono 16-bit sample takes two bytes. A wrong size here would change
    // the length a decoder works out.
    return "RIFF" + u32(36 + data.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2)
        + u16(16) + "data" + u32(data.size()) + data;
}

class MediaAudioPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both paths serve the same audio, so the tests tell the two items apart by the playlist
        // index.
        for (const char* name : { "/a.wav", "/b.wav" })
            server.on("GET", QString::fromLatin1(name),
                HttpServerResponse { 200, { { "Content-Type", "audio/wav" } }, wav(1.5) });
    }
    // As a fixture member the server outlives the player that a test body creates, so a player is
    // still able to reach it during its own teardown.
    HttpServer server;
};

TEST_F(MediaAudioPlayerTest, PlaysAGeneratedWaveAndReportsPositions)
{
    MediaAudioPlayer player;
    std::vector<qint64> positions;
    QObject::connect(&player, &AudioPlayer::positionChanged, [&](qint64 us) { positions.push_back(us); });
    awaitTask(player.setPlaylist({ server.url("/a.wav") }));
    EXPECT_EQ(player.currentIndex(), 0);
    player.play();
    // Waiting runs the event loop, which delivers the player's signals. A first report of position
    // 0 is not enough: the position has to move before playback counts as started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !positions.empty() && positions.back() > 0; }, 15'000));
    EXPECT_TRUE(player.state().playing);
    // The backend learns the length of a streamed file while it plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.durationUs().has_value(); }, 15'000));
    // Microseconds divided by 1000 give milliseconds, and 12,000 samples at 8000 per second last
    // 1500 ms. The 100 ms of tolerance leaves room for a duration that is estimated.
    EXPECT_NEAR(*player.durationUs() / 1000.0, 1500, 100);
}

TEST_F(MediaAudioPlayerTest, SeekGivenWithTheLoadIsAppliedOncePlaying)
{
    MediaAudioPlayer player;
    std::vector<std::optional<int>> items;
    QObject::connect(&player, &AudioPlayer::currentIndexChanged, [&](std::optional<int> index) { items.push_back(index); });
    awaitTask(player.setPlaylist({ server.url("/a.wav"), server.url("/b.wav") }));
    // The seek names the second item and one second into it, before playback has begun. It has to
    // be remembered until the backend can carry it out.
    player.seek(1'000'000, 1);
    player.play();
    // The limit lies 100 ms below the target to allow for an inexact seek. The first item would
    // also pass 900,000 if the seek were lost, so the index check that follows is what rules that
    // out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.positionUs() >= 900'000; }, 15'000)) << player.positionUs();
    EXPECT_EQ(player.currentIndex(), 1);
    // The second item ends and the list is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state().processingState == AudioProcessingState::completed; }, 15'000));
    EXPECT_FALSE(player.state().playing);
    EXPECT_EQ(items.front(), 0);
    // The last index reported stays 1, so finishing the list must not announce another index or an
    // empty one.
    EXPECT_EQ(items.back(), 1);
}

TEST_F(MediaAudioPlayerTest, PlaylistAdvancesWhenAnItemEnds)
{
    MediaAudioPlayer player;
    awaitTask(player.setPlaylist({ server.url("/a.wav"), server.url("/b.wav") }));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentIndex() == 1; }, 15'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.positionUs() > 0; }, 15'000));
}

TEST_F(MediaAudioPlayerTest, MissingSourceFailsTheLoad)
{
    MediaAudioPlayer player;
    EXPECT_THROW(awaitTask(player.setPlaylist({ server.url("/missing.wav") })), AudioPlayerError);
    // An empty playlist fails in the same way as an unreachable source, so callers have one error
    // type to handle.
    EXPECT_THROW(awaitTask(player.setPlaylist({})), AudioPlayerError);
}

TEST_F(MediaAudioPlayerTest, APlayerDestroyedWhileLoadingEndsTheLoadAndItsTimeLimit)
{
    // The clock is in place before the load starts, so the load's time limit is counted in fake
    // time and cannot run out by itself during the test.
    FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc()));
    server.on("GET", "/stalled.wav", HttpServerResponse::stalled());
    auto player = std::make_unique<MediaAudioPlayer>();
    bool ended = false;
    // Named: the coroutine reads its captures from the lambda, which must outlive it.
    auto wait = [&]() -> QCoro::Task<> {
        // Either a normal return or an AudioPlayerError counts as an end of the load. What must
        // not happen is that the coroutine stays suspended after its player is gone.
        auto loading = player->setPlaylist({ server.url("/stalled.wav") });
        try {
            co_await std::move(loading);
        } catch (const AudioPlayerError&) {
        }
        ended = true;
    };
    auto waiting = wait();
    // The request proves that the load is really under way, so the player is destroyed in the
    // middle of it and not before it began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 15'000));
    ASSERT_FALSE(ended);
    player.reset();
    // Bounded only so that a wait left to the (fake) time limit fails instead of hanging.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5'000));
    // A timer left behind would outlive the player it was meant to act on.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// What the rest of the program uses: the player from the library loaded on first
// use, with the time limit it was asked for.
TEST_F(MediaAudioPlayerTest, TheBackendsPlayerPlaysAndKeepsItsTimeLimit)
{
    std::unique_ptr<AudioPlayer> player = MediaBackend::createPlayer();
    ASSERT_NE(qobject_cast<MediaAudioPlayer*>(player.get()), nullptr);
    awaitTask(player->setPlaylist({ server.url("/a.wav") }));
    player->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->positionUs() > 0; }, 15'000));

    // The fake clock is created after the first player has played, so that playback ran without
    // it. The load below is the part that needs controlled time.
    FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc()));
    server.on("GET", "/stalled.wav", HttpServerResponse::stalled());
    std::unique_ptr<AudioPlayer> impatient = MediaBackend::createPlayer(1'000);
    std::optional<QString> failure;
    auto wait = [&]() -> QCoro::Task<> {
        auto loading = impatient->setPlaylist({ server.url("/stalled.wav") });
        try {
            co_await std::move(loading);
        } catch (const AudioPlayerError& error) {
            failure = QString::fromStdString(error.what());
        }
    };
    auto waiting = wait();
    // The count covers the whole server, including the earlier fetch of /a.wav, so the stalled
    // request is at least the second one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() >= 2; }, 15'000));
    // At 999 ms the 1000 ms limit has not been reached, and the single millisecond added later
    // reaches it exactly. Events are processed in between so that a limit firing too early would
    // show.
    clock.advanceMs(999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(failure);
    clock.advanceMs(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failure.has_value(); }, 5'000));
    EXPECT_TRUE(failure->contains(QStringLiteral("did not load in time"))) << failure->toStdString();
}

} // namespace

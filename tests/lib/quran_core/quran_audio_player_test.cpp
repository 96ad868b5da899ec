/*
 * Drives QuranAudioPlayer, and QuranAyahClip on top of it, against a scripted backend that records
 * requests and lets a test report index, position, duration and state. Audio comes in two shapes:
 * one file per ayah, where the current item names the verse, and one file per surah, where the
 * verse is found from the timings. The backend counts in microseconds while the player and the
 * timings use milliseconds, so an expected seek is the timing times 1000. Checks on recorded calls
 * rely on the list being cleared first, or on counting the calls the load itself makes.
 */
#include "data/services/app_log.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_ayah_clip.h"
#include "platform/audio/scripted_audio_player.h"
#include "platform/backend/await_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Call = ScriptedAudioPlayer::Call;

// Builds the one-file-per-ayah shape. Ayahs count from 1, so index i of the list holds ayah i + 1.
// Without timings the player can tell the verse but not the word.
ChapterAudioFile playlistOf(int chapter, int ayahs, QList<VerseTimings> timings = {})
{
    ChapterAudioFile file;
    for (int ayah = 1; ayah <= ayahs; ++ayah)
        file.verseAudioUrls << QStringLiteral("https://audio.example/%1/%2.mp3").arg(chapter).arg(ayah);
    // value(0) gives an empty string when ayahs is 0, where indexing the empty list would not be
    // allowed.
    file.audioUrl = file.verseAudioUrls.value(0);
    file.verseTimings = timings;
    return file;
}

// 2:1 spans 0..1000 with words at 100, 400 and an unknown one; 2:2 spans 1500..2500.
ChapterAudioFile singleFile()
{
    ChapterAudioFile file;
    file.audioUrl = QStringLiteral("https://audio.example/002.mp3");
    // A segment is the word number, its start and its end in milliseconds, with -1 for an unknown
    // time. The spans leave holes at 1000..1500 and 2500..2600, and 2:3 has no usable word, so
    // lookups meet times without a verse or a word.
    file.verseTimings = {
        { "2:1", 0, 1000, { { 1, 100, 400 }, { 2, 400, 900 }, { 3, -1, 950 } } },
        { "2:2", 1500, 2500, { { 1, 1600, 2000 }, { 2, 2000, 2500 } } },
        { "2:3", 2600, 2700, { { 1, -1, -1 } } },
    };
    return file;
}

class QuranAudioPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<ScriptedAudioPlayer>();
        // The pointer is taken before the move, because owned is empty afterwards. The player owns
        // the backend, so this pointer is good only while that player lives.
        backend = owned.get();
        player = std::make_unique<QuranAudioPlayer>(std::move(owned));
        setConsoleSinkForTesting([this](const QString& line) { lines << line; });
    }
    // The sink captures the fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { setConsoleSinkForTesting({}); }

    ScriptedAudioPlayer* backend = nullptr;
    std::unique_ptr<QuranAudioPlayer> player;
    QStringList lines;
};

TEST_F(QuranAudioPlayerTest, FreshPlayerHasNothingLoaded)
{
    EXPECT_FALSE(player->loadedAudio().has_value());
    EXPECT_TRUE(player->playlistKeys().isEmpty());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->speed(), 1.0);
    EXPECT_FALSE(player->isLooping());
    EXPECT_FALSE(player->isSessionConfigured());
    EXPECT_FALSE(player->getActiveWordInfo(0).has_value());
    EXPECT_FALSE(player->verseKeyForPosition(0).has_value());
    // With nothing loaded a seek is dropped before it reaches the backend.
    player->seekToVerse("1:1");
    EXPECT_TRUE(backend->calls.empty());
}

TEST_F(QuranAudioPlayerTest, PlaylistLoadsOneItemPerAyahAndSeeksToItems)
{
    awaitTask(player->loadChapterAudio(playlistOf(1, 7), 1));
    // The session is configured before the playlist is set, and the load makes no other call.
    ASSERT_EQ(backend->calls.size(), 2u);
    EXPECT_EQ(backend->calls[0], (Call { "configureSession", {} }));
    EXPECT_EQ(backend->calls[1].name, "setPlaylist");
    EXPECT_EQ(backend->calls[1].arguments.size(), 7);
    EXPECT_EQ(backend->calls[1].arguments[2], "https://audio.example/1/3.mp3");
    EXPECT_EQ(player->playlistKeys().first(), "1:1");
    EXPECT_EQ(player->playlistKeys().last(), "1:7");

    backend->calls.clear();
    player->seekToVerse("1:3");
    player->seekToVerse("2:3"); // another surah: nothing
    ASSERT_EQ(backend->calls.size(), 1u);
    // Ayah 3 is item 2, and position 0 is the start of that item's own file. "2:3" has the same
    // ayah number, so the surah part of the key has to be compared as well.
    EXPECT_EQ(backend->calls[0], (Call { "seek", { qint64(0), 2 } }));
    // With one file per ayah the position does not matter here: the item index left by the seek
    // decides the verse.
    EXPECT_EQ(player->verseKeyForPosition(12'345), "1:3");
    // No timings: the word is always 0 of the current item's verse.
    EXPECT_EQ(player->getActiveWordInfo(500), (ActiveWordInfo { "1:3", 0 }));
    // Index 9 lies past the seven items, so there is no verse or word to name.
    backend->reportIndex(9);
    EXPECT_FALSE(player->verseKeyForPosition(0).has_value());
    EXPECT_FALSE(player->getActiveWordInfo(0).has_value());
}

TEST_F(QuranAudioPlayerTest, PlaylistWithTimingsFollowsTheWordsOfTheCurrentItem)
{
    // Only 1:2 has timings, and they count from the start of its own file, not of the surah.
    awaitTask(player->loadChapterAudio(playlistOf(1, 2, { { "1:2", 0, 900, { { 1, 0, 300 }, { 2, -1, 500 }, { 3, 600, 900 } } } }), 1));
    backend->reportIndex(1);
    // The last word with a known start at or before the position wins. At 550 that is word 1,
    // which starts at 0, because word 3 starts only at 600.
    const std::pair<qint64, int> cases[] = { { 0, 1 }, { 550, 1 }, { 650, 3 } }; // word 2 has no start
    for (const auto& [position, word] : cases)
        EXPECT_EQ(player->getActiveWordInfo(position), (ActiveWordInfo { "1:2", word })) << position;
}

TEST_F(QuranAudioPlayerTest, SingleFileFindsVersesAndWordsOnItsTimeLine)
{
    awaitTask(player->loadChapterAudio(singleFile(), 2));
    EXPECT_TRUE(player->playlistKeys().isEmpty());
    const struct {
        qint64 position;
        const char* verse;
        std::optional<ActiveWordInfo> word;
    } cases[] = {
        { 50, "2:1", ActiveWordInfo { "2:1", 1 } },   // inside the verse, before its first word
        { 450, "2:1", ActiveWordInfo { "2:1", 2 } },
        { 960, "2:1", ActiveWordInfo { "2:1", 2 } },  // the word with an unknown start is never chosen
        { 1200, "2:2", std::nullopt },                // between two verses: the next verse, no word
        { 2650, "2:3", std::nullopt },                // a verse without valid segments
        { 9000, "2:3", std::nullopt },                // after the last verse
    };
    // At 960 word 2 still holds although it ends at 900: inside the verse's span a word lasts
    // until the next known start.
    for (const auto& c : cases) {
        EXPECT_EQ(player->verseKeyForPosition(c.position), QString::fromLatin1(c.verse)) << c.position;
        EXPECT_EQ(player->getActiveWordInfo(c.position), c.word) << c.position;
    }
    player->seekToVerse("2:2");
    player->seekToVerse("2:99"); // unknown: the surah's first timing
    // The first two calls belong to the load, so the seeks sit at 2 and 3. The start of 2:2, 1500
    // ms, becomes 1'500'000, and the item is a null QVariant because there is a single file.
    ASSERT_EQ(backend->calls.size(), 4u);
    EXPECT_EQ(backend->calls[2], (Call { "seek", { qint64(1'500'000), QVariant() } }));
    EXPECT_EQ(backend->calls[3], (Call { "seek", { qint64(0), QVariant() } }));
}

TEST_F(QuranAudioPlayerTest, FailedOrRefusedLoadLeavesNoAudio)
{
    // A good load comes first, so that the failing one has loaded audio and playlist keys to wipe.
    awaitTask(player->loadChapterAudio(playlistOf(1, 7), 1));
    backend->failNextLoad("Could not load https://audio.example/x.mp3: 404");
    EXPECT_THROW(awaitTask(player->loadChapterAudio(singleFile(), 2)), AudioPlayerError);
    EXPECT_FALSE(player->loadedAudio().has_value());
    EXPECT_TRUE(player->playlistKeys().isEmpty());
    EXPECT_THAT(lines.join("\n").toStdString(), testing::HasSubstr("Error loading chapter audio: Could not load"));

    for (const char* url : { "file:///etc/passwd", "http://audio.example/2.mp3", "" }) {
        // Cleared so that an empty list proves the address is refused before the backend is asked.
        backend->calls.clear();
        ChapterAudioFile file;
        file.audioUrl = QString::fromLatin1(url);
        EXPECT_THROW(awaitTask(player->loadChapterAudio(file, 2)), AudioPlayerError) << url;
        EXPECT_TRUE(backend->calls.empty()) << url; // nothing reached the player
        EXPECT_FALSE(player->loadedAudio().has_value());
    }
    EXPECT_TRUE(player->isSessionConfigured()); // once, by the first load: no later load asked again
}

TEST_F(QuranAudioPlayerTest, SettersAndStreamsAreThinWrappers)
{
    player->setLooping(true);
    EXPECT_TRUE(player->isLooping());
    player->setLooping(false);
    EXPECT_FALSE(player->isLooping());
    player->setSpeed(1.25);
    EXPECT_DOUBLE_EQ(player->speed(), 1.25);

    std::vector<qint64> positions;
    QObject::connect(player.get(), &QuranAudioPlayer::positionChangedMs, [&](qint64 ms) { positions.push_back(ms); });
    // Microseconds are cut down, not rounded: 1'999 gives 1 and 2'000'999 gives 2000.
    backend->reportPosition(1'999);
    backend->reportPosition(2'000'999);
    EXPECT_EQ(positions, (std::vector<qint64> { 1, 2000 }));

    QObject context;
    std::vector<std::optional<qint64>> early;
    player->subscribeDurationMs(&context, [&](std::optional<qint64> ms) { early.push_back(ms); });
    EXPECT_TRUE(early.empty()); // nothing known yet
    backend->reportDuration(61'000'500);
    std::vector<std::optional<qint64>> late;
    // A late subscriber gets the last known duration at once, without a new report, while the
    // early one got it from the report itself.
    player->subscribeDurationMs(&context, [&](std::optional<qint64> ms) { late.push_back(ms); });
    EXPECT_EQ(early, (std::vector<std::optional<qint64>> { 61'000 }));
    EXPECT_EQ(late, (std::vector<std::optional<qint64>> { 61'000 }));

    player->togglePlayPause();
    player->togglePlayPause();
    EXPECT_EQ(backend->calls.back(), (Call { "pause", {} }));
    EXPECT_EQ(backend->calls[backend->calls.size() - 2], (Call { "play", {} }));
}

TEST(ActiveWordInfo, ComparesAndHashesByValue)
{
    const ActiveWordInfo a { "2:255", 3 };
    // Joined at run time, so that a and b do not share one buffer and equality has to come from
    // the characters.
    const ActiveWordInfo b { QStringLiteral("2:") + QStringLiteral("255"), 3 };
    EXPECT_EQ(a, b);
    // Equal values must hash alike, or a QHash or QSet would miss an entry that is there.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (ActiveWordInfo { "2:255", 4 }));
}

} // namespace

// Each row plays 2:2 alone, drives the backend to the ayah's end in its own way, and compares the
// exact calls. The end pauses and seeks back to the start in both modes; repeating adds a play
// after that.
TEST_F(QuranAudioPlayerTest, AyahClipStopsOrStartsOverAtTheAyahsEnd)
{
    // 2:2 spans 1500..2500 ms of the single file; with one file per ayah it is the second item.
    struct Case {
        const char* name;
        ChapterAudioFile file;
        bool repeat;
        std::function<void(ScriptedAudioPlayer&)> reachEnd;
        std::vector<Call> start; // what playing the ayah asks of the backend
        std::vector<Call> atEnd; // what its end asks
    };
    const VerseTimings inPlaylist { "2:2", 200, 1800, {} };
    const Call seekSingle { "seek", { qint64(1'500'000), QVariant() } };
    // An ayah with its own file starts at 0 of item 1, not at the 200 ms where its timing begins.
    const Call seekItem { "seek", { qint64(0), 1 } };
    const Call play { "play", {} }, pause { "pause", {} };
    const Case cases[] = {
        { "single file", singleFile(), false, [](ScriptedAudioPlayer& b) { b.reportPosition(2'500'000); },
            { seekSingle, play }, { pause, seekSingle } },
        { "single file, repeating", singleFile(), true, [](ScriptedAudioPlayer& b) { b.reportPosition(2'600'000); },
            { seekSingle, play }, { pause, seekSingle, play } },
        { "file ends with the ayah", singleFile(), true,
            [](ScriptedAudioPlayer& b) { b.reportState({ false, AudioProcessingState::completed }); },
            { seekSingle, play }, { pause, seekSingle, play } },
        { "one file per ayah, past its end", playlistOf(2, 3, { inPlaylist }), false,
            [](ScriptedAudioPlayer& b) { b.reportPosition(1'800'000); }, { seekItem, play }, { pause, seekItem } },
        { "one file per ayah, player went on", playlistOf(2, 3, { inPlaylist }), true,
            [](ScriptedAudioPlayer& b) {
                // The move to item 2 shows that ayah 2 is over. The position alone would not, as
                // 10 ms lies far before the end at 1800.
                b.reportIndex(2);
                b.reportPosition(10'000);
            },
            { seekItem, play }, { pause, seekItem, play } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row needs a fresh player and backend, so the set-up that already ran once for the
        // test is run again.
        SetUp();
        awaitTask(player->loadChapterAudio(c.file, 2));
        // The clip points at the current player. Declared inside the loop, it is gone before the
        // next SetUp replaces that player.
        QuranAyahClip clip(player.get());
        QList<bool> ended;
        QObject::connect(&clip, &QuranAyahClip::ended, [&ended](bool replaying) { ended << replaying; });
        const std::optional<VerseTimings> timing = QuranAyahClip::timingOf(*player, "2:2");
        ASSERT_TRUE(timing);
        clip.setRepeat(c.repeat);
        backend->calls.clear();
        clip.play(*timing);
        EXPECT_EQ(backend->calls, c.start);

        // Inside the ayah nothing happens.
        backend->calls.clear();
        // 1700 ms lies inside both spans, 1500..2500 and 200..1800, so one report serves every
        // row.
        backend->reportPosition(1'700'000);
        EXPECT_TRUE(backend->calls.empty());
        EXPECT_TRUE(ended.isEmpty());

        c.reachEnd(*backend);
        EXPECT_EQ(backend->calls, c.atEnd);
        // A list of one value also proves that the end is announced once, not again on the seek
        // back.
        EXPECT_EQ(ended, QList<bool> { c.repeat });
        EXPECT_EQ(backend->state().playing, c.repeat);
    }
}

TEST_F(QuranAudioPlayerTest, AyahClipLeavesContinuousPlaybackAlone)
{
    awaitTask(player->loadChapterAudio(singleFile(), 2));
    QuranAyahClip clip(player.get());
    EXPECT_FALSE(QuranAyahClip::timingOf(*player, "2:9")) << "no timing, nothing to play alone";
    clip.play(*QuranAyahClip::timingOf(*player, "2:1"));
    clip.clear();
    backend->calls.clear();
    // 1600 ms is past the end of 2:1 at 1000, yet a cleared clip must not pause the player.
    backend->reportPosition(1'600'000);
    EXPECT_TRUE(backend->calls.empty());
    // A paused player passing the end (a seek) is no end either.
    clip.play(*QuranAyahClip::timingOf(*player, "2:1"));
    // A pause differs from the completed state in the test above, which counts as an end although
    // playing is false there too.
    backend->pause();
    backend->calls.clear();
    backend->reportPosition(1'200'000);
    EXPECT_TRUE(backend->calls.empty());
}

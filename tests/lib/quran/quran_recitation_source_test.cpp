// Reciters and recitation timings: the pack's reciters, the bundled catalogue,
// the word-timed reciter and the timings service.
#include "quran_test_pack.h"

#include "support/fake_clock.h"
#include "support/http_server.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;

// Runs the task to its end and hands back the text of the exception it threw. The result of a task
// that succeeds is dropped and "(no error)" comes back, so a comparison with an expected message
// then fails with readable text. The task is taken by value, so a task held in a variable has to
// be moved in.
std::string errorOf(QCoro::Task<ChapterAudioFile> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Adds reciters, word timings and a local HTTP server to the pack, so addresses built from the
// settings point at that server and its request count shows whether a call went out.
class QuranRecitationSourceTest : public QuranPackFixture {
protected:
    // Reached through the base class's SetUp, which appends this text after the schema and the
    // common rows; the tables therefore exist by the time these inserts run.
    QString extraSql() const override
    {
        // The reciter rows differ in how they give the style: JSON with a name, plain text, and
        // NULL. Reciter 3 has 0 in its last column, is_available, and reciter 9 has an external
        // folder with the verse-by-verse flag set. The first timing row has its start (1500) after
        // its end (1000) on purpose for the offset test.
        return QStringLiteral(
            "INSERT INTO quran_reciters VALUES (7, 7, 'mishary', NULL, '{\"name\":\"Mujawwad\"}', NULL, NULL, NULL, NULL);"
            "INSERT INTO quran_reciters VALUES (3, 3, 'Abdul Basit', NULL, 'Murattal', NULL, NULL, NULL, 0);"
            "INSERT INTO quran_reciters VALUES (9, 9, 'Mishary B', NULL, NULL, NULL, 'folder/', 1, 1);"
            "INSERT INTO quran_word_timings VALUES (200, 1, 1, 1, 1500, 1000);"
            "INSERT INTO quran_word_timings VALUES (200, 1, 1, 2, 1500, 2600);"
            "INSERT INTO quran_word_timings VALUES (200, 1, 2, 1, 3000, 3900);");
    }

    // Sets the addresses and the folder again on each call and returns a new repository. A test
    // that needs other settings has to change them after its last call and construct
    // QuranRepository itself.
    QuranRepository repository()
    {
        settings.verseAudioUrl = server.url(QStringLiteral("/ayah"));
        settings.gaplessAudioUrl = server.url();
        settings.timingsUrl = server.url();
        settings.wordTimedFolder = QStringLiteral("vessim/");
        return QuranRepository(service, settings, network);
    }

    HttpServer server;
    std::shared_ptr<QNetworkAccessManager> network = std::make_shared<QNetworkAccessManager>();
    QuranServiceSettings settings;
};

TEST_F(QuranRecitationSourceTest, RecitersComeFromThePackAndTheValidCatalogueEntries)
{
    // Entries 1 and 2 are accepted. The other four have a folder with "..", a folder without a
    // closing slash, an id given as text, and no id at all; they match the four log lines counted
    // at the end.
    writeCatalogue(R"({"reciters": [
        {"id": 1, "name": "Zed Gapless", "playback": "gapless", "sourceFolder": "zed/mp3/"},
        {"id": 2, "name": "abdul Verse", "playback": "verse_by_verse", "sourceFolder": "abdul_64kbps/"},
        {"id": 3, "name": "Escaper", "playback": "gapless", "sourceFolder": "../etc/"},
        {"id": 4, "name": "No slash", "sourceFolder": "noslash"},
        {"id": "5", "name": "Text id", "sourceFolder": "x/"},
        {"name": "No id", "sourceFolder": "y/"}
    ]})");
    QuranRepository repo = repository();
    const QList<Reciter> reciters = awaitTask(repo.fetchReciters());
    QStringList names;
    for (const Reciter& r : reciters)
        names << r.name;
    // The order ignores case: "abdul Verse" stands right after "Abdul Basit", while a plain
    // character comparison would put the lower-case names behind "Zed Gapless".
    EXPECT_EQ(names, (QStringList { "Abdul Basit", "abdul Verse", "mishary", "Mishary B", "Zed Gapless" }));
    // Ask for listed names only, as the iterator found is dereferenced without a comparison with
    // end().
    const auto byName = [&](const QString& name) {
        return *std::find_if(reciters.begin(), reciters.end(), [&](const Reciter& r) { return r.name == name; });
    };
    // The style column holds {"name":"Mujawwad"} here, and the name is taken out of it.
    EXPECT_EQ(byName("mishary").style, "Mujawwad");
    EXPECT_EQ(byName("Mishary B").style, "Murattal"); // none given
    EXPECT_FALSE(byName("Abdul Basit").isAvailable);
    EXPECT_TRUE(byName("Mishary B").externalVerseByVerse);
    // Catalogue ids are moved up by 10000, so entry 2 becomes 10002. Without that shift the
    // catalogue's small numbers could meet the pack's own ids, such as 3 or 7.
    EXPECT_EQ(byName("abdul Verse").id, 10002);
    EXPECT_EQ(byName("abdul Verse").style, "Verse by verse");
    EXPECT_EQ(byName("Zed Gapless").style, "Gapless");
    EXPECT_EQ(playbackModeOf(byName("mishary")), ReciterPlaybackMode::wordByWord);
    EXPECT_EQ(playbackModeOf(byName("abdul Verse")), ReciterPlaybackMode::ayahByAyah);
    EXPECT_EQ(playbackModeOf(byName("Zed Gapless")), ReciterPlaybackMode::continuous);
    EXPECT_EQ(toString(ReciterPlaybackMode::ayahByAyah), "ReciterPlaybackMode.ayahByAyah");
    // Comparing find() with 0 counts lines that begin with this text, not lines that merely
    // contain it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("Reciter catalog entry left out") == 0; }),
        4);
}

TEST_F(QuranRecitationSourceTest, ShippedCatalogueHoldsNoReciter)
{
    // Leaves the temporary assets folder set by SetUp. The files written there have the same empty
    // content as expected below, so without this step the test would pass whatever the shipped
    // files held.
    AssetBundle::setRootDirectory({});
    const QString text = AssetBundle::instance().loadString(QuranRepository::recitersCatalogAsset);
    EXPECT_EQ(nlohmann::json::parse(text.toStdString())["reciters"].size(), 0u);
    const auto offsets = nlohmann::json::parse(
        AssetBundle::instance().loadString(QuranRepository::wordTimedOffsetsAsset).toStdString());
    // Both sides are parsed, so spacing and key order in the shipped file do not matter.
    EXPECT_EQ(offsets, nlohmann::json::parse(R"({"reciterId":200,"count":0,"offsets":{}})"));
}

TEST_F(QuranRecitationSourceTest, CatalogueReciterAudioIsBuiltFromCheckedFolders)
{
    writeCatalogue(R"({"reciters": [
        {"id": 1, "name": "Gapless", "playback": "gapless", "sourceFolder": "g/"},
        {"id": 2, "name": "Verse", "playback": "verse_by_verse", "sourceFolder": "v_64/"}
    ]})");
    QuranRepository repo = repository();
    const ChapterAudioFile verses = awaitTask(repo.fetchAudioTimings(10002, 1));
    // One address for each of surah 1's seven ayahs. The file name is surah and ayah, each padded
    // to three digits: surah 1, ayah 7 gives 001007.mp3.
    ASSERT_EQ(verses.verseAudioUrls.size(), 7);
    EXPECT_EQ(verses.verseAudioUrls.first(), server.url("/ayah/data/v_64/001001.mp3").toString());
    EXPECT_TRUE(verses.verseAudioUrls.last().endsWith("001007.mp3"));
    // A verse-by-verse reciter has no file for the whole surah, so the main address repeats the
    // first ayah's.
    EXPECT_EQ(verses.audioUrl, verses.verseAudioUrls.first());
    EXPECT_TRUE(verses.verseTimings.isEmpty());

    // A gapless reciter gets one file per surah, named by the padded surah number alone, and no
    // list of ayah addresses.
    const ChapterAudioFile gapless = awaitTask(repo.fetchAudioTimings(10001, 2));
    EXPECT_EQ(gapless.audioUrl, server.url("/v1/quran/audio-url/g/002.mp3").toString());
    EXPECT_TRUE(gapless.verseAudioUrls.isEmpty());

    // 10009 lies in the catalogue's range, but no entry has id 9, so the lookup itself fails. The
    // next two calls use a known reciter with the surah numbers just outside 1 to 114.
    EXPECT_THAT(errorOf(repo.fetchAudioTimings(10009, 1)), HasSubstr("No element"));
    EXPECT_EQ(errorOf(repo.fetchAudioTimings(10002, 115)), "There is no surah 115.");
    EXPECT_EQ(errorOf(repo.fetchAudioTimings(10002, 0)), "There is no surah 0.");
    // Addresses of catalogue reciters are put together locally; neither the successes nor the
    // failures above sent a request.
    EXPECT_EQ(server.requestCount(), 0);
}

// A folder must end in a slash and have no empty, "." or ".." part. Dots inside a longer part are
// fine, as in "b_1.x-y". A space or a percent sign is refused too, so "%2e%2e/", the encoded form
// of "../", does not get through.
TEST_F(QuranRecitationSourceTest, ArchiveFolderRule)
{
    const std::pair<const char*, bool> cases[] = { { "abc/", true }, { "a/b_1.x-y/", true }, { "abc", false },
        { "../x/", false }, { "a/../", false }, { "a b/", false }, { "/", false }, { "a//", false },
        { "%2e%2e/", false }, { "./", false } };
    for (const auto& [folder, safe] : cases)
        EXPECT_EQ(QuranRepository::isSafeArchiveFolder(QString::fromLatin1(folder)), safe) << folder;
}

TEST_F(QuranRecitationSourceTest, WordTimedReciterSubtractsEachAyahsOffset)
{
    // Offsets are keyed by surah and ayah, and count has to equal the number of entries.
    writeOffsets(R"({"reciterId":200,"count":2,"offsets":{"1:1":1200,"1:2":3000}})");
    QuranRepository repo = repository();
    const ChapterAudioFile file = awaitTask(repo.fetchAudioTimings(200, 1));
    EXPECT_EQ(file.id, 200);
    // All seven ayahs get an address, although only two of them have timing rows in the pack.
    ASSERT_EQ(file.verseAudioUrls.size(), 7);
    EXPECT_EQ(file.verseAudioUrls[1], server.url("/ayah/data/vessim/001002.mp3").toString());
    ASSERT_EQ(file.verseTimings.size(), 2);
    const VerseTimings& first = file.verseTimings[0];
    EXPECT_EQ(first.verseKey, "1:1");
    // 1500/1000 swapped into order; the start before the offset stops at 0.
    EXPECT_EQ(first.segments[0], (AudioSegment { 1, 0, 300 }));
    // Word 2 is stored as 1500 to 2600; less the 1200 of ayah 1:1 that gives 300 to 1400.
    EXPECT_EQ(first.segments[1], (AudioSegment { 2, 300, 1400 }));
    EXPECT_EQ(first.timestampFrom, 0);
    EXPECT_EQ(first.timestampTo, 1400);
    // Ayah 1:2 uses its own offset: 3000 to 3900 less 3000 gives 0 to 900.
    EXPECT_EQ(file.verseTimings[1].segments[0], (AudioSegment { 1, 0, 900 }));
}

TEST_F(QuranRecitationSourceTest, WordTimedReciterRefusesBadOffsetsAndMissingSetup)
{
    // The first case claims three entries but has two, and the second names another reciter; both
    // fail the check of the file as a whole. The third is consistent in itself and fails later,
    // when the stored timings of 1:2 find no offset.
    const struct {
        const char* offsets;
        const char* error;
    } cases[] = {
        { R"({"reciterId":200,"count":3,"offsets":{"1:1":0,"1:2":0}})", "The bundled Vessim audio offsets are invalid." },
        { R"({"reciterId":7,"count":2,"offsets":{"1:1":0,"1:2":0}})", "The bundled Vessim audio offsets are invalid." },
        { R"({"reciterId":200,"count":1,"offsets":{"1:1":0}})", "Missing Vessim audio offset for 1:2." },
    };
    for (const auto& c : cases) {
        // Also evicts the cached text, so the new repository reads this case's offsets and not
        // those of the case before.
        writeOffsets(c.offsets);
        QuranRepository repo = repository();
        EXPECT_EQ(errorOf(repo.fetchAudioTimings(200, 1)), c.error) << c.offsets;
    }
    QuranRepository repo = repository();
    // The pack has no word timings of reciter 200 for surah 2.
    EXPECT_EQ(errorOf(repo.fetchAudioTimings(200, 2)), "No DB timings found for Vessim.");
    // Cleared after the last repository() call, which would fill the folder in again.
    settings.wordTimedFolder.clear();
    QuranRepository unset(service, settings, network);
    EXPECT_EQ(errorOf(unset.fetchAudioTimings(200, 1)), "Recitation is not set up on this computer.");
}

TEST_F(QuranRecitationSourceTest, TimingsServiceAnswers)
{
    const QString path = QStringLiteral("/api/qdc/audio/reciters/7/audio_files");
    // A segment is word position, start and end. The last one, [3], has a position alone.
    const QByteArray good = R"({"audio_files":[{"id":7,"chapter_id":2,"audio_url":"https://audio.example/2.mp3",
        "duration":100,"verse_timings":[{"verse_key":"2:1","timestamp_from":0,"timestamp_to":900,
        "segments":[[1,0,400],[2,400,900],[3]]}]}]})";
    const struct {
        const char* name;
        HttpServerResponse response;
        const char* error; // null: success
    } cases[] = {
        { "good", HttpServerResponse::json(good), nullptr },
        { "empty", HttpServerResponse::json(R"({"audio_files":[]})"), "No audio files found for chapter 2" },
        { "500", HttpServerResponse::json("{}", 500), "Failed to fetch audio timings: 500" },
        { "file url", HttpServerResponse::json(R"({"audio_files":[{"audio_url":"file:///etc/passwd"}]})"),
            "The recitation address was refused." },
        { "plain http", HttpServerResponse::json(R"({"audio_files":[{"audio_url":"http://audio.example/2.mp3"}]})"),
            "The recitation address was refused." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the old route has to go before the new answer is
        // registered. Clearing the requests makes the count below belong to this case.
        server.clearRoutes();
        server.clearRequests();
        server.on("GET", path, c.response);
        QuranRepository repo = repository();
        if (c.error) {
            EXPECT_EQ(errorOf(repo.fetchAudioTimings(7, 2)), c.error);
            // A failure is both thrown to the caller and written to the log with a prefix.
            EXPECT_THAT(lines, testing::Contains(std::string("Error fetching audio timings: ") + c.error));
        } else {
            const ChapterAudioFile file = awaitTask(repo.fetchAudioTimings(7, 2));
            EXPECT_EQ(file.audioUrl, "https://audio.example/2.mp3");
            ASSERT_EQ(file.verseTimings.size(), 1);
            // The incomplete segment stays in the raw list with -1 for both times; validSegments()
            // leaves it out.
            EXPECT_EQ(file.verseTimings[0].segments.size(), 3);
            EXPECT_EQ(file.verseTimings[0].validSegments().size(), 2); // [3] has no times
            EXPECT_EQ(file.verseTimings[0].segments[2], (AudioSegment { 3, -1, -1 }));
        }
        // One request even after a 500 or a refused address: a failed fetch is not repeated.
        ASSERT_EQ(server.requestCount(), 1);
        EXPECT_EQ(server.lastRequest().queryValue("chapter"), "2");
        EXPECT_EQ(server.lastRequest().queryValue("segments"), "true");
    }
}

TEST_F(QuranRecitationSourceTest, TimingsRequestGivesUpAfterTwentySecondsOfAppClock)
{
    // In place before the fetch starts, so the timeout is set on this clock and the test need not
    // wait twenty real seconds.
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc()));
    server.on("GET", QStringLiteral("/api/qdc/audio/reciters/7/audio_files"), HttpServerResponse::stalled());
    QuranRepository repo = repository();
    auto pending = repo.fetchAudioTimings(7, 2);
    // Lets real time pass until the request has reached the server, so that the fetch is under way
    // before the clock moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    // One millisecond short of 20,000. Events are processed next to let an early timeout show
    // itself, and the timer must still be pending.
    clock.advanceMs(19'999);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advanceMs(1);
    EXPECT_THAT(errorOf(std::move(pending)), HasSubstr("No answer within 20 s"));
}

TEST_F(QuranRecitationSourceTest, NoTimingsAddressIsNotSetUp)
{
    // Default settings have no timings address, and the call fails with its own message, different
    // from the one for a missing word-timed folder.
    QuranRepository repo(service, QuranServiceSettings {}, network);
    EXPECT_EQ(errorOf(repo.fetchAudioTimings(7, 2)), "Recitation timings are not set up on this computer.");
}

} // namespace

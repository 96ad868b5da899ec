// Reading trails: the catalogue's strict format, the shipped catalogue against
// the packs, the serialised record of the last opened step, and the trail's view model.
#include "data/repositories/library_discovery_repository.h"
#include "engine/completer.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/backend/await_task.h"
#include "support/test_env.h"
#include "ui/features/content/view_models/dua_categories.h"
#include "ui/features/content/view_models/library_trail_view_model.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

using nlohmann::json;

// Each step builder gives a step that parses, so a test can bend one field and reach one error.
// The verse key is a json value and not a string, which lets a test pass null as well as a bad
// reference.
json quranStep(const char* id = "q", json verseKey = "2:255")
{
    return { { "id", id }, { "type", "quran" }, { "title", "Throne verse" }, { "reference", "Al-Baqarah 2:255" },
        { "verseKey", verseKey } };
}
// The content id is a json value too, so the text "12" or the fraction 1.5 can stand where a whole
// number belongs.
json hadithStep(const char* id = "h", json contentId = 12)
{
    return { { "id", id }, { "type", "hadith" }, { "title", "Intentions" }, { "reference", "Bukhari 1" },
        { "collection", "sahih bukhari" }, { "contentId", contentId } };
}
json duaStep(const char* id = "d")
{
    return { { "id", id }, { "type", "dua" }, { "title", "Patience" }, { "reference", "2:250" },
        { "collection", "3. Patience & Gratitude" }, { "contentId", 12 } };
}
// The default steps are one of each type, with the ids q, h and d that later tests name. A trail
// with fewer types or a repeated id does not parse. The steps are json so that plain text can be
// put in place of the list.
json trailJson(const char* id = "t1", json steps = json::array({ quranStep(), hadithStep(), duaStep() }))
{
    return { { "id", id }, { "title", " Patience " }, { "arabicTitle", "الصبر" }, { "description", "Three passages" },
        { "steps", steps } };
}
// parseCatalogue takes raw text, so the trails are wrapped with a version and dumped. The version
// is json in order that "1" as text can be tried against the number 1.
QString catalogue(json trails, json version = 1)
{
    return QString::fromStdString(json { { "version", version }, { "trails", trails } }.dump());
}

// Turns a thrown exception into its message, so a table row can hold the expected outcome as one
// string. A body that returns gives "no error", which lets a valid row share the loop with the
// failing ones.
std::string errorOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// Each row but the last breaks a single field of a step that otherwise parses, so the message
// tells which check refused it.
TEST(LibraryTrailFormat, StepsAreCheckedByTypeThenByText)
{
    struct Case {
        const char* name;
        json step;
        std::string error;
    };
    json blankTitle = duaStep();
    blankTitle["title"] = "   ";
    json unknownType = duaStep();
    unknownType["type"] = "note";
    // A Quran step needs no collection, but one that is present must be text: the number 5 is
    // refused and not ignored.
    json quranWithNumberCollection = quranStep();
    quranWithNumberCollection["collection"] = 5;
    json duaWithBlankCollection = duaStep();
    duaWithBlankCollection["collection"] = "  ";
    // 2:255 is the accepted form. 115:1 fails because there are 114 surahs, 2:0 because ayahs
    // count from 1, and 02:255 because a leading zero would give one verse two spellings.
    const std::vector<Case> cases {
        { "kind note", unknownType, "Unknown passage type" },
        { "surah 115", quranStep("q", "115:1"), "Invalid Quran reference" },
        { "ayah 0", quranStep("q", "2:0"), "Invalid Quran reference" },
        { "leading zero", quranStep("q", "02:255"), "Invalid Quran reference" },
        { "no verse key", quranStep("q", nullptr), "Invalid Quran reference" },
        { "content id 0", hadithStep("h", 0), "Invalid passage destination" },
        { "content id as text", hadithStep("h", "12"), "Invalid passage destination" },
        { "content id fraction", hadithStep("h", 1.5), "Invalid passage destination" },
        { "blank collection", duaWithBlankCollection, "Invalid passage destination" },
        { "blank title", blankTitle, "Missing title" },
        { "mistyped optional field", quranWithNumberCollection, "Invalid collection" },
        { "valid", quranStep(), "no error" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { LibraryTrailStep::fromJson(c.step); }), c.error) << c.name;

    // The id is trimmed, from " d1 " to "d1", while the collection keeps its leading space. The
    // collection is matched exactly against a category in the dua pack, so the blank check on it
    // must not lead to storing a trimmed form.
    json spaced = duaStep(" d1 ");
    spaced["collection"] = " 3. Patience & Gratitude";
    const LibraryTrailStep step = LibraryTrailStep::fromJson(spaced);
    EXPECT_EQ(step.id, QStringLiteral("d1"));
    EXPECT_EQ(step.collection, QStringLiteral(" 3. Patience & Gratitude")) << "the collection is kept as written";
    EXPECT_EQ(step.contentId, 12);
}

// The number of steps, their ids and their types share one message. The steps a, b, d have
// distinct ids but repeat a type; x, x, d have three types but repeat an id; four steps over three
// types must repeat a type as well.
TEST(LibraryTrailFormat, TrailsNeedThreePassagesOfThreeKinds)
{
    struct Case {
        const char* name;
        json trail;
        std::string error;
    };
    json missingDescription = trailJson();
    missingDescription.erase("description");
    const std::vector<Case> cases {
        { "two quran steps", trailJson("t", json::array({ quranStep("a"), quranStep("b"), duaStep() })),
            "A trail needs three unique passages" },
        { "four steps", trailJson("t", json::array({ quranStep(), hadithStep(), duaStep(), duaStep("e") })),
            "A trail needs three unique passages" },
        { "repeated id", trailJson("t", json::array({ quranStep("x"), hadithStep("x"), duaStep() })),
            "A trail needs three unique passages" },
        { "steps not objects", trailJson("t", json::array({ 1, 2, 3 })), "Invalid trail passages" },
        { "steps not a list", trailJson("t", "steps"), "Invalid trail passages" },
        { "no description", missingDescription, "Missing description" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { LibraryTrail::fromJson(c.trail); }), c.error) << c.name;
    // The builder writes the title as " Patience ", so this shows that trail titles are trimmed.
    EXPECT_EQ(LibraryTrail::fromJson(trailJson()).title, QStringLiteral("Patience"));
}

// One faulty trail rejects the entire catalogue. In the last row trail a is sound, yet the bad
// verse key in trail b raises the step's own message instead of leaving a list with a alone.
TEST(LibraryTrailFormat, CataloguesAreWholeOrRejected)
{
    struct Case {
        const char* name;
        QString text;
        std::string error;
    };
    const std::vector<Case> cases {
        { "version 2", catalogue(json::array({ trailJson() }), 2), "Invalid trail catalogue" },
        { "version as text", catalogue(json::array({ trailJson() }), "1"), "Invalid trail catalogue" },
        { "not an object", QStringLiteral("[]"), "Invalid trail catalogue" },
        { "empty", catalogue(json::array()), "Duplicate or empty trails" },
        { "duplicate ids", catalogue(json::array({ trailJson("t"), trailJson("t") })), "Duplicate or empty trails" },
        { "trail not an object", catalogue(json::array({ "t" })), "Invalid trail" },
        { "one bad step", catalogue(json::array({ trailJson("a"), trailJson("b", json::array({ quranStep("q", "115:1"), hadithStep(), duaStep() })) })),
            "Invalid Quran reference" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { LibraryDiscoveryRepository::parseCatalogue(c.text); }), c.error) << c.name;
    // Text that is not JSON must surface as TrailFormatError. The table above compares messages
    // and says nothing about the exception's type.
    EXPECT_THROW(LibraryDiscoveryRepository::parseCatalogue(QStringLiteral("{")), TrailFormatError);
}

// Opens a shipped pack read-only and answers one integer.
qint64 packInteger(const QString& pack, const QString& sql, const QString& text)
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(TestEnv::sourceDir() + QStringLiteral("/assets/content_packs/") + pack);
    // Read-only mode keeps the test from changing a shipped pack, and it makes a missing file an
    // error where the default mode would create an empty database.
    EXPECT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK);
    const QByteArray bound = text.toUtf8();
    // The single placeholder is bound as text for both queries; the surah query casts it to an
    // integer itself.
    sqlite3_bind_text(statement, 1, bound.constData(), -1, SQLITE_TRANSIENT);
    // -1 stands for no row. It is below any positive ayah number, so a missing surah fails the "at
    // least" check, and it differs from a positive content id, so a missing dua fails the equality
    // check.
    const qint64 value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Parsing proves only the form of the catalogue. Here Quran and dua steps are also looked up in
// their packs, while hadith steps are checked by the parser alone.
TEST(LibraryTrailCatalogue, ShippedTrailsPointAtPassagesThePacksHold)
{
    QFile file(TestEnv::sourceDir() + QStringLiteral("/assets/content/library_trails.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<LibraryTrail> trails = LibraryDiscoveryRepository::parseCatalogue(QString::fromUtf8(file.readAll()));
    EXPECT_EQ(trails.size(), 4);
    for (const LibraryTrail& trail : trails) {
        for (const LibraryTrailStep& step : trail.steps) {
            if (step.type == LibraryPassageType::Quran) {
                // The parser has already accepted the verse key, so the split gives a surah and an
                // ayah. For 2:255 the verse count of surah 2 must be at least 255.
                const QStringList parts = step.verseKey->split(QLatin1Char(':'));
                EXPECT_GE(packInteger(QStringLiteral("quran.sqlite"), QStringLiteral("SELECT verses_count FROM quran_surahs WHERE id = CAST(? AS INTEGER)"), parts[0]),
                    parts[1].toInt())
                    << step.verseKey->toStdString();
            } else if (step.type == LibraryPassageType::Dua) {
                // The query selects the very id it filters on, so it answers that id only when the
                // dua also sits in the named category. The number is formatted into the query
                // because packInteger binds just one text.
                EXPECT_EQ(packInteger(QStringLiteral("duas.sqlite"), QStringLiteral("SELECT id FROM duas WHERE category = ? AND id = %1").arg(*step.contentId),
                              *step.collection),
                    *step.contentId)
                    << step.collection->toStdString();
                // The trail's Arabic title must equal the word DuaCategories gives for the dua's
                // category, so a change to one needs the same change to the other.
                EXPECT_EQ(trail.arabicTitle, DuaCategories::arabicWord(*step.collection)) << trail.id.toStdString();
            }
        }
    }
}

// The real storage, whose writes can be refused or held open; records what it was asked.
class HeldStorage final : public LibraryDiscoveryLocalStorage {
public:
    QCoro::Task<> write(QString trailId, QString stepId) override
    {
        // The request is recorded first, so a write that is later held or refused still shows in
        // the list.
        writes.append(trailId + QLatin1Char('/') + stepId);
        if (hold) {
            // The completer is copied before the wait, so replacing the member meanwhile does not
            // disturb this write. The copy shares its state with the original: tests complete the
            // member and this write goes on.
            Completer<void> gate = *hold;
            co_await gate.future();
        }
        // Throwing here skips the real write, so the pair stored before stays in place.
        if (refuse)
            throw std::runtime_error("Could not save your reading trail.");
        co_await LibraryDiscoveryLocalStorage::write(trailId, stepId);
    }
    QStringList writes;
    bool refuse = false;
    std::optional<Completer<void>> hold;
};

// Members are declared in the order they depend on each other, since the repository is built from
// the storage. Its loader reads the catalogue text on each call, so a test can swap the text
// before a load.
class LibraryDiscovery : public ::testing::Test {
protected:
    ScopedPreferences prefs;
    std::shared_ptr<HeldStorage> storage = std::make_shared<HeldStorage>();
    int loads = 0;
    // t1 keeps the default ids q, h and d, and t2 has q2, h2 and d2. No id occurs in both, so a
    // test can offer t1 a real step of the wrong trail.
    QString text = catalogue(json::array({ trailJson("t1"), trailJson("t2", json::array({ quranStep("q2"), hadithStep("h2"), duaStep("d2") })) }));
    std::shared_ptr<LibraryDiscoveryRepository> repository = std::make_shared<LibraryDiscoveryRepository>(storage, [this] {
        ++loads;
        return text;
    });
};

// The first load throws and keeps nothing, so the second asks the loader again. The third is
// answered from the parsed list, which leaves the count at 2 and not 3.
TEST_F(LibraryDiscovery, TheCatalogueIsParsedOnceButAFailureIsNotKept)
{
    text = QStringLiteral("{");
    EXPECT_THROW(awaitTask(repository->loadTrails()), TrailFormatError);
    text = catalogue(json::array({ trailJson() }));
    EXPECT_EQ(awaitTask(repository->loadTrails()).size(), 1);
    awaitTask(repository->loadTrails());
    EXPECT_EQ(loads, 2);
}

TEST_F(LibraryDiscovery, SavedStepsAreStoredAsTwoOrderedTexts)
{
    awaitTask(repository->saveLastOpened(QStringLiteral("t2"), QStringLiteral("h2")));
    // The text is compared exactly, so trailId must come before stepId. A default nlohmann object
    // sorts its keys and would put stepId first.
    EXPECT_EQ(prefs->getString(LibraryDiscoveryLocalStorage::key), QStringLiteral(R"({"trailId":"t2","stepId":"h2"})"));
    // The struct takes the step before the trail, the reverse of the stored text.
    EXPECT_EQ(awaitTask(repository->loadLastOpened()), (LastOpenedTrailStep { QStringLiteral("h2"), QStringLiteral("t2") }));
}

// Saves q, offers q2 of the other trail, has storage refuse d, then saves h. The recorded writes
// are q, d and h: q2 is stopped before storage, and neither failure blocks the save after it.
TEST_F(LibraryDiscovery, AnUnknownOrRefusedSaveFailsAloneAndLaterSavesStillRun)
{
    awaitTask(repository->saveLastOpened(QStringLiteral("t1"), QStringLiteral("q")));
    try {
        awaitTask(repository->saveLastOpened(QStringLiteral("t1"), QStringLiteral("q2")));
        ADD_FAILURE() << "a step of another trail was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unknown trail passage");
    }
    storage->refuse = true;
    EXPECT_THROW(awaitTask(repository->saveLastOpened(QStringLiteral("t1"), QStringLiteral("d"))), std::runtime_error);
    storage->refuse = false;
    EXPECT_EQ(awaitTask(repository->loadLastOpened())->stepId, QStringLiteral("q")) << "failed saves leave the pair";
    awaitTask(repository->saveLastOpened(QStringLiteral("t1"), QStringLiteral("h")));
    EXPECT_EQ(storage->writes, (QStringList { "t1/q", "t1/d", "t1/h" }));
    EXPECT_EQ(awaitTask(repository->loadLastOpened())->stepId, QStringLiteral("h"));
}

// Both calls are made while the write is held, so the read has to queue behind it. Reading at once
// would find no stored pair.
TEST_F(LibraryDiscovery, AReadWaitsForTheWritesRequestedBeforeIt)
{
    storage->hold = Completer<void>();
    auto write = repository->saveLastOpened(QStringLiteral("t2"), QStringLiteral("d2"));
    auto read = repository->loadLastOpened();
    // Gives a read that did not wait the chance to finish early, which the last check would then
    // show.
    QCoreApplication::processEvents();
    storage->hold->complete();
    awaitTask(std::move(write));
    EXPECT_EQ(awaitTask(std::move(read))->stepId, QStringLiteral("d2"));
}

// A step or trail absent from the catalogue, broken JSON, a list, a number as id and a missing id
// all count as nothing saved. None of them may throw, since the page must still open.
TEST_F(LibraryDiscovery, StoredValuesThatDoNotNameACataloguedStepGiveNone)
{
    for (const char* stored : { R"({"trailId":"t1","stepId":"s9"})", R"({"trailId":"t9","stepId":"q"})", "not json", "[]",
             R"({"trailId":"t1","stepId":3})", R"({"trailId":"t1"})" }) {
        prefs->setString(LibraryDiscoveryLocalStorage::key, QString::fromUtf8(stored));
        EXPECT_EQ(awaitTask(repository->loadLastOpened()), std::nullopt) << stored;
    }
    prefs->setInt(LibraryDiscoveryLocalStorage::key, 4);
    EXPECT_EQ(awaitTask(repository->loadLastOpened()), std::nullopt) << "a value of another type";
}

// One pair is saved for all trails, so each view model has to compare the trail id. With t2 and q2
// saved, the model of t2 marks q2 and the model of t1 marks nothing.
TEST_F(LibraryDiscovery, TheTrailViewModelMarksOnlyItsOwnLastStep)
{
    awaitTask(repository->saveLastOpened(QStringLiteral("t2"), QStringLiteral("q2")));
    LibraryTrailViewModel own(repository, QStringLiteral("t2"));
    awaitTask(own.load());
    EXPECT_EQ(own.lastOpenedStepId(), QStringLiteral("q2"));
    LibraryTrailViewModel other(repository, QStringLiteral("t1"));
    awaitTask(other.load());
    EXPECT_EQ(other.lastOpenedStepId(), std::nullopt);
    EXPECT_FALSE(other.isLoading());

    // An unknown trail id ends in an error text and no trail; load itself does not throw.
    LibraryTrailViewModel unknown(repository, QStringLiteral("nope"));
    awaitTask(unknown.load());
    EXPECT_EQ(unknown.trail(), std::nullopt);
    EXPECT_EQ(unknown.error(), LibraryTrailViewModel::loadErrorText);
}

TEST_F(LibraryDiscovery, ASecondOpenWhileTheFirstIsRecordedIsRefused)
{
    LibraryTrailViewModel model(repository, QStringLiteral("t1"));
    awaitTask(model.load());
    storage->hold = Completer<void>();
    // The task starts running at the call and stops at the held write, so the model is already
    // opening when the call returns.
    auto first = model.openStep(QStringLiteral("q"));
    EXPECT_TRUE(model.isOpening());
    EXPECT_FALSE(awaitTask(model.openStep(QStringLiteral("h")))) << "double tap";
    // The gate must open before the first task is awaited, as nothing else would release its
    // write.
    storage->hold->complete();
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_EQ(storage->writes, QStringList { "t1/q" });
    EXPECT_EQ(model.lastOpenedStepId(), QStringLiteral("q"));
    EXPECT_FALSE(model.isOpening());
}

// A step counts as last opened only after its write succeeds, so the refused d leaves none.
TEST_F(LibraryDiscovery, OpenFailuresBecomeTheViewModelsOwnMessages)
{
    LibraryTrailViewModel model(repository, QStringLiteral("t1"));
    awaitTask(model.load());
    storage->refuse = true;
    EXPECT_FALSE(awaitTask(model.openStep(QStringLiteral("d"))));
    EXPECT_EQ(model.error(), LibraryTrailViewModel::saveErrorText);
    EXPECT_EQ(model.lastOpenedStepId(), std::nullopt);
    // Storage still refuses here. A message different from the one above shows that the step is
    // checked against the trail before storage is asked.
    EXPECT_FALSE(awaitTask(model.openStep(QStringLiteral("q2"))));
    EXPECT_EQ(model.error(), LibraryTrailViewModel::unavailableText);
    EXPECT_EQ(storage->writes.size(), 1) << "an unknown step is never written";
}

} // namespace

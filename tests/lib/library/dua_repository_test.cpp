// The duas pack through DuaRepository: a small pack built per test (with the
// virtue, explanation and Arabic reference the shipped pack leaves empty), and
// the shipped pack itself.
#include "data/repositories/dua_repository.h"
#include "library_test_pack.h"

#include "data/services/content_pack_service.h"
#include "domain/models/feeling_groups.h"
#include "engine/asset_bundle.h"
#include "platform/backend/await_task.h"
#include "platform/paths/app_paths.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRawFont>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The repository is used before the pack is ready, so the fetch itself has to wait for it. Names
// sort as text and not by their number: "10. Travel" comes before "2. Evening" because '1' sorts
// before '2', and a capital E comes before a small one, which also keeps the two evening spellings
// apart.
TEST_F(DuaPackTest, CategoriesAreDistinctNonNullInTextOrderAndWaitForThePack)
{
    DuaRepository repository(service);
    ASSERT_FALSE(service->isReady());
    const QList<DuaCategory> categories = awaitTask(repository.fetchDuaCategories());
    EXPECT_EQ(categories, (QList<DuaCategory> { { "10. Travel" }, { "2. Evening" }, { "2. evening" },
                              { QStringLiteral("x' OR '1'='1") } }));
}

TEST_F(DuaPackTest, DuasOfACategoryMatchTheRawNameExactlyInIdOrder)
{
    awaitTask(service->ensureReady());
    // Recording starts after the pack is ready, so the list holds only the repository's own
    // queries: one for each of the three fetches below.
    observe();
    DuaRepository repository(service);
    const QList<Dua> duas = awaitTask(repository.fetchDuasByCategory(QStringLiteral("2. Evening")));
    ASSERT_EQ(duas.size(), 2);
    EXPECT_EQ(duas[0].id, 3);
    const Dua& full = duas[1];
    EXPECT_EQ(full.id, 7);
    EXPECT_EQ(full.category, QStringLiteral("2. Evening"));
    EXPECT_EQ(full.arabicText, QStringLiteral("أمسينا"));
    EXPECT_EQ(full.englishTranslation, QStringLiteral("We have reached the evening"));
    EXPECT_EQ(full.transliteration, QStringLiteral("Amsayna"));
    EXPECT_EQ(full.reference, QStringLiteral("Muslim"));
    EXPECT_EQ(full.arabicReference, QStringLiteral("مسلم"));
    EXPECT_EQ(full.virtue, QStringLiteral("Protection until morning"));
    EXPECT_EQ(full.explanation, QStringLiteral("Said at sunset"));
    // The first dua has no Arabic reference, which must arrive as an empty string and not as an
    // error.
    EXPECT_TRUE(duas[0].arabicReference.isEmpty());

    // One leading blank is enough to find nothing, because category names are compared exactly as
    // stored.
    EXPECT_TRUE(awaitTask(repository.fetchDuasByCategory(QStringLiteral(" 2. Evening"))).isEmpty());
    EXPECT_EQ(awaitTask(repository.fetchDuasByCategory(QStringLiteral("x' OR '1'='1"))).size(), 1);
    ASSERT_EQ(queries.size(), 3);
    // The name travels as a bound value and not inside the SQL text, so the quotes in "x' OR
    // '1'='1" are plain characters and the name finds its single row.
    EXPECT_EQ(queries[0].second, (QVariantList { QStringLiteral("2. Evening") }));
    EXPECT_EQ(queries[2].second, (QVariantList { QStringLiteral("x' OR '1'='1") }));
}

// The blanks are cut before the value is bound, but its capitals are kept: "  FEELING Urge to Sin
// " is bound as "FEELING Urge to Sin". Ignoring case is therefore the work of the query, not of
// the caller.
TEST_F(DuaPackTest, FeelingDuasIgnoreCaseAndSurroundingBlanks)
{
    awaitTask(service->ensureReady());
    observe();
    DuaRepository repository(service);
    const QList<FeelingDua> duas = awaitTask(repository.fetchFeelingDuasByCategory(QStringLiteral("  FEELING Urge to Sin ")));
    ASSERT_EQ(duas.size(), 2);
    EXPECT_EQ(duas[0].id, 11);
    EXPECT_EQ(duas[1].title, QStringLiteral("Refuge"));
    EXPECT_EQ(duas[1].translation, QStringLiteral("I seek refuge"));
    EXPECT_EQ(duas[1].source, QStringLiteral("Abu Dawud"));
    EXPECT_EQ(duas[1].arabicReference, QStringLiteral("أبو داود"));
    EXPECT_EQ(duas[1].virtue, QStringLiteral("Guards the heart"));
    EXPECT_EQ(duas[1].explanation, QStringLiteral("When tempted"));
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].second, (QVariantList { QStringLiteral("FEELING Urge to Sin") }));
}

// Text for an id, a number for a title and bytes for a source are each refused instead of being
// converted. A null is different: it reads as an empty string.
TEST(DuaRows, AValueOfTheWrongTypeNamesItsColumn)
{
    EXPECT_THROW(Dua::fromRow({ { "id", QStringLiteral("3") } }), LibraryTypeError);
    EXPECT_THROW(Dua::fromRow({ { "id", qint64(3) }, { "title", qint64(4) } }), LibraryTypeError);
    EXPECT_THROW(FeelingDua::fromRow({ { "id", qint64(3) }, { "source", QByteArray("x") } }), LibraryTypeError);
    EXPECT_EQ(FeelingDua::fromRow({ { "id", qint64(3) }, { "title", QVariant() } }).title, QString());
}

// The shipped pack, as the app copies and opens it.
class ShippedDuaPackTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The root is moved into the temporary folder before the service exists, so the pack is
        // copied there and not into the real application folder.
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        service = std::make_shared<ContentPackService>(ContentPackDescriptor::duas());
        awaitTask(service->ensureReady());
    }
    TempDir _dir;
    std::shared_ptr<ContentPackService> service;
};

TEST_F(ShippedDuaPackTest, EveryCategoryAndEveryFeelingHasDuas)
{
    DuaRepository repository(service);
    const QList<DuaCategory> categories = awaitTask(repository.fetchDuaCategories());
    EXPECT_EQ(categories.size(), 15);
    int duas = 0;
    for (const DuaCategory& category : categories) {
        const int count = awaitTask(repository.fetchDuasByCategory(category.name)).size();
        EXPECT_GT(count, 0) << category.name.toStdString();
        duas += count;
    }
    EXPECT_EQ(duas, 37);
    int feelingDuas = 0;
    // The feelings come from the app's own groups and not from the pack. A feeling spelled
    // differently on the two sides finds 0 rows and is named in the failure, while the total
    // catches rows gained or lost under names that do match.
    for (const FeelingGroup& group : feelingGroups())
        for (const QString& feeling : group.feelings) {
            const int count = awaitTask(repository.fetchFeelingDuasByCategory(feelingDuaCategory(feeling))).size();
            EXPECT_GT(count, 0) << feeling.toStdString();
            feelingDuas += count;
        }
    EXPECT_EQ(feelingDuas, 101);
}

TEST_F(ShippedDuaPackTest, TheQuranFaceCoversEveryArabicCharacterOfThePack)
{
    // The readers draw Arabic under TanzilHafs, an alias of Amiri Regular.
    const QRawFont amiri(AppPaths::assets() + QStringLiteral("/fonts/amiri/Amiri-Regular.ttf"), 20);
    ASSERT_TRUE(amiri.isValid());
    QSet<char32_t> missing;
    // Each text is split into whole code points, so a character stored as a surrogate pair is
    // looked up once and not as two halves. Spaces are skipped because they need no visible glyph,
    // and the set keeps each missing character once however often it occurs.
    for (const char* sql : { "SELECT arabic_text FROM duas", "SELECT arabic_text FROM feelings_duas" })
        for (const QVariantMap& row : service->db()->query(QString::fromLatin1(sql)))
            for (const char32_t c : row.value(QStringLiteral("arabic_text")).toString().toUcs4())
                if (!QChar::isSpace(c) && !amiri.supportsCharacter(c))
                    missing.insert(c);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " characters missing, e.g. U+"
                                   << QString::number(missing.isEmpty() ? 0 : *missing.begin(), 16).toStdString();
}

} // namespace

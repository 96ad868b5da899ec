// The study corner's data: the topic tree over awkward rows, the copy-once
// topics database and the tajweed rules shipped with the app.
#include "data/services/content_pack_service.h"
#include "data/services/quran_reference_service.h"
#include "engine/asset_bundle.h"
#include "platform/backend/await_task.h"
#include "platform/paths/app_paths.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Goes through the same fromRow that reads database rows, with the four columns set by hand. The
// parent and verses are QVariant so that a test can pass a null, a blank string or text in the
// same place.
QuranTopic topicRow(qint64 id, const char* name, QVariant parent, QVariant verses)
{
    return QuranTopic::fromRow({ { QStringLiteral("id"), id }, { QStringLiteral("name"), QString::fromUtf8(name) },
        { QStringLiteral("parent_topic"), parent }, { QStringLiteral("verses"), verses } });
}

QStringList names(const QList<QuranTopic>& topics)
{
    QStringList list;
    for (const QuranTopic& topic : topics)
        list << topic.name;
    return list;
}

TEST(QuranTopicRowTest, ParentAndVersesAreReadLeniently)
{
    // Splitting " 1, ,x,2" at the commas gives 1, a blank, x and 2. The blank and the x are
    // dropped without an error and the spaces are ignored, which leaves 1 and 2.
    const QuranTopic blankParent = topicRow(1, "A", QString(), QStringLiteral(" 1, ,x,2"));
    EXPECT_FALSE(blankParent.parentId.has_value());
    EXPECT_THAT(blankParent.verseIds, ElementsAre(1, 2));
    const QuranTopic nullParent = topicRow(2, "B", QVariant(), QVariant());
    EXPECT_FALSE(nullParent.parentId.has_value());
    EXPECT_THAT(nullParent.verseIds, IsEmpty());
    // A parent stored as text is trimmed before it is read, so " 7 " becomes 7. The next check
    // shows that a row keeps a repeated verse; duplicates go later, when the tree collects a
    // branch.
    EXPECT_EQ(topicRow(3, "C", QStringLiteral(" 7 "), QStringLiteral("3,3")).parentId, 7);
    EXPECT_THAT(topicRow(3, "C", QStringLiteral(" 7 "), QStringLiteral("3,3")).verseIds, ElementsAre(3, 3));
    // The id is the strict column: a row without a numeric id cannot be placed in the tree, so it
    // throws instead of being read leniently.
    EXPECT_THROW(QuranTopic::fromRow({ { QStringLiteral("id"), QStringLiteral("x") } }), QuranStudyError);
}

TEST(QuranTopicTreeTest, RootsChildrenCyclesAndVerseCollection)
{
    // The rows form one real branch, 1 to 2 to 7, then an orphan, a loop between 4 and 5, and a
    // topic that is its own parent. topics() is indexed from zero in this order, so topics()[3] is
    // "Loop A" and topics()[5] is "Self".
    const QuranTopicTree tree({
        topicRow(1, "Prayer", QString(), QStringLiteral("5,6")),
        topicRow(2, "Night prayer", QStringLiteral("1"), QStringLiteral("6,7")),
        topicRow(3, "Orphan", QStringLiteral("99"), QStringLiteral("8")), // parent missing: a root
        topicRow(4, "Loop A", QStringLiteral("5"), QStringLiteral("9")),
        topicRow(5, "Loop B", QStringLiteral("4"), QStringLiteral("10")),
        topicRow(6, "Self", QStringLiteral("6"), QStringLiteral("11")),
        topicRow(7, "Dawn", QStringLiteral("2"), QStringLiteral("12,5")),
    });
    EXPECT_EQ(names(tree.roots()), QStringList({ "Prayer", "Orphan" })); // cycles are never roots
    EXPECT_EQ(names(tree.childrenOf(tree.roots().first())), QStringList({ "Night prayer" }));
    // The whole branch counts and a verse appears once: Prayer gives 5 and 6, Night prayer adds 7
    // to the 6 already there, and Dawn adds 12 to the 5 already there.
    EXPECT_THAT(tree.verseIdsFor(tree.roots().first()), ElementsAre(5, 6, 7, 12));
    // Loop A gives 9 and its child Loop B gives 10. The child of Loop B is Loop A again, so a walk
    // without a record of visited topics would not end.
    EXPECT_THAT(tree.verseIdsFor(tree.topics()[3]), ElementsAre(9, 10)); // the cycle stops
    EXPECT_THAT(tree.verseIdsFor(tree.topics()[5]), ElementsAre(11));

    const QuranTopic& prayer = tree.roots().first();
    EXPECT_TRUE(tree.branchMatches(prayer, QString()));
    // Dawn sits two levels below Prayer and is written with a capital, so this needs a search
    // through all descendants that ignores case.
    EXPECT_TRUE(tree.branchMatches(prayer, QStringLiteral("dawn")));
    EXPECT_FALSE(tree.branchMatches(prayer, QStringLiteral("orphan")));
    EXPECT_FALSE(tree.branchMatches(tree.topics()[3], QStringLiteral("nothing"))); // ends in the cycle
}

class QuranReferenceServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The app root moves into this test's own temporary directory before a service is made, so
        // the copied database starts out absent and the user's real folder stays untouched.
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        // The asset root is process-wide. Setting it to the same empty value before and after a
        // test keeps one test's root from reaching the next.
        AssetBundle::setRootDirectory({});
    }
    void TearDown() override { AssetBundle::setRootDirectory({}); }
    TempDir _dir;
};

TEST_F(QuranReferenceServiceTest, ShippedTopicsAreCopiedOnceAndFormTheirTree)
{
    const QString folder = AppPaths::support() + QStringLiteral("/quran_reference");
    QuranReferenceService first;
    // This first copy serves to learn the path. The file is removed again below, so topics() has
    // to make a new copy with the stale .tmp lying beside it.
    const QString copy = first._copyTopicsDatabase();
    // A partial copy left by an earlier run never stands in for the database.
    QFile::remove(copy);
    {
        // The inner scope closes the file, and so flushes it, before the service meets it.
        QFile stale(copy + QStringLiteral(".tmp"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("partial");
    }
    const QList<QuranTopic> topics = awaitTask(first.topics());
    EXPECT_EQ(topics.size(), 68);
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral(".tmp")));
    const auto tree = awaitTask(first.topicTree());
    EXPECT_EQ(names(tree->roots()), QStringList({ "Supplications", "Feelings" }));
    // The two roots with 15 and 51 children make up the 68 topics, so the shipped tree is exactly
    // two levels deep and no topic is lost to a cycle.
    EXPECT_EQ(tree->childrenOf(tree->roots()[0]).size(), 15);
    EXPECT_EQ(tree->childrenOf(tree->roots()[1]).size(), 51);
    EXPECT_FALSE(tree->verseIdsFor(tree->roots()[1]).isEmpty());
    EXPECT_TRUE(tree->branchMatches(tree->roots()[0], QStringLiteral("travel")));
    EXPECT_FALSE(tree->branchMatches(tree->roots()[1], QStringLiteral("travel")));
    // The tree is built once: later calls hand back the same one, and the service keeps it.
    const auto again = awaitTask(first.topicTree());
    EXPECT_EQ(again.get(), tree.get());
    EXPECT_EQ(awaitTask(first.topicTree()).get(), tree.get());

    // A second start reuses the copy it finds.
    const QDateTime written = QFileInfo(copy).lastModified();
    // A new service has no topics in memory and must go to the disk. The unchanged modification
    // time shows that it read the copy without writing it again, and the single file in the folder
    // shows that no temporary copy was left.
    QuranReferenceService second;
    EXPECT_EQ(awaitTask(second.topics()).size(), 68);
    EXPECT_EQ(QFileInfo(copy).lastModified(), written);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

TEST_F(QuranReferenceServiceTest, TajweedRulesCarryTheirExampleAyahAndNoRecording)
{
    QuranReferenceService service;
    const QList<TajweedRule> rules = awaitTask(service.tajweedRules());
    ASSERT_FALSE(rules.isEmpty());
    // The pack is opened directly, so the expected text does not pass through the service under
    // test.
    const auto db = PackDatabase::open(AssetBundle::instance().filePath(ContentPackDescriptor::quran().assetPath));
    for (const TajweedRule& rule : rules) {
        EXPECT_FALSE(rule.hasRecording()) << rule.id.toStdString();
        // The example is the pack's own text of the referenced ayah.
        const QString key = rule.exampleReference.section(QStringLiteral(" · "), 1);
        // The key is what follows " · " in the reference. Rows of another type than 'word' are
        // left out, and the order by position matters because the words are joined with single
        // spaces to rebuild the ayah.
        const QList<QVariantMap> words = db->query(
            QStringLiteral("SELECT text_uthmani FROM quran_words WHERE verse_key = ? AND char_type_name = 'word' ORDER BY position"), { key });
        QStringList texts;
        for (const QVariantMap& word : words)
            texts << word.value(QStringLiteral("text_uthmani")).toString();
        EXPECT_EQ(texts.join(QLatin1Char(' ')), rule.exampleAyah) << rule.id.toStdString();
    }
}

TEST(TajweedRuleTest, EveryKeyMustBeText)
{
    // An empty audioAsset is valid because it is still text. The number 3 and the missing key
    // below both throw, so a rule without a recording has to carry the key with an empty string.
    nlohmann::json rule = { { "id", "a" }, { "name", "n" }, { "subtitle", "s" }, { "description", "d" },
        { "exampleAyah", "e" }, { "exampleReference", "r" }, { "audioAsset", "" } };
    EXPECT_EQ(TajweedRule::fromJson(rule).name, QStringLiteral("n"));
    rule["audioAsset"] = 3;
    EXPECT_THROW(TajweedRule::fromJson(rule), QuranStudyError);
    rule.erase("audioAsset");
    EXPECT_THROW(TajweedRule::fromJson(rule), QuranStudyError);
}

} // namespace

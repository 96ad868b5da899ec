/*
 * Runs the box store against an SQLite file in a temporary directory. The round-trip tests put
 * values into a named box, let the store close at the end of a scope, then open a second store on
 * the same path, so the later checks see what reached the file and not what stayed in memory.
 * Records of a custom type travel inside a QVariant and pass through an adapter as JSON; the
 * adapter has to be registered on each store instance before a box is opened. The remaining tests
 * fix the rules for refused values, box names, key order and the replaceable app-wide instance.
 */
#include "platform/box_store/box_store.h"

#include "support/temp_dir.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

struct Swatch {
    QString name;
    // Held in 64 bits because an opaque colour such as 0xFF2E7D32 is 4281236786, above the signed
    // 32-bit maximum of 2147483647.
    qint64 argb = 0;
    bool operator==(const Swatch&) const = default;
};

class SwatchAdapter final : public BoxAdapter<Swatch> {
public:
    // A store accepts an id once, so a second adapter with 200 is refused on the same store.
    int typeId() const override { return 200; }
    nlohmann::json write(const Swatch& value) const override
    {
        // The JSON library holds text as UTF-8 std::string, hence the conversion here and its
        // reverse in read.
        return {{"name", value.name.toStdString()}, {"argb", value.argb}};
    }
    Swatch read(const nlohmann::json& data) const override
    {
        // The at() lookup throws when a field is missing, so an incomplete record is an error and
        // not a half-filled Swatch. The braces follow the member order: name, then argb.
        return {QString::fromStdString(data.at("name").get<std::string>()), data.at("argb").get<qint64>()};
    }
};

// A type whose adapter never gets registered in these tests, used to provoke refusals.
struct Unregistered {
    int x = 0;
};

class BoxStoreTest : public testing::Test {
protected:
    TempDir dir;
    // Must stay below dir, since members initialise in declaration order and this one calls
    // dir.file. GoogleTest builds a new fixture for each test, so no test sees another's boxes.
    QString path = dir.file(QStringLiteral("boxes.sqlite"));
};

TEST_F(BoxStoreTest, PlainValuesRoundTripAcrossReopening)
{
    // The last three digits are 123 milliseconds, so storage that kept whole seconds would fail
    // the comparison.
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1767225600123);
    const QVariantMap day{{QStringLiteral("fajr"), true}, {QStringLiteral("dhuhr"), 0}, {QStringLiteral("isha"), QVariant()}};
    // A plain map that happens to use the store's own tag key stays a plain map.
    const QVariantMap tagged{{QStringLiteral("@type"), 5}, {QStringLiteral("@value"), QStringLiteral("v")}};
    {
        // The inner scope destroys this store before the same path is opened again below.
        BoxStore store(path);
        Box& box = store.openBox(QStringLiteral("activity_tracker"));
        box.put(QStringLiteral("count"), 41);
        box.put(QStringLiteral("ratio"), 0.5);
        box.put(QStringLiteral("whole_double"), 2.0);
        box.put(QStringLiteral("flag"), false);
        box.put(QStringLiteral("text"), QStringLiteral("سُبْحَانَ ٱللَّٰهِ"));
        box.put(QStringLiteral("nothing"), QVariant());
        box.put(QStringLiteral("when"), instant);
        box.put(QStringLiteral("day"), day);
        box.put(QStringLiteral("nested"), QVariantList{day, QVariantList{1, QStringLiteral("two")}, tagged});
        box.put(QStringLiteral("names"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    }
    BoxStore store(path);
    Box& box = store.openBox(QStringLiteral("activity_tracker"));
    // The value went in as an int and comes back as a 64-bit integer: integer width is not kept,
    // the value is.
    EXPECT_EQ(box.get(QStringLiteral("count")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(box.get(QStringLiteral("count")).toLongLong(), 41);
    EXPECT_EQ(box.get(QStringLiteral("ratio")).toDouble(), 0.5);
    // 2.0 must not turn into the integer 2 just because it has no fraction.
    EXPECT_EQ(box.get(QStringLiteral("whole_double")).metaType().id(), QMetaType::Double);
    EXPECT_EQ(box.get(QStringLiteral("flag")).metaType().id(), QMetaType::Bool);
    EXPECT_FALSE(box.get(QStringLiteral("flag")).toBool());
    EXPECT_EQ(box.get(QStringLiteral("text")).toString(), QStringLiteral("سُبْحَانَ ٱللَّٰهِ"));
    EXPECT_TRUE(box.containsKey(QStringLiteral("nothing")));
    // The key exists with a null value, so the fallback 7 is not used. Compare the absent key at
    // the end of this test, which does give its fallback 9.
    EXPECT_FALSE(box.get(QStringLiteral("nothing"), 7).isValid());
    EXPECT_EQ(box.get(QStringLiteral("when")).toDateTime().toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    // Map equality compares the variants inside, and QVariant compares integers of different
    // widths by value, so the int 0 still matches if it returns as a 64-bit integer.
    EXPECT_EQ(box.get(QStringLiteral("day")).toMap(), day);
    const QVariantList nested = box.get(QStringLiteral("nested")).toList();
    ASSERT_EQ(nested.size(), 3);
    EXPECT_EQ(nested[0].toMap(), day);
    EXPECT_EQ(nested[1].toList(), (QVariantList{1, QStringLiteral("two")}));
    EXPECT_EQ(nested[2].toMap(), tagged);
    EXPECT_EQ(box.get(QStringLiteral("names")).toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(box.get(QStringLiteral("absent"), 9).toInt(), 9);
}

TEST_F(BoxStoreTest, RecordsGoThroughTheirAdapterEvenWhenNested)
{
    const Swatch green{QStringLiteral("green"), 0xFF2E7D32};
    {
        BoxStore store(path);
        store.registerAdapter(std::make_shared<SwatchAdapter>());
        Box& box = store.openBox(QStringLiteral("bookmarks"));
        box.put(QStringLiteral("one"), QVariant::fromValue(green));
        // Puts the record two levels down, in a list inside a map, beside a plain 3, so the
        // adapter has to be chosen value by value.
        box.put(QStringLiteral("many"), QVariantMap{{QStringLiteral("list"), QVariantList{QVariant::fromValue(green), 3}}});
        EXPECT_EQ(box.get(QStringLiteral("one")).value<Swatch>(), green);
    }
    BoxStore store(path);
    // Registration belongs to the store object and is not saved in the file, so it is repeated
    // here, again before openBox.
    store.registerAdapter(std::make_shared<SwatchAdapter>());
    Box& box = store.openBox(QStringLiteral("bookmarks"));
    EXPECT_EQ(box.get(QStringLiteral("one")).value<Swatch>(), green);
    const QVariantList list = box.get(QStringLiteral("many")).toMap().value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value<Swatch>(), green);
    EXPECT_EQ(list[1].toInt(), 3);
}

TEST_F(BoxStoreTest, AdaptersMustComeFirstAndOncePerTypeId)
{
    BoxStore store(path);
    store.registerAdapter(std::make_shared<SwatchAdapter>());
    EXPECT_TRUE(store.isAdapterRegistered(200));
    // A new adapter object does not help: the id 200 is already taken.
    EXPECT_THROW(store.registerAdapter(std::make_shared<SwatchAdapter>()), BoxStoreError);
    // Opening a box ends the time for registering adapters, which the next registration shows.
    store.openBox(QStringLiteral("prayer_data"));

    // Uses the free id 1, so the refusal below can only come from registering too late and not
    // from a duplicate id.
    struct Late final : BoxAdapter<Unregistered> {
        int typeId() const override { return 1; }
        nlohmann::json write(const Unregistered& v) const override { return v.x; }
        Unregistered read(const nlohmann::json& d) const override { return {d.get<int>()}; }
    };
    EXPECT_THROW(store.registerAdapter(std::make_shared<Late>()), BoxStoreError);
    EXPECT_FALSE(store.isAdapterRegistered(1));
}

TEST_F(BoxStoreTest, ValuesWithoutAnAdapterAreRefusedAndWriteNothing)
{
    BoxStore store(path);
    Box& box = store.openBox(QStringLiteral("achievements"));
    EXPECT_THROW(box.put(QStringLiteral("x"), QVariant::fromValue(Unregistered{1})), BoxStoreError);
    // The entry "a" could be stored and comes before the bad one. The box must still be empty
    // afterwards, so putAll either writes the whole set or nothing.
    EXPECT_THROW(box.putAll({{QStringLiteral("a"), 1}, {QStringLiteral("b"), QVariant::fromValue(Unregistered{2})}}), BoxStoreError);
    EXPECT_TRUE(box.isEmpty());
}

TEST_F(BoxStoreTest, ARecordWhoseAdapterIsMissingFailsToRead)
{
    {
        BoxStore store(path);
        store.registerAdapter(std::make_shared<SwatchAdapter>());
        store.openBox(QStringLiteral("bookmarks")).put(QStringLiteral("one"), QVariant::fromValue(Swatch{}));
    }
    // Opened without the adapter on purpose. Opening the box succeeds; the error comes when the
    // record is read.
    BoxStore store(path);
    Box& box = store.openBox(QStringLiteral("bookmarks"));
    EXPECT_THROW(box.get(QStringLiteral("one")), BoxStoreError);
    // The failed read leaves the entry in place, so a store with the adapter can still read it.
    EXPECT_TRUE(box.containsKey(QStringLiteral("one")));
}

TEST_F(BoxStoreTest, BoxesAreReachedByNameOnceOpened)
{
    BoxStore store(path);
    EXPECT_THROW(store.box(QStringLiteral("prayer_history")), BoxStoreError);
    Box& opened = store.openBox(QStringLiteral("Prayer_History"));
    // Comparing addresses proves that both calls give the very same Box, whatever the letter case,
    // and that opening it again does not replace it.
    EXPECT_EQ(&store.box(QStringLiteral("prayer_history")), &opened);
    EXPECT_EQ(&store.openBox(QStringLiteral("prayer_history")), &opened);
    EXPECT_TRUE(store.isBoxOpen(QStringLiteral("PRAYER_HISTORY")));
    // Boxes are separate maps.
    opened.put(QStringLiteral("2026-01-01"), 1);
    EXPECT_FALSE(store.openBox(QStringLiteral("iqamah_data")).containsKey(QStringLiteral("2026-01-01")));
}

TEST_F(BoxStoreTest, BoxNamesCannotReachTheSchema)
{
    BoxStore store(path);
    // A bad name is refused with an error, not altered until it fits. The name is streamed into
    // the message to show which round of the loop failed.
    for (const char* name : {"", "a\"; DROP TABLE box_a; --", "with space", "dash-ed", "dot.ted"})
        EXPECT_THROW(store.openBox(QString::fromLatin1(name)), BoxStoreError) << name;
}

TEST_F(BoxStoreTest, KeysAreSortedAndEntriesCanBeRemoved)
{
    BoxStore store(path);
    Box& box = store.openBox(QStringLiteral("prayer_history"));
    // Given out of date order so that the sorted result cannot come from insertion order.
    box.putAll({{QStringLiteral("2026-01-02"), 2}, {QStringLiteral("2025-12-31"), 0}, {QStringLiteral("2026-01-01"), 1}});
    box.put(QStringLiteral("Z"), 9);
    EXPECT_EQ(box.keys(), (QStringList{QStringLiteral("2025-12-31"), QStringLiteral("2026-01-01"), QStringLiteral("2026-01-02"),
                                       QStringLiteral("Z")}));
    // Values follow their keys: 2025-12-31 gives 0, the two January days give 1 and 2, and Z gives
    // 9, since digits sort before letters.
    EXPECT_EQ(box.values(), (QVariantList{0, 1, 2, 9}));
    EXPECT_EQ(box.length(), 4);
    box.remove(QStringLiteral("Z"));
    // A key that is not in the box is passed over, and the others are still removed.
    box.removeAll({QStringLiteral("2025-12-31"), QStringLiteral("missing")});
    EXPECT_EQ(box.toMap(), (QVariantMap{{QStringLiteral("2026-01-01"), 1}, {QStringLiteral("2026-01-02"), 2}}));
    box.clear();
    EXPECT_TRUE(box.isEmpty());
}

TEST_F(BoxStoreTest, TestsCanSwapTheAppStore)
{
    BoxStore mine(path);
    // The override points at a local object, so it has to be taken back before mine goes out of
    // scope.
    BoxStore::setInstanceForTesting(&mine);
    BoxStore::instance().openBox(QStringLiteral("iqamah_data")).put(QStringLiteral("k"), 1);
    EXPECT_EQ(mine.box(QStringLiteral("iqamah_data")).get(QStringLiteral("k")).toInt(), 1);
    BoxStore::setInstanceForTesting(nullptr);
    EXPECT_NE(&BoxStore::instance(), &mine);
}

} // namespace

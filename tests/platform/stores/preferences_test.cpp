/*
 * Exercises the typed key-value store on an SQLite file: values are written through one
 * Preferences object and read back through another on the same path, or through the same one where
 * reopening does not matter. Each value keeps the type it was stored with, and reading it as
 * another type throws instead of converting. The tests also cover transactions, including nested
 * and aborted ones, and a read-only object that follows a writer on the same file but neither
 * changes nor repairs it.
 */
#include "platform/preferences/preferences.h"

#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

namespace {

class PreferencesTest : public testing::Test {
protected:
    TempDir dir;
    // Declared after dir because its initialiser uses it. Only the path is prepared; the file
    // appears when a test opens a writer.
    QString path = dir.file(QStringLiteral("preferences.sqlite"));
};

TEST_F(PreferencesTest, EveryTypeRoundTripsAndSurvivesReopening)
{
    // Comes through intact only if the key is handled as data and not pasted into the SQL text.
    const QString awkwardKey = QStringLiteral("a'; DROP TABLE preferences; --");
    {
        Preferences prefs(path);
        prefs.setString(QStringLiteral("user_city"), QStringLiteral("Colombo — කොළඹ"));
        prefs.setString(QStringLiteral("empty"), QString());
        prefs.setString(awkwardKey, QStringLiteral("kept"));
        // 9223372036854775807 has no exact double, so a detour through floating point would change
        // it.
        prefs.setInt(QStringLiteral("max"), std::numeric_limits<qint64>::max());
        prefs.setInt(QStringLiteral("negative"), -42);
        prefs.setDouble(QStringLiteral("city_lat"), 6.927079);
        // A whole number stored as a double has to stay one, or getDouble would throw a type error
        // after reopening.
        prefs.setDouble(QStringLiteral("whole"), 3.0);
        prefs.setBool(QStringLiteral("asr_hanafi"), false);
        prefs.setBool(QStringLiteral("on"), true);
        // The items hold a comma, quotes and no text at all, each of which would be lost or split
        // by simply joining the list with commas.
        prefs.setStringList(QStringLiteral("list"), {QStringLiteral("a,b"), QStringLiteral("\"q\""), QString()});
        prefs.setStringList(QStringLiteral("no_items"), {});
    }
    Preferences prefs(path);
    EXPECT_EQ(prefs.getString(QStringLiteral("user_city")), QStringLiteral("Colombo — කොළඹ"));
    // Qt treats null and empty strings as equal, so this shows that the key has a value, not which
    // of the two comes back.
    EXPECT_EQ(prefs.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(prefs.getString(awkwardKey), QStringLiteral("kept"));
    EXPECT_EQ(prefs.getInt(QStringLiteral("max")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(prefs.getInt(QStringLiteral("negative")), -42);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("city_lat")), 6.927079);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("whole")), 3.0);
    EXPECT_EQ(prefs.getBool(QStringLiteral("asr_hanafi")), false);
    EXPECT_EQ(prefs.getBool(QStringLiteral("on")), true);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("list")),
              (QStringList{QStringLiteral("a,b"), QStringLiteral("\"q\""), QString()}));
    // A stored list without items is a value; an absent key would give no value and fail here.
    EXPECT_EQ(prefs.getStringList(QStringLiteral("no_items")), QStringList());
    // The table survived the awkward key.
    EXPECT_EQ(prefs.keys().size(), 11);
}

TEST_F(PreferencesTest, AbsentKeysGiveNothingOrTheFallback)
{
    Preferences prefs(path);
    // Without a fallback the getters return an optional, which keeps "absent" apart from values
    // such as 0, false or empty text.
    EXPECT_FALSE(prefs.getString(QStringLiteral("x")).has_value());
    EXPECT_FALSE(prefs.getInt(QStringLiteral("x")).has_value());
    EXPECT_FALSE(prefs.getBool(QStringLiteral("x")).has_value());
    EXPECT_EQ(prefs.getString(QStringLiteral("x"), QStringLiteral("Colombo")), QStringLiteral("Colombo"));
    EXPECT_EQ(prefs.getInt(QStringLiteral("x"), 2), 2);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("x"), 1.5), 1.5);
    EXPECT_TRUE(prefs.getBool(QStringLiteral("x"), true));
    EXPECT_EQ(prefs.getStringList(QStringLiteral("x"), {QStringLiteral("d")}), QStringList{QStringLiteral("d")});
    prefs.setInt(QStringLiteral("x"), 7);
    // Once the key is stored, the fallback 2 no longer matters.
    EXPECT_EQ(prefs.getInt(QStringLiteral("x"), 2), 7);
}

// Each row stores one type and reads it back as another.
struct WrongTypeCase {
    const char* name;
    std::function<void(Preferences&)> store;
    // Takes the store as const, so only reading calls can be used here.
    std::function<void(const Preferences&)> read;
};

class PreferencesWrongType : public testing::TestWithParam<WrongTypeCase> {};

TEST_P(PreferencesWrongType, ReadingAnotherTypeFails)
{
    TempDir dir;
    // This fixture is separate from PreferencesTest, so it makes its own folder. It is declared
    // first and therefore outlives the open store.
    Preferences prefs(dir.file(QStringLiteral("p.sqlite")));
    GetParam().store(prefs);
    EXPECT_THROW(GetParam().read(prefs), PreferenceTypeError);
}

// At namespace scope, so the lambdas in the table can use it without capturing anything.
const QString kKey = QStringLiteral("k");

INSTANTIATE_TEST_SUITE_P(
    Types, PreferencesWrongType,
    testing::Values(
        WrongTypeCase{"IntAsDouble", [](Preferences& p) { p.setInt(kKey, 2); }, [](const Preferences& p) { p.getDouble(kKey); }},
        WrongTypeCase{"DoubleAsInt", [](Preferences& p) { p.setDouble(kKey, 2.0); }, [](const Preferences& p) { p.getInt(kKey); }},
        WrongTypeCase{"BoolAsInt", [](Preferences& p) { p.setBool(kKey, true); }, [](const Preferences& p) { p.getInt(kKey); }},
        WrongTypeCase{"IntAsBool", [](Preferences& p) { p.setInt(kKey, 1); }, [](const Preferences& p) { p.getBool(kKey); }},
        WrongTypeCase{"StringAsInt", [](Preferences& p) { p.setString(kKey, QStringLiteral("2")); }, [](const Preferences& p) { p.getInt(kKey); }},
        WrongTypeCase{"ListAsString", [](Preferences& p) { p.setStringList(kKey, {QStringLiteral("a")}); }, [](const Preferences& p) { p.getString(kKey); }},
        WrongTypeCase{"StringAsList", [](Preferences& p) { p.setString(kKey, QStringLiteral("[]")); }, [](const Preferences& p) { p.getStringList(kKey); }},
        // The overloads with a fallback check the type too.
        WrongTypeCase{"IntAsStringWithFallback", [](Preferences& p) { p.setInt(kKey, 2); },
                      [](const Preferences& p) { p.getString(kKey, QStringLiteral("x")); }}),
    [](const testing::TestParamInfo<WrongTypeCase>& info) { return info.param.name; });

TEST_F(PreferencesTest, OverwritingChangesTheStoredType)
{
    Preferences prefs(path);
    prefs.setInt(QStringLiteral("k"), 1);
    // The second write replaces value and type together, so the key does not stay bound to
    // integers.
    prefs.setString(QStringLiteral("k"), QStringLiteral("one"));
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("one"));
    EXPECT_THROW(prefs.getInt(QStringLiteral("k")), PreferenceTypeError);
}

TEST_F(PreferencesTest, KeysAreSortedAndRemoveAndClearForget)
{
    Preferences prefs(path);
    for (const char* key : {"prayer_offset_isha", "City", "asr_hanafi", "prayer_offset_fajr", "_x"})
        prefs.setBool(QString::fromLatin1(key), true);
    // The order goes by character code and not by alphabet: C is 67, the underscore 95 and a 97,
    // so City comes before _x and _x before asr_hanafi.
    EXPECT_EQ(prefs.keys(), (QStringList{QStringLiteral("City"), QStringLiteral("_x"), QStringLiteral("asr_hanafi"),
                                         QStringLiteral("prayer_offset_fajr"), QStringLiteral("prayer_offset_isha")}));
    EXPECT_TRUE(prefs.containsKey(QStringLiteral("City")));
    prefs.remove(QStringLiteral("City"));
    // Removing an unknown key is not an error and changes nothing: five keys minus City leaves the
    // four counted below.
    prefs.remove(QStringLiteral("never_stored"));
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("City")));
    EXPECT_EQ(prefs.keys().size(), 4);
    prefs.clear();
    EXPECT_TRUE(prefs.keys().isEmpty());
}

TEST_F(PreferencesTest, TransactionLandsWhollyOrNotAtAll)
{
    Preferences prefs(path);
    prefs.setString(QStringLiteral("before"), QStringLiteral("kept"));
    // The exception leaves transaction with its own type, after both the new key and the removal
    // have been undone.
    EXPECT_THROW(prefs.transaction([&] {
        prefs.setString(QStringLiteral("a"), QStringLiteral("1"));
        prefs.remove(QStringLiteral("before"));
        throw std::runtime_error("abort");
    }),
                 std::runtime_error);
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("a")));
    EXPECT_EQ(prefs.getString(QStringLiteral("before")), QStringLiteral("kept"));

    prefs.transaction([&] {
        prefs.setString(QStringLiteral("a"), QStringLiteral("1"));
        // SQLite refuses a BEGIN inside an open transaction, so this checks that a nested call
        // works and that its write lands with the outer one.
        prefs.transaction([&] { prefs.setString(QStringLiteral("b"), QStringLiteral("2")); });
    });
    // A second connection sees only committed data, so this proves the commit while prefs is still
    // open.
    Preferences reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(reopened.getString(QStringLiteral("b")), QStringLiteral("2"));
}

TEST_F(PreferencesTest, ReadOnlyReaderSeesTheWriterAndCannotWrite)
{
    // The second argument makes the object read-only. It has to open without error although the
    // file does not exist, and it is created before the writer on purpose.
    Preferences reader(path, true);
    // The writer has not created the file yet: an empty store.
    EXPECT_TRUE(reader.keys().isEmpty());
    EXPECT_FALSE(reader.getString(QStringLiteral("next_prayer")).has_value());

    Preferences writer(path);
    writer.transaction([&] {
        writer.setString(QStringLiteral("next_prayer"), QStringLiteral("Asr"));
        writer.setString(QStringLiteral("time_format_24h"), QStringLiteral("1"));
    });
    // The same reader object now finds the new file and its contents, so it does not have to be
    // built again once the writer appears.
    EXPECT_EQ(reader.getString(QStringLiteral("next_prayer")), QStringLiteral("Asr"));
    EXPECT_EQ(reader.keys().size(), 2);
    // The file now exists and is sound, so these failures come from the read-only mode alone.
    EXPECT_THROW(reader.setString(QStringLiteral("x"), QStringLiteral("y")), PreferenceError);
    EXPECT_THROW(reader.clear(), PreferenceError);
}

TEST_F(PreferencesTest, StringValuesAreEveryStringKeyAtOnce)
{
    Preferences reader(path, true);
    EXPECT_TRUE(reader.stringValues().isEmpty());

    Preferences writer(path);
    writer.transaction([&] {
        writer.setString(QStringLiteral("next_prayer_name"), QStringLiteral("Asr"));
        writer.setString(QStringLiteral("user_city"), QString());
        writer.setInt(QStringLiteral("theme_mode"), 2);
        writer.setStringList(QStringLiteral("cities"), {QStringLiteral("Leeds")});
    });
    const QHash<QString, QString> values = reader.stringValues();
    // Four keys were written, but the integer and the list are left out, which leaves
    // next_prayer_name and user_city.
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(values.value(QStringLiteral("next_prayer_name")), QStringLiteral("Asr"));
    // An empty text is a value, not an absent key.
    EXPECT_TRUE(values.contains(QStringLiteral("user_city")));
}

TEST_F(PreferencesTest, AReaderOfAFileThatIsNotADatabaseFailsToOpenAndLeavesItAlone)
{
    // The writer sets such a file aside (see the damaged-store tests); a reader is not its owner.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // Only the read-only flag differs from the damaged-store tests, where opening the same 4096
    // bytes as a writer succeeds.
    EXPECT_THROW(Preferences(path, true), PreferenceError);
    EXPECT_EQ(QFileInfo(path).size(), 4096);
    // A writer creates the file but not the folders above it, so a missing folder is an error.
    EXPECT_THROW(Preferences{dir.file(QStringLiteral("missing/folder/p.sqlite"))}, PreferenceError);
}

TEST_F(PreferencesTest, TestsCanSwapTheAppStore)
{
    Preferences mine(path);
    // The app-wide instance now refers to a local object, so the override is withdrawn before the
    // test ends.
    Preferences::setInstanceForTesting(&mine);
    Preferences::instance().setString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    EXPECT_EQ(mine.getString(QStringLiteral("user_country")), QStringLiteral("Sri Lanka"));
    Preferences::setInstanceForTesting(nullptr);
    EXPECT_NE(&Preferences::instance(), &mine);
    // The key went into mine alone and did not reach the store the app uses by default.
    EXPECT_FALSE(Preferences::instance().containsKey(QStringLiteral("user_country")));
}

} // namespace

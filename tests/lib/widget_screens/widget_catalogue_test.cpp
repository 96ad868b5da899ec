/*
 * Checks how getAvailableWidgets turns the stored available_widgets text into the widget
 * catalogue. Stored entries come first in their own order, defaults whose id is missing are
 * appended, and the merged list is written back only if something was added. With no text or
 * unreadable text the result is the plain defaults and the preference is left alone. The helpers
 * write the stored JSON by hand, so a test knows its exact bytes and can tell a rewrite from an
 * untouched value.
 */
#include "data/services/widget_service.h"

#include "lib/widget_screens/widget_screens_support.h"
#include "platform/backend/await_task.h"

#include <gmock/gmock.h>

using ::testing::ElementsAreArray;
using widgetscreens::WidgetScreensFixture;

namespace {

// The order is part of the check. Tests index by it, such as 6 for daily_dua and 9 for
// lock_screen_small, and appended defaults are expected in this sequence.
const QStringList kDefaultIds{"prayer_times_small_c", "prayer_times_small_d", "prayer_times_small",
    "prayer_times_large", "prayer_times_large_b", "hijri_date", "daily_dua", "names_of_allah", "lock_screen_large",
    "lock_screen_small"};

QStringList idsOf(const QList<WidgetOption>& widgets)
{
    QStringList ids;
    for (const WidgetOption& widget : widgets)
        ids << widget.id;
    return ids;
}

// The extra part is raw JSON without a leading comma, and nothing is escaped, so ids must be plain
// text. The name begins with Stored so that it differs from the default with the same id.
std::string storedEntry(const std::string& id, const std::string& extra = R"("type":"prayerTimes","isEnabled":true)")
{
    return R"({"id":")" + id + R"(","name":"Stored )" + id + R"(","description":"d","iconPath":"p",)" + extra + "}";
}

std::string storedArray(const QStringList& ids)
{
    std::string text = "[";
    // Once an entry follows the bracket the text is longer than one character, so the first entry
    // gets no comma and an empty list gives [].
    for (const QString& id : ids)
        text += (text.size() > 1 ? "," : "") + storedEntry(id.toStdString());
    return text + "]";
}

class WidgetCatalogue : public WidgetScreensFixture {
protected:
    // The temporary service lives until the end of the full expression and so outlasts the awaited
    // task.
    QList<WidgetOption> read() { return awaitTask(WidgetService().getAvailableWidgets()); }
    std::optional<QString> stored() const { return prefs->getString(QStringLiteral("available_widgets")); }
};

} // namespace

TEST_F(WidgetCatalogue, NothingStoredGivesTheTenDefaultsAndWritesNothing)
{
    const QList<WidgetOption> widgets = read();
    EXPECT_THAT(idsOf(widgets), ElementsAreArray(kDefaultIds));
    // Entries 3 and 4 share this name, so it is the id that tells them apart.
    EXPECT_EQ(widgets[4].name, "Prayer Times (Large)");
    EXPECT_EQ(widgets[3].name, widgets[4].name);
    EXPECT_EQ(widgets[9].type, WidgetType::lockScreen);
    EXPECT_EQ(widgets[0].iconPath, "assets/logo/Logo.png");
    EXPECT_FALSE(stored().has_value());
}

TEST_F(WidgetCatalogue, MergeAppendsMissingDefaultsInTableOrderAndStoresOnlyWhenSomethingWasAdded)
{
    QStringList allShuffledWithExtra = kDefaultIds;
    // Reversed and with an extra entry inside, the list still has all ten defaults, so neither the
    // order nor the extra may cause a write.
    std::reverse(allShuffledWithExtra.begin(), allShuffledWithExtra.end());
    allShuffledWithExtra.insert(3, QStringLiteral("tasbih_counter"));
    // The missing default is the last one, so appending it gives back the full table order.
    QStringList withoutLockSmall = kDefaultIds.mid(0, 9);
    QStringList twice = kDefaultIds;
    twice.insert(1, QStringLiteral("hijri_date"));
    struct Case {
        const char* name;
        std::string storedText;
        QStringList expectedIds;
        bool written;
    };
    // The merge looks for missing ids and does not sort or remove doubles: hijri_date stays in
    // twice, and the unknown id stays in front of the ten appended defaults, eleven entries in
    // all.
    const Case cases[] = {
        {"empty list", "[]", kDefaultIds, true},
        {"every default, reordered, plus an extra", storedArray(allShuffledWithExtra), allShuffledWithExtra, false},
        {"lacks lock_screen_small", storedArray(withoutLockSmall), kDefaultIds, true},
        {"an id stored twice", storedArray(twice), twice, false},
        {"only an unknown id", storedArray({"tasbih_counter"}), QStringList{"tasbih_counter"} + kDefaultIds, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->setString(QStringLiteral("available_widgets"), QString::fromStdString(c.storedText));
        const QList<WidgetOption> widgets = read();
        EXPECT_THAT(idsOf(widgets), ElementsAreArray(c.expectedIds));
        if (c.written) {
            // What was stored is the merged list, each entry in its full form.
            nlohmann::ordered_json expected = nlohmann::ordered_json::array();
            for (const WidgetOption& widget : widgets)
                expected.push_back(widget.toJson());
            EXPECT_EQ(stored(), QString::fromStdString(expected.dump()));
        } else {
            // The stored entries have no configuration key, while toJson writes one, so even a
            // rewrite with equal content would change these bytes.
            EXPECT_EQ(stored(), QString::fromStdString(c.storedText));
        }
    }
}

TEST_F(WidgetCatalogue, StoredEntriesKeepTheirOwnFieldsAndUnknownTypesReadAsPrayerTimes)
{
    // The other nine defaults are added after the special entries, so no default is missing and no
    // merge takes place.
    QStringList rest = kDefaultIds.mid(1);
    // The first entry overrides the type of a default, the second has a type that is not known,
    // and the third has nulls, which read as prayerTimes and enabled.
    std::string text = "[" + storedEntry("prayer_times_small_c", R"("type":"tasbih")") + ","
        + storedEntry("x_clock", R"("type":"clock","isEnabled":false,"configuration":{"a":[1,2]})") + ","
        + storedEntry("x_untyped", R"("type":null,"isEnabled":null)");
    for (const QString& id : rest)
        text += "," + storedEntry(id.toStdString());
    text += "]";
    prefs->setString(QStringLiteral("available_widgets"), QString::fromStdString(text));

    const QList<WidgetOption> widgets = read();
    ASSERT_GE(widgets.size(), 3);
    EXPECT_EQ(widgets[0].name, "Stored prayer_times_small_c");
    EXPECT_EQ(widgets[0].type, WidgetType::tasbih);
    EXPECT_EQ(widgets[1].type, WidgetType::prayerTimes);
    EXPECT_FALSE(widgets[1].isEnabled);
    ASSERT_TRUE(widgets[1].configuration.has_value());
    EXPECT_EQ(widgets[1].configuration->dump(), R"({"a":[1,2]})");
    EXPECT_EQ(widgets[2].type, WidgetType::prayerTimes);
    EXPECT_TRUE(widgets[2].isEnabled);
    EXPECT_FALSE(widgets[2].configuration.has_value());
}

TEST_F(WidgetCatalogue, EntryJsonHasTheSevenKeysInOrderWithNullConfiguration)
{
    // The exact text shows that an absent configuration is written as null. That null must read
    // back as no configuration, or the round trip would not compare equal.
    const WidgetOption& dua = WidgetService::defaultWidgets()[6];
    EXPECT_EQ(dua.toJson().dump(),
        R"({"id":"daily_dua","name":"Daily Dua","description":"Daily rotating duas","type":"dailyDua",)"
        R"("iconPath":"assets/logo/Logo.png","isEnabled":true,"configuration":null})");
    EXPECT_EQ(WidgetOption::fromJson(dua.toJson()), dua);
    EXPECT_EQ(toString(WidgetType::hijriDate), "WidgetType.hijriDate");
}

TEST_F(WidgetCatalogue, UnreadableStoredCatalogueFallsBackToTheDefaultsAndIsLeftAsItWas)
{
    // One bad entry is enough to give up the whole stored list; the good fields of these entries
    // are not kept. Since the defaults are not written back, the stored text survives the failed
    // read.
    const std::string noIconPath = R"([{"id":"a","name":"b","description":"c"}])";
    const std::string notObjects = R"([1,2])";
    const std::string numericName = R"([{"id":"a","name":3,"description":"c","iconPath":"p"}])";
    for (const std::string& text : {std::string("{}"), std::string("not json ["), noIconPath, notObjects, numericName}) {
        SCOPED_TRACE(text);
        // Emptied for each text, so the count of 1 below belongs to this read alone.
        crash->breadcrumbs.clear();
        prefs->setString(QStringLiteral("available_widgets"), QString::fromStdString(text));
        EXPECT_THAT(idsOf(read()), ElementsAreArray(kDefaultIds));
        EXPECT_EQ(stored(), QString::fromStdString(text));
        ASSERT_EQ(crash->breadcrumbs.size(), 1);
        EXPECT_THAT(crash->breadcrumbs[0].toStdString(), ::testing::StartsWith("Error parsing available widgets: "));
    }
}

TEST_F(WidgetCatalogue, AValueThatIsNotTextReachesTheCaller)
{
    // The fallback covers text that cannot be parsed. An integer already fails when it is read as
    // a string, and that error is passed on instead of giving the defaults.
    prefs->setInt(QStringLiteral("available_widgets"), 3);
    EXPECT_THROW(read(), PreferenceTypeError);
}

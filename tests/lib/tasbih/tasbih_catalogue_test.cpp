/*
 * Exercises the dhikr catalogue from the repository through its local storage down to real
 * preferences in a temporary directory. It covers seeding of defaults, editing and enabling of
 * items, recovery from damaged values, and the booking of completed dhikr per day or per prayer.
 * The fixture replaces the outside world: a fake clock sets the day, a field sets the prayer
 * period, and recorders catch analytics events and damaged text. Preferences and the analytics
 * backend are installed globally, so the fixture must detach them before its members go.
 */
#include "data/repositories/tasbih_local_storage.h"
#include "data/repositories/tasbih_repository.h"
#include "data/services/analytics_service.h"

#include "platform/backend/await_task.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

// Keeps events in the order they are logged and finishes at once, so a test can read them as soon
// as the booking returns.
class RecordingAnalytics final : public AnalyticsBackend {
public:
    QCoro::Task<> logEvent(QString name, AnalyticsParameters parameters) override
    {
        events.append({name, parameters});
        co_return;
    }
    QList<QPair<QString, AnalyticsParameters>> events;
};

// One call of the keeper that storage hands damaged text to; the fixture drops the keeper's third
// argument.
struct KeptValue {
    QString key;
    QString text;
};

class TasbihCatalogue : public testing::Test {
protected:
    TasbihCatalogue()
    {
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
        // Installed before any booking runs, so that each logged event lands in the recorder.
        AnalyticsService::setBackend(analytics);
        storage = std::make_shared<TasbihLocalStorage>(
            [this](const QString& key, const QString& text, const QString&) { kept.append({key, text}); });
        // The period is read anew on each call, so a test can move to another prayer by setting
        // the field without rebuilding the repository.
        repository = std::make_unique<TasbihRepository>(storage, [this]() -> QCoro::Task<std::optional<QString>> {
            co_return prayerPeriod;
        });
    }
    ~TasbihCatalogue() override
    {
        // Both globals are cleared here because the preferences instance is a plain pointer to a
        // member that is destroyed right after this body.
        AnalyticsService::setBackend(nullptr);
        Preferences::setInstanceForTesting(nullptr);
    }

    Preferences& prefs() { return *_preferences; }
    QStringList ids(const QList<TasbihItem>& items) const
    {
        QStringList result;
        for (const TasbihItem& item : items)
            result.append(item.id);
        return result;
    }
    // Sets the period before booking, since the repository asks for it while it handles the call.
    // The period stays set afterwards and also governs later reads.
    void book(const QString& id, bool afterSalah, std::optional<QString> period)
    {
        prayerPeriod = std::move(period);
        awaitTask(repository->markTasbihCompletedToday(id, afterSalah));
    }

    // Declared first so that it is destroyed last: the preferences file is closed before its
    // directory goes.
    TempDir _dir;
    std::unique_ptr<Preferences> _preferences;
    // Fixes the local day, which is why the booking keys below end in 2025-03-07.
    FakeClock clock{QDateTime(QDate(2025, 3, 7), QTime(10, 0), QTimeZone("Europe/London")), QTimeZone("Europe/London")};
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    QList<KeptValue> kept;
    std::shared_ptr<TasbihLocalStorage> storage;
    std::unique_ptr<TasbihRepository> repository;
    std::optional<QString> prayerPeriod;
};

// The thirteen defaults in seed order: four after-salah, three daily, three morning, three
// evening. Tests rely on the positions, for example index 4 being subhanallah_daily and the first
// four being the after-salah group.
const QStringList kDefaultIds{
    "subhanallah_after_salah", "alhamdulillah_after_salah", "allahu_akbar_after_salah", "la_ilaha_illallah_after_salah",
    "subhanallah_daily",       "alhamdulillah_daily",       "allahu_akbar_daily",       "subhanallah_morning",
    "alhamdulillah_morning",   "allahu_akbar_morning",      "subhanallah_evening",      "alhamdulillah_evening",
    "allahu_akbar_evening"};

TEST_F(TasbihCatalogue, AFreshStoreIsSeededWithTheDefaultsUnderThreeKeys)
{
    // No explicit initialisation is needed: the first read of an empty store seeds it.
    EXPECT_EQ(ids(awaitTask(repository->getItems())), kDefaultIds);
    EXPECT_TRUE(prefs().containsKey("tasbih_categories"));
    EXPECT_TRUE(prefs().containsKey("tasbih_items"));
    EXPECT_EQ(prefs().getStringList("tasbih_enabled_items"), kDefaultIds);
    EXPECT_EQ(ids(awaitTask(repository->getEnabledItems())), kDefaultIds);
    // Stored maps as the older release wrote them, key order and null description included.
    EXPECT_TRUE(prefs().getString("tasbih_categories")->startsWith(
        QStringLiteral(R"([{"id":"after_salah","name":"After Salah","description":"Dhikr to recite after prayer",)"
                       R"("icon":"mosque","order":1},{"id":"daily",)")));
    EXPECT_TRUE(prefs().getString("tasbih_items")->startsWith(QStringLiteral(
        R"([{"id":"subhanallah_after_salah","name":"SubhanAllah","arabicText":"سبحان الله","englishText":"Glory be to Allah",)"
        R"("categoryId":"after_salah","targetCount":33,"isCustom":false,"isEnabled":true,"order":1,)"
        R"("description":"Recite 33 times after each prayer"},)")));
    // A missing key is not damage, so nothing goes to the keeper.
    EXPECT_TRUE(kept.isEmpty());
}

TEST_F(TasbihCatalogue, PresentKeysAreNeverReseededEvenWhenEmpty)
{
    // An empty list still counts as present, so initialising fills the other keys and leaves this
    // one alone.
    prefs().setStringList("tasbih_enabled_items", {});
    awaitTask(repository->initializeDefaultData());
    EXPECT_EQ(prefs().getStringList("tasbih_enabled_items"), QStringList());
    EXPECT_TRUE(awaitTask(repository->getEnabledItems()).isEmpty());
    // With nothing enabled the total is 0 as well, not the count of the default catalogue.
    EXPECT_EQ(awaitTask(repository->getDailyDhikrProgress()), (DailyDhikrProgress{0, 0}));

    // The loop walks the list returned by this one read, so deleting from storage meanwhile does
    // not disturb it.
    for (const TasbihItem& item : awaitTask(repository->getItems()))
        awaitTask(repository->deleteItem(item.id));
    // The emptied catalogue stays as the text "[]", and that text is what keeps the next read from
    // seeding again.
    EXPECT_EQ(prefs().getString("tasbih_items"), "[]");
    EXPECT_TRUE(awaitTask(repository->getItems()).isEmpty());
}

TEST_F(TasbihCatalogue, EnabledMeansListedAndItemsKeepTheirOrder)
{
    awaitTask(repository->initializeDefaultData());
    // The first toggle takes the id out and the second appends it, so it ends up last in the
    // stored list. The enabled items still come out in default order because they follow the
    // catalogue, not the stored list.
    awaitTask(repository->toggleItemEnabled("subhanallah_daily"));
    awaitTask(repository->toggleItemEnabled("subhanallah_daily"));
    EXPECT_EQ(prefs().getStringList("tasbih_enabled_items").value_or(QStringList{"none"}).last(), "subhanallah_daily");
    EXPECT_EQ(ids(awaitTask(repository->getEnabledItems())), kDefaultIds);

    // An id with no item behind it is skipped on reading, and the two known ids come back in
    // catalogue order, the reverse of how they are saved here.
    awaitTask(repository->saveEnabledItemIds({"gone", "allahu_akbar_evening", "subhanallah_after_salah"}));
    EXPECT_THAT(ids(awaitTask(repository->getEnabledItems())), ElementsAre("subhanallah_after_salah", "allahu_akbar_evening"));

    awaitTask(repository->deleteItem("allahu_akbar_evening"));
    // Deleting an item also strikes its id from the enabled list, but does not tidy up unrelated
    // entries such as "gone".
    EXPECT_THAT(prefs().getStringList("tasbih_enabled_items").value(), ElementsAre("gone", "subhanallah_after_salah"));
}

TEST_F(TasbihCatalogue, UpdateReplacesInPlaceAndAddAppends)
{
    TasbihItem edited = awaitTask(repository->getItems())[4];
    edited.targetCount = 50;
    awaitTask(repository->updateItem(edited));
    TasbihItem added;
    added.id = "1700000000000";
    added.name = "Astaghfirullah";
    added.categoryId = "custom";
    awaitTask(repository->addItem(added));
    // Updating an id that is not in the catalogue must neither add it nor fail: 13 defaults plus
    // the one added item make 14.
    TasbihItem stranger;
    stranger.id = "nobody";
    awaitTask(repository->updateItem(stranger));

    const QList<TasbihItem> items = awaitTask(repository->getItems());
    ASSERT_EQ(items.size(), 14);
    EXPECT_EQ(items[4].id, "subhanallah_daily");
    EXPECT_EQ(items[4].targetCount, 50);
    // Editing a default item does not turn it into a custom one.
    EXPECT_FALSE(items[4].isCustom);
    EXPECT_EQ(items[13], added);
}

TEST_F(TasbihCatalogue, MapsTakeDefaultsForMissingKeysAndRefuseWrongKinds)
{
    // An explicit null description and an absent one are both read as no description; the other
    // absent keys take their defaults.
    const TasbihItem item = TasbihItem::fromMap(nlohmann::ordered_json::parse(R"({"id":"x","description":null})"));
    EXPECT_EQ(item.targetCount, 33);
    EXPECT_TRUE(item.isEnabled);
    EXPECT_EQ(item.description, std::nullopt);
    EXPECT_EQ(TasbihCategory::fromMap(nlohmann::ordered_json::parse(R"({"id":"c"})")).icon, "radio_button_checked");
    // The largest 64-bit signed value is accepted; the list below has the number one higher, which
    // must be refused and not wrap round to a negative count.
    EXPECT_EQ(TasbihItem::fromMap(nlohmann::ordered_json::parse(R"({"targetCount":9223372036854775807})")).targetCount,
              INT64_MAX);

    // Wrong kinds are not converted: a number given as text, a number as a name, 1 as a boolean, a
    // fraction as an order, a count out of range, and an array where an object belongs.
    for (const char* wrong : {R"({"targetCount":"33"})", R"({"name":5})", R"({"isEnabled":1})", R"({"order":1.5})",
                              R"({"targetCount":9223372036854775808})", "[1]"})
        EXPECT_THROW(TasbihItem::fromMap(nlohmann::ordered_json::parse(wrong)), TasbihRecordError) << wrong;
}

// One damaged value under one key, with the ids that must be enabled once the key has been seeded
// again.
struct DamagedCase {
    const char* key;
    const char* stored; // text; null: a native list
    QStringList expectedIds;
};

class TasbihDamagedValues : public TasbihCatalogue, public testing::WithParamInterface<DamagedCase> {};

TEST_P(TasbihDamagedValues, AreKeptAsideOnceAndTheKeyIsSeededAgain)
{
    const DamagedCase& c = GetParam();
    if (c.stored)
        prefs().setString(c.key, c.stored);
    else
        prefs().setStringList(c.key, {"a", "b"});

    EXPECT_EQ(ids(awaitTask(repository->getEnabledItems())), c.expectedIds);
    EXPECT_EQ(awaitTask(repository->getCategories()).size(), 5);
    awaitTask(repository->getItems());

    // Three reads were made above but the keeper was called once: after the damaged value is set
    // aside, the key holds fresh defaults that read normally.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].key, c.key);
    // Text is kept exactly as stored, while a native list is kept with one entry per line, so "a"
    // and "b" become "a\nb".
    EXPECT_EQ(kept[0].text, c.stored ? QString::fromUtf8(c.stored) : QStringLiteral("a\nb"));
}

// Covers broken JSON, a field of the wrong kind, an object instead of a list, a list of numbers
// instead of maps, a native list instead of text, and text instead of a native list.
INSTANTIATE_TEST_SUITE_P(
    Values, TasbihDamagedValues,
    testing::Values(DamagedCase{"tasbih_items", "{", kDefaultIds},
                    DamagedCase{"tasbih_items", R"([{"id":"x","targetCount":"many"}])", kDefaultIds},
                    DamagedCase{"tasbih_items", R"({"id":"x"})", kDefaultIds},
                    DamagedCase{"tasbih_categories", "[1, 2]", kDefaultIds},
                    DamagedCase{"tasbih_items", nullptr, kDefaultIds},
                    DamagedCase{"tasbih_enabled_items", "subhanallah_daily", kDefaultIds}));

TEST_F(TasbihCatalogue, AKeeperThatFailsLeavesTheValueInPlaceAndFailsTheRead)
{
    // The repository has to be rebuilt along with the storage, because the fixture's one still
    // holds the storage with the recording keeper.
    storage = std::make_shared<TasbihLocalStorage>(
        [](const QString&, const QString&, const QString&) { throw std::runtime_error("disk full"); });
    repository = std::make_unique<TasbihRepository>(storage, []() -> QCoro::Task<std::optional<QString>> { co_return {}; });
    prefs().setString("tasbih_items", "{");
    EXPECT_THROW(awaitTask(repository->getItems()), std::runtime_error);
    // The damaged text may go only after it has been kept. Removing it first would lose the sole
    // copy when the disk is full.
    EXPECT_EQ(prefs().getString("tasbih_items"), "{");
}

TEST_F(TasbihCatalogue, TheDefaultKeeperKeepsTheTextInAFileBesideThePreferences)
{
    const QStringList filter{"tasbih_categories.damaged-*"};
    // The support directory is not the fixture's temporary one, so files from earlier runs may be
    // there; they are listed first and subtracted below.
    const QStringList before = QDir(AppPaths::support()).entryList(filter);
    TasbihLocalStorage plain;
    prefs().setString("tasbih_categories", "not json");
    // Reading in storage alone reports the damaged value as absent and removes the key. The
    // defaults are not written at this level, so the key stays missing.
    EXPECT_EQ(plain.readCategories(), std::nullopt);
    EXPECT_FALSE(prefs().containsKey("tasbih_categories"));
    QStringList files = QDir(AppPaths::support()).entryList(filter);
    for (const QString& old : before)
        files.removeOne(old);
    ASSERT_EQ(files.size(), 1);
    QFile file(AppPaths::support() + "/" + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not json");
}

TEST_F(TasbihCatalogue, ADailyDhikrIsBookedOnceADayWithOneEvent)
{
    book("subhanallah_daily", false, "Asr");
    // A second booking under another prayer changes nothing: a daily dhikr is stored under its
    // plain id, so the day already has it, and no second event is sent.
    book("subhanallah_daily", false, "Maghrib");
    EXPECT_EQ(prefs().getStringList("tasbih_completed_2025-03-07"), QStringList{"subhanallah_daily"});
    ASSERT_EQ(analytics->events.size(), 1);
    EXPECT_EQ(analytics->events[0].first, "tasbih_completed");
    // The flag is sent as the integer 0 or 1, not as a boolean.
    EXPECT_EQ(analytics->events[0].second.value("after_salah"), AnalyticsValue(qint64(0)));
}

TEST_F(TasbihCatalogue, AnAfterSalahDhikrIsBookedPerPrayerAndDoneOnlyInItsPeriod)
{
    book("subhanallah_after_salah", true, "Asr");
    book("subhanallah_after_salah", true, "Maghrib");
    // Without a known period the entry gets the suffix "Unknown", so the booking is still stored.
    book("alhamdulillah_after_salah", true, std::nullopt);
    EXPECT_THAT(prefs().getStringList("tasbih_completed_2025-03-07").value(),
                ElementsAre("subhanallah_after_salah_prayer_Asr", "subhanallah_after_salah_prayer_Maghrib",
                            "alhamdulillah_after_salah_prayer_Unknown"));
    ASSERT_EQ(analytics->events.size(), 3);
    EXPECT_EQ(analytics->events[0].second.value("after_salah"), AnalyticsValue(qint64(1)));

    // The same stored day is read under different periods. Asr matches the "_prayer_Asr" entry and
    // returns the plain id, Isha matches none, and no period matches the "Unknown" entry.
    const struct {
        std::optional<QString> period;
        QSet<QString> done;
    } cases[] = {
        {"Asr", {"subhanallah_after_salah"}},
        {"Maghrib", {"subhanallah_after_salah"}},
        {"Isha", {}},
        {std::nullopt, {"alhamdulillah_after_salah"}},
    };
    for (const auto& c : cases) {
        prayerPeriod = c.period;
        EXPECT_EQ(awaitTask(repository->getTodayCompletedTasbihIds()), c.done) << c.period.value_or("none").toStdString();
    }
}

TEST_F(TasbihCatalogue, TheDaysProgressCountsEveryEntryUpToTheTotal)
{
    // Splits the defaults into the four booked per prayer and the nine booked once a day.
    const QStringList afterSalah = kDefaultIds.mid(0, 4);
    for (const QString& id : kDefaultIds.mid(4))
        book(id, false, "Fajr");
    for (const char* period : {"Fajr", "Dhuhr", "Asr"})
        for (const QString& id : afterSalah)
            book(id, true, QString::fromLatin1(period));
    // Done is 9 + 4 * 3 prayers = 21; the total is 9 + 4 * 5 prayers = 29.
    EXPECT_EQ(awaitTask(repository->getDailyDhikrProgress()), (DailyDhikrProgress{21, 29}));

    for (const std::optional<QString>& period : {std::optional<QString>("Maghrib"), std::optional<QString>("Isha"),
                                                 std::optional<QString>()})
        for (const QString& id : afterSalah)
            book(id, true, period);
    // Maghrib and Isha bring the entries to 29, and the four with no period bring them to 33.
    // Those are counted too, so progress is capped at the total of 29.
    EXPECT_EQ(prefs().getStringList("tasbih_completed_2025-03-07")->size(), 33);
    EXPECT_EQ(awaitTask(repository->getDailyDhikrProgress()), (DailyDhikrProgress{29, 29}));
}

TEST_F(TasbihCatalogue, BookingsEitherSideOfLocalMidnightGoToTwoDays)
{
    EXPECT_EQ(TasbihLocalStorage::dailyCompletedKey(QDate(2025, 3, 7)), "tasbih_completed_2025-03-07");
    const struct {
        const char* zone;
        QDateTime before;
        qint64 stepMs;
        const char* firstKey;
        const char* secondKey;
    } cases[] = {
        {"Europe/London", QDateTime(QDate(2025, 3, 7), QTime(23, 59, 59), QTimeZone("Europe/London")), 2000,
         "tasbih_completed_2025-03-07", "tasbih_completed_2025-03-08"},
        // Clocks go forward at midnight: the 7th starts at 01:00.
        {"America/Santiago", QDateTime(QDate(2025, 9, 6), QTime(23, 59, 59), QTimeZone("America/Santiago")), 2000,
         "tasbih_completed_2025-09-06", "tasbih_completed_2025-09-07"},
    };
    for (const auto& c : cases) {
        // Cleared each round, so the catalogue and bookings of the previous zone cannot satisfy
        // the checks of the next.
        prefs().clear();
        // Takes over from the fixture's clock for this round, with its own zone deciding where the
        // local day ends.
        FakeClock local(c.before, QTimeZone(c.zone));
        book("subhanallah_daily", false, "Isha");
        // Two seconds after 23:59:59 is 00:00:01 in London but 01:00:01 in Santiago, where
        // midnight is skipped. Both must count as the next day, so the second booking is not taken
        // for a repeat.
        local.advanceMs(c.stepMs);
        book("subhanallah_daily", false, "Isha");
        EXPECT_EQ(prefs().getStringList(c.firstKey), QStringList{"subhanallah_daily"}) << c.zone;
        EXPECT_EQ(prefs().getStringList(c.secondKey), QStringList{"subhanallah_daily"}) << c.zone;
    }
}

TEST(TasbihIds, ATakenIdIsRaisedByOneUntilFree)
{
    EXPECT_EQ(TasbihRepository::freeId(1700, {}), "1700");
    // 1700 and 1701 are taken, so the search stops at 1702, the first gap; it does not jump past
    // the highest id, 1703.
    EXPECT_EQ(TasbihRepository::freeId(1700, {"1700", "1701", "1703"}), "1702");
}

} // namespace

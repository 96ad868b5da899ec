/*
 * Exercises the repository that answers a day's prayer times from the preferences cache, from the
 * calculator or, for Sri Lanka, from a backend timetable. The fixture replaces everything around
 * it: preferences in a temporary folder, a fake clock, a local HTTP server, an in-memory Hijri
 * source and a small city catalogue. Most tests seed preferences, fetch a day and then look at
 * both the answer and the stored text, because the cache must hold raw times while offsets are
 * added on reading. Catalogue, request and refresh counters show which route a fetch took.
 */
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/sri_lanka_timetable.h"
#include "utils/sri_lanka_districts.h"

#include "app/service_locator.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/services/hijri_cache_service.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/refresh_service.h"
#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/shared_names.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include "fake_hijri_rows.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Only this exact spelling selects the timetable. "sri lanka" is calculated like any other
// country.
const QString kSriLanka = QStringLiteral("Sri Lanka");
const QString kUk = QStringLiteral("United Kingdom");
// The cache keys written out in the tests, such as "London_2024-05-20", depend on this date.
const QDate kRepositoryDay(2024, 5, 20);
// Must equal the London entry of the fixture catalogue, because days resolved through the
// catalogue are compared with days calculated from this point.
const CityCoordinates kLondon{51.50853, -0.12574};

using testnames::settle;

// The parameter is a time zone id, and each TEST_P below runs once for every zone in the list.
// Expectations must therefore hold for any of them or be worked out from zone().
class PrayerTimesRepositoryTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Each test gets its own empty preferences file, so cached days and settings never pass
        // from one test to the next.
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
        clock = std::make_unique<FakeClock>(QDateTime(kRepositoryDay, QTime(15, 0), zone()), zone());
        // The Hijri service is shared by the whole process. It is reset before the test and given
        // rows the test controls.
        HijriCacheService::resetForTesting();
        hijriRows = std::make_shared<FakeHijriRows>();
        HijriCacheService::setSriLankaSource(hijriRows);
        BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        // The listener is the connection's context object. When the fixture goes, the connection
        // goes with it, so the shared refresh service cannot call a lambda whose fixture is gone.
        QObject::connect(RefreshService::instance().getRefreshStream(QStringLiteral("home")),
                         &RefreshStream::refreshRequested, &_listener, [this] { ++homeRefreshes; });
    }

    void TearDown() override
    {
        // The shared services were given a server address and pointers that belong to this
        // fixture, so they are detached before its members are destroyed.
        BackendClient::reset();
        HijriCacheService::setSriLankaSource(nullptr);
        HijriCacheService::resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
    }

    QTimeZone zone() const { return QTimeZone(QByteArray(GetParam())); }

    Preferences& prefs() { return *_preferences; }

    std::shared_ptr<DesktopCoordinateResolver> resolver()
    {
        // The lambda captures the fixture and reads the texts when called, so a test can rely on
        // catalogueLoads to count every asset read. A look-up that needs both lists adds two.
        return std::make_shared<DesktopCoordinateResolver>([this](const QString& key) {
            ++catalogueLoads;
            return key == DesktopCoordinateResolver::citiesAsset ? _cities : _countries;
        });
    }

    PrayerDayRecord fetch(const QString& city, const QString& country, QDate date = kRepositoryDay)
    {
        // Runs the event loop until the coroutine ends and passes its exceptions on to the test.
        return awaitTask(repository.fetchDay(city, country, date));
    }

    // The expected London day. It is made in the zone the fake clock has at the time of the call,
    // so it must be called after any change of zone. Method 2 without Hanafi is also what the
    // repository uses when no preference is set.
    static PrayerDayRecord london(int method = 2, bool hanafi = false)
    {
        return PrayerTimeCalculator::calculatePrayerTimes(QStringLiteral("London"), kRepositoryDay, kLondon.latitude,
                                                          kLondon.longitude, method, hanafi);
    }

    // What the cache holds of a computed day: the record and the zone it was made in.
    static QString cachedText(const PrayerDayRecord& record, const QByteArray& zoneId)
    {
        // The json type keeps insertion order and the tests compare whole texts, so the zone has
        // to be added last, as the repository does.
        Json json = record.toJson();
        json["made_in_zone"] = zoneId.toStdString();
        return QString::fromStdString(json.dump());
    }
    QString cachedText(const PrayerDayRecord& record) const { return cachedText(record, zone().id()); }

    std::unique_ptr<FakeClock> clock;
    std::shared_ptr<FakeHijriRows> hijriRows;
    HttpServer server;
    int catalogueLoads = 0;
    int homeRefreshes = 0;
    // This initialiser runs before _cities and _countries exist. That works because resolver()
    // only captures the fixture and reads the two texts at the first look-up.
    PrayerTimesRepository repository{resolver()};

private:
    TempDir _dir;
    // Declared after _dir so that it is destroyed first, while the folder holding its file still
    // exists.
    std::unique_ptr<Preferences> _preferences;
    QString _cities = TestEnv::fixtureText(QStringLiteral("prayer_repo/cities.json"));
    QString _countries = TestEnv::fixtureText(QStringLiteral("prayer_repo/countries.json"));
    QObject _listener;
};

INSTANTIATE_TEST_SUITE_P(Zones, PrayerTimesRepositoryTest,
                         testing::Values("UTC", "Europe/London", "America/Santiago"),
                         [](const auto& info) {
                             // A test name cannot contain a slash: "Europe/London" becomes
                             // "Europe_London".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

// ---- cache ----

TEST_P(PrayerTimesRepositoryTest, AMissComputesAndCachesTheRawRecordAndAHitReadsIt)
{
    // Both settings differ from the defaults, so the comparison fails if either is not passed to
    // the calculator.
    prefs().setInt(QStringLiteral("prayer_calculation_method"), 3);
    prefs().setBool(QStringLiteral("asr_hanafi"), true);
    const PrayerDayRecord first = fetch("London", kUk);
    EXPECT_EQ(first, london(3, true));
    EXPECT_EQ(prefs().getString("London_2024-05-20"), cachedText(london(3, true)));

    // A hit answers what is stored, whatever the method says now.
    prefs().setInt(QStringLiteral("prayer_calculation_method"), 2);
    // The stored fajr is changed by hand. Getting 03:33 back shows that the day was read from the
    // cache and not calculated again with method 2.
    PrayerDayRecord stored = first;
    stored.setText("fajr", QStringLiteral("2024-05-20T03:33"));
    prefs().setString(QStringLiteral("London_2024-05-20"), cachedText(stored));
    EXPECT_EQ(fetch("London", kUk).text("fajr"), QStringLiteral("2024-05-20T03:33"));
    // The date-time form counts only by its own calendar day.
    EXPECT_EQ(awaitTask(repository.fetchDay("London", kUk, QDateTime(kRepositoryDay, QTime(23, 59), QTimeZone::utc())))
                  .text("fajr"),
              QStringLiteral("2024-05-20T03:33"));
}

TEST_P(PrayerTimesRepositoryTest, CacheKeysFollowTheCityExactly)
{
    // Coordinates are stored for both spellings, so both fetches can be calculated without finding
    // the city in the catalogue.
    prefs().setDouble(QStringLiteral("city_lat_colombo_Narnia"), 6.9);
    prefs().setDouble(QStringLiteral("city_lng_colombo_Narnia"), 79.8);
    prefs().setDouble(QStringLiteral("city_lat_Colombo_Narnia"), 6.9);
    prefs().setDouble(QStringLiteral("city_lng_Colombo_Narnia"), 79.8);
    fetch("Colombo", "Narnia");
    fetch("colombo", "Narnia");
    EXPECT_TRUE(prefs().containsKey("Colombo_2024-05-20"));
    EXPECT_TRUE(prefs().containsKey("colombo_2024-05-20"));
    // Clearing is as exact about case as the keys are: the day of "colombo" stays.
    awaitTask(PrayerTimesRepository::clearDayCache("Colombo"));
    EXPECT_FALSE(prefs().containsKey("Colombo_2024-05-20"));
    EXPECT_TRUE(prefs().containsKey("colombo_2024-05-20"));
}

TEST_P(PrayerTimesRepositoryTest, ACorruptCachedDayIsRecomputedAndOverwritten)
{
    // Broken JSON, an empty text and valid JSON that is not an object are all treated as a miss,
    // and the new day replaces the bad text.
    for (const char* corrupt : {"{\"fajr\":", "[1,2,3]", "\"just text\"", "", "null"}) {
        prefs().setString(QStringLiteral("London_2024-05-20"), QString::fromUtf8(corrupt));
        EXPECT_EQ(fetch("London", kUk), london()) << corrupt;
        EXPECT_EQ(prefs().getString("London_2024-05-20"), cachedText(london())) << corrupt;
    }
}

// ---- offsets ----

TEST_P(PrayerTimesRepositoryTest, OffsetsApplyOnEveryReadAndNeverReachTheCache)
{
    // One record with each form a time can take: local without a zone, UTC, text that is no time,
    // a number, and a numeric zone offset with milliseconds. The keys the repository does not know
    // must survive as well.
    const Json raw = {
        {"date", "2024-05-20"},
        {"city", "X"},
        {"fajr", "2024-05-20T04:00"},
        {"sunrise", "2024-05-20T05:30"},
        {"dhuhr", "2024-05-20T11:58:00Z"},
        {"asr", "garbage"},
        {"maghrib", 42},
        {"isha", "2024-05-20T22:10:30.250+02:00"},
        {"hijri", {{"day", "12"}}},
        {"extra", "kept"},
    };
    const QString rawText = QString::fromStdString(raw.dump());
    // The text names no zone, yet it is still answered, because a place that cannot be located is
    // never calculated again.
    prefs().setString(QStringLiteral("X_2024-05-20"), rawText);

    // All offsets zero: the stored record itself.
    EXPECT_EQ(fetch("X", "Narnia").toJson(), raw);

    // The mixed case shows that offsetKey lowers the name. The 99 minutes for sunrise must have no
    // effect, since offsets belong to the five prayers only.
    for (const auto& [prayer, minutes] :
         {std::pair{"Fajr", 5}, {"dhuhr", 2}, {"ASR", 10}, {"maghrib", 3}, {"isha", -15}, {"sunrise", 99}})
        prefs().setInt(PrayerTimesRepository::offsetKey(QString::fromLatin1(prayer)), minutes);
    EXPECT_EQ(PrayerTimesRepository::offsetKey("Fajr"), QStringLiteral("prayer_offset_fajr"));

    // A local time stays local: 04:00 plus 5 is 04:05. Times with a zone come back in UTC with
    // milliseconds: 11:58 plus 2 is 12:00, and 22:10:30.250+02:00 is 20:10:30.250Z, less 15
    // minutes 19:55:30.250Z. The unreadable asr and the numeric maghrib stay as they are.
    Json expected = raw;
    expected["fajr"] = "2024-05-20T04:05";
    expected["dhuhr"] = "2024-05-20T12:00:00.000Z";
    expected["isha"] = "2024-05-20T19:55:30.250Z";
    // Two reads are needed: if shifted times were written back, the second read would give 04:10
    // for fajr.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(fetch("X", "Narnia").toJson(), expected) << "read " << read;
        EXPECT_EQ(prefs().getString("X_2024-05-20"), rawText);
    }

    // A computed day: only the prayers move, the cache keeps the raw record.
    prefs().setInt(PrayerTimesRepository::offsetKey("dhuhr"), 0);
    // With these at zero, only fajr's 5 minutes and the ignored sunrise value remain set.
    prefs().setInt(PrayerTimesRepository::offsetKey("asr"), 0);
    prefs().setInt(PrayerTimesRepository::offsetKey("maghrib"), 0);
    prefs().setInt(PrayerTimesRepository::offsetKey("isha"), 0);
    const PrayerDayRecord computed = fetch("London", kUk);
    // 300 seconds are the 5 minutes of fajr, measured here as a span and not as text.
    EXPECT_EQ(*computed.localTime("fajr"), london().localTime("fajr")->addSecs(300));
    EXPECT_EQ(computed.text("sunrise"), london().text("sunrise"));
    EXPECT_EQ(computed.text("dhuhr"), london().text("dhuhr"));
    EXPECT_EQ(prefs().getString("London_2024-05-20"), cachedText(london()));
}

// Computed days hold the wall-clock times of the zone they were made in: read on
// another zone's clock they would name other instants, so they are made again.
TEST_P(PrayerTimesRepositoryTest, ADayMadeUnderAnotherZoneIsMadeAgainNeverReadShifted)
{
    const QTimeZone tokyo("Asia/Tokyo");
    // Reduces a record to points in time, so two records with different wall-clock texts can be
    // compared. Texts without a zone are read on the clock's current zone, so this must be called
    // before the clock is moved.
    const auto instants = [](const PrayerDayRecord& record) {
        QList<qint64> out;
        for (std::string_view key : PrayerDayRecord::timeKeys)
            out << record.localTime(key)->toMSecsSinceEpoch();
        return out;
    };
    prefs().setDouble(QStringLiteral("city_lat_London_United Kingdom"), kLondon.latitude);
    prefs().setDouble(QStringLiteral("city_lng_London_United Kingdom"), kLondon.longitude);

    // Cached while the computer's clock was on Tokyo time, read after it moved back.
    clock->setZone(tokyo);
    // The instants are taken while the clock is still on Tokyo time. Read later, the same texts
    // would name other moments.
    const QList<qint64> madeInTokyo = instants(fetch("London", kUk));
    clock->setZone(zone());
    // The cached texts are Tokyo wall times. Read unchanged in UTC they would be nine hours off,
    // so equal instants show that the day was made again.
    EXPECT_EQ(instants(fetch("London", kUk)), instants(london()));
    EXPECT_EQ(madeInTokyo, instants(london()));
    EXPECT_EQ(prefs().getString("London_2024-05-20"), cachedText(london()));

    // The first two texts hold the right times and fail only on the stamp, missing in one and
    // foreign in the other. The third holds nothing but a fajr no calculation supplied, and is
    // accepted because its stamp matches.
    const struct {
        const char* label;
        QString stored;
        bool madeAgain;
    } cases[] = {
        {"stored before days named their zone", london().toJsonText(), true},
        {"stored under another zone", cachedText(london(), "Asia/Tokyo"), true},
        {"stored under this zone", cachedText(PrayerDayRecord::fromJson(Json{{"fajr", "2024-05-20T03:33"}})), false},
    };
    for (const auto& c : cases) {
        prefs().setString(QStringLiteral("London_2024-05-20"), c.stored);
        const PrayerDayRecord read = fetch("London", kUk);
        if (c.madeAgain) {
            EXPECT_EQ(read, london()) << c.label;
            EXPECT_EQ(prefs().getString("London_2024-05-20"), cachedText(london())) << c.label;
        } else {
            EXPECT_EQ(read.text("fajr"), QStringLiteral("2024-05-20T03:33")) << c.label;
            // The stamp is taken off before the record is handed out, so callers never see it.
            EXPECT_EQ(read.toJson().count("made_in_zone"), 0u) << "the stamp is the cache's own";
        }
    }

    // A place that cannot be made again keeps its old day rather than none.
    const QString old = QString::fromStdString(Json{{"fajr", "2024-05-20T04:00"}}.dump());
    // X in Narnia has no stored coordinates and is not in the catalogue. The unstamped text is
    // answered and also left as it was, without a new stamp.
    prefs().setString(QStringLiteral("X_2024-05-20"), old);
    EXPECT_EQ(fetch("X", "Narnia").text("fajr"), QStringLiteral("2024-05-20T04:00"));
    EXPECT_EQ(prefs().getString("X_2024-05-20"), old);
}

TEST_P(PrayerTimesRepositoryTest, AnOffsetIsAnExactSpanAcrossAClockChange)
{
    // Local wall times just before each zone's spring change (none in UTC).
    const QString zoneName = QString::fromLatin1(GetParam());
    const QString before = zoneName == "Europe/London"      ? QStringLiteral("2024-03-31T00:50")
                           : zoneName == "America/Santiago" ? QStringLiteral("2024-09-07T23:50")
                                                            : QStringLiteral("2024-03-31T00:50");
    // Twenty minutes of real time: in London 00:50 plus 10 reaches 01:00, where the clock jumps to
    // 02:00, and 10 more give 02:10. In Santiago 23:50 reaches midnight, jumps to 01:00 and ends
    // at 01:10. In UTC nothing jumps, so 00:50 becomes 01:10.
    const QString after = zoneName == "Europe/London"      ? QStringLiteral("2024-03-31T02:10")
                          : zoneName == "America/Santiago" ? QStringLiteral("2024-09-08T01:10")
                                                           : QStringLiteral("2024-03-31T01:10");
    // The fajr text carries its own date, which is not the record's date. The shift has to follow
    // the text, or it would miss the clock change.
    Json raw = {{"date", "2024-05-20"}, {"city", "X"}, {"fajr", before.toStdString()}};
    prefs().setString(QStringLiteral("X_2024-05-20"), QString::fromStdString(raw.dump()));
    prefs().setInt(PrayerTimesRepository::offsetKey("fajr"), 20);
    EXPECT_EQ(fetch("X", "Narnia").text("fajr"), after);
}

// ---- the calculation branch and coordinates ----

TEST_P(PrayerTimesRepositoryTest, StoredPlaceCoordinatesNeverReachTheCatalogue)
{
    // The key joins city and country, so neither name has to exist anywhere else for the day to be
    // calculated.
    prefs().setDouble(QStringLiteral("city_lat_Testville_Nowhere"), kLondon.latitude);
    prefs().setDouble(QStringLiteral("city_lng_Testville_Nowhere"), kLondon.longitude);
    const PrayerDayRecord day = fetch("Testville", "Nowhere");
    EXPECT_EQ(day.text("fajr"), london().text("fajr"));
    EXPECT_EQ(day.city(), QStringLiteral("Testville"));
    EXPECT_EQ(catalogueLoads, 0);
}

TEST_P(PrayerTimesRepositoryTest, TheUserCityCoordinatesBecomeItsPlaceCoordinates)
{
    // These two coordinate keys name no place. They apply here because user_city equals the asked
    // city, and the fetch copies them to the keys of that city and country.
    prefs().setString(QStringLiteral("user_city"), QStringLiteral("Oldtown"));
    prefs().setDouble(QStringLiteral("city_lat"), kLondon.latitude);
    prefs().setDouble(QStringLiteral("city_lng"), kLondon.longitude);
    EXPECT_EQ(fetch("Oldtown", "Nowhere").text("isha"), london().text("isha"));
    EXPECT_EQ(prefs().getDouble("city_lat_Oldtown_Nowhere"), kLondon.latitude);
    EXPECT_EQ(prefs().getDouble("city_lng_Oldtown_Nowhere"), kLondon.longitude);
    EXPECT_EQ(catalogueLoads, 0);
}

TEST_P(PrayerTimesRepositoryTest, OnlyAComputedDayOfTheUserCityStoresItsCoordinates)
{
    prefs().setString(QStringLiteral("user_city"), QStringLiteral("London"));
    // Santiago is not the user's city, so its coordinates go to its place keys and the plain
    // city_lat stays unset. London fills both.
    fetch("Santiago", "Chile");
    EXPECT_FALSE(prefs().containsKey("city_lat"));
    EXPECT_TRUE(prefs().containsKey("city_lat_Santiago_Chile"));
    fetch("London", kUk);
    EXPECT_EQ(prefs().getDouble("city_lat"), kLondon.latitude);
    EXPECT_EQ(prefs().getDouble("city_lng"), kLondon.longitude);
    EXPECT_EQ(prefs().getDouble("city_lat_London_United Kingdom"), kLondon.latitude);
}

TEST_P(PrayerTimesRepositoryTest, AnUnknownPlaceFailsCachesNothingAndIsAskedAgainNextTime)
{
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            fetch("Atlantis", "Narnia");
            ADD_FAILURE() << "an unknown place must fail";
        } catch (const PrayerTimesError& error) {
            EXPECT_STREQ(error.what(), "Could not determine location for Atlantis");
        }
        // Each attempt reads the city list and the country list once, giving 2 and then 4. A
        // remembered failure would leave the count at 2.
        EXPECT_EQ(catalogueLoads, 2 * attempt);
    }
    EXPECT_FALSE(prefs().containsKey("Atlantis_2024-05-20"));
    EXPECT_FALSE(prefs().containsKey("city_lat_Atlantis_Narnia"));
    // Asking for the coordinates alone answers nothing for an unknown place, whereas fetching a
    // day throws.
    EXPECT_EQ(awaitTask(repository.resolveCoordinates("Atlantis", "Narnia")), std::nullopt);
}

TEST_P(PrayerTimesRepositoryTest, ADayWithoutPrayerTimesFailsAndCachesNothing)
{
    // Polar night: the sun does not rise.
    prefs().setDouble(QStringLiteral("city_lat_Polar_Nowhere"), 80.0);
    // At 80 degrees north in late December the calculator throws. Its exception reaches the caller
    // unchanged, and no day is stored.
    prefs().setDouble(QStringLiteral("city_lng_Polar_Nowhere"), 15.0);
    EXPECT_THROW(fetch("Polar", "Nowhere", QDate(2024, 12, 20)), PrayerCalculationException);
    EXPECT_FALSE(prefs().containsKey("Polar_2024-12-20"));
}

TEST_P(PrayerTimesRepositoryTest, CatalogueFailuresBecomeNoCoordinates)
{
    // A resolver whose loader always throws. The look-up turns that into an empty answer, so
    // fetchDay fails with the same error type as for an unknown city.
    PrayerTimesRepository broken(std::make_shared<DesktopCoordinateResolver>(
        [](const QString&) -> QString { throw std::runtime_error("asset missing"); }));
    EXPECT_EQ(awaitTask(broken._getCoordsFromGeocoding("London", kUk)), std::nullopt);
    EXPECT_THROW(awaitTask(broken.fetchDay("London", kUk, kRepositoryDay)), PrayerTimesError);
}

// ---- cache maintenance ----

TEST_P(PrayerTimesRepositoryTest, ClearDayCacheRemovesOnlyThatPlacesDays)
{
    const QString record = QStringLiteral(R"({"fajr":"x"})");
    // Near misses for the key match: another case, a longer city name with the same beginning,
    // endings that are not a plain date, and names with pattern characters. Read as a pattern,
    // "St." would also match "StX" and "a+b" would match "aab", so the city has to be matched
    // literally.
    const QStringList keys{"Colombo_2024-05-20",           "Colombo_2024-05-21",           "colombo_2024-05-20",
                           "Colombo District_2024-05-20",  "Colombo_latest",               "Colombo_2024-05-20x",
                           "St. John's (East)_2024-05-20", "StX John's (East)_2024-05-20", "a+b_2024-05-20",
                           "aab_2024-05-20"};
    const struct {
        const char* city;
        QStringList removed;
    } cases[] = {
        {"Colombo", {"Colombo_2024-05-20", "Colombo_2024-05-21"}},
        {"St. John's (East)", {"St. John's (East)_2024-05-20"}},
        {"a+b", {"a+b_2024-05-20"}},
        {"Nowhere", {}},
    };
    for (const auto& c : cases) {
        // Each case starts from the full set of keys, since the one before may have removed some.
        prefs().clear();
        for (const QString& key : keys)
            prefs().setString(key, record);
        awaitTask(PrayerTimesRepository::clearDayCache(QString::fromUtf8(c.city)));
        for (const QString& key : keys)
            EXPECT_EQ(prefs().containsKey(key), !c.removed.contains(key)) << c.city << " / " << key.toStdString();
    }
}

TEST_P(PrayerTimesRepositoryTest, PruneRemovesCachedDaysOlderThanSevenDaysOnly)
{
    // Now is 2024-05-20 15:00 local.
    const QString record = QStringLiteral(R"({"date":"2024-05-13","fajr":"2024-05-13T04:00"})");
    // All days hold the same record text, so it is the date in the key that decides. Seven days
    // before now is 2024-05-13 15:00: the 13th began before that and goes, the 14th stays. The
    // last four entries probe other city names, an impossible date, a suffix after the date, and
    // values that are not prayer days.
    prefs().setString(QStringLiteral("London_2024-05-20"), record);
    prefs().setString(QStringLiteral("London_2024-05-14"), record);
    prefs().setString(QStringLiteral("London_2024-05-13"), record);
    prefs().setString(QStringLiteral("Colombo District_2023-01-01"), record);
    prefs().setString(QStringLiteral("London_2020-13-45"), record);
    prefs().setString(QStringLiteral("London_2020-01-01_backup"), record);
    prefs().setString(QStringLiteral("hijri_cache_2020-01-01"), QStringLiteral(R"({"day":1,"month":5})"));
    prefs().setInt(QStringLiteral("note_2020-01-01"), 7);

    awaitTask(PrayerTimesRepository::pruneDayCache());
    EXPECT_EQ(prefs().keys(), (QStringList{"London_2020-01-01_backup", "London_2020-13-45", "London_2024-05-14",
                                           "London_2024-05-20", "hijri_cache_2020-01-01", "note_2020-01-01"}));

    // A day goes once its start lies strictly more than seven days back.
    clock->setNow(QDateTime(QDate(2024, 5, 21), QTime(0, 0), zone()));
    // Seven days back is now exactly 2024-05-14 00:00, the start of that day, which is not yet
    // older than the limit. One millisecond later it is.
    awaitTask(PrayerTimesRepository::pruneDayCache());
    EXPECT_TRUE(prefs().containsKey("London_2024-05-14"));
    clock->advanceMs(1);
    awaitTask(PrayerTimesRepository::pruneDayCache());
    EXPECT_FALSE(prefs().containsKey("London_2024-05-14"));
    EXPECT_TRUE(prefs().containsKey("London_2024-05-20"));
}

// ---- the Sri Lanka timetable ----

HttpServerResponse timetableRow(const char* city, int zone)
{
    // The times are UTC, so fajr falls on the evening before: 23:06 on the 19th is 04:36 on the
    // 20th in Sri Lanka. The hijri text is a marker that must not survive the fetch.
    Json row = {
        {"id", 7},
        {"zone_id", zone},
        {"city", city},
        {"date", "2024-05-20"},
        {"fajr", "2024-05-19T23:06:00+00:00"},
        {"sunrise", "2024-05-20T00:20:00+00:00"},
        {"dhuhr", "2024-05-20T06:33:00+00:00"},
        {"asr", "2024-05-20T09:56:00+00:00"},
        {"maghrib", "2024-05-20T12:40:00+00:00"},
        {"isha", "2024-05-20T13:52:00+00:00"},
        {"hijri", "stale"},
        {"source", "ACJU"},
    };
    return HttpServerResponse::json(QByteArray::fromStdString(row.dump()));
}

TEST_P(PrayerTimesRepositoryTest, SriLankaDaysComeFromTheTimetableOfTheStoredZone)
{
    server.on("GET", "/rest/v1/prayer_times", timetableRow("Colombo District", 3));
    hijriRows->addRow(kRepositoryDay, 12, "Dhul Qa'dah", 1445);
    // With a zone id stored, the request filters by zone and leaves the city out. That is why
    // asking for Kandy District can be answered with a row that names Colombo District.
    prefs().setInt(QStringLiteral("prayer_zone_id"), 3);
    prefs().setInt(PrayerTimesRepository::offsetKey("fajr"), 2);

    const PrayerDayRecord day = fetch("Kandy District", kSriLanka);

    ASSERT_EQ(server.requestCount(), 1);
    const HttpServerRequest request = server.lastRequest();
    // The whole list is compared, so an additional filter or another order fails the test too.
    EXPECT_EQ(request.query, (QList<QPair<QString, QString>>{
                                 {"select", "*"}, {"zone_id", "eq.3"}, {"date", "eq.2024-05-20"}, {"limit", "1"}}));
    // This media type asks the backend for one object in place of an array, which makes a missing
    // row an error.
    EXPECT_EQ(request.header("accept"), QByteArray("application/vnd.pgrst.object+json"));

    // The row's own columns stay; the Hijri object is the Hijri date service's.
    const HijriDateRecord hijri = awaitTask(HijriCacheService::getHijriOverrideMap(kRepositoryDay, kSriLanka));
    EXPECT_EQ(day.hijri(), hijri);
    EXPECT_EQ(day.toJson().at("source"), "ACJU");
    EXPECT_EQ(day.toJson().at("id"), 7);
    // The 2 minutes turn 23:06 into 23:08, written in UTC with milliseconds. Sunrise has no offset
    // and keeps its original text.
    EXPECT_EQ(day.text("fajr"), QStringLiteral("2024-05-19T23:08:00.000Z"));
    EXPECT_EQ(day.text("sunrise"), QStringLiteral("2024-05-20T00:20:00+00:00"));

    // Cached raw, under the asked city's key.
    const PrayerDayRecord cached = PrayerDayRecord::fromJsonText(*prefs().getString("Kandy District_2024-05-20"));
    // The cached fajr is still 23:06, so the offset was added on reading, while the Hijri date was
    // already put in before storing.
    EXPECT_EQ(cached.text("fajr"), QStringLiteral("2024-05-19T23:06:00+00:00"));
    EXPECT_EQ(cached.hijri(), hijri);

    fetch("Kandy District", kSriLanka);
    // Lets pending background work run first, so that a late second request would be counted.
    settle();
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_P(PrayerTimesRepositoryTest, WithoutAZoneTheCityGoesToTheBackendAsALiteralValue)
{
    server.on("GET", "/rest/v1/prayer_times", timetableRow("x", 1));
    // Contains the characters that separate parameters and filters in a query. The server must
    // receive them as one city value, without a second zone_id or an or-filter appearing.
    const QString hostile = QStringLiteral("Colombo&zone_id=eq.1,city.eq.x)+\"or=(a)\"");
    fetch(hostile, kSriLanka);

    ASSERT_EQ(server.requestCount(), 1);
    const HttpServerRequest request = server.lastRequest();
    EXPECT_EQ(request.query, (QList<QPair<QString, QString>>{
                                 {"select", "*"}, {"city", "eq." + hostile}, {"date", "eq.2024-05-20"}, {"limit", "1"}}));
    EXPECT_TRUE(prefs().containsKey(hostile + "_2024-05-20"));
}

TEST_P(PrayerTimesRepositoryTest, WithoutTheBackendSriLankaDaysAreComputedWithTheChosenMethodAtTheDistrictPoint)
{
    // Without a client the timetable counts as not set up, and the repository calculates the day
    // instead of failing.
    BackendClient::reset();
    ASSERT_FALSE(sriLankaTimetableSetUp());
    prefs().setInt(QStringLiteral("prayer_calculation_method"), 3);
    const SriLankaDistrictPoint& kandy = *std::find_if(sriLankaDistrictPoints().begin(), sriLankaDistrictPoints().end(),
        [](const SriLankaDistrictPoint& point) { return QString::fromUtf8(point.name).startsWith(QLatin1String("Kandy")); });
    const QString district = QString::fromUtf8(kandy.name);
    const PrayerDayRecord day = fetch(district, kSriLanka);
    EXPECT_EQ(server.requestCount(), 0);
    // The expected day uses the district's own listed point, not a catalogue city, and the method
    // 3 chosen above.
    const PrayerDayRecord expected
        = PrayerTimeCalculator::calculatePrayerTimes(district, kRepositoryDay, kandy.latitude, kandy.longitude, 3);
    for (const char* prayer : {"fajr", "dhuhr", "asr", "maghrib", "isha"})
        EXPECT_EQ(day.text(prayer), expected.text(prayer)) << prayer;
    EXPECT_TRUE(prefs().containsKey(district + "_2024-05-20"));
    // With the backend set up again, a day not cached comes from the timetable.
    BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
    server.on("GET", "/rest/v1/prayer_times", timetableRow("x", 1));
    // The next day is asked because the first one is already cached under this district and would
    // be answered without a request.
    fetch(district, kSriLanka, kRepositoryDay.addDays(1));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_P(PrayerTimesRepositoryTest, OnlyTheExactCountryNameTakesTheTimetable)
{
    // The lower-case country name takes the calculation, so no request may reach the server even
    // though the backend is set up.
    const PrayerDayRecord day = fetch("Colombo District", "sri lanka");
    EXPECT_EQ(server.requestCount(), 0);
    // Computed from the catalogue's Colombo, the only Sri Lanka city that matches.
    EXPECT_EQ(day.text("dhuhr"),
              PrayerTimeCalculator::calculatePrayerTimes(QStringLiteral("Colombo District"), kRepositoryDay, 6.93548, 79.84868, 2)
                  .text("dhuhr"));
}

TEST_P(PrayerTimesRepositoryTest, AMissingTimetableRowFailsAndCachesNothing)
{
    // Two ways of finding no row: an error status, and a successful answer holding an empty array
    // where one object was asked for. Both must fail, and neither may leave a cached day behind.
    server.on("GET", "/rest/v1/prayer_times",
              HttpServerResponse::json(R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned"})",
                                       406));
    EXPECT_THROW(fetch("Colombo District", kSriLanka), BackendException);
    server.on("GET", "/rest/v1/prayer_times", HttpServerResponse::json("[]"));
    EXPECT_THROW(fetch("Colombo District", kSriLanka), BackendException);
    EXPECT_FALSE(prefs().containsKey("Colombo District_2024-05-20"));
}

// A cached day whose Hijri date comes from the table, not from an announcement, so a look-up of
// announced rows can find it out of date.
PrayerDayRecord sriLankaRecordWithUmmAlQuraHijri()
{
    Json raw = {{"city", "Colombo District"}, {"date", "2024-05-20"}, {"fajr", "2024-05-20T04:36"},
                {"hijri", PrayerTimeCalculator::getHijriDate(kRepositoryDay).toJson()}, {"isha", "2024-05-20T19:22"}};
    return PrayerDayRecord::fromJson(raw);
}

TEST_P(PrayerTimesRepositoryTest, ACachedSriLankaDayTakesTheNewHijriDateOnce)
{
    hijriRows->addRow(kRepositoryDay, 11, "Dhul Qa'dah", 1445);
    const PrayerDayRecord stale = sriLankaRecordWithUmmAlQuraHijri();
    prefs().setString(QStringLiteral("Colombo District_2024-05-20"), stale.toJsonText());
    prefs().setInt(PrayerTimesRepository::offsetKey("isha"), 4);

    // The answer comes straight from the cache, 19:22 plus 4 minutes. The Hijri date is checked in
    // the background, and settle waits for that check before the stored text is examined.
    EXPECT_EQ(fetch("Colombo District", kSriLanka).text("isha"), QStringLiteral("2024-05-20T19:26"));
    settle();
    const HijriDateRecord fresh = awaitTask(HijriCacheService::getHijriOverrideMap(kRepositoryDay, kSriLanka));
    // Secures the premise: if the two dates were equal, there would be nothing to rewrite.
    ASSERT_NE(stale.hijri(), fresh);
    PrayerDayRecord expected = stale;
    expected.setHijri(fresh);
    // Only the Hijri date may differ from the old text. Isha must still be 19:22 in the cache, or
    // the offset would be added again at the next read.
    EXPECT_EQ(prefs().getString("Colombo District_2024-05-20"), expected.toJsonText());
    EXPECT_EQ(homeRefreshes, 1);

    // Once in line, nothing more is written, and the offset is still added once.
    const PrayerDayRecord again = fetch("Colombo District", kSriLanka);
    settle();
    EXPECT_EQ(again.text("isha"), QStringLiteral("2024-05-20T19:26"));
    EXPECT_EQ(again.toJson().at("hijri"), fresh.toJson());
    // The count is still 1: a second check that finds equal dates must neither write nor notify
    // the home screen.
    EXPECT_EQ(homeRefreshes, 1);
    // Although the cached day names no zone, it is not fetched again. The zone check applies to
    // calculated days.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_P(PrayerTimesRepositoryTest, TheHijriRevalidationNeverBringsBackAClearedDay)
{
    hijriRows->addRow(kRepositoryDay, 11, "Dhul Qa'dah", 1445);
    prefs().setString(QStringLiteral("Colombo District_2024-05-20"), sriLankaRecordWithUmmAlQuraHijri().toJsonText());
    // The order matters: the gate closes before the fetch, so the background check is still
    // waiting when the day is cleared. Once released it holds a fresh date for a key that no
    // longer exists, and must not write it back.
    hijriRows->hold();
    fetch("Colombo District", kSriLanka);
    awaitTask(PrayerTimesRepository::clearDayCache("Colombo District"));
    hijriRows->release();
    settle();
    EXPECT_FALSE(prefs().containsKey("Colombo District_2024-05-20"));
    EXPECT_EQ(homeRefreshes, 0);
}

TEST_P(PrayerTimesRepositoryTest, AFailingHijriRevalidationLeavesTheDayAlone)
{
    // Outside the Umm al-Qura table and with the announced dates unreachable, no Hijri date exists.
    const QDate old(1900, 1, 1);
    Json raw = {{"date", "1900-01-01"}, {"city", "Colombo District"}, {"fajr", "1900-01-01T04:36"}};
    const QString text = QString::fromStdString(raw.dump());
    prefs().setString(QStringLiteral("Colombo District_1900-01-01"), text);
    // Set before the fetch so that the background check fails. That failure must not reach the
    // caller, alter the cached text or send a refresh.
    hijriRows->failing = true;
    EXPECT_EQ(fetch("Colombo District", kSriLanka, old).toJson(), raw);
    settle();
    EXPECT_EQ(prefs().getString("Colombo District_1900-01-01"), text);
    EXPECT_EQ(homeRefreshes, 0);
}

// ---- methods ----

TEST_P(PrayerTimesRepositoryTest, TheComparisonListsEveryMethodInTableOrder)
{
    // The Hanafi setting applies to every method in the comparison, not just to the chosen one.
    prefs().setBool(QStringLiteral("asr_hanafi"), true);
    const QList<PrayerDayRecord> records = awaitTask(repository.fetchPrayerTimesComparison("London", kUk, kRepositoryDay));
    QList<int> ids;
    for (const PrayerDayRecord& record : records) {
        const int id = record.toJson().at("method").get<int>();
        ids << id;
        EXPECT_EQ(QString::fromStdString(record.toJson().at("method_name").get<std::string>()),
                  PrayerTimesRepository::getCalculationMethodName(id));
        EXPECT_EQ(record.text("asr"), london(id, true).text("asr"));
    }
    // Id 6 is absent because the method table has no such entry.
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // The second record is method 2. Its asr must differ from the one without Hanafi, otherwise
    // the loop above would also pass if the setting had no effect.
    EXPECT_NE(records[1].text("asr"), london(2, false).text("asr"));
    // The comparison is calculated for display and must not replace or create the cached day.
    EXPECT_FALSE(prefs().containsKey("London_2024-05-20"));

    try {
        awaitTask(repository.fetchPrayerTimesComparison("Atlantis", "Narnia", kRepositoryDay));
        ADD_FAILURE() << "an unknown place must fail";
    } catch (const PrayerTimesError& error) {
        // This message names city and country, unlike the one fetchDay gives for the same place.
        EXPECT_STREQ(error.what(), "Could not find coordinates for Atlantis, Narnia");
    }
}

TEST(PrayerMethodNameTest, NamesComeFromTheMethodTable)
{
    // 6 is a gap inside the range of ids, while 0 and 99 lie outside it. All three get the
    // fallback name and do not throw.
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {1, "University of Islamic Sciences, Karachi"},
        {2, "Islamic Society of North America (ISNA)"},
        {13, "Diyanet İşleri Başkanlığı, Turkey"},
        {15, "Moonsighting Committee Worldwide (MWC)"},
        {6, "Unknown Method"},
        {0, "Unknown Method"},
        {99, "Unknown Method"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrayerTimesRepository::getCalculationMethodName(c.id), QString::fromUtf8(c.name)) << c.id;
}

TEST(PrayerRegistryTest, TheRepositoriesAreLazySingletons)
{
    // Clears what earlier tests may have registered. The second reset at the end keeps these
    // repositories from reaching later tests.
    sl.resetForTesting();
    registerDependencies();
    // Equal results from two calls show that the locator hands out one shared object and does not
    // build a new one each time.
    EXPECT_EQ(sl.get<PrayerTimesRepository>(), sl.get<PrayerTimesRepository>());
    EXPECT_EQ(sl.get<PrayerWindowRepository>(), sl.get<PrayerWindowRepository>());
    sl.resetForTesting();
}

} // namespace

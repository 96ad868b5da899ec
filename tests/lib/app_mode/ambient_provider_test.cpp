// AmbientProvider: the tint per prayer window, its refinement by the sun's
// altitude, and when a refresh tells its listeners.
#include "platform/backend/await_task.h"
#include "platform/preferences/preferences.h"
#include "providers/ambient_provider.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Fixes the zone to UTC, so the results do not depend on the machine's own time zone.
QDateTime utc(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

TEST(SolarAltitudeTest, FollowsTheSunAcrossPlacesAndSeasons)
{
    struct Case {
        const char* place;
        QDateTime time;
        double latitude;
        double longitude;
        double expected; // degrees, from published solar tables
        double tolerance;
    };
    // Noon altitude is about 90 minus latitude plus the sun's declination: for London in June, 90
    // - 51.5 + 23.4 = 61.9. Mecca's time follows from its longitude: 39.83 degrees at 4 minutes
    // each is about 159 minutes before 12:00 UTC, close to 9:21, and the sun runs about 3 minutes
    // early in late May.
    const Case cases[] = {
        { "equator at the March equinox, noon", utc(2025, 3, 21, 12), 0, 0, 88.2, 1.0 },
        { "equator at the March equinox, midnight", utc(2025, 3, 21, 0), 0, 0, -88.2, 1.0 },
        { "London at the June solstice, noon", utc(2025, 6, 21, 12), 51.5, 0, 61.9, 1.0 },
        { "Mecca at its local noon", utc(2025, 5, 28, 9, 18), 21.42, 39.83, 89.5, 1.0 },
        { "Colombo at sunrise", utc(2025, 1, 1, 0, 50), 6.93, 79.85, 0.0, 1.5 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(solarAltitudeDegrees(c.time, c.latitude, c.longitude), c.expected, c.tolerance) << c.place;
    // The zone of the instant does not matter, only the instant.
    const QDateTime colombo = utc(2025, 1, 1, 6).toTimeZone(QTimeZone("Asia/Colombo"));
    // 6:00 UTC is 11:30 in Colombo, so using the local clock reading as if it were UTC would move
    // the sun by five and a half hours.
    EXPECT_DOUBLE_EQ(solarAltitudeDegrees(colombo, 6.93, 79.85), solarAltitudeDegrees(utc(2025, 1, 1, 6), 6.93, 79.85));
    // Days count from 1. 21 March 2025 is 31 + 28 + 21 = 80, and the last day of the leap year
    // 2024 is 366.
    EXPECT_EQ(_dayOfYear(utc(2025, 1, 1, 0)), 1);
    EXPECT_EQ(_dayOfYear(utc(2024, 12, 31, 23, 59)), 366);
    EXPECT_EQ(_dayOfYear(utc(2025, 3, 21, 12)), 80);
}

TEST(MoodTintTest, PrayerRowsAndSunRefinement)
{
    // Without coordinates there is no sun to refine by, so the table row comes back exactly as it
    // is stored.
    const auto isha = AmbientProvider::_computeTint(utc(2025, 3, 21, 22), std::nullopt, QStringLiteral("Isha"));
    EXPECT_EQ(isha, (MoodTint { -12, -0.03, -0.06, 0xFF0D47A1, 0.09, "isha" }));
    // A missing name, a name without a row and a name in the wrong case all fall back to neutral,
    // so the look-up is case-sensitive.
    for (const auto& name : { std::optional<QString>(), std::optional<QString>("Sunrise"), std::optional<QString>("fajr") })
        EXPECT_EQ(AmbientProvider::_prayerBasedTint(name), MoodTint::neutral());

    // Sun overhead: k clamps to 1.
    const auto dhuhr = AmbientProvider::_computeTint(utc(2025, 3, 21, 12), std::make_pair(0.0, 0.0), QStringLiteral("Dhuhr"));
    EXPECT_NEAR(dhuhr.saturationDelta, 0.035, 1e-12);
    EXPECT_NEAR(dhuhr.lightnessDelta, 0.05, 1e-12);
    EXPECT_EQ(dhuhr.name, "dhuhr");
    // The sun changes saturation and lightness but leaves the row's hue shift alone.
    EXPECT_EQ(dhuhr.hueShift, 4);
    // Sun 60 degrees below the horizon: k clamps to -1.
    const auto maghrib = AmbientProvider::_refineWithSunAltitude(AmbientProvider::_prayerBasedTint("Maghrib"), -60);
    EXPECT_NEAR(maghrib.lightnessDelta, -0.04, 1e-12);
    EXPECT_NEAR(maghrib.saturationDelta, 0.045, 1e-12);
    // The deltas never leave [-0.1, 0.1].
    MoodTint extreme = MoodTint::neutral();
    extreme.saturationDelta = 0.095;
    extreme.lightnessDelta = -0.095;
    // Starts at 0.095, close enough to the limit that the sun's share would carry it past 0.1. The
    // next line does the same for lightness at the lower end.
    EXPECT_DOUBLE_EQ(AmbientProvider::_refineWithSunAltitude(extreme, 45).saturationDelta, 0.1);
    EXPECT_DOUBLE_EQ(AmbientProvider::_refineWithSunAltitude(extreme, -45).lightnessDelta, -0.1);
}

class AmbientProviderTest : public testing::Test {
protected:
    // Members are constructed before this body runs, so the address already refers to an open
    // store. The destructor clears the pointer before that store is destroyed.
    AmbientProviderTest() { Preferences::setInstanceForTesting(&_preferences); }
    ~AmbientProviderTest() override { Preferences::setInstanceForTesting(nullptr); }

    void storeCity(double latitude, double longitude)
    {
        _preferences.setString("user_city", "Colombo");
        _preferences.setString("user_country", "Sri Lanka");
        // The coordinate keys contain both city and country, so they are found only if the two
        // names stored above match them exactly.
        _preferences.setDouble("city_lat_Colombo_Sri Lanka", latitude);
        _preferences.setDouble("city_lng_Colombo_Sri Lanka", longitude);
    }

    std::unique_ptr<AmbientProvider> makeProvider()
    {
        // The lambda reads _prayer at each look-up, so a test changes the current prayer just by
        // assigning to it. The counter shows how often the provider asked.
        auto provider = std::make_unique<AmbientProvider>([this]() -> QCoro::Task<std::optional<QString>> {
            ++_prayerLookups;
            // A copy: QCoro 0.8 moves from a non-const lvalue handed to co_return.
            co_return std::optional<QString>(_prayer);
        });
        QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++_notifications; });
        return provider;
    }

    TempDir _dir;
    // Must stay below _dir, which supplies the path during construction and has to outlive the
    // open file.
    Preferences _preferences { _dir.file(QStringLiteral("preferences.sqlite")) };
    // 6:30 UTC is close to solar noon in Colombo: 79.85 degrees east is about 5 hours 19 minutes
    // ahead, which gives 11:49.
    FakeClock _clock { utc(2025, 3, 21, 6, 30) };
    std::optional<QString> _prayer;
    int _prayerLookups = 0;
    int _notifications = 0;
};

TEST_F(AmbientProviderTest, ReadsCoordinatesOnlyWhenThePlaceAndBothValuesAreStored)
{
    auto provider = makeProvider();
    EXPECT_FALSE(awaitTask(provider->_readCoords()).has_value());
    storeCity(6.93, 79.85);
    EXPECT_EQ(awaitTask(provider->_readCoords()), std::make_optional(std::make_pair(6.93, 79.85)));
    // City, country and latitude are still stored, so one missing coordinate is enough to get no
    // position at all.
    _preferences.remove("city_lng_Colombo_Sri Lanka");
    EXPECT_FALSE(awaitTask(provider->_readCoords()).has_value());
}

TEST_F(AmbientProviderTest, NotifiesOnlyWhenThePrayerWindowChanges)
{
    storeCity(6.93, 79.85);
    auto provider = makeProvider();
    EXPECT_EQ(provider->tint(), MoodTint::neutral());

    _prayer = QStringLiteral("Dhuhr");
    awaitTask(provider->refresh());
    EXPECT_EQ(_notifications, 1);
    const MoodTint first = provider->tint();
    EXPECT_EQ(first.name, "dhuhr");

    // The sun moves, the window stays: the stored tint stays as it was.
    _clock.advanceSeconds(5 * 3600);
    // Guards the check that follows. Five hours later it is about 16:49 by the sun, and a fresh
    // tint must really differ, or an unchanged stored tint would prove nothing.
    ASSERT_NE(AmbientProvider::_computeTint(AppClock::now(), std::make_pair(6.93, 79.85), _prayer), first);
    awaitTask(provider->refresh());
    EXPECT_EQ(_notifications, 1);
    EXPECT_EQ(provider->tint(), first);

    _prayer = QStringLiteral("Asr");
    awaitTask(provider->refresh());
    EXPECT_EQ(_notifications, 2);
    EXPECT_EQ(provider->tint().name, "asr");

    _prayer.reset();
    awaitTask(provider->refresh());
    EXPECT_EQ(_notifications, 3);
    // The neutral row, still shaded by the sun over the stored city.
    EXPECT_EQ(provider->tint().name, "neutral");
    EXPECT_EQ(provider->tint().overlayOpacity, 0);
    // The sun is still above the horizon at this hour, so it lightens even the neutral row.
    EXPECT_GT(provider->tint().lightnessDelta, 0);
}

TEST_F(AmbientProviderTest, AutoRefreshRunsEveryFiveMinutesUntilDisposed)
{
    auto provider = makeProvider();
    provider->startAutoRefresh();
    provider->startAutoRefresh(); // a restart does not add a second timer
    // One second short of the interval. No look-up yet also shows that starting does not refresh
    // at once.
    _clock.advanceSeconds(299);
    EXPECT_EQ(_prayerLookups, 0);
    _prayer = QStringLiteral("Fajr");
    _clock.advanceSeconds(1);
    // Exactly one look-up at 300 seconds; a second timer left over from the repeated start would
    // have made it two.
    EXPECT_EQ(_prayerLookups, 1);
    EXPECT_EQ(provider->tint().name, "fajr");
    // Covers the ticks at 600 and 900 seconds, which bring the count from 1 to 3.
    _clock.advanceSeconds(600);
    EXPECT_EQ(_prayerLookups, 3);

    provider->dispose();
    _prayer = QStringLiteral("Isha");
    // Long enough for three more ticks, so an unchanged count shows that dispose() stopped the
    // timer.
    _clock.advanceSeconds(900);
    EXPECT_EQ(_prayerLookups, 3);
    // A direct refresh after dispose() must also leave the tint alone, although the prayer is now
    // Isha.
    awaitTask(provider->refresh());
    EXPECT_EQ(provider->tint().name, "fajr");
    // The single notification came from the change from neutral to Fajr; the two later ticks found
    // the same window and stayed silent.
    EXPECT_EQ(_notifications, 1);
}

} // namespace

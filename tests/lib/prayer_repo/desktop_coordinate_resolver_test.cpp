#include "data/services/desktop_coordinate_resolver.h"

#include "engine/asset_bundle.h"
#include "platform/backend/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A loader over the small fixture catalogue that counts its reads.
struct FixtureCatalogue {
    int loads = 0;
    QString cities = TestEnv::fixtureText(QStringLiteral("prayer_repo/cities.json"));
    QString countries = TestEnv::fixtureText(QStringLiteral("prayer_repo/countries.json"));

    DesktopCoordinateResolver resolver()
    {
        return DesktopCoordinateResolver([this](const QString& key) {
            ++loads;
            if (key == DesktopCoordinateResolver::citiesAsset)
                return cities;
            if (key == DesktopCoordinateResolver::countriesAsset)
                return countries;
            throw std::runtime_error("unexpected asset");
        });
    }

    std::optional<CityCoordinates> find(const QString& city, const QString& country, const QString& iso = {}) const
    {
        return DesktopCoordinateResolver::_findCity({cities, countries, city, country, iso});
    }
    std::optional<ResolvedDesktopPlace> nearest(double latitude, double longitude) const
    {
        return DesktopCoordinateResolver::_nearestOfflineCity({cities, countries, latitude, longitude});
    }
};

TEST(CoordinateNormalizeTest, FoldsAccentsAndKeepsOnlyLettersAndDigits)
{
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {"São Paulo", "saopaulo"},
        {"Sao Paulo", "saopaulo"},
        {"Zürich", "zurich"},
        {"Saint-Étienne", "saintetienne"},
        {"Saint Etienne", "saintetienne"},
        {"İstanbul", "istanbul"},
        {"ISTANBUL", "istanbul"},
        {"Kırıkkale", "kirikkale"},
        {"Şanlıurfa", "sanliurfa"},
        {"Łódź", "od"},        // ł and ź are outside the folding table
        {"Straße", "strae"},   // so is ß
        {"N'Djamena 2", "ndjamena2"},
        {"ÀÁÂÃÄÅĀ çćč ÈÉÊËĒ ÌÍÎÏĪ ÑŃ ÒÓÔÕÖØŌ Š ÙÚÛÜŪ ÝŸ Ž Ğ", "aaaaaaaccceeeeeiiiiinnooooooosuuuuuyyzg"},
        {"東京", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopCoordinateResolver::_normalize(c.input), c.expected) << c.input.toStdString();
}

TEST(CoordinateFindCityTest, ExactMatchesWinAndPartialMatchesPreferTheShortestName)
{
    FixtureCatalogue catalogue;
    const struct {
        const char* city;
        const char* country;
        std::optional<CityCoordinates> expected;
    } cases[] = {
        // An exact match later in the list beats the earlier partial "Lakeside Heights".
        {"Lakeside", "Narnia", CityCoordinates{5.5, 5.25}},
        {"LAKESIDE", "narnia", CityCoordinates{5.5, 5.25}},
        // Partial matches: the shortest normalised name, the earlier of two equally short.
        {"Harbour", "Narnia", CityCoordinates{3.0, 3.0}},
        // The catalogue name may sit inside the asked name, too.
        {"Greater Millbrook", "Narnia", CityCoordinates{9.0, 9.0}},
        // Only cities of the country count: the XC "Harbourview" is skipped.
        {"Harbourview", "Narnia", CityCoordinates{3.0, 3.0}},
        {"Harbourview", "Cote Narnienne", CityCoordinates{-10.0, -10.0}},
        // Escaped catalogue text is decoded before comparing.
        {"Zurichsee Ufer", "Narnia", CityCoordinates{11.0, 11.0}},
        // Coordinates that are missing, not text or not numbers put the entry out of reach.
        {"Ghost", "Narnia", std::nullopt},
        {"Phantom", "Narnia", std::nullopt},
        {"Numeric", "Narnia", std::nullopt},
        {"Atlantis", "Narnia", std::nullopt},
        {"!!!", "Narnia", std::nullopt},
        {"Lakeside", "Nowhere", std::nullopt},
        // A catalogue country without a code names no cities.
        {"Lakeside", "Nameless", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = catalogue.find(c.city, c.country);
        EXPECT_EQ(found, c.expected) << c.city << " / " << c.country;
    }
}

TEST(CoordinateFindCityTest, AGivenCodeSkipsTheCountryList)
{
    FixtureCatalogue catalogue;
    EXPECT_EQ(catalogue.find("Lakeside", "Whatever the name", "XN"), (CityCoordinates{5.5, 5.25}));
    EXPECT_EQ(catalogue.find("Lakeside", "Narnia", "XC"), std::nullopt);
}

TEST(CoordinateFindCityTest, MalformedCatalogueTextFails)
{
    FixtureCatalogue catalogue;
    for (const char* broken : {R"([{"name":"B","countryCode":"XN","latitude":"1","longitude":"2"})",
                               R"({"name":"A"})", R"([{"name":"A\q"}])", R"([{"name":"A"}] trailing)", ""}) {
        catalogue.cities = QString::fromUtf8(broken);
        EXPECT_THROW(catalogue.find("A", "Narnia"), std::exception) << broken;
    }
    catalogue.cities = QStringLiteral(" [ ] ");
    EXPECT_EQ(catalogue.find("A", "Narnia"), std::nullopt);
}

TEST(CoordinateNearestTest, PicksTheNearestCatalogueCity)
{
    FixtureCatalogue catalogue;
    const struct {
        double latitude;
        double longitude;
        std::optional<ResolvedDesktopPlace> expected;
    } cases[] = {
        {51.5, -0.1, ResolvedDesktopPlace{"London", "United Kingdom", "GB"}},
        {3.1, 3.1, ResolvedDesktopPlace{"Harbourview", "Narnia", "XN"}},
        // Two cities at exactly the same distance: the earlier one wins.
        {-40.0, 0.0, ResolvedDesktopPlace{"East Gate", "Narnia", "XN"}},
        // The nearest city has no country code, or a code the country list lacks.
        {-60.0, 100.0, std::nullopt},
        {60.0, -120.0, std::nullopt},
        // A country entry with nested values is still read.
        {-60.0, -120.0, ResolvedDesktopPlace{"Far Away", "Border Land", "XB"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogue.nearest(c.latitude, c.longitude), c.expected) << c.latitude << "," << c.longitude;
}

TEST(CoordinateResolverTest, ResolveTurnsSriLankaPointsIntoDistrictsAndRefusesOffGlobePoints)
{
    FixtureCatalogue catalogue;
    DesktopCoordinateResolver resolver = catalogue.resolver();

    // Near Jaffna the nearest catalogue city is Colombo, but the district follows the point.
    EXPECT_EQ(awaitTask(resolver.resolve(9.67, 80.03)), (ResolvedDesktopPlace{"Nallur", "Sri Lanka", "LK"}));
    EXPECT_EQ(awaitTask(resolver.resolve(6.9271, 79.8612)),
              (ResolvedDesktopPlace{"Colombo District", "Sri Lanka", "LK"}));
    EXPECT_EQ(awaitTask(resolver.resolve(-33.4, -70.6)), (ResolvedDesktopPlace{"Santiago", "Chile", "CL"}));

    const int loadsBefore = catalogue.loads;
    for (const auto& [latitude, longitude] : {std::pair{95.0, 0.0}, {-90.5, 0.0}, {0.0, 180.5}, {0.0, -181.0}})
        EXPECT_EQ(awaitTask(resolver.resolve(latitude, longitude)), std::nullopt) << latitude << "," << longitude;
    EXPECT_EQ(catalogue.loads, loadsBefore);
    // The bounds themselves are on the globe.
    awaitTask(resolver.resolve(90.0, 180.0));
    awaitTask(resolver.resolve(-90.0, -180.0));
    EXPECT_EQ(catalogue.loads, loadsBefore + 4);
}

TEST(CoordinateResolverTest, CoordinatesForUsesTheBuiltInCountryListFirst)
{
    FixtureCatalogue catalogue;
    // The fixture's country list has no "United States"; the built-in list knows it.
    catalogue.cities.replace(QStringLiteral("\"Lonely\",\"countryCode\":\"QQ\""),
                             QStringLiteral("\"Lonely\",\"countryCode\":\"US\""));
    DesktopCoordinateResolver resolver = catalogue.resolver();
    EXPECT_EQ(DesktopCoordinateResolver::builtInCountryCode(QStringLiteral("United States")), QStringLiteral("US"));
    EXPECT_EQ(DesktopCoordinateResolver::builtInCountryCode(QStringLiteral("Narnia")), QString());
    EXPECT_EQ(awaitTask(resolver.coordinatesFor("Lonely", "United States")), (CityCoordinates{60.0, -120.0}));
    EXPECT_EQ(awaitTask(resolver.coordinatesFor("Lakeside", "Narnia")), (CityCoordinates{5.5, 5.25}));
    EXPECT_EQ(awaitTask(resolver.coordinatesFor("Atlantis", "Narnia")), std::nullopt);
}

TEST(CoordinateResolverTest, LoaderAndWorkerFailuresReachTheCaller)
{
    DesktopCoordinateResolver missing([](const QString&) -> QString { throw std::runtime_error("no asset"); });
    EXPECT_THROW(awaitTask(missing.coordinatesFor("London", "United Kingdom")), std::runtime_error);
    EXPECT_THROW(awaitTask(missing.resolve(1.0, 1.0)), std::runtime_error);

    DesktopCoordinateResolver garbled([](const QString&) { return QStringLiteral("{]"); });
    EXPECT_THROW(awaitTask(garbled.resolve(1.0, 1.0)), std::exception);
}

// The shipped catalogue, through the app's asset bundle.
TEST(CoordinateResolverTest, TheShippedCatalogueAnswersAccentedAndPlainSpellingsAlike)
{
    DesktopCoordinateResolver resolver;
    const auto accented = awaitTask(resolver.coordinatesFor("São Paulo", "Brazil"));
    ASSERT_TRUE(accented);
    EXPECT_NEAR(accented->latitude, -23.5475, 1e-6);
    EXPECT_NEAR(accented->longitude, -46.63611, 1e-6);
    EXPECT_EQ(awaitTask(resolver.coordinatesFor("Sao Paulo", "Brazil")), accented);
    const auto zurich = awaitTask(resolver.coordinatesFor("Zurich", "Switzerland"));
    EXPECT_NE(zurich, std::nullopt);
    EXPECT_EQ(awaitTask(resolver.coordinatesFor("Zürich", "Switzerland")), zurich);
    // The same name in another country is another place.
    const auto london = awaitTask(resolver.coordinatesFor("London", "United Kingdom"));
    ASSERT_TRUE(london);
    EXPECT_NEAR(london->latitude, 51.50853, 1e-6);

    EXPECT_EQ(awaitTask(resolver.resolve(51.5074, -0.1278)), (ResolvedDesktopPlace{"London", "United Kingdom", "GB"}));
    EXPECT_EQ(awaitTask(resolver.resolve(6.9271, 79.8612)),
              (ResolvedDesktopPlace{"Colombo District", "Sri Lanka", "LK"}));
}

// The city list is tens of megabytes as text: the app's resolver lets it go after
// each look-up instead of keeping it for the rest of the run.
TEST(AppCoordinateResolverTest, TheCityListIsNotKeptAfterALookUp)
{
    QTemporaryDir assets;
    ASSERT_TRUE(assets.isValid());
    QDir(assets.path()).mkpath(QStringLiteral("catalogue"));
    const auto write = [&](const char* name, const QString& text) {
        QFile file(assets.filePath(QStringLiteral("catalogue/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    };
    write("countries.json", TestEnv::fixtureText(QStringLiteral("prayer_repo/countries.json")));
    write("cities.json", QStringLiteral(R"([{"name":"Lakeside","countryCode":"XN","latitude":"1.5","longitude":"2.5"}])"));
    AssetBundle::setRootDirectory(assets.path());
    DesktopCoordinateResolver resolver;
    EXPECT_EQ(awaitTask(resolver.coordinatesFor("Lakeside", "Narnia")), (CityCoordinates{1.5, 2.5}));
    // A second look-up reads the list again: nothing of the first one was held.
    write("cities.json", QStringLiteral(R"([{"name":"Lakeside","countryCode":"XN","latitude":"7.5","longitude":"8.5"}])"));
    EXPECT_EQ(awaitTask(resolver.coordinatesFor("Lakeside", "Narnia")), (CityCoordinates{7.5, 8.5}));
    AssetBundle::setRootDirectory({});
}

} // namespace

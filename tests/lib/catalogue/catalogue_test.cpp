// The offline catalogue under assets/catalogue must keep the shapes the
// coordinate look-ups and the city selection read, and the places they rely on.
#include "platform/paths/app_paths.h"

#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using nlohmann::json;

// A file that cannot be opened gives a null value and broken JSON gives a discarded one. Neither
// is an array, so the is_array() checks in the tests catch both.
json loadCatalogue(const char* file)
{
    QFile f(AppPaths::assets() + QStringLiteral("/catalogue/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return json();
    const QByteArray bytes = f.readAll();
    return json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

// The key has to be looked for first, because operator[] on a const object must not be given a
// missing key.
bool isText(const json& record, const char* key) { return record.contains(key) && record[key].is_string(); }

// Coordinates are decimal text; the readers parse them as numbers.
bool parsesAsDegrees(const std::string& text, double limit)
{
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use: "6.9N" gives 6.9 with 3 of 4 characters
        // read and is refused. It also accepts "inf" and "nan", hence the finite check.
        return used == text.size() && std::isfinite(value) && std::fabs(value) <= limit;
    } catch (...) {
        return false;
    }
}

class CatalogueTest : public testing::Test {
protected:
    // The files are parsed once for the whole suite, as the city list alone has over 100,000
    // records. The tests only read these shared values.
    static void SetUpTestSuite()
    {
        countries = loadCatalogue("countries.json");
        states = loadCatalogue("states.json");
        cities = loadCatalogue("cities.json");
    }
    static void TearDownTestSuite()
    {
        countries = json();
        states = json();
        cities = json();
    }
    static inline json countries;
    static inline json states;
    static inline json cities;
};

TEST_F(CatalogueTest, CountriesHaveUniqueNamesAndCodes)
{
    ASSERT_TRUE(countries.is_array());
    ASSERT_GT(countries.size(), 200u);
    std::set<std::string> codes;
    for (const json& c : countries) {
        // Stops the test here, since get<std::string>() below would throw on a field that is
        // missing or not text.
        ASSERT_TRUE(isText(c, "name") && isText(c, "isoCode")) << c.dump();
        EXPECT_FALSE(c["name"].get<std::string>().empty()) << c.dump();
        EXPECT_EQ(c["isoCode"].get<std::string>().size(), 2u) << c.dump();
        // insert() reports false when the code is already in the set, which is how a duplicate
        // shows up.
        EXPECT_TRUE(codes.insert(c["isoCode"].get<std::string>()).second) << "duplicate " << c.dump();
    }
}

TEST_F(CatalogueTest, StatesBelongToKnownCountries)
{
    ASSERT_TRUE(states.is_array());
    std::set<std::string> codes;
    for (const json& c : countries)
        codes.insert(c["isoCode"].get<std::string>());
    for (const json& s : states) {
        ASSERT_TRUE(isText(s, "name") && isText(s, "countryCode") && isText(s, "isoCode")) << s.dump();
        EXPECT_TRUE(codes.count(s["countryCode"].get<std::string>())) << s.dump();
    }
}

TEST_F(CatalogueTest, CitiesHaveParsableCoordinatesAndKnownStates)
{
    ASSERT_TRUE(cities.is_array());
    ASSERT_GT(cities.size(), 100000u);
    // A state code only means something together with its country, so the pair is the key.
    std::set<std::pair<std::string, std::string>> stateKeys;
    for (const json& s : states)
        stateKeys.emplace(s["countryCode"].get<std::string>(), s["isoCode"].get<std::string>());
    int failures = 0;
    for (const json& c : cities) {
        // The order matters: the text checks come first, so the later get() calls run only on
        // fields known to be strings.
        const bool ok = isText(c, "name") && isText(c, "countryCode") && isText(c, "stateCode")
            && isText(c, "latitude") && isText(c, "longitude")
            && parsesAsDegrees(c["latitude"].get<std::string>(), 90)
            && parsesAsDegrees(c["longitude"].get<std::string>(), 180)
            && stateKeys.count({ c["countryCode"].get<std::string>(), c["stateCode"].get<std::string>() });
        // Every bad record is counted but only the first five are printed. With 8 bad cities there
        // are 5 messages, and the final check reports 8.
        if (!ok && ++failures <= 5)
            ADD_FAILURE() << "bad city record " << c.dump();
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(CatalogueTest, KnownPlacesArePresent)
{
    std::map<std::string, std::string> countryNames;
    for (const json& c : countries)
        countryNames[c["isoCode"].get<std::string>()] = c["name"].get<std::string>();
    // A code missing from the map yields an empty name through operator[], so the comparison fails
    // instead of throwing.
    EXPECT_EQ(countryNames["LK"], "Sri Lanka");
    EXPECT_EQ(countryNames["SA"], "Saudi Arabia");
    EXPECT_EQ(countryNames["GB"], "United Kingdom");

    struct Place {
        const char* name;
        const char* countryCode;
        double latitude;
        double longitude;
    };
    // Accented names stay as written so that the look-ups' folding has something to fold.
    const Place places[] = {
        { "Colombo", "LK", 6.935, 79.849 },
        { "Kandy", "LK", 7.291, 80.634 },
        { "Mecca", "SA", 21.427, 39.826 },
        { "London", "GB", 51.509, -0.126 },
        { "São Paulo", "BR", -23.548, -46.636 },
        { "Zürich", "CH", 47.367, 8.55 },
        { "Saint-Étienne", "FR", 45.434, 4.39 },
    };
    for (const Place& place : places) {
        bool found = false;
        for (const json& c : cities) {
            if (c["name"] != place.name || c["countryCode"] != place.countryCode)
                continue;
            found = true;
            // 0.01 degrees of latitude is a little over one kilometre, enough for coordinates
            // rounded to three decimals.
            EXPECT_NEAR(std::stod(c["latitude"].get<std::string>()), place.latitude, 0.01) << place.name;
            EXPECT_NEAR(std::stod(c["longitude"].get<std::string>()), place.longitude, 0.01) << place.name;
            // Only the first city with this name and country is compared; later namesakes are
            // ignored.
            break;
        }
        EXPECT_TRUE(found) << place.name << ", " << place.countryCode;
    }
}

} // namespace

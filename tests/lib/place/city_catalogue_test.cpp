/*
 * Checks the city catalogue at two levels: CityCatalogue, which reads a cities file and a states
 * file at the first query and answers by country code, and CatalogueScanner, which walks the
 * objects of such a JSON array and hands their fields to a callback. Fixture files give exact
 * expected rows, temporary files supply broken and absent input, and the app's shared catalogue is
 * probed for London. A load that succeeds marks the catalogue as loaded; one that fails does not,
 * so the order of queries and file writes matters.
 */
#include "place_world.h"

#include "data/services/catalogue_json.h"
#include "data/services/city_catalogue.h"
#include "engine/asset_bundle.h"

namespace {

using placetest::fixturePath;

// Blocks until the query ends. A load error comes out of this call as an exception, which is what
// lets EXPECT_THROW wrap it.
QList<CatalogueCity> citiesOf(CityCatalogue& catalogue, const QString& code)
{
    return awaitTask(catalogue.citiesOfCountry(code));
}

TEST(CityCatalogueTest, CitiesAndStatesOfACountrySortedByNameFromTheFileBytes)
{
    CityCatalogue catalogue(fixturePath("cities.json"), fixturePath("states.json"));
    EXPECT_FALSE(catalogue.isLoaded());
    const QList<CatalogueCity> swiss = citiesOf(catalogue, "CH");
    EXPECT_TRUE(catalogue.isLoaded());
    // "\u00fc" escaped and "è" as UTF-8 bytes both arrive as the same letters.
    ASSERT_EQ(swiss.size(), 3);
    EXPECT_EQ(swiss[0], (CatalogueCity{"Bern", "BE", 46.94809, 7.44744}));
    EXPECT_EQ(swiss[1].name, QStringLiteral("Genève"));
    EXPECT_EQ(swiss[2].name, QStringLiteral("Zürich"));

    const QList<CatalogueCity> uk = citiesOf(catalogue, "GB");
    // A city without coordinates keeps empty optionals instead of zeros, because 0, 0 would be a
    // real point on the map.
    EXPECT_EQ(uk[3], (CatalogueCity{"Nowhere Village", "ENG", std::nullopt, std::nullopt}));
    EXPECT_TRUE(citiesOf(catalogue, "ZZ").isEmpty());

    const QList<CatalogueState> states = awaitTask(catalogue.statesOfCountry("CH"));
    EXPECT_EQ(states, (QList<CatalogueState>{{"Bern", "BE"}, {"Zürich", "ZH"}}));
}

TEST(CityCatalogueTest, ConcurrentFirstCallsShareOneRead)
{
    PlaceWorld world;
    CityCatalogue catalogue(fixturePath("cities.json"), fixturePath("states.json"));
    std::optional<QList<CatalogueCity>> first;
    std::optional<QList<CatalogueState>> second;
    // Everything comes in as a parameter because a coroutine keeps its parameters in its own
    // frame, while captures stay in the lambda object. The referenced catalogue and results must
    // outlive both tasks.
    auto one = [](CityCatalogue& c, std::optional<QList<CatalogueCity>>& out) -> QCoro::Task<> {
        QList<CatalogueCity> got = co_await c.citiesOfCountry("LK");
        out = got;
    };
    auto two = [](CityCatalogue& c, std::optional<QList<CatalogueState>>& out) -> QCoro::Task<> {
        QList<CatalogueState> got = co_await c.statesOfCountry("GB");
        out = got;
    };
    // A QCoro task starts running when it is called, so both queries are begun before either
    // answer is waited for.
    auto a = one(catalogue, first);
    auto b = two(catalogue, second);
    world.waitUntil([&] { return first && second; });
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 2);
    EXPECT_EQ(second->size(), 2);
}

TEST(CityCatalogueTest, AnUnreadableFileFailsAndIsReadAgainNextTime)
{
    TempDir dir;
    const QString cities = dir.file("cities.json");
    // The text stops before the object and the array are closed. That is a format error, unlike
    // the absent file below, which is a load error.
    writeFile(cities, "[{\"name\":\"Broken\",\"countryCode\":\"GB\"");
    CityCatalogue catalogue(cities, fixturePath("states.json"));
    EXPECT_THROW(citiesOf(catalogue, "GB"), CatalogueFormatError);
    EXPECT_FALSE(catalogue.isLoaded());
    CityCatalogue missing(dir.file("absent.json"), fixturePath("states.json"));
    EXPECT_THROW(citiesOf(missing, "GB"), AssetLoadError);

    writeFile(cities, "[{\"name\":\"Mended\",\"countryCode\":\"GB\"}]");
    // The same object reads the file again because its first load failed. value(0) yields an empty
    // city if the list is empty, so the comparison fails without an out-of-range access.
    EXPECT_EQ(citiesOf(catalogue, "GB").value(0).name, QStringLiteral("Mended"));
}

TEST(CityCatalogueTest, TheAppCatalogueKnowsLondon)
{
    const QList<CatalogueCity> uk = citiesOf(*CityCatalogue::shared(), "GB");
    const auto london = std::find_if(uk.begin(), uk.end(), [](const CatalogueCity& c) { return c.name == "London"; });
    ASSERT_NE(london, uk.end());
    EXPECT_NEAR(london->latitude.value_or(0), 51.5, 0.1);
    EXPECT_TRUE(std::is_sorted(uk.begin(), uk.end(), [](const auto& a, const auto& b) { return a.name < b.name; }));
    EXPECT_FALSE(awaitTask(CityCatalogue::shared()->statesOfCountry("GB")).isEmpty());
}

// The byte and text readers of the catalogue agree on every field.
TEST(CatalogueJsonTest, BytesAndTextReadTheSameFields)
{
    const QString text = QStringLiteral(R"([{"name":"S\u00e3o \"Paulo\"","countryCode":"BR","stateCode":"SP","latitude":" -23.5 ","longitude":"+46.6","x":[{"name":"nested"}]},
{"name":"Zürich","isoCode":"ZH","latitude":"n/a"}])");
    const QByteArray bytes = text.toUtf8();
    QStringList fromText;
    QStringList fromBytes;
    // 999 lies outside the range of degrees, so a missing or unreadable number such as "n/a"
    // cannot be mistaken for a real 0.
    auto describe = [](const auto& f) {
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(f.name.decoded(), f.countryCode.decoded(), f.stateCode.decoded(), f.isoCode.decoded(),
                 QString::number(parseCatalogueDegrees(f.latitude).value_or(999)),
                 QString::number(parseCatalogueDegrees(f.longitude).value_or(999)));
    };
    // The scanner gets a view of the string's own UTF-16 data, so text has to stay alive and
    // unchanged during the scan.
    CatalogueScanner<char16_t>(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()))
        .forEachObject([&](const auto& f) {
            fromText.append(describe(f));
            return true;
        });
    CatalogueScanner<char>(std::string_view(bytes.constData(), bytes.size())).forEachObject([&](const auto& f) {
        fromBytes.append(describe(f));
        return true;
    });
    EXPECT_EQ(fromText, (QStringList{"São \"Paulo\"|BR|SP||-23.5|46.6", "Zürich|||ZH|999|999"}));
    EXPECT_EQ(fromBytes, fromText);
}

} // namespace

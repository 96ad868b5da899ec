/*
 * Follows the city picker from the choice of a country to the stored place, both as a dialog and
 * as an onboarding page. The fixture opens the screen, types into its delayed search field by
 * moving a test clock, and waits on isLoading() and isSaving(), so a typical test runs country,
 * cities, filter, pick, save. Sri Lankan districts lead to a zone request answered by the world's
 * test server; cities elsewhere come from the catalogue, bring coordinates and go on to the
 * calculation method screen. Preferences hold the outcome and are compared after the save. The
 * last tests check the suggestion conversion and the zone request without a screen.
 */
#include "place_world.h"

#include "data/repositories/chosen_place.h"
#include "screens/calculation_method_selection_screen.h"
#include "screens/city_selection_screen.h"

#include <QLineEdit>
#include <QTest>

#include <optional>

namespace {

using placetest::PlaceWorld;
using placetest::settle;

// A country of 250 cities: 130 "Harbour …", 117 "Field …" and three Reykjavíks.
void writeLargeCountry(const QString& cities, const QString& states)
{
    QByteArray json = "[\n";
    auto add = [&json](const QString& name) {
        // The name is pasted in as it stands, so it must not contain characters that JSON would
        // need escaped.
        json += QStringLiteral("{\"name\":\"%1\",\"countryCode\":\"IS\",\"stateCode\":\"1\",\"latitude\":\"64.1\","
                               "\"longitude\":\"-21.9\"},\n")
                    .arg(name)
                    .toUtf8();
    };
    // Three digits with leading zeros, such as "Harbour 007", make the order by name the same as
    // the order by number.
    for (int i = 0; i < 130; ++i)
        add(QStringLiteral("Harbour %1").arg(i, 3, 10, QLatin1Char('0')));
    for (int i = 0; i < 117; ++i)
        add(QStringLiteral("Field %1").arg(i, 3, 10, QLatin1Char('0')));
    add(QStringLiteral("Reykjavik"));
    add(QStringLiteral("Reykjavik East"));
    add(QStringLiteral("Reykjavik West"));
    // Drops the comma and line break after the last object, since JSON allows no trailing comma.
    json.chop(2);
    json += "\n]\n";
    writeFile(cities, json);
    writeFile(states, "[{\"name\":\"Capital Region\",\"countryCode\":\"IS\",\"isoCode\":\"1\"}]");
}

class CitySelectionTest : public testing::Test {
protected:
    // Does not wait for any cities: no country is chosen yet. A test that selects a catalogue
    // country calls waitForCities() next.
    CitySelectionScreen& open(bool dialog = true)
    {
        screen = new CitySelectionScreen(dialog, world.navigator);
        screen->setGeometry(0, 0, 640, 620);
        screen->show();
        settle();
        return *screen;
    }

    // Moves the test clock by exactly the quiet period, so the filter has been applied when this
    // returns and no real time is spent waiting.
    void type(const QString& text)
    {
        screen->searchField()->setText(text);
        world.clock.advanceMs(CitySelectionScreen::kDebounceMs);
        settle();
    }

    // Needed after selecting a country whose cities are not loaded yet, because the list stays
    // empty until the catalogue arrives.
    void waitForCities()
    {
        world.waitUntil([this] { return !screen->isLoading(); });
        settle();
    }

    // A pick starts a save that finishes later, so preferences are compared only after this. It
    // reads the screen, which must still exist; tests that open through showCitySelectionDialog
    // await the dialog's task instead.
    void waitForSave()
    {
        world.waitUntil([this] { return !screen->isSaving(); });
        settle();
    }

    PlaceWorld world;
    QPointer<CitySelectionScreen> screen;
};

TEST_F(CitySelectionTest, SriLankaOffersTheSortedDistrictsAndFiltersThemBySubstring)
{
    open();
    EXPECT_EQ(screen->messageText(), QStringLiteral("Choose a country to explore its cities."));
    screen->selectCountry(QStringLiteral("Sri Lanka"));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_FALSE(world.catalogue->isLoaded()); // no catalogue load for the districts
    const QStringList districts = screen->shownTitles();
    ASSERT_EQ(districts.size(), 28);
    EXPECT_EQ(districts.first(), QStringLiteral("Ampara District"));
    EXPECT_EQ(districts.at(5), QStringLiteral("Dehiaththakandiya"));
    EXPECT_EQ(districts.last(), QStringLiteral("Vavuniya District"));
    EXPECT_TRUE(std::is_sorted(districts.begin(), districts.end()));
    EXPECT_TRUE(screen->moreLine().isEmpty());
    EXPECT_EQ(screen->searchField()->placeholderText(), QStringLiteral("Search districts"));

    // Sets the text directly instead of through type(), so that the clock can stop one millisecond
    // short. All 28 rows are still there then, and the last millisecond applies the filter.
    screen->searchField()->setText(QStringLiteral("GALLE"));
    world.clock.advanceMs(CitySelectionScreen::kDebounceMs - 1);
    EXPECT_EQ(screen->shownTitles().size(), 28); // the filter waits for a quiet 300 ms
    world.clock.advanceMs(1);
    // Matching ignores case and position: "GALLE" is the start of Galle and the end of Kegalle.
    EXPECT_EQ(screen->shownTitles(), (QStringList{"Galle District", "Kegalle District"}));
    type(QStringLiteral("zzz"));
    EXPECT_EQ(screen->messageText(), QStringLiteral("No matches. Try another spelling."));
}

TEST_F(CitySelectionTest, ACountryListsItsCatalogueCitiesWithStateNames)
{
    open();
    screen->selectCountry(QStringLiteral("United Kingdom"));
    EXPECT_EQ(screen->searchField()->placeholderText(), QStringLiteral("Search cities"));
    waitForCities();
    // Sorted by name; a state code without a state gives no subtitle.
    EXPECT_EQ(screen->shownTitles(), (QStringList{"Aberdeen", "London", "Manchester", "Nowhere Village", "Reading"}));
    EXPECT_EQ(screen->shownSubtitles(), (QStringList{"Scotland", "England", "England", "England", ""}));
    type(QStringLiteral("chest"));
    EXPECT_EQ(screen->shownTitles(), QStringList{"Manchester"});
}

TEST_F(CitySelectionTest, AtMostAHundredRowsWithTheCountOfTheRest)
{
    TempDir dir;
    writeLargeCountry(dir.file("cities.json"), dir.file("states.json"));
    // Swapped in before the screen opens, so that Iceland is answered from the generated files.
    // The temporary directory must live until they have been read.
    CityCatalogue::setSharedForTesting(std::make_shared<CityCatalogue>(dir.file("cities.json"), dir.file("states.json")));
    open();
    screen->selectCountry(QStringLiteral("Iceland"));
    waitForCities();

    struct Case {
        const char* query;
        int rows;
        const char* more;
    };
    // The list is cut at 100 rows and the line counts what is left: 250 cities leave 150, and 130
    // Harbour names leave 30. Three matches leave nothing to count, so the line is empty. The
    // repeated empty query shows that the full count returns after filtering.
    const Case cases[] = {
        {"", 100, "150 more. Type a few letters to narrow the list."},
        {"reykjavik", 3, ""},
        {"HARBOUR", 100, "30 more. Type a few letters to narrow the list."},
        {"", 100, "150 more. Type a few letters to narrow the list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        type(QString::fromLatin1(c.query));
        EXPECT_EQ(screen->shownTitles().size(), c.rows);
        EXPECT_EQ(screen->moreLine(), QString::fromLatin1(c.more));
    }
}

TEST_F(CitySelectionTest, ASearchTypedWhileTheCatalogueLoadsIsAnsweredWhenItArrives)
{
    open();
    screen->selectCountry(QStringLiteral("United Kingdom"));
    // Stops the test if the catalogue is already there, since typing would then no longer happen
    // during the load.
    ASSERT_TRUE(screen->isLoading());
    // The field takes text and its quiet period passes before the catalogue is read.
    type(QStringLiteral("lon"));
    EXPECT_TRUE(screen->searchField()->isEnabled());
    waitForCities();
    // The quiet period ran out while there was nothing to filter, so the arriving list has to be
    // matched against the text in the field.
    EXPECT_EQ(screen->shownTitles(), QStringList{"London"});
}

TEST_F(CitySelectionTest, PickingAnotherCountryClearsTheSearchAndTheList)
{
    open();
    screen->selectCountry(QStringLiteral("Sri Lanka"));
    type(QStringLiteral("galle"));
    screen->selectCountry(QStringLiteral("Switzerland"));
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
    // The districts never loaded the catalogue, so Switzerland is the first country here that has
    // to wait for it.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_TRUE(screen->shownTitles().isEmpty());
    waitForCities();
    EXPECT_EQ(screen->shownTitles(), (QStringList{"Bern", "Genève", "Zürich"}));
    // Back to a country read before: its cities come at once, unfiltered.
    type(QStringLiteral("gen"));
    screen->selectCountry(QStringLiteral("United Kingdom"));
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
    // No wait is needed now that the catalogue is loaded. None of the five names contains "gen",
    // so a filter left over from Switzerland would give no rows at all.
    EXPECT_EQ(screen->shownTitles().size(), 5);
}

TEST_F(CitySelectionTest, ReturnPicksTheFirstRowAndDoesNothingWithoutRows)
{
    // Picking a district sends a zone request, so the server needs an answer even though this test
    // is not about zones.
    world.answerZones("[]", 406);
    open(false);
    screen->selectCountry(QStringLiteral("Sri Lanka"));
    type(QStringLiteral("nowhere"));
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(world.prefs().containsKey("user_city"));

    type(QStringLiteral("galle"));
    // Galle District sorts before Kegalle District, so it is the first of the two matches and the
    // one that Return picks.
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    waitForSave();
    EXPECT_EQ(world.prefs().getString("user_city"), QStringLiteral("Galle District"));
    // Written because the screen was opened as an onboarding page, with dialog false.
    EXPECT_EQ(world.prefs().getInt("onboarding_step"), 5);
}

TEST_F(CitySelectionTest, ADistrictStoresThePlaceAndItsZoneWithoutPlaceKeysAndCloses)
{
    world.answerZones(R"({"zone_id":7})");
    // Days cached for two places: the pick must drop those of the chosen district and leave the
    // other's alone.
    world.prefs().setString("Galle District_2024-05-19", "{\"fajr\":\"old\"}");
    world.prefs().setString("Colombo District_2024-05-19", "{\"fajr\":\"kept\"}");
    // Held and not awaited here, because the task completes only when the dialog closes after the
    // pick.
    auto result = showCitySelectionDialog(world.navigator);
    settle();
    screen = world.window->findChild<CitySelectionScreen*>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isDialog());
    screen->selectCountry(QStringLiteral("Sri Lanka"));
    type(QStringLiteral("galle"));
    // A click on the row picks it.
    QWidget* row = placetest::findNamed(screen, QStringLiteral("Galle District"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(awaitTask(std::move(result)));

    Preferences& prefs = world.prefs();
    EXPECT_EQ(prefs.getString("user_city"), QStringLiteral("Galle District"));
    EXPECT_EQ(prefs.getString("user_country"), QStringLiteral("Sri Lanka"));
    EXPECT_EQ(prefs.getInt("prayer_zone_id"), 7);
    // The pick brings no coordinates; the district's own point stands for it.
    EXPECT_DOUBLE_EQ(prefs.getDouble("city_lat").value_or(0), 6.0535);
    // The same latitude is kept twice: under the plain key for the current place, and under a key
    // that names the city and country.
    EXPECT_DOUBLE_EQ(prefs.getDouble("city_lat_Galle District_Sri Lanka").value_or(0), 6.0535);
    EXPECT_FALSE(prefs.containsKey("Galle District_2024-05-19"));
    EXPECT_TRUE(prefs.containsKey("Colombo District_2024-05-19"));
    ASSERT_EQ(world.zoneRequests.size(), 1);
    // "eq." is PostgREST's equality operator and belongs to the value sent, so the district name
    // follows it directly.
    EXPECT_EQ(world.zoneRequests[0].queryValue("city_name"), QStringLiteral("eq.Galle District"));
    EXPECT_EQ(world.zoneRequests[0].queryValue("select"), QStringLiteral("zone_id"));
}

TEST_F(CitySelectionTest, AZoneQueryThatFailsOrFindsNoZoneRemovesTheStoredZone)
{
    struct Case {
        const char* name;
        QByteArray body;
        int status;
    };
    // A null zone in a successful answer, a missing row and a server error must all end alike: the
    // district is saved and the old zone goes, as it belonged to the previous place.
    const Case cases[] = {
        {"null zone", R"({"zone_id":null})", 200},
        {"no row", R"({"code":"PGRST116","message":"no rows"})", 406},
        {"server error", R"({"message":"down"})", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's answer, so that each round is served only by its own.
        world.server.clearRoutes();
        world.answerZones(c.body, c.status);
        // Set again in each round, because the round before has removed it.
        world.prefs().setInt("prayer_zone_id", 3);
        open(true);
        screen->selectCountry(QStringLiteral("Sri Lanka"));
        screen->_pickDesktop(0);
        waitForSave();
        EXPECT_EQ(world.prefs().getString("user_city"), QStringLiteral("Ampara District"));
        EXPECT_FALSE(world.prefs().containsKey("prayer_zone_id"));
        // The QPointer does not own the screen, so it is deleted by hand before the next round
        // opens another.
        delete screen;
    }
}

TEST_F(CitySelectionTest, ACityOutsideSriLankaStoresItsCoordinatesAndAsksForTheMethod)
{
    world.prefs().setInt("prayer_zone_id", 4); // left by an earlier Sri Lanka choice
    world.prefs().setString("London_2024-05-19", "{}");
    auto result = showCitySelectionDialog(world.navigator);
    settle();
    screen = world.window->findChild<CitySelectionScreen*>();
    ASSERT_TRUE(screen);
    screen->selectCountry(QStringLiteral("United Kingdom"));
    waitForCities();
    type(QStringLiteral("london"));
    screen->_pickDesktop(0);
    // The city dialog's task cannot be awaited yet: it stays open beneath the method dialog. The
    // appearance of the method screen is the sign that the place has been saved.
    world.waitUntil([this] { return world.window->findChild<CalculationMethodSelectionScreen*>() != nullptr; });
    auto* method = world.window->findChild<CalculationMethodSelectionScreen*>();
    ASSERT_TRUE(method);
    EXPECT_EQ(method->city(), QStringLiteral("London"));
    EXPECT_EQ(method->country(), QStringLiteral("United Kingdom"));

    Preferences& prefs = world.prefs();
    EXPECT_EQ(prefs.getString("user_city"), QStringLiteral("London"));
    EXPECT_EQ(prefs.getString("user_country"), QStringLiteral("United Kingdom"));
    EXPECT_DOUBLE_EQ(prefs.getDouble("city_lat_London_United Kingdom").value_or(0), 51.50853);
    EXPECT_DOUBLE_EQ(prefs.getDouble("city_lng_London_United Kingdom").value_or(0), -0.12574);
    EXPECT_DOUBLE_EQ(prefs.getDouble("city_lat").value_or(0), 51.50853);
    EXPECT_DOUBLE_EQ(prefs.getDouble("city_lng").value_or(0), -0.12574);
    EXPECT_FALSE(prefs.containsKey("prayer_zone_id"));
    EXPECT_FALSE(prefs.containsKey("London_2024-05-19"));
    // A zone is looked up only for Sri Lanka, so this pick must send no request and only remove
    // the stored zone.
    EXPECT_TRUE(world.zoneRequests.isEmpty());

    // Closing the method dialog without a choice still closes the city dialog with true.
    world.navigator->pop();
    EXPECT_TRUE(awaitTask(std::move(result)));
    EXPECT_FALSE(prefs.containsKey("prayer_calculation_method"));
}

TEST_F(CitySelectionTest, ACatalogueCityWithoutCoordinatesIsLookedUpByNameOrLosesTheUserCoordinates)
{
    // Coordinates of an earlier place. If they stayed, Nowhere Village would be placed at 1, 2, so
    // the save has to remove them when the city brings none and no look-up finds any.
    world.prefs().setDouble("city_lat", 1);
    world.prefs().setDouble("city_lng", 2);
    open(false);
    screen->selectCountry(QStringLiteral("United Kingdom"));
    waitForCities();
    type(QStringLiteral("nowhere"));
    screen->_pickDesktop(0);
    waitForSave();
    Preferences& prefs = world.prefs();
    EXPECT_EQ(prefs.getString("user_city"), QStringLiteral("Nowhere Village"));
    EXPECT_FALSE(prefs.containsKey("city_lat_Nowhere Village_United Kingdom"));
    EXPECT_FALSE(prefs.containsKey("city_lat"));
    EXPECT_FALSE(prefs.containsKey("city_lng"));
    // The onboarding page moves on to the method step as a page of its own.
    EXPECT_EQ(prefs.getInt("onboarding_step"), 5);
    // In onboarding the method step is the navigator's current route, so it is reached there and
    // not searched for as a dialog in the window.
    auto* method = qobject_cast<CalculationMethodSelectionScreen*>(world.navigator->currentRoute()->widget());
    ASSERT_TRUE(method);
    EXPECT_FALSE(method->isDialog());
    EXPECT_EQ(method->city(), QStringLiteral("Nowhere Village"));
}

TEST_F(CitySelectionTest, AFailedWriteLeavesThePreviousPlaceWhole)
{
    Preferences& prefs = world.prefs();
    prefs.setString("user_city", "Colombo District");
    prefs.setString("user_country", "Sri Lanka");
    prefs.setDouble("city_lat", 6.9271);
    prefs.setDouble("city_lng", 79.8612);
    prefs.setInt("prayer_zone_id", 1);
    // A successful move to London would drop this cached day, so its survival shows that the
    // clean-up was not carried out either.
    prefs.setString("London_2024-05-19", "{\"fajr\":\"cached\"}");
    // The store fails between the place and its coordinates.
    placetest::failWritesOf(world.storePath(), QStringLiteral("city_lat"));

    open(true);
    screen->selectCountry(QStringLiteral("United Kingdom"));
    waitForCities();
    type(QStringLiteral("london"));
    screen->_pickDesktop(0);
    waitForSave();

    // The failure comes after the new name, at the coordinates. Keeping London's name beside
    // Colombo's coordinates would mix two places, so every value must read as it did before the
    // pick.
    EXPECT_EQ(prefs.getString("user_city"), QStringLiteral("Colombo District"));
    EXPECT_EQ(prefs.getString("user_country"), QStringLiteral("Sri Lanka"));
    EXPECT_DOUBLE_EQ(prefs.getDouble("city_lat").value_or(0), 6.9271);
    EXPECT_DOUBLE_EQ(prefs.getDouble("city_lng").value_or(0), 79.8612);
    EXPECT_EQ(prefs.getInt("prayer_zone_id"), 1);
    EXPECT_TRUE(prefs.containsKey("London_2024-05-19"));
    EXPECT_FALSE(prefs.containsKey("city_lat_London_United Kingdom"));
    // The screen stays for another try and no method step opens.
    EXPECT_TRUE(screen);
    // The method step follows only a completed save.
    EXPECT_FALSE(world.window->findChild<CalculationMethodSelectionScreen*>());
}

TEST_F(CitySelectionTest, TheCloseControlStoresNothing)
{
    auto result = showCitySelectionDialog(world.navigator);
    settle();
    screen = world.window->findChild<CitySelectionScreen*>();
    ASSERT_TRUE(screen);
    QWidget* close = placetest::findNamed(screen, QStringLiteral("Close location selection"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(awaitTask(std::move(result)));
    // The store has no keys at all, so opening and closing the dialog must not leave even a
    // default behind.
    EXPECT_TRUE(world.prefs().keys().isEmpty());
}

TEST(CitySuggestionTest, FromCatalogReadsCoordinatesAndTheStateByCode)
{
    // The state is found by code: ENG gives England. ZZZ is not in the table and gives no state,
    // instead of showing the bare code.
    const QHash<QString, QString> states{{"ENG", "England"}};
    EXPECT_EQ(CitySuggestion::fromCatalog({"London", "ENG", 51.5, -0.1}, "United Kingdom", states),
              (CitySuggestion{"London", "United Kingdom", 51.5, -0.1, QStringLiteral("England")}));
    EXPECT_EQ(CitySuggestion::fromCatalog({"Nowhere", "ZZZ", std::nullopt, std::nullopt}, "", states),
              (CitySuggestion{"Nowhere", "", std::nullopt, std::nullopt, std::nullopt}));
}

// ---- the zone look-up ----

TEST(PrayerZoneTest, ANameThatLooksLikeAFilterTravelsAsOneQuotedValue)
{
    PlaceWorld world;
    world.answerZones(R"({"zone_id":12})");
    // The comma, dot, parentheses and "eq" have meaning in the server's filter syntax, so this
    // name would change the query if it were not sent as one encoded value.
    EXPECT_EQ(awaitTask(fetchPrayerZone(QStringLiteral("a,b.eq(c)"))), 12);
    ASSERT_EQ(world.zoneRequests.size(), 1);
    const HttpServerRequest& request = world.zoneRequests[0];
    EXPECT_EQ(request.queryValues("city_name"), QStringList{"eq.a,b.eq(c)"});
    // No filter beyond the one value: the text added no column, operator or condition.
    QStringList keys;
    // Collects the keys in the order sent, so the comparison catches an extra, a missing or a
    // moved parameter.
    for (const auto& item : request.query)
        keys.append(item.first);
    EXPECT_EQ(keys, (QStringList{"select", "city_name", "limit"}));
    // The limit parameter follows city_name, so an unencoded name would appear in the raw query as
    // b.eq(c)&.
    EXPECT_FALSE(request.rawQuery.contains("b.eq(c)&"));
}

} // namespace

/*
 * Tests the home location picker and the slippy map it contains. The picker runs inside a real
 * navigator with scripted doubles for geocoder, device position and city list; a test moves the
 * map or searches, then reads pin, label and snack bar, and takes the confirmed choice from the
 * task that the page push returned. The map tests use a local HTTP server and count requests and
 * loaded tiles. A fake clock drives the address delay and the tile retry waits, while network
 * answers still need real waiting in the event loop.
 */
#include "engine/navigator.h"
#include "platform/geocoding/geocoder.h"
#include "platform/preferences/preferences.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/travel/views/home_location_picker_screen.h"

#include "lib/location_doubles.h"
#include "lib/notifications/notify_test_support.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/outside_picture.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Answers what the test scripts and records every question in order.
class ScriptedGeocoder final : public Geocoder {
public:
    QCoro::Task<QList<GeoLocation>> locationFromAddress(QString address) override
    {
        // Recorded before the failure check, so a question that fails still shows up in the list.
        calls.append(QStringLiteral("search ") + address);
        // Thrown inside a coroutine, so the error is carried by the task and reaches whoever
        // awaits it.
        if (fail)
            throw GeocodingError("offline");
        co_return locations;
    }
    QCoro::Task<QList<Placemark>> placemarkFromCoordinates(double latitude, double longitude) override
    {
        calls.append(QStringLiteral("placemark %1,%2").arg(latitude, 0, 'f', 4).arg(longitude, 0, 'f', 4));
        if (fail)
            throw GeocodingError("offline");
        co_return placemarks;
    }

    // Makes both kinds of question fail. An empty result list with this left false is a different
    // outcome: a successful answer that found nothing.
    bool fail = false;
    QList<GeoLocation> locations;
    QList<Placemark> placemarks;
    QStringList calls;
};

class HomePicker : public testing::Test {
protected:
    // The tests read pin, zoom and snack bar right after an action, so no animation may still be
    // under way.
    static void SetUpTestSuite() { Motion::setEnabled(false); }

    // Pushes an empty page first so that the picker has one beneath it to return to, then keeps
    // the picker's push task in `answer`, which yields the confirmed choice. Set `storedPlace`,
    // `catalogue` and `devicePosition` before calling this, because the picker chooses its
    // starting point while opening. Once a confirm has gone through, the tests no longer touch the
    // returned pointer.
    HomeLocationPickerScreen* open(std::optional<HomeLocation> home, bool withCatalogue = false)
    {
        // Tiles from a local server that has none: the tests never reach the network.
        prefs->setString(SlippyMapView::tileServerKey, tiles.baseUrl());
        navigator.resize(400, 800);
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.show();
        navigator.push(Route::page(new QWidget, {"Travel", {}}));
        // The last two callbacks, for the stored place and the city list, stay empty unless
        // `withCatalogue` is set. The picker then has only the device position and the geocoder to
        // work with.
        HomeLocationPickerScreen::Platform platform{geocoder, [this]() -> QCoro::Task<std::optional<CityCoordinates>> {
                                                        ++positionRequests;
                                                        co_return devicePosition;
                                                    }, {}, {}};
        if (withCatalogue) {
            platform.storedPlace = [this] { return storedPlace; };
            platform.findCity = [this](QString city, QString country) -> QCoro::Task<std::optional<CityCoordinates>> {
                catalogueSearches << city + QStringLiteral(" | ") + country;
                // The country is recorded but plays no part in the match; the city must equal a
                // key exactly, including case.
                if (!catalogue.contains(city))
                    co_return std::nullopt;
                co_return catalogue.value(city);
            };
        }
        // Latitude, longitude and label are set together or not at all. A home with an empty label
        // still passes a label, one that holds an empty string.
        std::optional<double> latitude, longitude;
        std::optional<QString> label;
        if (home) {
            latitude = home->latitude;
            longitude = home->longitude;
            label = home->label;
        }
        auto* picker = new HomeLocationPickerScreen(latitude, longitude, label, platform);
        answer = navigator.push(Route::page(picker, {"HomeLocationPickerScreen", {}}));
        QCoreApplication::processEvents();
        return picker;
    }

    ScopedPreferences prefs;
    HttpServer tiles;
    // The delay before an address look-up runs on this clock, so tests step through it to the
    // millisecond instead of sleeping.
    FakeClock clock{QDateTime(QDate(2026, 5, 4), QTime(9, 0), QTimeZone::utc())};
    std::shared_ptr<ScriptedGeocoder> geocoder = std::make_shared<ScriptedGeocoder>();
    std::optional<CityCoordinates> devicePosition = CityCoordinates{6.9271, 79.8612};
    int positionRequests = 0;
    std::optional<StoredUserPlace> storedPlace;
    QHash<QString, CityCoordinates> catalogue; // the app's city list, by name
    QStringList catalogueSearches;            // "city | country" in order
    // Declared after the data that the picker's callbacks read through `this`. Members are
    // destroyed in reverse order, so that data outlives the navigator.
    Navigator navigator;
    QCoro::Task<QVariant> answer;
};

} // namespace

TEST_F(HomePicker, AStoredHomeOpensThereWithItsLabelWithoutLocatingTheDevice)
{
    HomeLocationPickerScreen* picker = open(HomeLocation{7.2906, 80.6337, "Kandy"});
    EXPECT_EQ(picker->map()->zoom(), HomeLocationPickerScreen::initialZoom);
    EXPECT_DOUBLE_EQ(picker->map()->centreLatitude(), 7.2906);
    EXPECT_EQ(picker->label(), "Kandy");
    // A stored home settles the starting point, so the device is not asked at all.
    EXPECT_EQ(positionRequests, 0);
}

TEST_F(HomePicker, WithoutAHomeItMovesToTheDeviceAndConfirmsCoordinatesWhenNothingWasNamed)
{
    HomeLocationPickerScreen* picker = open(std::nullopt);
    EXPECT_EQ(positionRequests, 1);
    EXPECT_EQ(picker->map()->zoom(), HomeLocationPickerScreen::locatedZoom);
    EXPECT_DOUBLE_EQ(picker->pinLatitude(), 6.9271);
    EXPECT_DOUBLE_EQ(picker->pinLongitude(), 79.8612);
    EXPECT_EQ(picker->shownLabel(), "Move the map to position the pin");
    // Twice the delay, so a look-up scheduled by the device's move would have fired by now.
    clock.advanceMs(HomeLocationPickerScreen::addressDelayMs * 2);
    EXPECT_TRUE(geocoder->calls.isEmpty()) << "the device's own move looks no address up";

    picker->_confirm();
    QCoreApplication::processEvents();
    // Moving the task out leaves `answer` empty, so the result can be taken once per test.
    const QVariantMap chosen = run(std::move(answer)).toMap();
    // With no label, confirming falls back to the coordinates with four decimals. The label after
    // a failed look-up uses five.
    EXPECT_EQ(chosen.value("label").toString(), "6.9271, 79.8612");
    EXPECT_DOUBLE_EQ(chosen.value("lat").toDouble(), 6.9271);
    EXPECT_DOUBLE_EQ(chosen.value("lng").toDouble(), 79.8612);
}

TEST_F(HomePicker, WithoutAHomeItStartsAtTheStoredPlaceAndConfirmWaitsForAChosenPoint)
{
    StoredUserPlace colombo;
    colombo.city = QStringLiteral("Colombo");
    colombo.country = QStringLiteral("Sri Lanka");
    colombo.coordinates = CityCoordinates{6.9271, 79.8612};
    storedPlace = colombo;
    catalogue.insert(QStringLiteral("Kandy"), CityCoordinates{7.2906, 80.6337});
    catalogue.insert(QStringLiteral("London"), CityCoordinates{51.5074, -0.1278});
    HomeLocationPickerScreen* picker = open(std::nullopt, true);
    // The stored place is preferred to the device position, which is not requested.
    EXPECT_EQ(positionRequests, 0);
    EXPECT_DOUBLE_EQ(picker->map()->centreLatitude(), 6.9271);
    EXPECT_DOUBLE_EQ(picker->map()->centreLongitude(), 79.8612);
    // The starting view is only a suggestion. Until the user picks a point, the button stays
    // disabled with a tooltip, and calling the confirm handler directly must have no effect
    // either.
    EXPECT_FALSE(picker->hasChosenPoint());
    EXPECT_FALSE(picker->confirmButton()->isEnabled());
    EXPECT_FALSE(picker->confirmButton()->toolTip().isEmpty());
    // Nothing is invented: confirming now stores nothing.
    picker->_confirm();
    QCoreApplication::processEvents();
    // The push task finishes when the page returns a result, so an unfinished task shows that the
    // picker is still open.
    EXPECT_FALSE(answer.isReady());

    // The app's own list answers first, in the stored country or the one typed; the geocoder is not asked.
    run(picker->_search(QStringLiteral("Kandy")));
    // The text is split at the comma and both parts are trimmed, giving "London" and "United
    // Kingdom". "Kandy" has no comma, so the stored country "Sri Lanka" is filled in.
    run(picker->_search(QStringLiteral(" London ,  United Kingdom ")));
    EXPECT_EQ(catalogueSearches, (QStringList{"Kandy | Sri Lanka", "London | United Kingdom"}));
    EXPECT_TRUE(geocoder->calls.isEmpty());
    EXPECT_DOUBLE_EQ(picker->pinLatitude(), 51.5074);
    EXPECT_TRUE(picker->hasChosenPoint());
    EXPECT_TRUE(picker->confirmButton()->isEnabled());

    // A name the list lacks goes to the geocoder; its failure is told.
    geocoder->fail = true;
    // Clears any earlier message, so the one checked below must come from this search.
    SnackBar::dismiss();
    run(picker->_search(QStringLiteral("Nowhere Street 5")));
    EXPECT_EQ(geocoder->calls.value(0), "search Nowhere Street 5");
    ASSERT_NE(SnackBar::current(), nullptr);
    EXPECT_EQ(SnackBar::current()->message(), QStringLiteral("Could not find \"Nowhere Street 5\". Try \"City, Country\"."));

    // The failed search must leave the last good point alone, so London's coordinates are what
    // gets confirmed.
    picker->_confirm();
    QCoreApplication::processEvents();
    const QVariantMap chosen = run(std::move(answer)).toMap();
    EXPECT_DOUBLE_EQ(chosen.value("lat").toDouble(), 51.5074);
    EXPECT_DOUBLE_EQ(chosen.value("lng").toDouble(), -0.1278);
}

TEST_F(HomePicker, ARestingMapIsLookedUpAfter600MsAndADragWithinThatCancelsIt)
{
    HomeLocationPickerScreen* picker = open(HomeLocation{21.3891, 39.8579, "Start"});
    // The second argument tells whether the drag has ended. While it is false the map counts as
    // moving, and the delay starts only at the release below.
    picker->map()->dragBy(QPointF(-40, 0), false);
    EXPECT_GT(picker->pinLongitude(), 39.8579) << "dragging left moves the pin east";
    EXPECT_EQ(picker->label(), "Start") << "a plain move keeps the label";
    picker->map()->dragBy(QPointF(), true);
    // Counting from the first release: the new drag comes at 500 ms and the check at 700 ms, past
    // the 600 ms at which the first look-up was due. The second release at 700 ms restarts the
    // delay, so nothing is asked at 1299 ms and one question goes out at 1300 ms.
    clock.advanceMs(500);
    picker->map()->dragBy(QPointF(0, 30), false); // moving again within 600 ms
    clock.advanceMs(200);
    EXPECT_TRUE(geocoder->calls.isEmpty());
    picker->map()->dragBy(QPointF(), true);
    // The look-up is made to fail, so the label becomes the pin's coordinates instead of an
    // address.
    geocoder->fail = true;
    clock.advanceMs(599);
    EXPECT_TRUE(geocoder->calls.isEmpty());
    clock.advanceMs(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(geocoder->calls.size(), 1);
    EXPECT_FALSE(picker->isResolving());
    EXPECT_EQ(picker->label(), HomeLocationPickerScreen::coordinatesLabel(picker->pinLatitude(), picker->pinLongitude(), 5));
    // Trailing zeros are kept: 21.3891 is shown as 21.38910.
    EXPECT_EQ(HomeLocationPickerScreen::coordinatesLabel(21.3891, 39.8579, 5), "21.38910, 39.85790");

    // The device button moves the pin but keeps the label of the last look-up.
    const QString looked = picker->label();
    run(picker->_goToCurrentLocation());
    EXPECT_DOUBLE_EQ(picker->pinLatitude(), 6.9271);
    EXPECT_EQ(picker->label(), looked);
    picker->map()->zoomBy(1);
    EXPECT_DOUBLE_EQ(picker->pinLatitude(), 6.9271) << "a zoom changes neither pin nor label";
}

TEST_F(HomePicker, AFoundPlacemarkNamesThePoint)
{
    HomeLocationPickerScreen* picker = open(HomeLocation{21.3891, 39.8579, ""});
    // Only the first placemark counts. Its second field is empty and is skipped when the parts are
    // joined, so the label has no doubled comma.
    geocoder->placemarks = {Placemark{"Masjid al-Haram", "", "Makkah", "Makkah Province", "Saudi Arabia"},
        Placemark{"ignored", "", "", "", ""}};
    run(picker->_reverseGeocode(21.4225, 39.8262));
    EXPECT_EQ(picker->label(), "Masjid al-Haram, Makkah, Makkah Province, Saudi Arabia");
    // Success without a placemark empties the label, whereas a failed look-up writes coordinates
    // into it.
    geocoder->placemarks.clear();
    run(picker->_reverseGeocode(21.4225, 39.8262));
    EXPECT_EQ(picker->label(), "") << "an empty answer leaves the label empty";
}

TEST_F(HomePicker, SearchesAreTrimmedAndEveryOutcomeIsToldOrShown)
{
    HomeLocationPickerScreen* picker = open(HomeLocation{21.3891, 39.8579, ""});
    // A search that is blank after trimming ends before the geocoder is asked.
    run(picker->_search("   "));
    EXPECT_TRUE(geocoder->calls.isEmpty());

    // An empty `snack` marks the case that must succeed silently and move the pin; the others must
    // show exactly that message.
    struct SearchCase {
        const char* name;
        bool fail;
        QList<GeoLocation> found;
        QString snack;
    };
    const std::vector<SearchCase> cases = {
        {"failure", true, {}, QStringLiteral("Could not find \"Kandy\". Try \"City, Country\".")},
        {"nothing", false, {}, QStringLiteral("No results for \"Kandy\"")},
        {"found", false, {GeoLocation{7.2906, 80.6337}, GeoLocation{1, 1}}, QString()},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        SnackBar::dismiss();
        geocoder->calls.clear();
        geocoder->fail = c.fail;
        // In the "found" case two places come back and the pin must go to the first, 7.2906, not
        // to the one at 1, 1.
        geocoder->locations = c.found;
        run(picker->_search("  Kandy \t"));
        EXPECT_EQ(geocoder->calls.value(0), "search Kandy");
        EXPECT_FALSE(picker->isSearching());
        if (c.snack.isEmpty()) {
            EXPECT_EQ(SnackBar::current(), nullptr);
            EXPECT_DOUBLE_EQ(picker->pinLatitude(), 7.2906);
            EXPECT_EQ(picker->map()->zoom(), HomeLocationPickerScreen::initialZoom);
        } else {
            ASSERT_NE(SnackBar::current(), nullptr);
            EXPECT_EQ(SnackBar::current()->message(), c.snack);
        }
    }
    // The desktop's geocoder has no service: every search fails with the message.
    EXPECT_THROW(run(Geocoder::desktop()->locationFromAddress("Kandy")), GeocodingError);
}

TEST(SlippyMap, TileAddressesAreHttpsOrThisMachineOnly)
{
    struct UrlCase {
        const char* server;
        const char* url;
    };
    // Any https server is accepted and a trailing slash is not doubled. Plain http is accepted for
    // the loopback address but not for another host, and a refused server gives an empty address.
    const UrlCase cases[] = {
        {"https://tile.openstreetmap.org", "https://tile.openstreetmap.org/14/11713/7071.png"},
        {"https://tiles.example.org/osm/", "https://tiles.example.org/osm/14/11713/7071.png"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/14/11713/7071.png"},
        {"http://tile.openstreetmap.org", ""},
        {"ftp://tiles.example.org", ""},
        {"not a server", ""},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(SlippyMapView::tileUrl(c.server, 14, 11713, 7071).toString(), QString::fromLatin1(c.url)) << c.server;
    // Projection gives world pixels with 256 to a tile. Zoom 10 has 1024 columns, so longitude
    // -0.1278 falls at (179.8722 / 360) × 1024 ≈ 511.6, which is column 511.
    const QPointF london = SlippyMapView::project(51.5074, -0.1278, 10);
    EXPECT_EQ(int(london.x() / 256), 511);
    EXPECT_EQ(int(london.y() / 256), 340);
    const QPointF back = SlippyMapView::unproject(london, 10);
    // The point holds longitude in x and latitude in y, the reverse of the argument order of
    // project().
    EXPECT_NEAR(back.y(), 51.5074, 1e-9);
    EXPECT_NEAR(back.x(), -0.1278, 1e-9);
}

namespace {

// Serves one plain green tile (or `body`) at zoom 14 for the columns and rows
// around Colombo given as offsets from the tile that holds it.
void serveColomboTiles(HttpServer& server, int fromX, int toX, int fromY, int toY, QByteArray body = {})
{
    QByteArray png = std::move(body);
    // Without a body the buffer writes a real PNG into `png`, so the map has something it can
    // decode.
    if (png.isEmpty()) {
        QImage tile(256, 256, QImage::Format_ARGB32);
        tile.fill(QColor(0xFFB5D0A0));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "PNG");
    }
    const int zoom = 14;
    const QPointF centre = SlippyMapView::project(6.9271, 79.8612, zoom);
    // Both ends of each range are included. Longitude 79.8612 falls in column 11826 at zoom 14, so
    // offsets -2 to 2 serve columns 11824 to 11828. The max-age header lets a disk cache keep the
    // answers, which the test of the cache size relies on.
    for (int x = int(centre.x() / 256) + fromX; x <= int(centre.x() / 256) + toX; ++x)
        for (int y = int(centre.y() / 256) + fromY; y <= int(centre.y() / 256) + toY; ++y)
            server.on("GET", QStringLiteral("/tiles/%1/%2/%3.png").arg(zoom).arg(x).arg(y),
                      HttpServerResponse(HttpServerResponse{200, {{"Content-Type", "image/png"},
                                                                  {"Cache-Control", "max-age=86400"}}, png}));
}

} // namespace

TEST(SlippyMap, TilesComeFromTheSetServerWithTheAppsUserAgentAndStayOnDisk)
{
    ScopedPreferences prefs;
    HttpServer server;
    const int zoom = 14;
    serveColomboTiles(server, -2, 2, -3, 3);
    // Set before the map is built and painted, so its first requests already go to the local
    // server.
    prefs->setString(SlippyMapView::tileServerKey, server.baseUrl() + "/tiles");

    SlippyMapView map;
    map.setCamera(6.9271, 79.8612, zoom);
    map.resize(300, 300);
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.show();
    // Painting is what asks for tiles. The window is never put on screen, so the test forces a
    // paint itself.
    map.repaint();
    // A 300-pixel side is longer than one 256-pixel tile, so it always crosses a tile edge. The
    // view therefore needs at least 2 × 2 tiles wherever its centre falls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return map.loadedTileCount() >= 4; }, 5000));
    const HttpServerRequest first = server.requests().first();
    EXPECT_EQ(first.header("user-agent"), "VelunorMap/1.0 (com.quillmark.velunor)");
    EXPECT_TRUE(first.path.startsWith("/tiles/14/"));
    EXPECT_GT(map.diskCache()->cacheSize(), 0) << "tiles are kept on disk";
}

// A tile server that answers with a drawing naming a file of the user's gets no
// tile drawn, and the file is never opened.
TEST(SlippyMap, ATileThatIsADrawingIsRefused)
{
    TempDir dir;
    const OutsidePicture outside(dir);
    // Watching begins before the map exists, so an open during the first paint would be noticed
    // too.
    FileOpenWatch watch(outside.path);
    ScopedPreferences prefs;
    HttpServer server;
    // The drawing is sent with the same image/png content type as a real tile, so the header does
    // not give it away.
    serveColomboTiles(server, -2, 2, -3, 3, outside.drawing(256));
    prefs->setString(SlippyMapView::tileServerKey, server.baseUrl() + "/tiles");
    SlippyMapView map;
    map.setCamera(6.9271, 79.8612, 14);
    map.resize(300, 300);
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.show();
    map.repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() >= 4; }, 5000));
    // Without this pause the zero below could simply mean that the answers were still on their
    // way.
    QTest::qWait(300); // every answer has come back
    EXPECT_EQ(map.loadedTileCount(), 0);
    EXPECT_FALSE(watch.opened()) << "the file the tile names was opened";
}

TEST(SlippyMap, AFailedTileWaitsBeforeItIsAskedForAgain)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()));
    ScopedPreferences prefs;
    HttpServer server; // no tiles at all: every request fails
    prefs->setString(SlippyMapView::tileServerKey, server.baseUrl() + "/tiles");
    SlippyMapView map;
    map.setCamera(6.9271, 79.8612, 14);
    map.resize(300, 300);
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.show();
    map.repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() >= 4; }, 5000));
    QTest::qWait(300); // every failure has come back
    // The number of tiles in view, between 4 and 9 depending on where the tile edges fall. The
    // later counts are multiples of it.
    const int asked = server.requestCount();
    // Real time passes here but the fake clock stands still, so no retry can become due.
    for (int paint = 0; paint < 5; ++paint) {
        map.repaint();
        QTest::qWait(20);
    }
    EXPECT_EQ(server.requestCount(), asked) << "failed tiles were asked for again on every paint";

    // Each failed tile is now due once more, so 6 first requests, for example, would become 12 in
    // total.
    clock.advanceMs(SlippyMapView::firstRetryMs);
    map.repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 2 * asked; }, 5000));
    // Lets the second failures arrive, since the longer wait can only start from them.
    QTest::qWait(300);
    // The second wait is longer.
    clock.advanceMs(SlippyMapView::firstRetryMs);
    map.repaint();
    QTest::qWait(100);
    EXPECT_EQ(server.requestCount(), 2 * asked);
}

TEST(SlippyMap, TilesOffScreenAreLetGoBeyondTheBound)
{
    ScopedPreferences prefs;
    HttpServer server;
    const int zoom = 14;
    // The strip reaches 40 columns east because the loop below moves the view one column per step.
    // The last paint is centred 35 columns from the start, still within the served tiles.
    serveColomboTiles(server, -2, 40, -2, 2);
    prefs->setString(SlippyMapView::tileServerKey, server.baseUrl() + "/tiles");

    SlippyMapView map;
    map.setCamera(6.9271, 79.8612, zoom);
    map.resize(300, 300);
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.show();
    int most = 0;
    for (int step = 0; step < 36; ++step) {
        map.repaint();
        const int before = server.requestCount();
        // The result is not checked here; the request total after the loop shows whether enough
        // tiles were asked for.
        QTest::qWaitFor([&] { return server.requestCount() > before; }, 2000);
        QTest::qWait(30);
        // Sampled at every step, after new tiles have had time to arrive, so a peak in the middle
        // of the journey is caught as well.
        most = std::max(most, map.loadedTileCount());
        // Dragging the content one tile width to the left moves the view one column east and
        // brings in tiles not seen before.
        map.dragBy(QPointF(-256, 0), true);
    }
    // Shows that the journey asked for more tiles than may be held. Without this, the limit below
    // would also pass if hardly anything had loaded.
    EXPECT_GT(server.requestCount(), SlippyMapView::maxHeldTiles + 12);
    // The bound plus what one 300-pixel view can show (a 3 × 3 block of tiles).
    EXPECT_LE(most, SlippyMapView::maxHeldTiles + 9);
}

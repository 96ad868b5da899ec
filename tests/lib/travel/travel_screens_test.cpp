/*
 * Drives the travel chat page and the home location picker inside a phone-sized navigator, with
 * scripted location doubles, scoped preferences and a local tile server standing in for the
 * outside world. A typical test alters the doubles held by the fixture, runs a page method to
 * completion, lets the layout settle and then reads widgets, toasts or pixels. Passes of a look
 * loop share the fixture's doubles and preferences but each builds its own navigator, so state
 * that one pass changes has to be put back, or set anew, before the next pass relies on it.
 */
#include "data/repositories/travel_mode_repository.h"
#include "engine/navigator.h"
#include "platform/geocoding/geocoder.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/travel/views/home_location_picker_screen.h"
#include "ui/features/travel/views/travel_mode_screen.h"

#include "lib/location_doubles.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/phone_navigator.h"
#include "support/contrast.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/screenshot.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A street-map-like tile: land, a grid of streets and a river, so the shots show a map.
QByteArray travelTestTile(int x, int y)
{
    QImage tile(256, 256, QImage::Format_ARGB32);
    tile.fill(QColor(0xFFF2EFE9));
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xFFFFFFFF), 9));
    // The two ends of a street use different spacing, so the grid is slightly skewed: the
    // horizontal streets run from y 40 to 60, from 130 to 140 and from 220 to 220.
    for (int i = 0; i < 3; ++i) {
        p.drawLine(0, 40 + i * 90, 256, 60 + i * 80);
        p.drawLine(30 + i * 95, 0, 50 + i * 85, 256);
    }
    p.setPen(QPen(QColor(0xFFAAD3DF), 22));
    // The river depends on the tile's coordinates, so neighbouring tiles differ and a misplaced or
    // repeated tile shows in the shot.
    if ((x + y) % 3 == 0)
        p.drawLine(0, 256, 256, 0);
    p.fillRect(QRect(150, 150, 60, 40), QColor(0xFFC8E6C9));
    // The painter has to let go of the image before it is encoded below.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

// Holds the doubles that the pages read through shared pointers, so a test can change the position
// or the permission after a page is open and the next check sees it.
class TravelScreens : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Fonts and the motion switch are set once for the whole suite. With motion off, a shot
        // doesn't depend on how far an animation has run.
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }

    // The returned theme provider is kept in the fixture, so it outlives the navigator local to
    // the test. The next look replaces it after the previous pass's navigator has gone.
    void useLook(Navigator& navigator, const Look& look) { theme = showPhoneNavigator(navigator, look, QSize(420, 900)); }

    // Builds the page over the fixture's doubles and returns once the first message is there. The
    // navigator must outlive the use of the returned pointer. Without a picker argument, the page
    // gets one that answers at once with pickedHome.
    TravelModeScreen* openTravel(Navigator& navigator, const Look& look, TravelModeScreen::HomePicker picker = {})
    {
        useLook(navigator, look);
        auto repository = std::make_shared<TravelModeRepository>(std::make_shared<TravelModeLocalStorage>(),
                                                                 DeviceLocation(position, permissions));
        if (!picker)
            picker = [this](QWidget*, std::optional<HomeLocation>) -> QCoro::Task<std::optional<HomeLocation>> {
                // Counted before the answer, so an opening that ends without a choice counts too.
                ++pickerOpenings;
                co_return pickedHome;
            };
        auto* screen = new TravelModeScreen(repository, picker);
        navigator.push(Route::page(screen, {"TravelModeScreen", {}}));
        // The greeting arrives asynchronously. A timeout isn't reported here; it surfaces in the
        // caller's check of the message count.
        QTest::qWaitFor([&] { return !screen->messages().isEmpty(); }, 2000);
        settle();
        return screen;
    }

    static void settle() { settlePage(); }

    // Filters out widgets that still exist but are hidden, such as the buttons of earlier chat
    // nodes. Visibility is judged relative to root, so the windows above it don't matter.
    static QList<QWidget*> visibleNamed(QWidget* root, const QString& name)
    {
        QList<QWidget*> found;
        for (QWidget* child : root->findChildren<QWidget*>(name))
            if (child->isVisibleTo(root))
                found.append(child);
        return found;
    }

    void shoot(Navigator& navigator, const QString& name)
    {
        // Pending layout work has to finish first, or the shot could catch a half-placed page.
        settle();
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name)).size(), 0);
    }

    ScopedPreferences prefs;
    FakeClock clock{QDateTime(QDate(2026, 5, 4), QTime(9, 0), QTimeZone::utc())};
    std::shared_ptr<ScriptedPositionSource> position = std::make_shared<ScriptedPositionSource>();
    std::shared_ptr<ScriptedLocationPermissions> permissions = std::make_shared<ScriptedLocationPermissions>();
    // What the default picker returns; empty stands for going back without a choice.
    std::optional<HomeLocation> pickedHome;
    int pickerOpenings = 0;
    std::unique_ptr<ThemeProvider> theme;
};

} // namespace

TEST_F(TravelScreens, GreetingConversationAndBothResults)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(look.label);
        // The previous look stored London as home. Without this reset, the first distance check
        // would find a home and never open the picker.
        prefs->remove("travel_home_lat");
        prefs->remove("travel_home_lng");
        prefs->remove("travel_home_label");
        pickerOpenings = 0;
        pickedHome.reset();
        // The position source notes a time limit for each read, so an empty list later proves that
        // no read took place.
        position->timeLimits.clear();
        Navigator navigator;
        TravelModeScreen* screen = openTravel(navigator, look);
        ASSERT_EQ(screen->messages().size(), 1);
        EXPECT_EQ(visibleNamed(screen, "travelOption").size(), 6);
        shoot(navigator, QStringLiteral("travel_no_home") + suffix);

        // "Check" without a home opens the picker and measures nothing; going back changes nothing.
        run(screen->_checkDistance());
        EXPECT_EQ(pickerOpenings, 1);
        EXPECT_FALSE(screen->hasHome());
        EXPECT_TRUE(position->timeLimits.isEmpty());

        screen->_onOptionTap(TravelGuide::start().options.first());
        settle();
        // A tap adds two messages to the greeting: the option's own label as the user's words,
        // then the bot's answer.
        ASSERT_EQ(screen->messages().size(), 3);
        EXPECT_FALSE(screen->messages()[1].isBot);
        EXPECT_EQ(screen->messages()[1].text, QStringLiteral("🕌 Am I eligible for Qasr?"));
        EXPECT_EQ(visibleNamed(screen, "travelOption").size(), 2) << "only the newest node offers its buttons";
        shoot(navigator, QStringLiteral("travel_conversation") + suffix);

        pickedHome = HomeLocation{51.5074, -0.1278, "London"};
        run(screen->_openHomePicker());
        EXPECT_EQ(ToastService::currentToast()->message(), QStringLiteral("Home location saved! 🏠"));
        // About 163 km from the London home, well past the 81 km threshold.
        position->position = CityCoordinates{52.4862, -1.8904};
        run(screen->_checkDistance());
        settle();
        auto* verdict = screen->findChild<QLabel*>("travelVerdict");
        ASSERT_NE(verdict, nullptr);
        EXPECT_EQ(verdict->text(), QStringLiteral("Qasr Eligible ✅"));
        shoot(navigator, QStringLiteral("travel_eligible") + suffix);

        // Same latitude as home and 1.1278 degrees further east: 1.1278 × 111.19 × cos(51.5074°)
        // gives about 78.1 km, just under the threshold.
        position->position = CityCoordinates{51.5074, 1.0};
        run(screen->_checkDistance());
        settle();
        // A second check must leave one visible distance line, not one for each result.
        EXPECT_EQ(visibleNamed(screen, "travelDistanceLine").size(), 1);
        for (QLabel* line : screen->findChildren<QLabel*>("travelDistanceLine"))
            if (line->isVisibleTo(screen))
                EXPECT_EQ(line->text(), QStringLiteral("78.1 km from home · threshold: 81 km"));
        shoot(navigator, QStringLiteral("travel_not_eligible") + suffix);

        run(screen->_chooseMadhab("hanafi"));
        settle();
        EXPECT_EQ(screen->messages().size(), 1) << "a madhab choice resets the chat";
        EXPECT_EQ(ToastService::currentToast()->message(), QStringLiteral("Hanafi selected · Chat reset"));

        permissions->checked = LocationPermissions::Permission::deniedForever;
        run(screen->_checkDistance());
        EXPECT_EQ(ToastService::currentToast()->message(), "Could not get location. Check GPS permissions.");
        // The permissions object serves the next look as well, so the grant is restored. The toast
        // stays up until the shot is taken.
        permissions->checked = LocationPermissions::Permission::whileInUse;
        shoot(navigator, QStringLiteral("travel_no_location_toast") + suffix);
        // With the old toast gone, the null check below proves that the next check raised a toast
        // of its own.
        ToastService::_remove();

        // No position service on this computer: no permission would help.
        position->serviceEnabled = false;
        run(screen->_checkDistance());
        ASSERT_NE(ToastService::currentToast(), nullptr);
        EXPECT_EQ(ToastService::currentToast()->message(),
            "This computer offers no location service, so the distance cannot be measured.");
        // Leaves a working service and no toast for the next look.
        position->serviceEnabled = true;
        ToastService::_remove();
    }
}

TEST_F(TravelScreens, HomePickerOverLocalTiles)
{
    HttpServer tiles;
    // Serves 5 by 7 tiles around each point at both zooms, 140 in all. A 420 by 900 window touches
    // at most 3 columns and 5 rows, so there is room for the drag below.
    for (const int zoom : {14, 15}) {
        for (const auto& [lat, lng] : {std::pair{7.2906, 80.6337}, std::pair{6.9271, 79.8612}}) {
            // The projection is in pixels at the given zoom; dividing by the tile size of 256
            // gives the tile's column and row.
            const QPointF centre = SlippyMapView::project(lat, lng, zoom);
            for (int x = int(centre.x() / 256) - 2; x <= int(centre.x() / 256) + 2; ++x)
                for (int y = int(centre.y() / 256) - 3; y <= int(centre.y() / 256) + 3; ++y)
                    tiles.on("GET", QStringLiteral("/%1/%2/%3.png").arg(zoom).arg(x).arg(y),
                             HttpServerResponse{200, {{"Content-Type", "image/png"}}, travelTestTile(x, y)});
        }
    }
    // Set before a picker exists, so its map takes tiles from the local server.
    prefs->setString(SlippyMapView::tileServerKey, tiles.baseUrl());
    for (const Look& look : kLightAndDarkLooks) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(look.label);
        Navigator navigator;
        useLook(navigator, look);
        auto* picker = new HomeLocationPickerScreen(7.2906, 80.6337, QStringLiteral("Kandy, Central Province, Sri Lanka"),
            HomeLocationPickerScreen::Platform{Geocoder::desktop(), [this]() -> QCoro::Task<std::optional<CityCoordinates>> {
                co_return position->position;
            }});
        navigator.push(Route::page(picker, {"HomeLocationPickerScreen", {}}));
        settle();
        // Tiles load asynchronously. The wait ends early once 12 are in, and running out of time
        // does not fail the test by itself.
        QTest::qWaitFor([&] { return picker->map()->loadedTileCount() >= 12; }, 5000);
        shoot(navigator, QStringLiteral("home_picker_stored_home") + suffix);

        picker->map()->dragBy(QPointF(-60, 20), false);
        // A zero movement with the flag set ends the drag without shifting the map again.
        picker->map()->dragBy(QPointF(), true);
        // The address delay runs on the fake clock, so it passes without real waiting.
        clock.advanceMs(HomeLocationPickerScreen::addressDelayMs);
        settle();
        // After the move the stored Kandy text no longer fits, and the label falls back to the
        // pin's coordinates with 5 decimals.
        EXPECT_EQ(picker->label(), HomeLocationPickerScreen::coordinatesLabel(picker->pinLatitude(), picker->pinLongitude(), 5));
        run(picker->_search("Galle Face"));
        shoot(navigator, QStringLiteral("home_picker_search_failed") + suffix);
    }
}

// In every theme and mode the typed search and the bar read; with no point chosen
// "Confirm Location" is drawn off, and drawn otherwise once it can act.
TEST_F(TravelScreens, EveryLookReadsOnTheHomePickerAndAnOffConfirmLooksOff)
{
    HttpServer tiles; // no tiles: a plain map
    prefs->setString(SlippyMapView::tileServerKey, tiles.baseUrl());
    for (const Look& look : everyLook()) {
        Navigator navigator;
        useLook(navigator, look);
        auto* picker = new HomeLocationPickerScreen(std::nullopt, std::nullopt, std::nullopt,
            HomeLocationPickerScreen::Platform{Geocoder::desktop(), []() -> QCoro::Task<std::optional<CityCoordinates>> {
                co_return std::nullopt;
            }});
        navigator.push(Route::page(picker, {"HomeLocationPickerScreen", {}}));
        settle();
        auto* field = picker->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        QTest::keyClicks(field, QStringLiteral("Galle Face"));
        settle();
        EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label;

        // Found by its accessible name, so that name is part of what this test relies on.
        QWidget* confirm = nullptr;
        for (QWidget* widget : picker->findChildren<QWidget*>())
            if (widget->accessibleName() == QStringLiteral("Confirm Location"))
                confirm = widget;
        ASSERT_TRUE(confirm);
        ASSERT_FALSE(confirm->isEnabled());
        // Both images are cut from renders of the whole navigator, so the button's place is needed
        // in the navigator's coordinates. The box is reused, which requires that enabling doesn't
        // move the button.
        const QRect box(confirm->mapTo(&navigator, QPoint(0, 0)), confirm->size());
        const QImage off = contrast::render(&navigator).copy(box);
        // Enabled directly instead of by choosing a point, so the label and map stay put and the
        // button's state is the one difference.
        confirm->setEnabled(true);
        settle();
        const QImage on = contrast::render(&navigator).copy(box);
        // Counts the pixels whose contrast between the two states exceeds 1.2; an unchanged pixel
        // has a ratio of 1.
        int changed = 0;
        for (int y = 0; y < off.height(); ++y)
            for (int x = 0; x < off.width(); ++x)
                changed += contrast::ratio(off.pixel(x, y), on.pixel(x, y)) > 1.2;
        // More than a third must differ, so a change in the caption alone isn't enough. A 300 by
        // 48 button would need over 4800 of its 14400 pixels to change.
        EXPECT_GT(changed, off.width() * off.height() / 3) << look.label;
    }
}

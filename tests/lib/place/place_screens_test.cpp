/*
 * Renders the city, calculation method and detected place dialogs in each light and dark look,
 * saves a picture of every scene and checks a few facts about the content. Each test gets a fresh
 * PlaceWorld whose theme is set before a dialog opens. It then opens the dialog as a detached
 * task, brings it to the wanted state by selecting, typing or waiting for a load, and takes the
 * picture while the dialog is still open.
 */
#include "lib/screen_looks.h"
#include "place_world.h"

#include "screens/calculation_method_selection_screen.h"
#include "screens/city_selection_screen.h"
#include "engine/guarded_zone.h"
#include "support/screenshot.h"
#include "ui/core/theme/app_themes.h"
#include "ui/features/desktop/views/detected_location_confirmation.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

namespace {

using placetest::PlaceWorld;
using placetest::settle;

class PlaceScreens : public testing::TestWithParam<Look> {
protected:
    // The world has already built its window with the default theme, so the look is applied on top
    // and settled before a test opens its dialog.
    void SetUp() override
    {
        world.theme->setColorTheme(AppThemes::getThemeById(QString::fromLatin1(GetParam().theme)));
        world.theme->setThemeMode(GetParam().mode);
        settle();
    }

    QString name(const char* scene) const
    {
        return QStringLiteral("place_%1_%2").arg(QLatin1String(scene), QLatin1String(GetParam().label));
    }

    // Settles first so pending layout and state changes are in the picture. It checks that the
    // file exists, not how it looks, and the look's label in the name keeps the looks from
    // overwriting each other.
    void shoot(const char* scene)
    {
        settle();
        const QString path = saveScreenshot(world.window.get(), name(scene));
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }

    // The dialog's result is not needed, so its task is detached and runs on while the test works
    // with the screen. Returns null if no screen opened, which callers assert on.
    CitySelectionScreen* openCityDialog()
    {
        detached(showCitySelectionDialog(world.navigator));
        settle();
        return world.window->findChild<CitySelectionScreen*>();
    }

    void type(CitySelectionScreen* screen, const QString& text)
    {
        // The search waits for a pause in typing. Moving the fake clock on by exactly that pause
        // makes it run at once, without real waiting.
        screen->searchField()->setText(text);
        world.clock.advanceMs(CitySelectionScreen::kDebounceMs);
        settle();
    }

    PlaceWorld world;
};

INSTANTIATE_TEST_SUITE_P(Looks, PlaceScreens, testing::ValuesIn(kLightAndDarkLooks),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(PlaceScreens, CityDialogBeforeAnyCountry)
{
    CitySelectionScreen* screen = openCityDialog();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->messageText(), QStringLiteral("Choose a country to explore its cities."));
    shoot("city_start");
}

TEST_P(PlaceScreens, CityDialogCountryList)
{
    CitySelectionScreen* screen = openCityDialog();
    ASSERT_TRUE(screen);
    QComboBox* field = screen->countryField();
    field->lineEdit()->setText(QStringLiteral("land"));
    // Text set from code does not count as typing, so the completer is given its prefix by hand.
    field->completer()->setCompletionPrefix(QStringLiteral("land"));
    settle();
    QAbstractItemView* list = field->completer()->popup();
    EXPECT_GT(field->completer()->completionCount(), 5);
    // The menu is a window of its own: drawn under the field as it shows.
    QImage image(world.window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    world.window->render(&image);
    // The list gets the completer's filtered model, so only countries matching "land" are drawn,
    // and a fixed height of 250 since it is never opened as a popup.
    list->setModel(field->completer()->completionModel());
    list->resize(field->width(), 250);
    QImage menu(list->size(), QImage::Format_ARGB32_Premultiplied);
    list->render(&menu);
    QPainter painter(&image);
    // The field's lower edge is mapped into window coordinates, which are also those of the image,
    // and a gap of 2 pixels is left above the menu.
    painter.drawImage(field->mapTo(world.window.get(), QPoint(0, field->height() + 2)), menu);
    painter.end();
    image.save(TestEnv::outputDir(QStringLiteral("screens")) + QLatin1Char('/') + name("city_country_list") + ".png");
}

TEST_P(PlaceScreens, CityDialogSearchWithResultsFromTheRealCatalogue)
{
    CityCatalogue::setSharedForTesting(nullptr); // the app's own catalogue
    CitySelectionScreen* screen = openCityDialog();
    ASSERT_TRUE(screen);
    screen->selectCountry(QStringLiteral("United Kingdom"));
    // Taken before the wait below, as the loading state is gone once the catalogue has been read.
    shoot("city_loading");
    // The full catalogue gets 3000 rounds instead of the default 400. With 2 ms of sleep in each
    // round that allows at least 6 seconds.
    world.waitUntil([screen] { return !screen->isLoading(); }, 3000);
    type(screen, QStringLiteral("lon"));
    EXPECT_TRUE(screen->shownTitles().contains(QStringLiteral("London")));
    shoot("city_search_results");
    // An empty search brings back the unfiltered list, which must then show its line about further
    // entries.
    type(screen, QString());
    EXPECT_FALSE(screen->moreLine().isEmpty());
}

TEST_P(PlaceScreens, CityDialogSriLankaDistricts)
{
    CitySelectionScreen* screen = openCityDialog();
    ASSERT_TRUE(screen);
    screen->selectCountry(QStringLiteral("Sri Lanka"));
    shoot("city_sri_lanka_districts");
}

TEST_P(PlaceScreens, CityDialogNoMatch)
{
    CitySelectionScreen* screen = openCityDialog();
    ASSERT_TRUE(screen);
    screen->selectCountry(QStringLiteral("Switzerland"));
    // The list must be loaded before the search, so that the message is about the missing match
    // and not about loading.
    world.waitUntil([screen] { return !screen->isLoading(); });
    type(screen, QStringLiteral("atlantis"));
    EXPECT_EQ(screen->messageText(), QStringLiteral("No matches. Try another spelling."));
    shoot("city_no_match");
}

TEST_P(PlaceScreens, MethodComparisonForLondonAndMakkah)
{
    // The keys are built from city and country, so these coordinates apply to Makkah alone; London
    // has no stored pair in this test.
    world.prefs().setDouble("city_lat_Makkah_Saudi Arabia", 21.4225);
    world.prefs().setDouble("city_lng_Makkah_Saudi Arabia", 39.8262);
    world.prefs().setInt("prayer_calculation_method", 4);
    struct Place {
        const char* city;
        const char* country;
        const char* scene;
    };
    for (const Place& place : {Place{"London", "United Kingdom", "method_london"},
                               Place{"Makkah", "Saudi Arabia", "method_makkah"}}) {
        detached(showCalculationMethodDialog(world.navigator, QString::fromLatin1(place.city),
                                             QString::fromLatin1(place.country)));
        settle();
        CalculationMethodSelectionScreen* screen = nullptr;
        // A popped screen may still be a child of the window while it waits for deletion, so the
        // London one could be found in the second round. Only the visible one is taken.
        for (auto* shown : world.window->findChildren<CalculationMethodSelectionScreen*>()) {
            if (shown->isVisible())
                screen = shown;
        }
        ASSERT_TRUE(screen);
        world.waitUntil([screen] { return !screen->isLoading(); });
        EXPECT_EQ(screen->cardMethods().size(), 14);
        shoot(place.scene);
        world.navigator->pop();
        settle();
    }
}

TEST_P(PlaceScreens, MethodComparisonErrorView)
{
    // A made-up place with no stored coordinates, so loading has to end in the error view.
    detached(showCalculationMethodDialog(world.navigator, QStringLiteral("Atlantis"), QStringLiteral("Narnia")));
    settle();
    auto* screen = world.window->findChild<CalculationMethodSelectionScreen*>();
    ASSERT_TRUE(screen);
    world.waitUntil([screen] { return !screen->isLoading(); });
    EXPECT_TRUE(screen->hasError());
    shoot("method_error");
}

TEST_P(PlaceScreens, DetectedLocationConfirmation)
{
    detached(confirmDetectedLocation(world.navigator, {"Galle District", "Sri Lanka", 6.05, 80.22}));
    settle();
    ASSERT_TRUE(world.window->findChild<DetectedLocationCard*>());
    shoot("detected_location");
}

} // namespace

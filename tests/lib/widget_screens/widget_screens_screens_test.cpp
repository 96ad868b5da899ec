/*
 * Opens the widget list and the configuration screens in a navigator that is kept off the display,
 * and checks their texts, options, toasts and navigation. Previews are checked by painting them
 * into an image that also records each text with its colour, so the tests compare words and inks
 * instead of pixels. The fixture puts a home page below each opened screen, which makes a closed
 * screen visible as a route count of one. After an action a test settles or waits, because
 * loading, saving and closing finish in the event loop. Screenshots are written along the way and
 * checked just for not being empty.
 */
#include "engine/navigator.h"
#include "engine/route.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/widgets/views/ios_widget_preview.h"
#include "ui/features/widgets/views/widget_configuration_screen.h"
#include "ui/features/widgets/views/widget_design_preview.h"
#include "ui/features/widgets/views/widget_display_screen.h"

#include "lib/text_size.h"
#include "lib/screen_looks.h"
#include "lib/widget_screens/widget_screens_support.h"
#include "support/screenshot.h"
#include "support/text_recorder.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>

using widgetscreens::WidgetScreensFixture;

namespace {

// Keeps the painting order and any repeats, so two lists are equal only when the same texts were
// drawn in the same sequence.
QStringList inkTexts(const QList<PreviewInk>& inks)
{
    QStringList texts;
    for (const PreviewInk& ink : inks)
        texts << ink.text;
    return texts;
}

// Paints a design off screen and returns the texts it drew with their colours. The image only
// gives the painter something to draw on; the layout follows the size that designSize() computes
// for the width. With a null moment the design shows its sample content, such as "3:16 PM" and
// "1:23:45".
QList<PreviewInk> designInks(const QString& id, const WidgetConfiguration& config, double width = 320,
    const WidgetPreviewMoment* moment = nullptr)
{
    QImage image(int(width), 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QList<PreviewInk> inks;
    WidgetDesignPreview::paintDesign(painter, id, config, WidgetDesignPreview::designSize(id, config, width), &inks, moment);
    return inks;
}

// The counterpart for the iOS frames. The state passed in holds the id, accent, size and flags, so
// a test can change one field and paint again without building a screen.
QList<PreviewInk> iosInks(const IosPreviewState& state)
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QList<PreviewInk> inks;
    IosWidgetPreview::paintFrame(painter, state, &inks);
    return inks;
}

// Returns the colour of the first drawn text that matches exactly. An empty optional means the
// text was not drawn, and it compares unequal to any colour, so an expectation on it fails without
// a crash.
std::optional<QColor> inkOf(const QList<PreviewInk>& inks, const QString& text)
{
    for (const PreviewInk& ink : inks) {
        if (ink.text == text)
            return ink.color;
    }
    return std::nullopt;
}

// An option control of the configuration screen, found by its label.
QWidget* option(QWidget* screen, const QString& label)
{
    // Other widgets may carry the same accessible name, so a match must also have the "selected"
    // property. Null is a normal answer for a screen that does not offer the option, and one test
    // below relies on that.
    for (QWidget* widget : screen->findChildren<QWidget*>()) {
        if (widget->accessibleName() == label && widget->property("selected").isValid())
            return widget;
    }
    return nullptr;
}

void tap(QWidget* widget)
{
    // A failed ASSERT leaves this helper but not the test that called it. The test is marked as
    // failed and runs on without the click.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::processEvents();
}

// Titles come in the order of the child tree and include "Preview", which the screen adds after
// the sections of its rules.
QStringList sectionTitles(QWidget* screen)
{
    QStringList titles;
    for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("sectionTitle")))
        titles << label->text();
    return titles;
}

// Holds one theme and one navigator for each test. Screens are pushed with open(), looked at, and
// popped before another look or id is tried. The toast is kept outside the fixture's members, so
// it needs its own clean-up.
class WidgetScreens : public WidgetScreensFixture {
protected:
    // Runs once before the first test of the suite. With motion switched off, checks and
    // screenshots do not depend on how far an animation has got.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }

    WidgetScreens()
    {
        // Delivers events already posted to the theme object before the navigator starts to use
        // it.
        QCoreApplication::sendPostedEvents(&theme);
        ThemeProvider::provide(&navigator, &theme);
        navigator.resize(420, 900);
        // With this attribute show() still lays the widgets out and gives them real sizes, which
        // clicks and screenshots need, but no window appears.
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.show();
        // The page the screens are opened from, so that they can close.
        navigator.push(Route::page(new QWidget, {QStringLiteral("home"), {}}));
        settle();
    }
    // Removes a toast that a test left behind, so the next test cannot find it. The body of a
    // destructor runs before the members go, so the navigator still exists at this point.
    ~WidgetScreens() override { ToastService::_remove(); }

    // Sets the colour theme and the light or dark mode together and then settles, so that a screen
    // opened afterwards is built in the finished look.
    void useLook(const Look& look)
    {
        theme.setColorTheme(AppThemes::getThemeById(QString::fromLatin1(look.theme)));
        theme.setThemeMode(look.mode);
        settle();
    }

    // Pushes the screen and hands the same pointer back, so a caller can create and open it in one
    // expression. The tests stop using the pointer once the screen has been popped.
    template <typename Screen>
    Screen* open(Screen* screen)
    {
        navigator.push(Route::page(screen));
        settle();
        return screen;
    }

    // Checks that a file with some content was written. It compares no pixels, so a changed
    // drawing does not fail here; the pictures are for a person to look at.
    void shoot(const QString& name)
    {
        settle();
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name)).size(), 0) << name.toStdString();
    }

    // Members are destroyed in reverse order, so the theme, declared first, outlives the navigator
    // that was given its address.
    ThemeProvider theme;
    Navigator navigator;
};

} // namespace

// Opens the list in each look and checks the statistics, the sections, the cards in order and the
// instructions. The cards are identified by their "widgetId" property, which uses catalogue ids
// such as "prayer_times_small_c" and not the shorter ids of the configuration.
TEST_F(WidgetScreens, DisplayScreenListsTheCatalogueInItsTwoSections)
{
    for (const Look& look : kLightAndDarkLooks) {
        SCOPED_TRACE(look.label);
        useLook(look);
        auto* screen = open(new WidgetDisplayScreen);
        // The catalogue is loaded asynchronously. Waiting on the loading state itself, for up to
        // five seconds, makes the checks below independent of how long that takes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000));
        settle();
        EXPECT_EQ(screen->statTexts(), (QStringList{"10 Widgets", "2 Categories"}));
        EXPECT_EQ(sectionTitles(screen), (QStringList{"Prayer Times", "Designs & Content"}));
        QStringList cards;
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("widgetCard")))
            cards << card->property("widgetId").toString();
        EXPECT_EQ(cards, (QStringList{"prayer_times_small_c", "prayer_times_large", "prayer_times_small_d",
                             "prayer_times_small", "prayer_times_large_b", "hijri_date", "daily_dua", "names_of_allah",
                             "lock_screen_large", "lock_screen_small"}));
        int configureButtons = 0;
        // The comparison gives 0 or 1, so the sum counts the buttons with that label. Ten means
        // that each of the ten default cards can be configured.
        for (AppButton* button : screen->findChildren<AppButton*>())
            configureButtons += button->label() == QLatin1String("Configure");
        EXPECT_EQ(configureButtons, 10);
        QStringList steps;
        for (QLabel* step : screen->findChildren<QLabel*>(QStringLiteral("instructionStep")))
            steps << step->text();
        // value() gives an empty string when the list is too short, so a lost step fails the
        // comparison and does not read past the end.
        EXPECT_EQ(steps.value(1), "Tap \"Widgets\" in the menu");
        shoot(QStringLiteral("widget_display_%1").arg(QLatin1String(look.label)));
        navigator.pop();
        settle();
    }
}

// At the largest offered text size the widget cards grow and wrap inside the
// phone window: no word runs off the edge or is cut.
TEST_F(WidgetScreens, DisplayScreenAtTheLargestTextSize)
{
    // The factor is the largest font scale divided by the smallest. The object stays in scope for
    // the whole test, so the screens of both looks are built under it.
    const TextScaleForTest largest(ThemeProvider::maxFontScale / ThemeProvider::minFontScale);
    navigator.resize(430, 900);
    for (const Look& look : kLightAndDarkLooks) {
        SCOPED_TRACE(look.label);
        useLook(look);
        auto* screen = open(new WidgetDisplayScreen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000));
        settle();
        // The picture is taken before the check for cut labels, so there is something to look at
        // when that check fails.
        shoot(QStringLiteral("largest_text_widget_display_%1").arg(QLatin1String(look.label)));
        { const QStringList cut = clippedLabels(screen); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
        navigator.pop();
        settle();
    }
}

// Stores a catalogue with two extra entries to show which cards appear, which of them can be
// configured and where the button leads.
TEST_F(WidgetScreens, DisplayScreenOpensTheConfigurationOfTheCardsTarget)
{
    nlohmann::ordered_json stored = nlohmann::ordered_json::array();
    // Copying the first default entry fills the remaining fields with usable values, so only the
    // id, the name and, for the second copy, the type need to change.
    WidgetOption medium = WidgetService::defaultWidgets()[0];
    medium.id = QStringLiteral("prayer_times_medium");
    medium.name = QStringLiteral("Prayer Times (Medium)");
    WidgetOption tasbih = medium;
    tasbih.id = QStringLiteral("tasbih_counter");
    tasbih.type = WidgetType::tasbih;
    // The two extra entries go in front of the ten defaults. The statistic therefore reads "12
    // Widgets", although the tasbih entry is counted without getting a card.
    for (const WidgetOption& entry : QList<WidgetOption>{medium, tasbih} + WidgetService::defaultWidgets())
        stored.push_back(entry.toJson());
    prefs->setString(QStringLiteral("available_widgets"), QString::fromStdString(stored.dump()));

    auto* screen = open(new WidgetDisplayScreen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000));
    settle();
    EXPECT_EQ(screen->statTexts().value(0), "12 Widgets");
    QWidget* mediumCard = nullptr;
    QWidget* ringCard = nullptr;
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("widgetCard"))) {
        EXPECT_NE(card->property("widgetId").toString(), "tasbih_counter");
        if (card->property("widgetId") == QStringLiteral("prayer_times_medium"))
            mediumCard = card;
        if (card->property("widgetId") == QStringLiteral("prayer_times_small_d"))
            ringCard = card;
    }
    ASSERT_NE(mediumCard, nullptr);
    // The medium widget is listed with its features but has no configuration of its own, so its
    // card must not offer a button.
    EXPECT_TRUE(mediumCard->findChildren<AppButton*>().isEmpty());
    QStringList features;
    for (QWidget* chip : mediumCard->findChildren<QWidget*>(QStringLiteral("featureChip")))
        features << chip->accessibleName();
    EXPECT_EQ(features, (QStringList{"Hijri date", "All prayers", "Highlight"}));

    ASSERT_NE(ringCard, nullptr);
    // The search starts at the ring card, so the press cannot reach the button of another card.
    AppButton* configure = ringCard->findChild<AppButton*>();
    ASSERT_NE(configure, nullptr);
    configure->accessiblePress();
    settle();
    // The cast gives null when the top route holds some other kind of screen, which the next
    // assertion reports before the model is touched.
    auto* config = qobject_cast<WidgetConfigurationScreen*>(navigator.currentRoute()->widget());
    ASSERT_NE(config, nullptr);
    // The catalogue id "prayer_times_small_d" has been turned into the configuration id
    // "prayer_small_d". The route's name carries the same short id.
    EXPECT_EQ(config->model().widgetId(), "prayer_small_d");
    EXPECT_EQ(navigator.currentRoute()->name(), "widget_config:prayer_small_d");
}

// Puts an integer where the catalogue's text belongs. The screen must finish loading, report the
// error and show no cards. It does not fall back to the default catalogue, but the instructions
// stay available.
TEST_F(WidgetScreens, DisplayScreenWithAnUnreadableStoreShowsAnEmptyList)
{
    prefs->setInt(QStringLiteral("available_widgets"), 1);
    auto* screen = open(new WidgetDisplayScreen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, 5000));
    settle();
    // The two figures do not fall together: with no widget left, the category count still reads 1.
    EXPECT_EQ(screen->statTexts(), (QStringList{"0 Widgets", "1 Categories"}));
    EXPECT_TRUE(screen->findChildren<QWidget*>(QStringLiteral("widgetCard")).isEmpty());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("instructionsCard")), nullptr);
    ASSERT_FALSE(console.isEmpty());
    EXPECT_TRUE(console.last().startsWith("Error loading widget data: "));
}

// One configuration screen of each design family, with its preview, in both looks.
TEST_F(WidgetScreens, ConfigurationScreenOfEachDesignFamily)
{
    struct Family {
        const char* id;
        QStringList sections;
    };
    // These are the titles visible on the page. The last three ids show "Preview" alone, because
    // the note that stands in for their settings has an empty title.
    const Family families[] = {
        {"prayer_small", {"Appearance", "Accent Color", "Display Mode", "Preview"}},
        {"prayer_small_c", {"Appearance", "Preview"}},
        {"prayer_small_d", {"Ring Color", "Ring Display", "Preview"}},
        {"prayer_large", {"Appearance", "Accent Color", "Display Options", "Preview"}},
        {"prayer_large_b", {"Appearance", "Accent Color", "Highlight Style", "Prayer Display", "Preview"}},
        {"hijri_date", {"Appearance", "Accent Color", "Preview"}},
        {"daily_dua", {"Appearance", "Accent Color", "Preview"}},
        {"names_of_allah", {"Appearance", "Accent Color", "Preview"}},
        {"lock_screen_large", {"Appearance", "Layout Style", "Text Color", "Preview"}},
        {"lock_screen_small", {"Appearance", "Text Color", "Preview"}},
        {"ios_next_prayer", {"Accent Color", "Display Mode", "Preview"}},
        {"ios_next_prayer_medium", {"Accent Color", "Display Mode", "Preview"}},
        {"ios_all_prayers", {"Accent Color", "Display Options", "Preview"}},
        {"ios_prayer_schedule", {"Accent Color", "Preview"}},
        {"ios_hijri_date", {"Preview"}},
        {"ios_daily_dua", {"Preview"}},
        {"ios_names_of_allah", {"Preview"}},
    };
    // Tall enough for the whole page, the preview included.
    navigator.resize(420, 1500);
    for (const Look& look : kLightAndDarkLooks) {
        useLook(look);
        for (const Family& family : families) {
            const QString id = QString::fromLatin1(family.id);
            SCOPED_TRACE(id.toStdString() + " " + look.label);
            auto* screen = open(new WidgetConfigurationScreen(id));
            EXPECT_EQ(sectionTitles(screen), family.sections);
            const bool ios = id.startsWith(QLatin1String("ios_"));
            // A page has either the iOS gallery or the painted design, never both. The prefix of
            // the id decides which of the two pointers is null.
            EXPECT_EQ(screen->gallery() != nullptr, ios);
            EXPECT_EQ(screen->designPreview() != nullptr, !ios);
            // Content ids have nothing to save, so their button reads "Done" and just closes the
            // page.
            EXPECT_EQ(screen->actionButton()->label(),
                IosWidgetAppearance::isContent(id) ? "Done" : "Save Configuration");
            shoot(QStringLiteral("widget_config_%1_%2").arg(id, QLatin1String(look.label)));
            navigator.pop();
            settle();
        }
    }
}

TEST_F(WidgetScreens, ConfigurationHeaderAndFixedDesignNote)
{
    auto* hijri = open(new WidgetConfigurationScreen(QStringLiteral("hijri_date")));
    EXPECT_EQ(hijri->title(), "Hijri Date Widget");
    navigator.pop();
    auto* streak = open(new WidgetConfigurationScreen(QStringLiteral("prayer_streak")));
    // The title is the type name followed by "Widget". prayer_streak has no name of its own and
    // falls back to "Widget", which gives the doubled word.
    EXPECT_EQ(streak->title(), "Widget Widget");
    EXPECT_EQ(sectionTitles(streak), (QStringList{"Appearance", "Accent Color", "Preview"}));
    // The saved look is not what the desktop widgets draw: the page says what applies here.
    auto* here = streak->findChild<QLabel*>(QStringLiteral("lookOnThisComputerNote"));
    ASSERT_NE(here, nullptr);
    EXPECT_TRUE(here->text().startsWith("On this computer the desktop widgets follow Velunor's colour theme"));
    for (const WidgetSelectorOption& option : WidgetConfigurationRules::options(WidgetSelectorKind::extendedThemes))
        EXPECT_FALSE(option.description.contains("Frosted")) << option.description.toStdString();
    // The page still has a "Preview" section for this id, even though there is no design to paint
    // in it.
    EXPECT_FALSE(WidgetDesignPreview::hasDesign(QStringLiteral("prayer_streak")));
    navigator.pop();
    auto* dua = open(new WidgetConfigurationScreen(QStringLiteral("ios_daily_dua")));
    auto* note = dua->findChild<QLabel*>(QStringLiteral("fixedDesignNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "This widget uses a fixed design. Add it from the iOS widget gallery.");
    // "Done" closes without saving.
    dua->actionButton()->accessiblePress();
    settle();
    // One route means that the home page alone is left. Together with the two checks after it,
    // this shows that the button closed the page without touching the bridge or the preferences.
    EXPECT_EQ(navigator.routes().size(), 1);
    EXPECT_TRUE(bridge->calls.isEmpty());
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("ios_daily_dua_color")));
}

// Follows a choice both ways: the tap must change the model, and the control must then show itself
// as selected.
TEST_F(WidgetScreens, ChoosingAnOptionMarksItAndSetsTheState)
{
    auto* lock = open(new WidgetConfigurationScreen(QStringLiteral("lock_screen_small")));
    // Nothing stored: the theme is "dark", which neither lock-screen theme matches.
    EXPECT_FALSE(option(lock, "Transparent")->property("selected").toBool());
    EXPECT_FALSE(option(lock, "Glass")->property("selected").toBool());
    tap(option(lock, "Glass"));
    EXPECT_EQ(lock->model().configuration().theme, "glass");
    EXPECT_TRUE(option(lock, "Glass")->property("selected").toBool());
    tap(option(lock, "Gold"));
    EXPECT_EQ(lock->model().configuration().color, "gold");
    navigator.pop();

    auto* next = open(new WidgetConfigurationScreen(QStringLiteral("ios_next_prayer")));
    // For an "ios_" id this option stores "both". The option is found by its label, so the test
    // does not depend on the value behind it.
    tap(option(next, "Time + Countdown"));
    EXPECT_EQ(next->model().configuration().displayMode, "both");
    EXPECT_TRUE(option(next, "Time + Countdown")->property("selected").toBool());
    navigator.pop();

    auto* ring = open(new WidgetConfigurationScreen(QStringLiteral("prayer_small_d")));
    EXPECT_TRUE(ring->model().configuration().showCountdown);
    // The ring page has one toggle section, and its first switch is the one that works on
    // showCountdown, which starts as true for this id.
    auto* toggle = ring->findChild<AppSwitch*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->accessibleName(), "Show Percentage");
    toggle->accessiblePress();
    settle();
    EXPECT_FALSE(ring->model().configuration().showCountdown);
}

TEST_F(WidgetScreens, SavingClosesTheScreenOrKeepsItOpenWithTheErrorToast)
{
    auto* saved = open(new WidgetConfigurationScreen(QStringLiteral("prayer_small_c")));
    saved->actionButton()->accessiblePress();
    // The page closes once the asynchronous save has finished, so the test waits until the home
    // page is alone. It must not use the pointer to the closed screen after this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.routes().size() == 1; }, 5000));
    ASSERT_NE(ToastService::currentToast(), nullptr);
    EXPECT_EQ(ToastService::currentToast()->message(), "Widget configuration saved!");
    EXPECT_EQ(ToastService::currentToast()->color(), QColor::fromRgba(0xFF2E7D32));
    // Without this the wait in the second half would end at once on the success toast, before the
    // failing save had reported anything.
    ToastService::_remove();

    // The program's widget store does not answer: the screen stays with the error.
    answerWidgetData(false);
    auto* failing = open(new WidgetConfigurationScreen(QStringLiteral("lock_screen_large")));
    failing->actionButton()->accessiblePress();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ToastService::currentToast() != nullptr; }, 5000));
    EXPECT_EQ(ToastService::currentToast()->message(), "Error saving configuration");
    EXPECT_EQ(ToastService::currentToast()->color(), QColor::fromRgba(0xFFC62828));
    // Two routes are the home page and the screen that stayed. The next check makes sure it is the
    // same screen and not a new one.
    EXPECT_EQ(navigator.routes().size(), 2);
    EXPECT_EQ(navigator.currentRoute()->widget(), failing);
    // What was chosen is kept for the next try.
    EXPECT_EQ(prefs->getString(QStringLiteral("lock_large_style")), "vertical");
}

// Changes one setting at a time and looks at the texts and colours painted. No moment is passed,
// so each design shows its fixed sample, in which Asr is next.
TEST_F(WidgetScreens, DesignPreviewsFollowTheSettingsTheyDraw)
{
    WidgetConfiguration c;
    // Light and Glass Light draw the light look: the same texts in the light ink; the
    // lock-screen designs keep their own backgrounds and text colour.
    for (const char* theme : {"light", "glass_light"}) {
        WidgetConfiguration light = c;
        light.theme = QString::fromLatin1(theme);
        for (const char* id : {"prayer_small", "prayer_large_b", "lock_screen_large", "hijri_date"}) {
            SCOPED_TRACE(std::string(id) + " " + theme);
            const bool lock = QByteArray(id).startsWith("lock_screen");
            // Lock-screen designs do not follow the light themes. The comparison of inks below
            // must therefore find a change for the other ids and none for these.
            EXPECT_EQ(WidgetDesignPreview::drawsLight(QString::fromLatin1(id), light), !lock);
            const auto a = designInks(QString::fromLatin1(id), c);
            const auto b = designInks(QString::fromLatin1(id), light);
            EXPECT_EQ(inkTexts(a), inkTexts(b));
            bool anyInkChanged = false;
            // Inks are compared by position, which makes sense because the texts were just found
            // equal. qMin keeps the index inside both lists even when that check has failed. One
            // differing colour is enough.
            for (int i = 0; i < qMin(a.size(), b.size()); ++i)
                anyInkChanged = anyInkChanged || a[i].color != b[i].color;
            EXPECT_EQ(anyInkChanged, !lock);
        }
    }

    struct AccentCase {
        const char* color;
        QRgb small;
        QRgb largeB;
    };
    // Each design has its own palette. "green" gives a different shade in prayer_small than in
    // prayer_large_b, while "blue" is the same in both. "white" is no accent of prayer_large_b,
    // which paints it in the same colour as "green".
    for (const AccentCase& a : {AccentCase{"white", 0xFF8B7355, 0xFF4CAF50}, AccentCase{"green", 0xFF27AE60, 0xFF4CAF50},
             AccentCase{"blue", 0xFF3498DB, 0xFF3498DB}}) {
        SCOPED_TRACE(a.color);
        WidgetConfiguration chosen;
        chosen.color = QString::fromLatin1(a.color);
        // The countdown is the text whose colour is read below, so the display mode has to be one
        // that draws it.
        chosen.displayMode = QStringLiteral("countdown");
        EXPECT_EQ(inkOf(designInks("prayer_small", chosen), "1:23:45"), QColor::fromRgba(a.small));
        EXPECT_EQ(inkOf(designInks("prayer_large_b", chosen), "1:23:45"), QColor::fromRgba(a.largeB));
        // prayer_small_c and prayer_large draw no colour setting.
        EXPECT_EQ(inkOf(designInks("prayer_small_c", chosen), "1:23:45"), QColor::fromRgba(0xFF9BC7F5));
    }

    WidgetConfiguration ring;
    ring.showCountdown = true;
    // The ring's percentage follows the countdown flag: the sample's "40%" is there when the flag
    // is on and gone when it is off.
    EXPECT_TRUE(inkTexts(designInks("prayer_small_d", ring)).contains("40%"));
    ring.showCountdown = false;
    EXPECT_FALSE(inkTexts(designInks("prayer_small_d", ring)).contains("40%"));

    WidgetConfiguration split;
    // An unknown mode is drawn like "time", so a stored value that the design does not know still
    // gives a usable preview.
    for (const char* mode : {"time", "anything"}) {
        split.displayMode = QString::fromLatin1(mode);
        EXPECT_TRUE(inkTexts(designInks("prayer_small", split)).contains("3:16 PM")) << mode;
        EXPECT_FALSE(inkTexts(designInks("prayer_small", split)).contains("1:23:45")) << mode;
    }
    split.displayMode = QStringLiteral("countdown_only");
    // With the countdown alone, the Arabic name of the prayer is left out as well.
    EXPECT_FALSE(inkTexts(designInks("prayer_small", split)).contains("العصر"));

    WidgetConfiguration b;
    b.showHijri = true;
    b.dimPast = true;
    b.color = QStringLiteral("purple");
    auto inks = designInks("prayer_large_b", b);
    EXPECT_TRUE(inkTexts(inks).contains("15 Rabi Al-Awwal 1447"));
    // Fajr is past in the sample. Dimming takes its ink from 0.75 down to 0.42, while the next
    // prayer, Asr, is drawn in the chosen accent.
    EXPECT_EQ(inkOf(inks, "Fajr"), onWorld(0.42));
    EXPECT_EQ(inkOf(inks, "Asr"), QColor::fromRgba(0xFF8E44AD));
    b.showHijri = false;
    b.dimPast = false;
    inks = designInks("prayer_large_b", b);
    EXPECT_FALSE(inkTexts(inks).contains("15 Rabi Al-Awwal 1447"));
    EXPECT_EQ(inkOf(inks, "Fajr"), onWorld(0.75));

    WidgetConfiguration lock;
    lock.color = QStringLiteral("gold");
    lock.layout = QStringLiteral("horizontal");
    EXPECT_EQ(inkOf(designInks("lock_screen_large", lock), "5:05"), QColor::fromRgba(0xFFFFD700));
    // In the horizontal layout the height is a third of the width: 300 gives 100.
    EXPECT_EQ(WidgetDesignPreview::designSize("lock_screen_large", lock, 300), QSizeF(300, 100));
    // An unknown layout does not leave the preview empty. It draws a form of the design that names
    // the prayer in capitals.
    lock.layout = QStringLiteral("diagonal");
    EXPECT_TRUE(inkTexts(designInks("lock_screen_large", lock)).contains("FAJR"));
    // prayer_streak has no design, so painting it records no text at all.
    EXPECT_TRUE(inkTexts(designInks("prayer_streak", lock)).isEmpty());
}

// Gives the screen a source of prayer days and a fixed clock, then checks that the preview shows
// that moment instead of the sample. The screen supplies the configuration and the moment, and the
// texts are read by painting the design again with both.
TEST_F(WidgetScreens, TheLivePreviewShowsTheUsersNextPrayerAndCountdownInTheChosenLook)
{
    using widgetscreens::previewDay;
    const QDate thursday(2026, 4, 16);
    QStringList asked;
    // Built outside the coroutine: GCC 12 miscompiles braced temporaries in coroutine bodies.
    const std::optional<WidgetPreviewDays> londonDays = WidgetPreviewDays{QStringLiteral("London"),
        previewDay(thursday, widgetscreens::kLondonApril16), previewDay(thursday.addDays(1), widgetscreens::kLondonApril17)};
    // Stands in for the real lookup and records each day it is asked for. The record is captured
    // by reference, so the test can check that opening the screen asked once, for the clock's own
    // date.
    const auto source = [&asked, londonDays](QDate today) -> QCoro::Task<std::optional<WidgetPreviewDays>> {
        asked << today.toString(Qt::ISODate);
        const std::optional<WidgetPreviewDays> days = londonDays;
        co_return days;
    };
    // Tall enough for the whole page, the preview included.
    navigator.resize(420, 1500);
    for (const Look& look : kLightAndDarkLooks) {
        useLook(look);
        SCOPED_TRACE(look.label);
        // The clock must be set before the screen is opened, because the date handed to the source
        // is taken from it. It is set again for each look, since the loop moves it on by a second.
        clock.setNow(QDateTime(thursday, QTime(15, 24), widgetscreens::london));
        asked.clear();
        auto* screen = open(new WidgetConfigurationScreen(QStringLiteral("prayer_small"), source));
        EXPECT_EQ(asked, QStringList{"2026-04-16"});
        WidgetDesignPreview* preview = screen->designPreview();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(preview->moment());
        // 15:24 in London: Asr at 4:47 PM is next, 1:23:00 away.
        tap(option(screen, "Time + Countdown"));
        settle();
        WidgetConfiguration config = screen->model().configuration();
        // Uses the configuration after the tap and the preview's current moment. Without the
        // moment the design would paint the sample, whose "3:16 PM" is ruled out below.
        auto inks = designInks("prayer_small", config, 320, &*preview->moment());
        EXPECT_TRUE(inkTexts(inks).contains("Asr"));
        EXPECT_TRUE(inkTexts(inks).contains("4:47 PM"));
        EXPECT_TRUE(inkTexts(inks).contains("1:23:00"));
        EXPECT_FALSE(inkTexts(inks).contains("3:16 PM"));
        // The countdown follows the clock.
        clock.advanceSeconds(1);
        settle();
        ASSERT_TRUE(preview->moment());
        EXPECT_EQ(WidgetPreviewText::countdown(preview->moment()->remainingSeconds), "1:22:59");

        // Dark is the default look; Light turns the card pale with navy ink.
        EXPECT_EQ(inkOf(inks, "Asr"), onWorld(1));
        tap(option(screen, "Light"));
        settle();
        config = screen->model().configuration();
        EXPECT_EQ(config.theme, "light");
        // The earlier list was painted in the dark look and does not change by itself, so the
        // design is painted again after the choice.
        inks = designInks("prayer_small", config, 320, &*preview->moment());
        EXPECT_EQ(inkOf(inks, "Asr"), QColor::fromRgba(WidgetDesignPreview::lightInk));
        shoot(QStringLiteral("widget_config_live_preview_light_card_%1").arg(QLatin1String(look.label)));
        tap(option(screen, "Dark"));
        settle();
        shoot(QStringLiteral("widget_config_live_preview_dark_card_%1").arg(QLatin1String(look.label)));
        navigator.pop();
        settle();
    }
    // The designs with a day of columns, live in the light look.
    for (const char* id : {"prayer_large", "prayer_large_b", "prayer_small_d"}) {
        SCOPED_TRACE(id);
        auto* screen = open(new WidgetConfigurationScreen(QString::fromLatin1(id), source));
        // prayer_small_d has ring settings and no "Appearance" section, so it offers no "Light"
        // option. The test for null lets it take part with its normal look.
        if (QWidget* light = option(screen, "Light"))
            tap(light);
        settle();
        ASSERT_TRUE(screen->designPreview()->moment());
        const auto inks = designInks(QString::fromLatin1(id), screen->model().configuration(), 320,
            &*screen->designPreview()->moment());
        // These two are times from the sample. If either appears, the design has ignored the
        // moment it was given.
        EXPECT_FALSE(inkTexts(inks).contains("3:16 PM"));
        EXPECT_FALSE(inkTexts(inks).contains("3:16"));
        // Afternoon times in the 12-hour form, with or without the period.
        EXPECT_FALSE(inkTexts(inks).contains("16:47"));
        shoot(QStringLiteral("widget_config_live_preview_%1").arg(QLatin1String(id)));
        navigator.pop();
        settle();
    }
}

// Covers the iOS side without a screen at first: a state is painted, one field is changed and it
// is painted again. The last part opens a screen to test the stepping through names.
TEST_F(WidgetScreens, IosPreviewsFollowTheirChoices)
{
    EXPECT_EQ(IosWidgetAppearance::accent("theme", QColor(0x12, 0x34, 0x56)), QColor(0x12, 0x34, 0x56));
    // An unknown accent name is drawn as "green". The colour passed as the second argument is used
    // for "theme", not as a general fallback.
    EXPECT_EQ(IosWidgetAppearance::accent("red", Qt::black), IosWidgetAppearance::accent("green", Qt::black));
    EXPECT_EQ(IosWidgetAppearance::chipLabel("theme"), "Match app theme");
    EXPECT_EQ(IosWidgetAppearance::chipLabel("purple"), "Purple");

    IosPreviewState list{QStringLiteral("ios_all_prayers"), Qt::green};
    list.large = false;
    QStringList texts = inkTexts(iosInks(list));
    // The smaller list leaves out Sunrise and the "UP NEXT" line, although the state's other
    // values are the same in both sizes.
    EXPECT_FALSE(texts.contains("Sunrise"));
    EXPECT_FALSE(texts.contains("UP NEXT"));
    EXPECT_TRUE(texts.contains("28 SHAWWAL 1447 · 16 APR"));
    list.large = true;
    texts = inkTexts(iosInks(list));
    EXPECT_TRUE(texts.contains("Sunrise"));
    EXPECT_TRUE(texts.contains("UP NEXT"));
    // Dhuhr is past in this sample. It is painted at 0.34 while past prayers are dimmed and at
    // 0.78 once that is turned off.
    EXPECT_EQ(inkOf(iosInks(list), "Dhuhr"), onWorld(0.34));
    list.dimPast = false;
    EXPECT_EQ(inkOf(iosInks(list), "Dhuhr"), onWorld(0.78));

    IosPreviewState medium{QStringLiteral("ios_next_prayer_medium"), Qt::green};
    medium.displayMode = QStringLiteral("countdown_only");
    texts = inkTexts(iosInks(medium));
    EXPECT_TRUE(texts.contains("2:00:00"));
    EXPECT_TRUE(texts.contains("remaining"));
    // Each of the two modes hides what the other shows: the countdown mode drops the time 4:39,
    // and the time mode drops 2:00:00.
    EXPECT_FALSE(texts.contains("4:39"));
    medium.displayMode = QStringLiteral("time");
    texts = inkTexts(iosInks(medium));
    EXPECT_TRUE(texts.contains("4:39"));
    EXPECT_FALSE(texts.contains("2:00:00"));

    IosPreviewState dua{QStringLiteral("ios_daily_dua"), Qt::green};
    // The size is taken from the state: the width stays 360 and the height falls from 376 to 170
    // when the large form is turned off.
    EXPECT_EQ(IosWidgetPreview::frameSize(dua), QSizeF(360, 376));
    dua.large = false;
    EXPECT_EQ(IosWidgetPreview::frameSize(dua), QSizeF(360, 170));

    auto* screen = open(new WidgetConfigurationScreen(QStringLiteral("ios_names_of_allah")));
    IosWidgetPreview* preview = screen->gallery()->preview();
    QWidget* previous = nullptr;
    for (QWidget* child : preview->findChildren<QWidget*>()) {
        if (child->accessibleName() == QLatin1String("Previous name"))
            previous = child;
    }
    tap(previous);
    // The index counts from zero, so 2 is the third name and the panel reads "3/99". A single
    // press of the button on a newly opened gallery leads there.
    EXPECT_EQ(screen->gallery()->sampleIndex(), 2);
    const QStringList names = inkTexts(iosInks(preview->state()));
    EXPECT_TRUE(names.contains("Al-Malik"));
    EXPECT_TRUE(names.contains("3/99"));
}

TEST_F(WidgetScreens, PreviewGalleryAlone)
{
    // The panel of every "ios_" kind at its sizes, for a look at the painting.
    QWidget window;
    // This window is not inside the navigator, so it has to be given the theme itself before the
    // galleries are built in it.
    ThemeProvider::provide(&window, &theme);
    auto* column = new QVBoxLayout(&window);
    for (const char* kind : {"ios_next_prayer", "ios_prayer_schedule", "ios_hijri_date"}) {
        auto* gallery = new IosWidgetPreviewGallery(QString::fromLatin1(kind));
        // The choices are passed in directly, as the configuration screen would otherwise do: an
        // orange accent, both time and countdown, and the three flags on.
        gallery->setChoices(QColor::fromRgbF(0.9f, 0.49f, 0.14f), QStringLiteral("both"), true, true, true);
        column->addWidget(gallery);
    }
    window.resize(420, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    settle();
    EXPECT_GT(QFileInfo(saveScreenshot(&window, QStringLiteral("widget_ios_small_previews"))).size(), 0);
}

// On a Friday the Bar design names "Jummah" whole and clear of its countdown.
TEST_F(WidgetScreens, TheBarPreviewNamesJummahWholeBesideItsCountdown)
{
    // The moment is filled in by hand, so neither the clock nor a table of prayer times takes part
    // and the countdown is fixed.
    WidgetPreviewMoment moment;
    moment.nextName = QStringLiteral("Jummah");
    moment.nextArabic = QStringLiteral("الجمعة");
    moment.nextTime = QDateTime(QDate(2026, 3, 13), QTime(12, 1), QTimeZone::utc());
    // 3 hours, 5 minutes and 9 seconds make 11109 seconds, which the design must write as
    // "3:05:09".
    moment.remainingSeconds = 3 * 3600 + 5 * 60 + 9;
    // Records each drawn text with its box in place of pixels. At 180 by 72 there is little room,
    // which is when the name and the countdown could meet.
    TextRecorder recorder(QSize(180, 72));
    {
        // The inner block ends the painter before the recorder is read, so painting is finished
        // and the recorder can be examined and outlives its painter.
        QPainter painter(&recorder);
        WidgetDesignPreview::paintDesign(painter, QStringLiteral("prayer_small_c"), WidgetConfiguration{}, QSizeF(180, 72),
            nullptr, &moment);
    }
    // The whole text must match. A name that was shortened or split while drawing is therefore not
    // found, and the assertion then prints what was drawn instead.
    const auto drawn = [&](const QString& text) -> std::optional<QRectF> {
        for (const TextRecorder::Drawn& d : recorder.drawn())
            if (d.text == text)
                return d.box;
        return std::nullopt;
    };
    const std::optional<QRectF> name = drawn(QStringLiteral("Jummah"));
    const std::optional<QRectF> countdown = drawn(QStringLiteral("3:05:09"));
    ASSERT_TRUE(name) << recorder.texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(countdown) << recorder.texts().join(QStringLiteral(" | ")).toStdString();
    // The name must end at or before the left edge of the countdown. Touching edges are allowed,
    // overlap is not.
    EXPECT_LE(name->right(), countdown->left()) << "the name runs into the countdown";
}

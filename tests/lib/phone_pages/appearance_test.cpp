/*
 * Drives the appearance settings, the theme gallery and the what's-new page by clicks and key
 * presses, then checks the widgets, the theme provider and the stored preferences against each
 * other. Pages are shown through a PageWorld, which also supplies the theme, the preferences and
 * the navigator with a page named Previous underneath. Pages may rebuild after a change, so
 * widgets are looked up again by object name and settlePage() runs before deferred work is
 * checked. The last test instead grabs the mode box as an image and examines its pixels in each
 * look.
 */
#include "screens/whats_new_screen.h"
#include "ui/core/theme/app_themes.h"
#include "ui/features/appearance/views/appearance_settings_screen.h"
#include "ui/features/appearance/views/theme_selector_screen.h"

#include "lib/phone_pages/phone_pages_support.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace phonepages;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own world and no font
// scale or theme carries over from another test.
class AppearanceTest : public testing::Test {
protected:
    PageWorld world;
};

QString chip(const QWidget* screen) { return labelText(screen, "fontChip"); }

// The card on show (a rebuilt page may still hold retired ones).
QWidget* card(const QWidget* gallery, const QString& id)
{
    // isVisibleTo asks whether the card would show if the gallery did, so the lookup does not
    // depend on the gallery being on screen. The result is null when no card with that id is on
    // show.
    for (QWidget* child : gallery->findChildren<QWidget*>("themeCard_" + id))
        if (child->isVisibleTo(gallery))
            return child;
    return nullptr;
}

// An absent button gives false just as a disabled one does.
bool enabled(const QWidget* screen, const char* name)
{
    const QWidget* button = screen->findChild<QWidget*>(name);
    return button && button->isEnabled();
}

} // namespace

// Four steps of 5 points lead from 80% to 100%, where the larger button goes dead, and four lead
// back. Comparing the scale with 1.0 and 0.8 guards against drift from repeatedly adding 0.05.
TEST_F(AppearanceTest, FontSizeStepsFromEightyToAHundredAndBackExactly)
{
    auto* screen = world.show(new AppearanceSettingsScreen);
    EXPECT_EQ(chip(screen), "80%");
    EXPECT_FALSE(enabled(screen, "Smaller text"));
    EXPECT_TRUE(enabled(screen, "Larger text"));
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        // Looked up on each pass, because a rebuild may have replaced the button that was clicked
        // before.
        click(screen->findChild<QWidget*>("Larger text"));
        seen << chip(screen);
    }
    EXPECT_EQ(seen, (QStringList{"85%", "90%", "95%", "100%"}));
    EXPECT_DOUBLE_EQ(world.theme->fontScale(), 1.0);
    EXPECT_FALSE(enabled(screen, "Larger text"));
    for (int i = 0; i < 4; ++i)
        click(screen->findChild<QWidget*>("Smaller text"));
    EXPECT_EQ(chip(screen), "80%");
    EXPECT_DOUBLE_EQ(world.theme->fontScale(), 0.8);
    EXPECT_FALSE(enabled(screen, "Smaller text"));
    // The fallback 0 differs from the expected value, so a key that was never written fails the
    // check.
    EXPECT_DOUBLE_EQ(world.prefs.getDouble("font_scale", 0), 0.8);
}

TEST_F(AppearanceTest, DisplayModeAndHomePresentationAreStoredAtOnce)
{
    // Stored before the page is built, so the page has to open on it.
    world.prefs.setString(HomeVariant::preferenceKey, HomeVariant::calm);
    auto* screen = world.show(new AppearanceSettingsScreen);
    EXPECT_EQ(screen->homePresentation(), "calm");
    EXPECT_TRUE(screen->findChild<QWidget*>("segment_Calm")->property("selected").toBool());

    click(screen->findChild<QWidget*>("segment_Immersive"));
    EXPECT_EQ(HomeVariant::presentation(), "immersive");
    EXPECT_EQ(world.prefs.getString(HomeVariant::preferenceKey, {}), "immersive");
    EXPECT_TRUE(screen->findChild<QWidget*>("segment_Immersive")->property("selected").toBool());

    // System mode on a dark desktop shows the moon.
    ThemeProvider::setPlatformDarkSource([] { return true; });
    QComboBox* mode = screen->modeField();
    mode->setCurrentIndex(0);
    // Qt sends activated for a user's choice, not for setCurrentIndex, so the signal is emitted by
    // hand to act as the user would.
    emit mode->activated(0);
    settlePage();
    EXPECT_EQ(world.theme->themeMode(), ThemeMode::system);
    // System mode is stored as 0; the fallback -1 keeps a missing key from passing for it.
    EXPECT_EQ(world.prefs.getInt("theme_mode", -1), 0);
    EXPECT_NE(screen->findChild<QWidget*>("cardIcon_moon"), nullptr);
    // The source is static and outlives the fixture, so it is cleared here lest later tests see a
    // dark desktop.
    ThemeProvider::setPlatformDarkSource({});
}

TEST_F(AppearanceTest, GalleryPreviewsInEveryWindowAndAppliesOrDropsIt)
{
    // A second window's provider over the same appearance, as the desktop window has.
    auto* gallery = world.show(new ThemeSelectorScreen);
    // Built over the world's provider, so a preview started in the gallery has to show up here as
    // well.
    ThemeProvider desktop(world.theme.get(), nullptr);
    const QString original = world.theme->currentTheme().id;
    EXPECT_EQ(gallery->bottomBar(), nullptr);
    EXPECT_TRUE(card(gallery, original)->property("selected").toBool());

    click(card(gallery, "rose_gold"));
    EXPECT_EQ(desktop.effectiveTheme().id, "rose_gold");
    EXPECT_EQ(desktop.colors(), AppThemes::getThemeById("rose_gold").light);
    // A preview changes the effective theme but not the chosen one: the original card keeps its
    // mark, and the bottom bar appears because there is now something to apply.
    EXPECT_TRUE(card(gallery, original)->property("showsCurrent").toBool());
    EXPECT_NE(gallery->bottomBar(), nullptr);
    EXPECT_EQ(labelText(gallery, "previewChip"), "Preview");

    // The chosen theme tapped again: nothing pending, still previewing.
    click(card(gallery, original));
    EXPECT_EQ(gallery->bottomBar(), nullptr);
    EXPECT_EQ(labelText(gallery, "previewChip"), "Preview");

    // Previewed again because the tap on the original left nothing pending. Applying then stores
    // the id, ends the preview, shows the toast and returns to the previous page.
    click(card(gallery, "rose_gold"));
    gallery->applyTheme();
    settlePage();
    EXPECT_EQ(world.prefs.getString("color_theme_id", {}), "rose_gold");
    EXPECT_EQ(desktop.currentTheme().id, "rose_gold");
    EXPECT_FALSE(desktop.previewedTheme().has_value());
    EXPECT_EQ(toastText(), "Theme applied: Rose Gold");
    EXPECT_EQ(world.topRoute(), "Previous");
}

TEST_F(AppearanceTest, EscapeAfterAPreviewRestoresTheChosenThemeAndStoresNothing)
{
    auto* gallery = world.show(new ThemeSelectorScreen);
    const QString original = world.theme->currentTheme().id;
    // Read before the preview and compared afterwards, so the test holds whatever the store
    // contains at the start, even no value.
    const QString stored = world.prefs.getString("color_theme_id", {});
    click(card(gallery, "rose_gold"));
    QTest::keyClick(gallery, Qt::Key_Escape);
    settlePage();
    EXPECT_EQ(world.theme->effectiveTheme().id, original);
    EXPECT_FALSE(world.theme->previewedTheme().has_value());
    EXPECT_EQ(world.prefs.getString("color_theme_id", {}), stored);
    EXPECT_EQ(world.topRoute(), "Previous");
}

TEST_F(AppearanceTest, AThemeThatCannotBeStoredSaysSo)
{
    auto* gallery = world.show(new ThemeSelectorScreen);
    const QString stored = world.prefs.getString("color_theme_id", {});
    click(card(gallery, "rose_gold"));
    // The store goes read-only underneath the open gallery.
    Preferences readOnly(world.dir.file("prefs.sqlite"), true);
    // Swaps the global instance for a read-only one on the same file, so the write fails. It is
    // put back before the checks, and before readOnly goes out of scope, as the global pointer
    // would otherwise dangle.
    Preferences::setInstanceForTesting(&readOnly);
    gallery->applyTheme();
    settlePage();
    Preferences::setInstanceForTesting(&world.prefs);
    EXPECT_EQ(toastText(), "Theme could not be saved");
    EXPECT_EQ(world.prefs.getString("color_theme_id", {}), stored);
}

TEST_F(AppearanceTest, WhatsNewOpensTheNewestAndKeepsOneCardOpen)
{
    auto* screen = world.show(new WhatsNewScreen);
    // Counts version items across the whole page at each call. As one card at most is open, the
    // count is that card's items.
    auto items = [screen] { return screen->findChildren<QLabel*>("versionItem").size(); };
    EXPECT_EQ(screen->expandedIndex(), 0);
    EXPECT_EQ(screen->findChildren<QLabel*>("latestTag").size(), 1);
    EXPECT_EQ(items(), 3);

    // Tapping the open card closes it, which gives index -1. Events are settled before counting,
    // since retired labels can linger until their deferred deletion.
    click(screen->findChild<QWidget*>("versionCard_v2.3.0+36"));
    EXPECT_EQ(screen->expandedIndex(), -1);
    settlePage();
    EXPECT_EQ(items(), 0);

    click(screen->findChild<QWidget*>("versionCard_v1.1.3"));
    settlePage();
    EXPECT_EQ(screen->expandedIndex(), 4);
    EXPECT_EQ(items(), 10);
}

// The mode box ends in the app's own caret in its text colour, not a platform
// arrow in a bevelled square: every pixel of its arrow area is the box's colour,
// the caret's, or a blend of the two.
TEST_F(AppearanceTest, TheModeBoxShowsOnlyItsOwnCaret)
{
    for (const Look& look : kLightAndDarkLooks) {
        auto* screen = world.show(new AppearanceSettingsScreen, look);
        QComboBox* mode = screen->modeField();
        const QImage image = mode->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Leaves a margin of 4 pixels at the right, top and bottom: in an image 200 wide the area
        // covers x from 166 to 195.
        const QRect arrowArea(image.width() - 34, 4, 30, image.height() - 8);
        const QColor background = image.pixelColor(arrowArea.left() + 2, arrowArea.top() + 1);
        // The ink is the pixel farthest from the box colour.
        QColor ink = background;
        // Sum of the three channel differences, from 0 for equal colours to 765 between black and
        // white.
        auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        for (int y = arrowArea.top(); y <= arrowArea.bottom(); ++y)
            for (int x = arrowArea.left(); x <= arrowArea.right(); ++x)
                if (distance(image.pixelColor(x, y), background) > distance(ink, background))
                    ink = image.pixelColor(x, y);
        // Stops the test when no pixel stands out, which also keeps the division by this distance
        // below away from zero.
        ASSERT_GT(distance(ink, background), 60) << look.label << ": no arrow at all";
        int stray = 0;
        for (int y = arrowArea.top(); y <= arrowArea.bottom(); ++y) {
            for (int x = arrowArea.left(); x <= arrowArea.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // Where p would lie on the line from the box colour to the ink.
                const double t = std::clamp(double(distance(p, background)) / distance(ink, background), 0.0, 1.0);
                // On a white box with black ink, a grey of 128 has distance 381 of 765, so t is
                // about 0.5 and the blend is nearly the same grey: accepted. Pure red has distance
                // 510, t is 0.67 and the blend is grey 85, which is 340 away: stray.
                const QColor blend = QColor::fromRgbF(background.redF() + (ink.redF() - background.redF()) * t,
                    background.greenF() + (ink.greenF() - background.greenF()) * t,
                    background.blueF() + (ink.blueF() - background.blueF()) * t);
                // Adds 1 for each pixel off the line; the margin of 24 over three channels absorbs
                // rounding.
                stray += distance(p, blend) > 24;
            }
        }
        EXPECT_EQ(stray, 0) << look.label;
    }
}

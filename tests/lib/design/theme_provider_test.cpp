/*
 * Checks how ThemeProvider loads, changes, previews and stores the theme mode, colour theme and
 * font scale, and how a widget finds the provider that applies to it. The fixture swaps in a
 * temporary preferences database, a log that keeps its lines and a platform dark flag, all reached
 * through process-wide hooks. A provider starts with default values and loads the stored ones from
 * an event posted to itself, so tests decide when the load happens by sending its posted events.
 */
#include "data/services/crash_reporter.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "support/temp_dir.h"
#include "ui/core/theme/app_themes.h"
#include "ui/features/desktop/desktop_design.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Keeps log lines in memory so tests can count them and check their prefixes; recordError
// completes at once and keeps nothing.
class LogCapture final : public CrashBackend {
public:
    QStringList lines;
    void log(const QString& message) override { lines << message; }
    QCoro::Task<> recordError(QString, QString, QString, bool) override { co_return; }
};

class ThemeProviderTest : public ::testing::Test {
protected:
    // The hooks must be in place before a provider is created, since loading reads the preferences
    // instance and may log. The dark source captures this and reads the flag at each call, so a
    // test can flip _platformDark later.
    void SetUp() override
    {
        _prefs = std::make_unique<Preferences>(_dir.file(QStringLiteral("prefs.sqlite")));
        Preferences::setInstanceForTesting(_prefs.get());
        _log = std::make_shared<LogCapture>();
        CrashReporter::setBackend(_log);
        ThemeProvider::setPlatformDarkSource([this] { return _platformDark; });
    }
    // Preferences is held by the hook as a raw pointer and the dark source refers to the fixture,
    // so both are cleared before the members are destroyed.
    void TearDown() override
    {
        ThemeProvider::setPlatformDarkSource({});
        CrashReporter::setBackend(nullptr);
        Preferences::setInstanceForTesting(nullptr);
    }

    // Creates a provider and lets its load run.
    std::unique_ptr<ThemeProvider> loaded()
    {
        auto provider = std::make_unique<ThemeProvider>();
        QCoreApplication::sendPostedEvents(provider.get());
        EXPECT_TRUE(provider->isLoaded());
        return provider;
    }

    // Declared first and so destroyed last, after the preferences object that has its database in
    // this directory.
    TempDir _dir;
    std::unique_ptr<Preferences> _prefs;
    std::shared_ptr<LogCapture> _log;
    bool _platformDark = false;
};

} // namespace

TEST_F(ThemeProviderTest, DefaultsWithNothingStored)
{
    auto provider = loaded();
    EXPECT_EQ(provider->themeMode(), ThemeMode::system);
    EXPECT_EQ(provider->currentTheme().id, QStringLiteral("emerald_teal"));
    EXPECT_DOUBLE_EQ(provider->fontScale(), 0.8);
    EXPECT_EQ(provider->fontScalePercentage(), QStringLiteral("80%"));
    EXPECT_FALSE(provider->previewedTheme().has_value());
    EXPECT_TRUE(_log->lines.isEmpty());
}

// Does not use loaded(), because the spy has to be connected before the load runs. Three stored
// values must lead to a single changed signal, and the stored mode 2 reads back as dark.
TEST_F(ThemeProviderTest, LoadsStoredStateAndNotifiesOnce)
{
    _prefs->setInt(QStringLiteral("theme_mode"), 2);
    _prefs->setString(QStringLiteral("color_theme_id"), QStringLiteral("verse_ink"));
    _prefs->setDouble(QStringLiteral("font_scale"), 0.95);
    ThemeProvider provider;
    QSignalSpy changed(&provider, &ThemeProvider::changed);
    // The first frames see the initial values.
    EXPECT_EQ(provider.currentTheme().id, QStringLiteral("emerald_teal"));
    QCoreApplication::sendPostedEvents(&provider);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(provider.themeMode(), ThemeMode::dark);
    EXPECT_EQ(provider.currentTheme().id, QStringLiteral("verse_ink"));
    EXPECT_EQ(provider.fontScalePercentage(), QStringLiteral("95%"));
}

TEST_F(ThemeProviderTest, UnknownStoredThemeGivesEmeraldTeal)
{
    _prefs->setString(QStringLiteral("color_theme_id"), QStringLiteral("retired_theme"));
    EXPECT_EQ(loaded()->currentTheme().id, QStringLiteral("emerald_teal"));
}

// A load is all or nothing. Every case first stores a valid theme and scale, then spoils one
// value; if the good values were applied one by one, verse_ink or 1.0 would show up instead of
// emerald_teal and 0.8.
TEST_F(ThemeProviderTest, BadStoredValuesAbortTheLoadWithOneLogLine)
{
    const struct {
        const char* name;
        std::function<void(Preferences&)> store;
    } cases[] = {
        {"mode out of range", [](Preferences& p) { p.setInt(QStringLiteral("theme_mode"), 3); }},
        {"negative mode", [](Preferences& p) { p.setInt(QStringLiteral("theme_mode"), -1); }},
        {"mode of the wrong type", [](Preferences& p) { p.setString(QStringLiteral("theme_mode"), QStringLiteral("dark")); }},
        {"scale of the wrong type", [](Preferences& p) { p.setString(QStringLiteral("font_scale"), QStringLiteral("1.0")); }},
    };
    for (const auto& c : cases) {
        // The cases share one database and one log, so both are emptied first; otherwise a bad
        // value from the case before could cause the failure.
        _prefs->clear();
        _log->lines.clear();
        _prefs->setString(QStringLiteral("color_theme_id"), QStringLiteral("verse_ink"));
        _prefs->setDouble(QStringLiteral("font_scale"), 1.0);
        c.store(*_prefs);
        ThemeProvider provider;
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        QCoreApplication::sendPostedEvents(&provider);
        EXPECT_EQ(changed.count(), 0) << c.name;
        EXPECT_EQ(provider.currentTheme().id, QStringLiteral("emerald_teal")) << c.name;
        EXPECT_DOUBLE_EQ(provider.fontScale(), 0.8) << c.name;
        ASSERT_EQ(_log->lines.size(), 1) << c.name;
        EXPECT_TRUE(_log->lines.front().startsWith(QStringLiteral("Error loading theme: "))) << c.name;
    }
}

// The load must merge field by field: the theme and mode set beforehand win over the stored
// ocean_blue and 1, while the untouched font scale still becomes 0.9. The store must also hold the
// user's choices afterwards, not the values it had before.
TEST_F(ThemeProviderTest, ChoicesMadeBeforeTheLoadCompletesSurviveIt)
{
    _prefs->setInt(QStringLiteral("theme_mode"), 1);
    _prefs->setString(QStringLiteral("color_theme_id"), QStringLiteral("ocean_blue"));
    _prefs->setDouble(QStringLiteral("font_scale"), 0.9);
    ThemeProvider provider;
    // The user picks a theme and a mode while the stored state is still on its way.
    provider.setColorTheme(AppThemes::getThemeById(QStringLiteral("rose_gold")));
    provider.setThemeMode(ThemeMode::dark);
    QCoreApplication::sendPostedEvents(&provider);
    EXPECT_EQ(provider.currentTheme().id, QStringLiteral("rose_gold"));
    EXPECT_EQ(provider.themeMode(), ThemeMode::dark);
    // What the user did not touch still comes from the store.
    EXPECT_DOUBLE_EQ(provider.fontScale(), 0.9);
    EXPECT_EQ(_prefs->getString(QStringLiteral("color_theme_id")), QStringLiteral("rose_gold"));
    EXPECT_EQ(_prefs->getInt(QStringLiteral("theme_mode")), 2);
}

TEST_F(ThemeProviderTest, FontScaleIsClampedAndStored)
{
    const struct {
        double requested;
        double stored;
        const char* percentage;
    } cases[] = {{1.3, 1.0, "100%"}, {0.5, 0.8, "80%"}, {0.85, 0.85, "85%"}, {0.8, 0.8, "80%"}, {1.0, 1.0, "100%"}};
    auto provider = loaded();
    // The range is 0.8 to 1.0, and the clamped value is what gets stored: a request for 1.3 stores
    // 1.0 and shows 100%. The fallback of -1 lies outside the range, so a missing key fails the
    // comparison.
    for (const auto& c : cases) {
        provider->setFontScale(c.requested);
        EXPECT_DOUBLE_EQ(provider->fontScale(), c.stored);
        EXPECT_DOUBLE_EQ(_prefs->getDouble(QStringLiteral("font_scale")).value_or(-1), c.stored);
        EXPECT_EQ(provider->fontScalePercentage(), QLatin1String(c.percentage));
    }
}

// Follows a preview through its three ends: cancelled, applied, and replaced by setColorTheme.
// Only the last two write to the store, and both leave no preview behind. The light colours are
// expected because the mode is still system and the platform flag is false.
TEST_F(ThemeProviderTest, PreviewIsNeverStored)
{
    auto provider = loaded();
    const AppTheme& ink = AppThemes::getThemeById(QStringLiteral("verse_ink"));
    QSignalSpy changed(provider.get(), &ThemeProvider::changed);

    provider->previewTheme(ink);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(provider->effectiveTheme().id, ink.id);
    EXPECT_EQ(provider->colors(), ink.light);
    provider->cancelPreview();
    EXPECT_FALSE(_prefs->containsKey(QStringLiteral("color_theme_id")));
    EXPECT_EQ(provider->colors(), AppThemes::defaultTheme().light);

    provider->applyPreviewedTheme(); // nothing previewed: nothing happens
    EXPECT_FALSE(_prefs->containsKey(QStringLiteral("color_theme_id")));

    provider->previewTheme(ink);
    provider->applyPreviewedTheme();
    EXPECT_FALSE(provider->previewedTheme().has_value());
    EXPECT_EQ(provider->currentTheme().id, ink.id);
    EXPECT_EQ(_prefs->getString(QStringLiteral("color_theme_id")), ink.id);

    provider->previewTheme(AppThemes::defaultTheme());
    provider->setColorTheme(AppThemes::getThemeById(QStringLiteral("slate_gray")));
    EXPECT_FALSE(provider->previewedTheme().has_value());
    EXPECT_EQ(_prefs->getString(QStringLiteral("color_theme_id")), QStringLiteral("slate_gray"));
}

// The provider gets no notice when the flag flips, so isDarkMode() has to ask the source again on
// each call in system mode. The explicit modes are each tested against the opposite platform
// value, which shows that they ignore it.
TEST_F(ThemeProviderTest, SystemModeFollowsThePlatformWhenAsked)
{
    auto provider = loaded();
    EXPECT_FALSE(provider->isDarkMode());
    _platformDark = true;
    EXPECT_TRUE(provider->isDarkMode());
    EXPECT_EQ(provider->colors(), AppThemes::defaultTheme().dark);
    provider->setThemeMode(ThemeMode::light);
    EXPECT_FALSE(provider->isDarkMode());
    EXPECT_EQ(_prefs->getInt(QStringLiteral("theme_mode")), 1);
    _platformDark = false;
    provider->setThemeMode(ThemeMode::dark);
    EXPECT_TRUE(provider->isDarkMode());
}

TEST_F(ThemeProviderTest, FailedWriteKeepsValueLogsAndDoesNotNotify)
{
    auto provider = loaded();
    // Opens the same database read-only. The provider has already loaded through the writable
    // instance, so just the three writes below fail; each keeps its new value in memory, adds one
    // log line in call order and sends no signal.
    Preferences readOnly(_dir.file(QStringLiteral("prefs.sqlite")), true);
    Preferences::setInstanceForTesting(&readOnly);
    QSignalSpy changed(provider.get(), &ThemeProvider::changed);
    provider->setThemeMode(ThemeMode::dark);
    provider->setColorTheme(AppThemes::getThemeById(QStringLiteral("forest_green")));
    provider->setFontScale(0.9);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(provider->themeMode(), ThemeMode::dark);
    EXPECT_EQ(provider->currentTheme().id, QStringLiteral("forest_green"));
    EXPECT_DOUBLE_EQ(provider->fontScale(), 0.9);
    ASSERT_EQ(_log->lines.size(), 3);
    EXPECT_TRUE(_log->lines[0].startsWith(QStringLiteral("Error saving theme mode: ")));
    EXPECT_TRUE(_log->lines[1].startsWith(QStringLiteral("Error saving color theme: ")));
    EXPECT_TRUE(_log->lines[2].startsWith(QStringLiteral("Error saving font scale: ")));
    // readOnly is a local, so the hook must stop pointing at it before the test returns.
    Preferences::setInstanceForTesting(_prefs.get());
}

TEST_F(ThemeProviderTest, DesktopProviderAnswersTheDerivedSet)
{
    DesktopThemeProvider provider;
    QCoreApplication::sendPostedEvents(&provider);
    const AppTheme& amber = AppThemes::getThemeById(QStringLiteral("sunset_amber"));
    provider.setColorTheme(amber);
    provider.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(provider.colors(), DesktopDesign::palette(true, amber.dark, amber.id));
    // Guards the check above it: if the derived palette equalled the plain theme colours, the test
    // could not tell whether any derivation took place.
    EXPECT_NE(provider.colors(), amber.dark);
    provider.previewTheme(AppThemes::defaultTheme());
    EXPECT_EQ(provider.colors(), DesktopDesign::palette(true, AppThemes::defaultTheme().dark, QStringLiteral("emerald_teal")));
}

// Sheets and bars are built before they have a parent: they take the look of the
// window they will appear in, never a light default beside a dark window.
TEST_F(ThemeProviderTest, AWidgetWithoutAParentTakesItsWindowsLook)
{
    // Both providers are declared before the windows that use them, so they outlive those windows.
    auto dark = loaded();
    dark->setColorTheme(AppThemes::getThemeById(QStringLiteral("sunset_amber")));
    dark->setThemeMode(ThemeMode::dark);
    auto light = loaded();
    light->setThemeMode(ThemeMode::light);

    QWidget older;
    ThemeProvider::provide(&older, light.get());
    older.setAttribute(Qt::WA_DontShowOnScreen);
    older.show();
    {
        QWidget window;
        ThemeProvider::provide(&window, dark.get());
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        // Neither sheet nor child belongs to a window. With both windows visible the one shown
        // later, the dark one, is expected; once it is hidden the answer falls back to the older
        // light window, and the same holds for a null widget after the block has destroyed the
        // dark one.
        QWidget sheet;
        QWidget child(&sheet);
        EXPECT_EQ(ThemeProvider::of(&sheet), dark.get());
        EXPECT_EQ(ThemeProvider::of(&child)->colors().background, dark->colors().background);
        // A hidden window lends its look to nothing.
        window.hide();
        EXPECT_EQ(ThemeProvider::of(&sheet), light.get());
    }
    EXPECT_EQ(ThemeProvider::of(nullptr), light.get());
}

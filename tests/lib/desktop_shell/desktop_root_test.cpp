/*
 * Checks which page DesktopRoot shows, what appearance data reaches the native widget host, and
 * how the font scale turns into a text scale. The root moves between a splash while the place is
 * unknown, onboarding while city or country is blank, and the shell once both are set. The tests
 * share ShellWorld's preferences, view model, theme and recorded host calls, and call settle() so
 * that queued work runs before they look at the result.
 */
#include "desktop_shell_support.h"

#include "data/services/prayer_settings_signal.h"
#include "engine/completer.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_segmented.h"
#include "ui/features/desktop/today/today_screen.h"

#include <QLabel>
#include <QRegularExpression>

using namespace desktopshell;

namespace {

// ---- Root ----

class Root : public ::testing::Test, public ShellWorld {
protected:
    // The view model has to exist before showRoot() hands it to a DesktopRoot, so it is loaded
    // here for all Root tests.
    Root() { loadAt(at(wednesday, 10, 0)); }

    // Without a check the tests expect the root to know its answer as soon as it is hosted;
    // passing a coroutine lets a test hold that answer back.
    DesktopRoot* showRoot(DesktopRoot::PlaceCheck check = {})
    {
        return host([this, check](QWidget* parent) {
            return new DesktopRoot(vm.get(), parent, check, stayingOnboardingServices(false));
        });
    }
};

TEST_F(Root, AMissingOrBlankPlaceKeyShowsOnboarding)
{
    struct Case {
        std::optional<QString> city;
        std::optional<QString> country;
        bool setUp;
    };
    // nullopt removes the key, while an empty string stores a blank one. Both keys need visible
    // text: a city of spaces or a country of a space and a tab counts as missing, and only the
    // last case is set up.
    const Case cases[] = {
        {QStringLiteral("Colombo"), std::nullopt, false},
        {std::nullopt, QStringLiteral("Sri Lanka"), false},
        {QStringLiteral("   "), QStringLiteral("United Kingdom"), false},
        {QStringLiteral("London"), QStringLiteral(" \t"), false},
        {QStringLiteral(""), QStringLiteral(""), false},
        {QStringLiteral("London"), QStringLiteral("United Kingdom"), true},
    };
    for (const Case& c : cases) {
        // Writes or removes both keys in every case, so no value is left over from the case
        // before.
        for (const auto& [key, value] : {std::pair{"user_city", c.city}, std::pair{"user_country", c.country}}) {
            if (value)
                prefs->setString(QString::fromLatin1(key), *value);
            else
                prefs->remove(QString::fromLatin1(key));
        }
        DesktopRoot* root = showRoot();
        const std::string label = c.city.value_or("-").toStdString() + "/" + c.country.value_or("-").toStdString();
        EXPECT_EQ(root->isSetUp(), std::optional<bool>(c.setUp)) << label;
        EXPECT_EQ(root->onboarding() != nullptr, !c.setUp) << label;
        EXPECT_EQ(root->shell() != nullptr, c.setUp) << label;
    }
}

TEST_F(Root, TheSplashStaysUntilTheStoreAnswersThenTheShellWithoutOnboarding)
{
    Completer<bool> store;
    // Captures live in the lambda object, not in the coroutine frame, so store is read only before
    // the suspension and the result is kept in a local.
    DesktopRoot* root = showRoot([store]() -> QCoro::Task<bool> {
        const bool stored = co_await store.future();
        co_return stored;
    });
    // isSetUp() has three states, and nullopt means not yet known. Treating it as false would
    // flash onboarding at a user whose place is already stored.
    EXPECT_EQ(root->isSetUp(), std::nullopt);
    ASSERT_NE(root->splash(), nullptr);
    EXPECT_EQ(root->splash()->objectName(), QStringLiteral("desktopSplash"));
    EXPECT_EQ(root->findChild<DesktopOnboardingScreen*>(), nullptr);
    store.complete(true);
    settle();
    EXPECT_EQ(root->isSetUp(), std::optional<bool>(true));
    ASSERT_NE(root->shell(), nullptr);
    EXPECT_EQ(root->findChild<DesktopOnboardingScreen*>(), nullptr);
    EXPECT_EQ(root->splash(), nullptr);
}

TEST_F(Root, OpenPreferencesFromTheHostDuringOnboardingDoesNothing)
{
    prefs->remove(QStringLiteral("user_city"));
    DesktopRoot* root = showRoot();
    // Listening starts before the call is made, so the message does reach the window events and
    // the root has a real request to ignore.
    DesktopWindowEvents::listen();
    finish(menubarHost.invokeMethod(QStringLiteral("openPreferences")));
    settle();
    EXPECT_NE(root->onboarding(), nullptr);
    EXPECT_EQ(root->shell(), nullptr);
}

TEST_F(Root, OpenVelunorReplacesOnboardingByTheShellForTheRestOfTheRun)
{
    prefs->remove(QStringLiteral("user_country"));
    DesktopRoot* root = showRoot();
    ASSERT_NE(root->onboarding(), nullptr);
    // The open button is looked up only after finish() has run and settled, since it belongs to
    // the step that finish() leads to. Pressing it must remove onboarding as well as create the
    // shell.
    detached(root->onboarding()->finish());
    settle();
    auto* open = root->onboarding()->findChild<DesktopButton*>(QStringLiteral("onboardingOpen"));
    ASSERT_NE(open, nullptr);
    open->accessiblePress();
    drain();
    EXPECT_EQ(root->onboarding(), nullptr);
    ASSERT_NE(root->shell(), nullptr);
    EXPECT_NE(qobject_cast<TodayScreen*>(root->shell()->content()), nullptr);
}

TEST_F(Root, APlaceStoredInThePhoneLayoutFinishesOnboardingHere)
{
    prefs->remove(QStringLiteral("user_city"));
    DesktopRoot* root = showRoot();
    ASSERT_NE(root->onboarding(), nullptr);
    // A setting that is not a place leaves onboarding where it is.
    PrayerSettingsSignal::instance().raise();
    settle();
    EXPECT_NE(root->onboarding(), nullptr);
    // The city is written before the signal is raised, because the root looks at the stored place
    // when the signal arrives. The earlier raise, with the city still missing, shows that the
    // signal alone is not enough.
    prefs->setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    PrayerSettingsSignal::instance().raise();
    settle();
    EXPECT_EQ(root->onboarding(), nullptr);
    ASSERT_NE(root->shell(), nullptr);
}

// ---- Appearance ----

class Appearance : public ::testing::Test, public ShellWorld {
protected:
    // Returns the appearance maps in the order they were sent. The save method also carries other
    // data, so calls without desktop_theme_id are left out; otherwise they would upset the counts
    // in the tests.
    QList<QMap<QString, QString>> sent()
    {
        QList<QMap<QString, QString>> maps;
        for (const MethodCall& call : widgetHost.callsOf(QStringLiteral("save"))) {
            QMap<QString, QString> map;
            for (const auto& [key, value] : call.arguments.toMap())
                map.insert(key.toString(), value.toString());
            if (!map.contains(QStringLiteral("desktop_theme_id")))
                continue;
            maps << map;
        }
        return maps;
    }
};

TEST_F(Appearance, TheMapHoldsBothPalettesInItsFixedOrder)
{
    theme->setColorTheme(AppThemes::getThemeById(QStringLiteral("emerald_teal")));
    const NativeAppearance::Entries entries = NativeAppearance::entries(*theme);
    QStringList keys;
    for (const auto& [key, value] : entries) {
        keys << key;
        if (key != QLatin1String("desktop_theme_id") && key != QLatin1String("app_theme_mode"))
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{6}$")).match(value).hasMatch()) << key.toStdString();
    }
    // The list has 22 keys: the theme id and mode, nine roles for dark, the same nine for light,
    // and two accents. Both the order and the names must match exactly, so adding a role means
    // changing this list too.
    QStringList expected{"desktop_theme_id", "app_theme_mode"};
    for (const char* scheme : {"dark", "light"})
        for (const char* role : {"base", "card", "raised", "text", "text2", "text3", "highlight", "on_highlight", "positive"})
            expected << QStringLiteral("desktop_%1_%2").arg(QString::fromLatin1(role), QString::fromLatin1(scheme));
    expected << "accent_dark" << "accent_light";
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(entries.first().second, QStringLiteral("emerald_teal"));
    const DesktopPalette dark = DesktopPalette::resolve(true, theme->currentTheme().dark, QStringLiteral("emerald_teal"));
    EXPECT_EQ(entries.last().first, QStringLiteral("accent_light"));
    // The second entry from the end is accent_dark, which must equal the dark palette's positive
    // colour.
    EXPECT_EQ(entries.at(entries.size() - 2).second, ColorUtils::hexRgb(dark.positive));
}

TEST_F(Appearance, OnlyAChangedMapIsSentAgain)
{
    theme->setThemeMode(ThemeMode::system);
    host([this](QWidget* parent) { return new DesktopApp(theme.get(), vm ? vm.get() : nullptr, parent); });
    settle();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent().last().value(QStringLiteral("app_theme_mode")), QStringLiteral("system"));

    // The font scale rebuilds but sends nothing.
    theme->setFontScale(0.9);
    settle();
    EXPECT_EQ(sent().size(), 1);
    EXPECT_DOUBLE_EQ(TextStyle::textScale(), 1.125);

    // Both palettes are in the map whatever the mode, so switching to dark may change
    // app_theme_mode and nothing else. That entry is removed from both copies before they are
    // compared.
    theme->setThemeMode(ThemeMode::dark);
    settle();
    ASSERT_EQ(sent().size(), 2);
    QMap<QString, QString> before = sent().at(0);
    QMap<QString, QString> after = sent().at(1);
    EXPECT_EQ(after.value(QStringLiteral("app_theme_mode")), QStringLiteral("dark"));
    before.remove(QStringLiteral("app_theme_mode"));
    after.remove(QStringLiteral("app_theme_mode"));
    EXPECT_EQ(before, after);

    // A preview sends its colours; cancelling sends the chosen theme's again.
    const QString chosen = theme->currentTheme().id;
    // An unchanged map is not sent again, so the total of four holds only if this theme differs
    // from the chosen one.
    const AppTheme& other = AppThemes::themes().at(3);
    theme->previewTheme(other);
    settle();
    theme->cancelPreview();
    settle();
    ASSERT_EQ(sent().size(), 4);
    EXPECT_EQ(sent().at(2).value(QStringLiteral("desktop_theme_id")), other.id);
    EXPECT_EQ(sent().at(3).value(QStringLiteral("desktop_theme_id")), chosen);
}

// A new text size reaches the sidebar's Hijri card and the Today page alike:
// both are built again once the window has taken the new scale.
TEST_F(Appearance, ANewTextSizeReachesTheSidebarCardAndTheTodayPage)
{
    loadAt(at(wednesday, 16, 0));
    QWidget* app = host([this](QWidget* parent) { return new DesktopApp(theme.get(), vm.get(), parent); });
    // Looks the label up again at each call, because a new scale rebuilds the widgets and a kept
    // pointer would dangle. A missing widget gives -1, which the checks above zero catch.
    auto dayHeight = [app] {
        const auto* day = app->findChild<QLabel*>(QStringLiteral("hijriCardDay"));
        return day ? QFontMetricsF(day->font()).height() : -1;
    };
    auto titleHeight = [app] {
        const auto* today = app->findChild<TodayScreen*>();
        return today && today->schedule() ? today->schedule()->hero()->nameLine()->sizeHint().height() : -1;
    };
    const double day = dayHeight();
    const int title = titleHeight();
    ASSERT_GT(day, 0);
    ASSERT_GT(title, 0);

    theme->setFontScale(1.0);
    settle();
    EXPECT_DOUBLE_EQ(TextStyle::textScale(), 1.25);
    // The default scale 0.8 corresponds to text scale 1, so 1.0 should make the text 1.25 times as
    // high. The tolerance leaves room for font metrics that do not grow exactly in step.
    EXPECT_NEAR(dayHeight() / day, 1.25, 0.05);
    EXPECT_GT(titleHeight(), title);
}

// The factor is the font scale divided by 0.8, times the system's own scale: 1.0 / 0.8 * 1.2 =
// 1.5.
TEST(DesktopTextScale, FontScaleOverTheSystemSize)
{
    EXPECT_DOUBLE_EQ(DesktopApp::textScaleFor(0.8, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(DesktopApp::textScaleFor(0.9, 1.0), 1.125);
    EXPECT_DOUBLE_EQ(DesktopApp::textScaleFor(1.0, 1.0), 1.25);
    EXPECT_DOUBLE_EQ(DesktopApp::textScaleFor(1.0, 1.2), 1.5);
}

} // namespace

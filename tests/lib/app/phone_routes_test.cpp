/*
 * Checks how the table in PhoneRoutes turns a screen name into a widget, a Route or a placeholder.
 * Tests fill the table with add() and reserve(), then ask for the result through page(), route()
 * or a Navigator given navigatorRoutes(). Factories registered here build plain widgets that carry
 * their own name and arguments, so an assertion can tell which factory ran and what it received.
 * The table is static state shared by the whole process, so the fixture resets it before and after
 * each test. A reset brings back the standard entries rather than leaving the table empty, and the
 * last test relies on that.
 */
#include "app/phone_routes.h"

#include "engine/navigator.h"
#include "engine/page_transitions.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Resetting on both sides keeps a test from inheriting routes left by earlier code and from
// passing its own on to later tests in the same process.
class PhoneRoutesTest : public ::testing::Test {
protected:
    PhoneRoutesTest() { PhoneRoutes::resetForTesting(); }
    ~PhoneRoutesTest() override { PhoneRoutes::resetForTesting(); }
};

// A page that remembers what it was built with.
QWidget* recordingPage(const QString& name, const QVariant& arguments)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    // Qt drops a dynamic property that is set to an invalid QVariant, so a page built without
    // arguments reads back an invalid QVariant, which is what the first Exact case expects.
    page->setProperty("builtWith", arguments);
    return page;
}

} // namespace

TEST_F(PhoneRoutesTest, NamesAndPrefixesReachTheirFactoriesWithTheirArguments)
{
    PhoneRoutes::add(QStringLiteral("Exact"), [](const QVariant& a) { return recordingPage(QStringLiteral("Exact"), a); });
    PhoneRoutes::add(QStringLiteral("verse:"), [](const QVariant& a) { return recordingPage(QStringLiteral("verse"), a); });
    // Overlaps with the shorter prefix above: "verse:long:9" matches both, and taking "verse:"
    // would pass on "long:9" instead of "9".
    PhoneRoutes::add(QStringLiteral("verse:long:"), [](const QVariant& a) { return recordingPage(QStringLiteral("long"), a); });

    struct Case {
        QString name;
        QVariant arguments;
        QString page;
        // For a bare "verse:" this holds a valid variant with an empty string, while for "Exact"
        // without arguments it is an invalid variant. The two do not compare equal.
        QVariant builtWith;
    };
    const QVariantMap map{{QStringLiteral("id"), 7}};
    const Case cases[] = {
        {QStringLiteral("Exact"), {}, QStringLiteral("Exact"), {}},
        {QStringLiteral("Exact"), map, QStringLiteral("Exact"), map},
        // The text after the prefix is the argument, unless arguments were given.
        {QStringLiteral("verse:2:255"), {}, QStringLiteral("verse"), QStringLiteral("2:255")},
        {QStringLiteral("verse:2:255"), map, QStringLiteral("verse"), map},
        // The longest prefix wins.
        {QStringLiteral("verse:long:9"), {}, QStringLiteral("long"), QStringLiteral("9")},
        {QStringLiteral("verse:"), {}, QStringLiteral("verse"), QString()},
    };
    for (const Case& c : cases) {
        // The page has no parent, so the test owns it and must delete it.
        std::unique_ptr<QWidget> page(PhoneRoutes::page(c.name, c.arguments));
        EXPECT_EQ(page->objectName(), c.page) << c.name.toStdString();
        EXPECT_EQ(page->property("builtWith"), c.builtWith) << c.name.toStdString();
        EXPECT_FALSE(page->property("phonePlaceholder").toBool());
    }
}

TEST_F(PhoneRoutesTest, ReservedAndUnknownNamesOpenAPlaceholderWithTheNameAndABackArrow)
{
    PhoneRoutes::reserve(QStringLiteral("Later"));
    // One name is reserved and the other was never mentioned to the table. Both must give the same
    // kind of page, and the difference shows up only in isKnown() after the loop.
    for (const QString& name : {QStringLiteral("Later"), QStringLiteral("NobodyRegisteredThis")}) {
        std::unique_ptr<QWidget> page(PhoneRoutes::page(name));
        EXPECT_TRUE(page->property("phonePlaceholder").toBool()) << name.toStdString();
        EXPECT_EQ(page->objectName(), name);
        bool titled = false;
        // Searches all descendants, so the title may sit at any depth of the placeholder's layout.
        for (const QLabel* label : page->findChildren<QLabel*>())
            titled = titled || label->text() == name;
        EXPECT_TRUE(titled) << name.toStdString();
        // The arrow is found by its accessible name, so the check does not depend on its widget
        // class or icon.
        bool back = false;
        for (const QWidget* child : page->findChildren<QWidget*>())
            back = back || child->accessibleName() == QLatin1String("Back");
        EXPECT_TRUE(back) << name.toStdString();
    }
    EXPECT_TRUE(PhoneRoutes::isKnown(QStringLiteral("Later")));
    EXPECT_FALSE(PhoneRoutes::isBuilt(QStringLiteral("Later")));
    EXPECT_FALSE(PhoneRoutes::isKnown(QStringLiteral("NobodyRegisteredThis")));
}

TEST_F(PhoneRoutesTest, AReservationNeverHidesABuiltScreenWhateverTheOrder)
{
    // Covers both orders: add then reserve must keep the factory, and reserve then add must
    // replace the reservation and take the name off the placeholder list.
    PhoneRoutes::add(QStringLiteral("Built"), [](const QVariant& a) { return recordingPage(QStringLiteral("Built"), a); });
    PhoneRoutes::reserve(QStringLiteral("Built"));
    EXPECT_TRUE(PhoneRoutes::isBuilt(QStringLiteral("Built")));
    PhoneRoutes::reserve(QStringLiteral("Later"));
    PhoneRoutes::add(QStringLiteral("Later"), [](const QVariant& a) { return recordingPage(QStringLiteral("Later"), a); });
    EXPECT_TRUE(PhoneRoutes::isBuilt(QStringLiteral("Later")));
    EXPECT_FALSE(PhoneRoutes::placeholderNames().contains(QStringLiteral("Later")));
}

TEST_F(PhoneRoutesTest, RoutesOpenWithTheirRegisteredTransitionUnlessTheCallerNamesOne)
{
    PhoneRoutes::add(QStringLiteral("Step"), [](const QVariant& a) { return recordingPage(QStringLiteral("Step"), a); },
        PhoneRoutes::Transition::journeyStep);
    std::unique_ptr<Route> registered(PhoneRoutes::route(QStringLiteral("Step")));
    // Only the forward duration is compared, which is enough as long as the transitions involved
    // differ in it.
    EXPECT_EQ(registered->transition().forwardMs, PageTransitions::journeyStepTransition().forwardMs);
    EXPECT_EQ(registered->name(), QStringLiteral("Step"));
    // An explicit none is a choice by the caller and overrides the registered journeyStep; leaving
    // the argument out is what selects the registered one.
    std::unique_ptr<Route> plain(PhoneRoutes::route(QStringLiteral("Step"), PhoneRoutes::Transition::none));
    EXPECT_TRUE(plain->transition().isInstant());
    std::unique_ptr<Route> splash(PhoneRoutes::route(QStringLiteral("Step"), PhoneRoutes::Transition::fadeScale));
    EXPECT_EQ(splash->transition().forwardMs, PageTransitions::fadeScaleTransition().forwardMs);
}

TEST_F(PhoneRoutesTest, PushTapsFindTheirScreensThroughTheNavigatorTable)
{
    PhoneRoutes::add(QStringLiteral("CommunityScreen"),
        [](const QVariant& a) { return recordingPage(QStringLiteral("CommunityScreen"), a); });
    Navigator navigator;
    navigator.setRoutes(PhoneRoutes::navigatorRoutes());
    // Gives the navigator a first page, so the named push lands above it and the stack holds two
    // routes.
    navigator.push(Route::page(new QWidget, {QStringLiteral("Home"), {}}));
    const QVariantMap arguments{{QStringLiteral("initialTab"), 1}};
    navigator.pushNamed(QStringLiteral("CommunityScreen"), arguments);
    QCoreApplication::processEvents();
    ASSERT_EQ(navigator.routes().size(), 2);
    EXPECT_EQ(navigator.currentRoute()->name(), QStringLiteral("CommunityScreen"));
    // The name matches exactly and leaves no suffix to pass on, so the factory gets the caller's
    // map unchanged.
    EXPECT_EQ(navigator.currentRoute()->widget()->property("builtWith"), QVariant(arguments));
}

// The pages still shown as placeholders. A screen that lands replaces its
// reservation with its factory and leaves this list.
TEST_F(PhoneRoutesTest, TheStandardTableNamesItsPlaceholders)
{
    EXPECT_EQ(PhoneRoutes::placeholderNames(),
        QStringList{});
    // Names such as "mushaf:50" and "quran_ayah:2:255" carry an argument, so isBuilt() has to
    // resolve them the way a real request would.
    for (const char* built : {"LoginScreen", "GenderSelectionScreen", "CitySelectionScreen", "QiblaScreen",
             "HijriCalendarScreen", "PrayerCalendarScreen", "widget_config:small", "CommunityScreen", "BuddyScreen",
             "FamilyDashboardScreen", "UserScreen", "IqamahSettingsScreen", "NotificationSettingsScreen", "OnboardingIntroScreen", "PermissionScreen",
             "OnboardingSummaryScreenV2", "SplashScreen", "PrivacyPolicyScreen", "TermsScreen", "quran_ayah:2:255", "tasbih",
             "feelings", "duas", "bookmarks", "hadith", "MainScreen", "SettingsScreen", "MoreScreen",
             "AppearanceSettingsScreen", "ThemeSelectorScreen", "WhatsNewScreen", "DonateScreen", "AboutScreen", "quran",
             "library", "library_search", "seerah", "books",
             "quran_progress", "mushaf:50", "quran_study"})
        EXPECT_TRUE(PhoneRoutes::isBuilt(QString::fromLatin1(built))) << built;
}

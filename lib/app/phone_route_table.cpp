// Every page of the phone layout, one line each. A screen joins by replacing its
// `reserve` line (or adding a line) with an `add` that builds it.
#include "app/phone_routes.h"

#include "data/services/prayer_settings_signal.h"
#include "screens/calculation_method_selection_screen.h"
#include "screens/city_selection_screen.h"
#include "screens/hijri_calendar_screen.h"
#include "screens/hijri_month_grid.h"
#include "screens/main_screen.h"
#include "screens/more_screen.h"
#include "screens/notification_settings_screen.h"
#include "screens/permission_screen.h"
#include "screens/phone_settings_screen.h"
#include "screens/prayer_calendar_screen.h"
#include "screens/search_results_screen.h"
#include "screens/splash_screen.h"
#include "screens/whats_new_screen.h"
#include "ui/features/about/views/about_screen.h"
#include "ui/features/about/views/privacy_policy_screen.h"
#include "ui/features/about/views/terms_screen.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/appearance/views/appearance_settings_screen.h"
#include "ui/features/appearance/views/theme_selector_screen.h"
#include "ui/features/accounts/views/gender_selection_screen.h"
#include "ui/features/accounts/views/login_screen.h"
#include "ui/features/accounts/views/user_screen.h"
#include "ui/features/buddy/views/buddy_screens.h"
#include "ui/features/bookmarks/views/bookmarks_screen.h"
#include "ui/features/community/views/community_screen.h"
#include "ui/features/content/views/duas_screen.h"
#include "ui/features/content/views/feelings_screen.h"
#include "ui/features/content/views/hadith_screens.h"
#include "ui/features/donate/views/donate_screen.h"
#include "ui/features/content/views/books_library_screen.h"
#include "ui/features/content/views/library_home_screen.h"
#include "ui/features/content/views/seerah_screens.h"
#include "ui/features/family/views/family_screens.h"
#include "ui/features/iqamah/views/iqamah_settings_screen.h"
#include "ui/features/journey/views/achievements_screen.h"
#include "ui/features/journey/views/cycle_management_screen.h"
#include "ui/features/journey/views/streak_dashboard_screen.h"
#include "ui/features/journey/views/streak_settings_screen.h"
#include "ui/features/nearby_masjids/views/nearby_masjids_screen.h"
#include "ui/features/onboarding/views/onboarding_intro_screen.h"
#include "ui/features/onboarding/views/onboarding_summary_screen_v2.h"
#include "ui/features/qibla/views/qibla_screen.h"
#include "ui/features/quran/views/mushaf/mushaf_screen.h"
#include "ui/features/quran/views/quran_free_recitation_screen.h"
#include "ui/features/quran/views/quran_navigation.h"
#include "ui/features/quran/views/quran_progress_screen.h"
#include "ui/features/quran/views/quran_surah_list_screen.h"
#include "ui/features/quran/views/quran_translation_screen.h"
#include "ui/features/quran/views/study/quran_study_screens.h"
#include "ui/features/tasbih/views/tasbih_screen.h"
#include "ui/features/travel/views/travel_mode_screen.h"
#include "ui/features/widgets/views/widget_configuration_screen.h"
#include "ui/features/widgets/views/widget_display_screen.h"

#include <QVariantMap>

#include <optional>

namespace {

using T = PhoneRoutes::Transition;

// Reads one text from a map of arguments. A missing key, an empty text and arguments that are no
// map all give nullopt: {"prayerName": ""} gives nullopt, {"prayerName": "Asr"} gives "Asr".
std::optional<QString> optionalText(const QVariant& arguments, const char* key)
{
    const QVariant value = arguments.toMap().value(QString::fromLatin1(key));
    if (!value.isValid() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// For constructors that take a plain string: whatever optionalText() finds absent becomes an empty
// string, so the page can't tell a missing key from an empty one.
QString text(const QVariant& arguments, const char* key) { return optionalText(arguments, key).value_or(QString()); }

} // namespace

// Called by PhoneRoutes::registerAll(), which sets its flag first, so the registerAll() inside
// each add() below returns at once. add() stores a factory without calling it, so no page is built
// while the table fills. A name ending in ':' is stored as a prefix, others must match whole, and
// a second add() under one name replaces the first.
void registerPhoneRouteTable()
{
    using PR = PhoneRoutes;
    // Journey
    PR::add(AccountScreens::login, [](const QVariant&) { return new LoginScreen; });
    // The transition stored with an entry applies when the page is opened by name without one, as
    // navigatorRoutes() and the push() that takes arguments do. A caller that passes a transition
    // overrides it.
    PR::add(AccountScreens::intro, [](const QVariant&) { return new OnboardingIntroScreen; }, T::journeyStep);
    PR::add(AccountScreens::permissions, [](const QVariant&) { return new PermissionScreen; }, T::journeyStep);
    PR::add(AccountScreens::gender, [](const QVariant&) { return new GenderSelectionScreen; }, T::journeyStep);
    PR::add(AccountScreens::citySelection, [](const QVariant&) { return new CitySelectionScreen(false); }, T::journeyStep);
    // Expects a map with "city" and "country". The page is still built when either is missing,
    // with an empty string in its place.
    PR::add(QStringLiteral("CalculationMethodSelectionScreen"), [](const QVariant& a) { return new CalculationMethodSelectionScreen(text(a, "city"), text(a, "country"), false); }, T::journeyStep);
    PR::add(QStringLiteral("OnboardingSummaryScreenV2"), [](const QVariant&) { return new OnboardingSummaryScreenV2; }, T::journeyStep);
    PR::add(AccountScreens::splash, [](const QVariant&) { return new SplashScreen; }, T::fadeScale);
    PR::add(AccountScreens::main, [](const QVariant&) { return new MainScreen; }, T::zoomFade);
    PR::add(AccountScreens::privacy, [](const QVariant&) { return new PrivacyPolicyScreen; });
    PR::add(AccountScreens::terms, [](const QVariant&) { return new TermsScreen; });

    // Home
    PR::add(QStringLiteral("SettingsScreen"), [](const QVariant&) { return new phone::SettingsScreen; });
    // An unnamed parameter means that arguments sent with the name are dropped. A factory that
    // reads them must cope with an invalid QVariant, since a page can be opened without any.
    PR::add(QStringLiteral("MoreScreen"), [](const QVariant&) { return new MoreScreen; });
    PR::add(QStringLiteral("AppearanceSettingsScreen"), [](const QVariant&) { return new AppearanceSettingsScreen; });
    PR::add(QStringLiteral("QiblaScreen"), [](const QVariant&) { return new QiblaScreen; });
    PR::add(QStringLiteral("HijriCalendarScreen"), [](const QVariant&) { return new phone::HijriCalendarScreen; });
    PR::add(QStringLiteral("PrayerCalendarScreen"), [](const QVariant&) { return new PrayerCalendarScreen; });
    // A prefix route: "widget_config:abc" opened without arguments hands "abc" to the screen.
    // Valid arguments take the place of that suffix, so they must then convert to the string the
    // screen expects.
    PR::add(QStringLiteral("widget_config:"), [](const QVariant& a) { return new WidgetConfigurationScreen(a.toString()); });

    // Settings
    PR::add(QStringLiteral("WidgetDisplayScreen"), [](const QVariant&) { return new WidgetDisplayScreen; });
    PR::add(QStringLiteral("NotificationSettingsScreen"), [](const QVariant&) { return new NotificationSettingsScreen; });
    PR::add(QStringLiteral("IqamahSettingsScreen"), [](const QVariant&) { return new IqamahSettingsScreen; });
    PR::add(QStringLiteral("UserScreen"), [](const QVariant&) { return new UserScreen; });
    PR::add(QStringLiteral("ThemeSelectorScreen"), [](const QVariant&) { return new ThemeSelectorScreen; });
    PR::add(QStringLiteral("DonateScreen"), [](const QVariant&) { return new DonateScreen; });
    PR::add(QStringLiteral("AboutScreen"), [](const QVariant&) { return new AboutScreen; });

    // Explore
    PR::add(QStringLiteral("CommunityScreen"), [](const QVariant& a) { return new CommunityScreen(a.toMap().value(QStringLiteral("initialTab")).toInt()); });
    // Both keys are optional. The screen receives nullopt, not an empty string, for one that is
    // missing or empty.
    PR::add(QStringLiteral("BuddyScreen"), [](const QVariant& a) { return new BuddyScreen(optionalText(a, "buddyLinkId"), optionalText(a, "prayerName")); });
    PR::add(QStringLiteral("BuddyAcceptScreen"), [](const QVariant&) { return new BuddyAcceptScreen; });
    PR::add(QStringLiteral("FamilyListScreen"), [](const QVariant&) { return new FamilyListScreen; });
    // Only the family id is read as plain text: {"familyId": "f1", "memberUserId": ""} gives "f1",
    // nullopt, nullopt, and a map without "familyId" still builds the page, with an empty id.
    PR::add(QStringLiteral("FamilyDashboardScreen"), [](const QVariant& a) { return new FamilyDashboardScreen(text(a, "familyId"), optionalText(a, "memberUserId"), optionalText(a, "prayerName")); });
    PR::add(QStringLiteral("TravelModeScreen"), [](const QVariant&) { return new TravelModeScreen; });
    PR::add(QStringLiteral("NearbyMasjidsScreen"), [](const QVariant&) { return new NearbyMasjidsScreen; });
    PR::add(QStringLiteral("WhatsNewScreen"), [](const QVariant&) { return new WhatsNewScreen; });

    // Devotion and library
    PR::add(QStringLiteral("tasbih"), [](const QVariant&) { return new TasbihScreen; });
    PR::add(QStringLiteral("StreakDashboardScreen"), [](const QVariant&) { return new StreakDashboardScreen; });
    PR::add(QStringLiteral("CycleManagementScreen"), [](const QVariant&) { return new CycleManagementScreen; });
    // Effects is filled by position: the first is left empty and the second raises the signal, so
    // their order matters here.
    PR::add(QStringLiteral("StreakSettingsScreen"), [](const QVariant&) {
        // The desktop alerts read the same warning keys: the settings signal reloads Today, which replans them.
        return new StreakSettingsScreen(StreakSettingsScreen::Effects{{}, [] { PrayerSettingsSignal::instance().raise(); }});
    });
    PR::add(QStringLiteral("AchievementsScreen"), [](const QVariant&) { return new AchievementsScreen; });
    // Names are compared case-sensitively: "Feelings" would not find this entry and would show the
    // placeholder.
    PR::add(QStringLiteral("feelings"), [](const QVariant&) { return new FeelingsScreen; });
    PR::add(QStringLiteral("duas"), [](const QVariant&) { return new DuasScreen; });
    PR::add(QStringLiteral("hadith"), [](const QVariant&) { return new HadithsScreen; });
    // Takes a map with "collection" and, if wanted, "hadithId", "exact" and "chapter". Nothing is
    // rejected here: absent entries become an empty key, no id, false and an empty chapter.
    PR::add(QStringLiteral("hadith_reader"), [](const QVariant& a) {
        const QVariantMap map = a.toMap();
        const QString key = map.value(QStringLiteral("collection")).toString();
        // A saved collection key is its own title: it is shown as it was stored.
        const std::optional<qint64> id = map.contains(QStringLiteral("hadithId"))
            ? std::optional<qint64>(map.value(QStringLiteral("hadithId")).toLongLong()) : std::nullopt;
        // The id is absent only when the map has no "hadithId". toLongLong() turns unreadable
        // values into 0, so the number alone couldn't show whether one was given: "12" arrives as
        // 12, "x" as 0.
        return new HadithDetailScreen(HadithCollection { key, key }, id, map.value(QStringLiteral("exact")).toBool(),
            map.value(QStringLiteral("chapter")).toString());
    });
    PR::add(QStringLiteral("bookmarks"), [](const QVariant&) { return new BookmarksScreen; });
    PR::add(QStringLiteral("library"), [](const QVariant&) { return new LibraryHomeScreen; });
    PR::add(QStringLiteral("books"), [](const QVariant&) { return new BooksLibraryScreen; });
    PR::add(QStringLiteral("seerah"), [](const QVariant&) { return new SeerahOverviewScreen; });
    // Accepts the query either as a plain string or under "query" in a map. The type is tested
    // first because toString() on a map gives an empty string, which would lose the query. Both
    // "fasting" and {"query": "fasting"} search for "fasting"; no arguments give an empty query.
    PR::add(QStringLiteral("library_search"), [](const QVariant& a) {
        return new SearchResultsScreen(a.typeId() == QMetaType::QVariantMap ? text(a, "query") : a.toString());
    });
    // Only the registered prefix is cut off, so later colons survive: "quran_ayah:x:y" arrives as
    // "x:y". If the function returns null, page() shows the placeholder.
    PR::add(QStringLiteral("quran_ayah:"), [](const QVariant& a) { return quranAyahRoutePage(a.toString()); });
    PR::add(QStringLiteral("quran"), [](const QVariant&) { return new QuranSurahListScreen; });
    PR::add(QStringLiteral("quran_progress"), [](const QVariant&) { return new QuranProgressScreen; });
    // Readers are registered by kind and receive a whole request, not route arguments. They are
    // set up here so that they are ready once the routes are. After PhoneRoutes::resetForTesting()
    // this function runs again, so registering the same kind twice must stay harmless.
    QuranReaders::registerReader(QuranReaderRequest::Reader::translation, [](const QuranReaderRequest& r) -> QWidget* {
        return new QuranTranslationScreen(r.surah.nameSimple, r.position.chapter, r.position.ayah);
    });
    QuranReaders::registerReader(QuranReaderRequest::Reader::freeRecitation,
        [](const QuranReaderRequest& r) { return new QuranFreeRecitationScreen(r.surah, r.position.ayah); });
    PR::add(QStringLiteral("mushaf:"), [](const QVariant& a) { return mushafRoutePage(a.toString()); });
    PR::add(QStringLiteral("quran_study"), [](const QVariant&) { return new QuranReferenceScreen; });
    // The mushaf can thus be reached in two ways: by route name through the prefix above, and by a
    // reader request here.
    QuranReaders::registerReader(QuranReaderRequest::Reader::mushaf, &mushafReaderFor);
}

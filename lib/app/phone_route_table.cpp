// Every page of the phone layout, one line each. A screen joins by replacing its
// `reserve` line (or adding a line) with an `add` that builds it.
#include "app/phone_routes.h"

#include "screens/calculation_method_selection_screen.h"
#include "screens/city_selection_screen.h"
#include "screens/hijri_calendar_screen.h"
#include "screens/hijri_month_grid.h"
#include "screens/notification_settings_screen.h"
#include "screens/prayer_calendar_screen.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/accounts/views/gender_selection_screen.h"
#include "ui/features/accounts/views/login_screen.h"
#include "ui/features/accounts/views/user_screen.h"
#include "ui/features/buddy/views/buddy_screens.h"
#include "ui/features/community/views/community_screen.h"
#include "ui/features/family/views/family_screens.h"
#include "ui/features/iqamah/views/iqamah_settings_screen.h"
#include "ui/features/nearby_masjids/views/nearby_masjids_screen.h"
#include "ui/features/qibla/views/qibla_screen.h"
#include "ui/features/travel/views/travel_mode_screen.h"
#include "ui/features/widgets/views/widget_configuration_screen.h"
#include "ui/features/widgets/views/widget_display_screen.h"

#include <QVariantMap>

#include <optional>

namespace {

using T = PhoneRoutes::Transition;

std::optional<QString> optionalText(const QVariant& arguments, const char* key)
{
    const QVariant value = arguments.toMap().value(QString::fromLatin1(key));
    if (!value.isValid() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

QString text(const QVariant& arguments, const char* key) { return optionalText(arguments, key).value_or(QString()); }

} // namespace

void registerPhoneRouteTable()
{
    using PR = PhoneRoutes;
    // Journey
    PR::add(AccountScreens::login, [](const QVariant&) { return new LoginScreen; });
    PR::reserve(AccountScreens::intro, T::journeyStep);
    PR::reserve(AccountScreens::permissions, T::journeyStep);
    PR::add(AccountScreens::gender, [](const QVariant&) { return new GenderSelectionScreen; }, T::journeyStep);
    PR::add(AccountScreens::citySelection, [](const QVariant&) { return new CitySelectionScreen(false); }, T::journeyStep);
    PR::add(QStringLiteral("CalculationMethodSelectionScreen"), [](const QVariant& a) { return new CalculationMethodSelectionScreen(text(a, "city"), text(a, "country"), false); }, T::journeyStep);
    PR::reserve(QStringLiteral("OnboardingSummaryScreenV2"), T::journeyStep);
    PR::reserve(AccountScreens::splash, T::fadeScale);
    PR::reserve(AccountScreens::main, T::zoomFade);
    PR::reserve(AccountScreens::privacy);
    PR::reserve(AccountScreens::terms);

    // Home
    PR::add(QStringLiteral("QiblaScreen"), [](const QVariant&) { return new QiblaScreen; });
    PR::add(QStringLiteral("HijriCalendarScreen"), [](const QVariant&) { return new phone::HijriCalendarScreen; });
    PR::add(QStringLiteral("PrayerCalendarScreen"), [](const QVariant&) { return new PrayerCalendarScreen; });
    PR::add(QStringLiteral("widget_config:"), [](const QVariant& a) { return new WidgetConfigurationScreen(a.toString()); });

    // Settings
    PR::add(QStringLiteral("WidgetDisplayScreen"), [](const QVariant&) { return new WidgetDisplayScreen; });
    PR::add(QStringLiteral("NotificationSettingsScreen"), [](const QVariant&) { return new NotificationSettingsScreen; });
    PR::add(QStringLiteral("IqamahSettingsScreen"), [](const QVariant&) { return new IqamahSettingsScreen; });
    PR::add(QStringLiteral("UserScreen"), [](const QVariant&) { return new UserScreen; });

    // Explore
    PR::add(QStringLiteral("CommunityScreen"), [](const QVariant& a) { return new CommunityScreen(a.toMap().value(QStringLiteral("initialTab")).toInt()); });
    PR::add(QStringLiteral("BuddyScreen"), [](const QVariant& a) { return new BuddyScreen(optionalText(a, "buddyLinkId"), optionalText(a, "prayerName")); });
    PR::add(QStringLiteral("BuddyAcceptScreen"), [](const QVariant&) { return new BuddyAcceptScreen; });
    PR::add(QStringLiteral("FamilyListScreen"), [](const QVariant&) { return new FamilyListScreen; });
    PR::add(QStringLiteral("FamilyDashboardScreen"), [](const QVariant& a) { return new FamilyDashboardScreen(text(a, "familyId"), optionalText(a, "memberUserId"), optionalText(a, "prayerName")); });
    PR::add(QStringLiteral("TravelModeScreen"), [](const QVariant&) { return new TravelModeScreen; });
    PR::add(QStringLiteral("NearbyMasjidsScreen"), [](const QVariant&) { return new NearbyMasjidsScreen; });

    // Devotion and library
    PR::reserve(QStringLiteral("tasbih"));
    PR::reserve(QStringLiteral("feelings"));
    PR::reserve(QStringLiteral("quran_ayah:"));
}

/*
 * Stores the home under three separate keys and the madhab under a fourth. These methods finish
 * without awaiting anything, but their tasks let an override do so.
 */
#include "data/repositories/travel_mode_local_storage.h"

#include "platform/preferences/preferences.h"

QCoro::Task<std::optional<HomeLocation>> TravelModeLocalStorage::readHomeLocation()
{
    const Preferences& prefs = Preferences::instance();
    const std::optional<double> latitude = prefs.getDouble(QString::fromLatin1(homeLatitudeKey));
    const std::optional<double> longitude = prefs.getDouble(QString::fromLatin1(homeLongitudeKey));
    // Tests for presence and not for zero, because 0 is a real latitude and longitude.
    if (!latitude || !longitude)
        co_return std::nullopt;
    co_return HomeLocation{*latitude, *longitude, prefs.getString(QString::fromLatin1(homeLabelKey), QString())};
}

QCoro::Task<> TravelModeLocalStorage::writeHomeLocation(HomeLocation location)
{
    Preferences& prefs = Preferences::instance();
    prefs.setDouble(QString::fromLatin1(homeLatitudeKey), location.latitude);
    prefs.setDouble(QString::fromLatin1(homeLongitudeKey), location.longitude);
    prefs.setString(QString::fromLatin1(homeLabelKey), location.label);
    co_return;
}

QCoro::Task<QString> TravelModeLocalStorage::readMadhab()
{
    // The default stands in when nothing is stored. Stored text is returned as it is, without a
    // check against the known madhabs.
    co_return Preferences::instance().getString(QString::fromLatin1(madhabKey), QString::fromLatin1(defaultMadhab));
}

QCoro::Task<> TravelModeLocalStorage::writeMadhab(QString madhab)
{
    Preferences::instance().setString(QString::fromLatin1(madhabKey), madhab);
    co_return;
}

#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A position on Earth in degrees.
struct CityCoordinates {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const CityCoordinates&) const = default;
};

// A place resolved from coordinates for the desktop screens.
struct ResolvedDesktopPlace {
    QString city;
    QString country;
    QString countryCode; // ISO 3166-1 alpha-2

    bool operator==(const ResolvedDesktopPlace&) const = default;
};

// Searches the offline catalogue of countries and cities among the assets:
// a place name to coordinates, and coordinates to the nearest place. The scans
// run on a worker; the UI event loop only waits.
class DesktopCoordinateResolver {
public:
    // Reads an asset's text by key ("assets/catalogue/cities.json").
    using AssetTextLoader = std::function<QString(const QString& key)>;

    static const QString citiesAsset;
    static const QString countriesAsset;

    // Reads through the app's asset bundle; only the small country list stays cached.
    DesktopCoordinateResolver();
    explicit DesktopCoordinateResolver(AssetTextLoader loader);

    // Coordinates of the city of that country, or none when the country or the
    // city is unknown. Throws when the catalogue cannot be loaded or decoded.
    QCoro::Task<std::optional<CityCoordinates>> coordinatesFor(QString city, QString country);
    // The catalogue place nearest to the position (a Sri Lanka district as the
    // city for a point in Sri Lanka); none for coordinates off the globe.
    // Throws when the catalogue cannot be loaded or decoded.
    QCoro::Task<std::optional<ResolvedDesktopPlace>> resolve(double latitude, double longitude);

    // What the worker scans receive: plain values, catalogue texts included.
    struct FindCityMessage {
        QString cities;
        QString countries;
        QString city;
        QString country;
        QString iso; // the built-in list's code for the country, or empty
    };
    struct NearestCityMessage {
        QString cities;
        QString countries;
        double latitude = 0;
        double longitude = 0;
    };

    // Worker entry points; pure functions of their message.
    static std::optional<CityCoordinates> _findCity(FindCityMessage message);
    static std::optional<ResolvedDesktopPlace> _nearestOfflineCity(NearestCityMessage message);

    // Lower-case, accents folded to their base letter, only a-z and 0-9 kept.
    static QString _normalize(QStringView text);
    static double _distanceKm(double lat1, double lng1, double lat2, double lng2);
    // The alpha-2 code of an English country name in the platform's built-in
    // country list, or empty.
    static QString builtInCountryCode(const QString& englishName);

    // One country of the platform's built-in list.
    struct BuiltInCountry {
        QString name; // English
        QString code; // ISO 3166-1 alpha-2
    };
    // The built-in list in its own order.
    static const QList<BuiltInCountry>& builtInCountries();

private:
    struct CatalogueTexts {
        QString cities;
        QString countries;
    };
    static CatalogueTexts _appCatalogueTexts();
    QCoro::Task<CatalogueTexts> _catalogueTexts();

    AssetTextLoader _loader;
    bool _appAssets = false;
};

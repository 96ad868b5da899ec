/*
 * Turns a city and country name into coordinates, and coordinates into the nearest catalogued
 * city, by scanning two JSON texts from the assets. Both public coroutines await the texts, pack
 * them with the query into a message and run a static scan on a worker, so the scans share no
 * object state. Name look-ups compare normalised text within one country. Position look-ups
 * compare distances over the whole city list, then translate the winner's country code into a
 * name.
 */
#include "data/services/desktop_coordinate_resolver.h"

#include "data/services/catalogue_json.h"
#include "engine/asset_bundle.h"
#include "engine/worker.h"
#include "utils/geo.h"
#include "utils/sri_lanka_districts.h"

#include <QHash>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

const QString DesktopCoordinateResolver::citiesAsset = QStringLiteral("assets/catalogue/cities.json");
const QString DesktopCoordinateResolver::countriesAsset = QStringLiteral("assets/catalogue/countries.json");

namespace {

using ResolverScanner = CatalogueScanner<char16_t>;
using ResolverFields = CatalogueFields<char16_t>;

// Wraps the string's own UTF-16 buffer without copying it, so the QString has to outlive the view.
// The scans meet this by viewing strings of their message parameter, which lives until they
// return.
std::u16string_view catalogueView(const QString& text)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

constexpr double kRadians = std::numbers::pi / 180.0;

// sin²(Δφ/2) + cos φ1·cos φ2·sin²(Δλ/2), the haversine of the central angle.
double haversineTerm(double lat1, double lng1, double cosLat1, double lat2, double lng2)
{
    // Squaring drops the sign of both differences, and the date line needs no special case:
    // longitudes 179 and -179 differ by 358 degrees, and sin²(179°) equals sin²(1°), the value for
    // the true gap of 2 degrees.
    const double halfDeltaPhi = std::sin((lat2 - lat1) * kRadians / 2.0);
    const double halfDeltaLambda = std::sin((lng2 - lng1) * kRadians / 2.0);
    return halfDeltaPhi * halfDeltaPhi + cosLat1 * std::cos(lat2 * kRadians) * halfDeltaLambda * halfDeltaLambda;
}

// Expects a letter already in lower case and replaces it one for one. Letters not listed, such as
// 'ß' or 'æ', come back unchanged and are then dropped by _normalize().
char16_t foldedLetter(char16_t c)
{
    switch (c) {
    case u'à': case u'á': case u'â': case u'ã': case u'ä': case u'å': case u'ā': return u'a';
    case u'ç': case u'ć': case u'č': return u'c';
    case u'è': case u'é': case u'ê': case u'ë': case u'ē': return u'e';
    case u'ì': case u'í': case u'î': case u'ï': case u'ī': case u'ı': case u'İ': return u'i';
    case u'ñ': case u'ń': return u'n';
    case u'ò': case u'ó': case u'ô': case u'õ': case u'ö': case u'ø': case u'ō': return u'o';
    case u'š': case u'ş': return u's';
    case u'ù': case u'ú': case u'û': case u'ü': case u'ū': return u'u';
    case u'ý': case u'ÿ': return u'y';
    case u'ž': return u'z';
    case u'ğ': return u'g';
    default: return c;
    }
}

} // namespace

DesktopCoordinateResolver::DesktopCoordinateResolver()
    : DesktopCoordinateResolver([](const QString& key) { return AssetBundle::instance().loadString(key, key != citiesAsset); })
{
    // Set by this constructor alone: _catalogueTexts() then reads on the worker, whereas a loader
    // passed in by the caller runs inside the coroutine itself.
    _appAssets = true;
}

DesktopCoordinateResolver::DesktopCoordinateResolver(AssetTextLoader loader) : _loader(std::move(loader)) {}

// Makes spelling variants comparable: "São Paulo" becomes "saopaulo" and "Nuwara-Eliya" becomes
// "nuwaraeliya". A name without Latin letters or digits gives an empty string, so callers have to
// consider that result.
QString DesktopCoordinateResolver::_normalize(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Surrogate halves are never a-z or 0-9, so letters outside the BMP drop out.
        const char16_t folded = foldedLetter(c.toLower().unicode());
        if ((folded >= u'a' && folded <= u'z') || (folded >= u'0' && folded <= u'9'))
            out += QChar(folded);
    }
    return out;
}

double DesktopCoordinateResolver::_distanceKm(double lat1, double lng1, double lat2, double lng2)
{
    return haversineKm(lat1, lng1, lat2, lng2);
}

const QList<DesktopCoordinateResolver::BuiltInCountry>& DesktopCoordinateResolver::builtInCountries()
{
    // Built once on first use and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<BuiltInCountry> countries = [] {
        QList<BuiltInCountry> list;
        for (int t = int(QLocale::AnyTerritory) + 1; t <= int(QLocale::LastTerritory); ++t) {
            const auto territory = static_cast<QLocale::Territory>(t);
            const QString code = QLocale::territoryToCode(territory);
            // Regions such as "Europe" carry numeric codes; only alpha-2 codes name countries.
            if (code.size() == 2 && code.at(0).isLetter())
                list.append(BuiltInCountry{QLocale::territoryToString(territory), code});
        }
        return list;
    }();
    return countries;
}

// The look-up is exact, including case and accents. A name that is not found gives an empty code,
// which makes _findCity() search the catalogue's own country list instead.
QString DesktopCoordinateResolver::builtInCountryCode(const QString& englishName)
{
    static const QHash<QString, QString> codes = [] {
        QHash<QString, QString> byName;
        for (const BuiltInCountry& country : builtInCountries())
            byName.insert(country.name, country.code);
        return byName;
    }();
    return codes.value(englishName);
}

std::optional<CityCoordinates> DesktopCoordinateResolver::_findCity(FindCityMessage message)
{
    QString code = message.iso;
    if (code.isEmpty()) {
        const QString wanted = _normalize(message.country);
        // The callback's result steers the scan: true moves on to the next object, false ends it.
        // The first country whose normalised name matches supplies the code.
        ResolverScanner(catalogueView(message.countries)).forEachObject([&](const ResolverFields& country) {
            if (_normalize(country.name.decoded()) != wanted)
                return true;
            code = country.isoCode.decoded();
            return false;
        });
    }
    if (code.isEmpty())
        return std::nullopt;
    const QString wanted = _normalize(message.city);
    // Every string contains the empty string, so without this check an empty query would match the
    // shortest city name of the country.
    if (wanted.isEmpty())
        return std::nullopt;

    // An exact match ends the scan and wins over partial ones. Otherwise the shortest name that
    // contains the query, or is contained in it, is taken, and the first of equal length stays.
    // For "galle", "gallefort" (9 letters) beats "pointdegalle" (12).
    std::optional<CityCoordinates> exact;
    std::optional<CityCoordinates> best;
    qsizetype bestLength = std::numeric_limits<qsizetype>::max();
    ResolverScanner(catalogueView(message.cities)).forEachObject([&](const ResolverFields& city) {
        // Tested first so that coordinates and names are parsed only for cities of the wanted
        // country.
        if (!city.countryCode.equals(code))
            return true;
        const auto latitude = parseCatalogueDegrees(city.latitude);
        const auto longitude = parseCatalogueDegrees(city.longitude);
        // An entry without two readable coordinates is passed over even if its name matches
        // exactly, so a later entry can still answer.
        if (!latitude || !longitude)
            return true;
        const QString name = _normalize(city.name.decoded());
        if (name == wanted) {
            exact = CityCoordinates{*latitude, *longitude};
            return false;
        }
        if (!name.isEmpty() && name.size() < bestLength && (name.contains(wanted) || wanted.contains(name))) {
            best = CityCoordinates{*latitude, *longitude};
            bestLength = name.size();
        }
        return true;
    });
    return exact ? exact : best;
}

// One pass finds the nearest city, using the cheap haversine term to avoid most full distance
// calculations once a near city is known. A second pass looks up the country name by code.
std::optional<ResolvedDesktopPlace> DesktopCoordinateResolver::_nearestOfflineCity(NearestCityMessage message)
{
    double bestDistance = std::numeric_limits<double>::infinity();
    double bestSpread = std::numeric_limits<double>::infinity();
    const double cosLatitude = std::cos(message.latitude * kRadians);
    std::optional<ResolverFields> best;
    ResolverScanner(catalogueView(message.cities)).forEachObject([&](const ResolverFields& city) {
        const auto latitude = parseCatalogueDegrees(city.latitude);
        const auto longitude = parseCatalogueDegrees(city.longitude);
        if (!latitude || !longitude)
            return true;
        // The haversine term grows with the distance, so a city whose term is
        // clearly larger than the best one's cannot be nearer; the margin keeps
        // rounding from hiding a tie or a nearer city.
        const double spread = haversineTerm(message.latitude, message.longitude, cosLatitude, *latitude, *longitude);
        // The best term starts at infinity, so the first city with coordinates always reaches the
        // full distance calculation.
        if (spread > bestSpread * (1 + 1e-9))
            return true;
        const double distance = _distanceKm(message.latitude, message.longitude, *latitude, *longitude);
        // Strictly nearer only: the first of equal distances stays, and NaN never wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestSpread = spread;
            best = city;
        }
        return true;
    });
    // The nearest city alone decides. If its country code or name is missing, or its country is
    // not in the list, the result is none rather than the next nearest city.
    if (!best || !best->countryCode.present)
        return std::nullopt;
    const QString code = best->countryCode.decoded();

    std::optional<QString> countryName;
    ResolverScanner(catalogueView(message.countries)).forEachObject([&](const ResolverFields& country) {
        if (!country.isoCode.equals(code))
            return true;
        countryName = country.name.decoded();
        return false;
    });
    if (!countryName)
        return std::nullopt;
    const QString cityName = best->name.present ? best->name.decoded() : QString();
    if (cityName.isEmpty() || countryName->isEmpty())
        return std::nullopt;
    return ResolvedDesktopPlace{cityName, *countryName, code};
}

DesktopCoordinateResolver::CatalogueTexts DesktopCoordinateResolver::_appCatalogueTexts()
{
    // The city list (tens of megabytes as text) is read for each look-up and let go
    // after it: a place is looked up once, then its coordinates are remembered.
    AssetBundle& assets = AssetBundle::instance();
    return CatalogueTexts{assets.loadString(citiesAsset, false), assets.loadString(countriesAsset, true)};
}

QCoro::Task<DesktopCoordinateResolver::CatalogueTexts> DesktopCoordinateResolver::_catalogueTexts()
{
    // The app's texts are read and decoded on the worker: the city list is
    // large enough to stall the UI loop.
    if (_appAssets) {
        CatalogueTexts texts = co_await runOnWorker(&DesktopCoordinateResolver::_appCatalogueTexts);
        co_return texts;
    }
    co_return CatalogueTexts{_loader(citiesAsset), _loader(countriesAsset)};
}

QCoro::Task<std::optional<CityCoordinates>> DesktopCoordinateResolver::coordinatesFor(QString city, QString country)
{
    const CatalogueTexts texts = co_await _catalogueTexts();
    // The built-in code is looked up here, before the worker starts, so the scan depends on
    // nothing but its message.
    FindCityMessage message{texts.cities, texts.countries, city, country, builtInCountryCode(country)};
    std::optional<CityCoordinates> found =
        co_await runOnWorker(&DesktopCoordinateResolver::_findCity, std::move(message));
    co_return found;
}

QCoro::Task<std::optional<ResolvedDesktopPlace>> DesktopCoordinateResolver::resolve(double latitude, double longitude)
{
    // Written as negated range checks so that NaN is refused too: each comparison with NaN is
    // false, and the negation makes it true. The limits themselves are accepted, and nothing is
    // loaded for a refused position.
    if (!(latitude >= -90 && latitude <= 90) || !(longitude >= -180 && longitude <= 180))
        co_return std::nullopt;
    const CatalogueTexts texts = co_await _catalogueTexts();
    NearestCityMessage message{texts.cities, texts.countries, latitude, longitude};
    std::optional<ResolvedDesktopPlace> place =
        co_await runOnWorker(&DesktopCoordinateResolver::_nearestOfflineCity, std::move(message));
    // The nearest city's country decides whether this applies. Only the city is replaced, using
    // the position asked for; country and code stay as found.
    if (place && place->countryCode == QLatin1String("LK"))
        place->city = nearestSriLankaDistrict(latitude, longitude);
    co_return place;
}

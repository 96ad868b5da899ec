#include "data/services/desktop_coordinate_resolver.h"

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

class CatalogueFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text value as it stands in the JSON source; most catalogue texts carry no
// escapes, so they are read in place and decoded only when they do.
struct RawText {
    QStringView raw;
    bool escaped = false;
    bool present = false;

    QString decoded() const;
    bool equals(QStringView other) const { return present && (escaped ? decoded() == other : raw == other); }
};

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString RawText::decoded() const
{
    if (!escaped)
        return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        // The scanner accepted the escape, so a character follows.
        const QChar e = raw[++i];
        switch (e.unicode()) {
        case u'b': out += QChar(u'\b'); break;
        case u'f': out += QChar(u'\f'); break;
        case u'n': out += QChar(u'\n'); break;
        case u'r': out += QChar(u'\r'); break;
        case u't': out += QChar(u'\t'); break;
        case u'u': {
            char16_t unit = 0;
            for (int k = 1; k <= 4; ++k)
                unit = static_cast<char16_t>(unit * 16 + hexValue(raw[i + k]));
            out += QChar(unit);
            i += 4;
            break;
        }
        default: out += e; break; // \" \\ \/
        }
    }
    return out;
}

// The fields the look-ups read from one catalogue object.
struct CatalogueFields {
    RawText name;
    RawText countryCode;
    RawText isoCode;
    RawText latitude;
    RawText longitude;
};

// A reader of the catalogue files: an array of objects. Texts under the keys of
// CatalogueFields are kept; every other value, nested ones included, is skipped.
class CatalogueScanner {
public:
    explicit CatalogueScanner(QStringView text) : _data(text.data()), _size(text.size()) {}

    template <typename Visit>
    void forEachObject(Visit&& visit)
    {
        _skipSpace();
        _expect(u'[');
        _skipSpace();
        if (_peek() == u']') {
            ++_pos;
            _finish();
            return;
        }
        while (true) {
            _skipSpace();
            CatalogueFields fields;
            _readObject(fields);
            if (!visit(fields))
                return;
            _skipSpace();
            const char16_t next = _take();
            if (next == u']')
                break;
            if (next != u',')
                _fail("',' or ']' expected");
        }
        _finish();
    }

private:
    [[noreturn]] void _fail(const char* what) const
    {
        throw CatalogueFormatError(std::string("Malformed catalogue JSON: ") + what + " at offset "
                                   + std::to_string(_pos));
    }
    char16_t _peek() const { return _pos < _size ? _data[_pos].unicode() : 0; }
    char16_t _take()
    {
        if (_pos >= _size)
            _fail("unexpected end");
        return _data[_pos++].unicode();
    }
    void _expect(char16_t c)
    {
        if (_take() != c)
            _fail("unexpected character");
    }
    void _skipSpace()
    {
        while (_pos < _size) {
            const char16_t c = _data[_pos].unicode();
            if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t')
                return;
            ++_pos;
        }
    }
    void _finish()
    {
        _skipSpace();
        if (_pos != _size)
            _fail("text after the list");
    }

    RawText _readString()
    {
        _expect(u'"');
        const qsizetype start = _pos;
        bool escaped = false;
        while (true) {
            // Most characters are plain: run over them in a tight loop.
            qsizetype pos = _pos;
            while (pos < _size) {
                const char16_t c = _data[pos].unicode();
                if (c == u'"' || c == u'\\' || c < 0x20)
                    break;
                ++pos;
            }
            _pos = pos;
            const char16_t c = _take();
            if (c == u'"')
                break;
            if (c < 0x20)
                _fail("control character in text");
            if (c == u'\\') {
                escaped = true;
                const char16_t e = _take();
                if (e == u'u') {
                    for (int k = 0; k < 4; ++k) {
                        if (hexValue(QChar(_take())) < 0)
                            _fail("bad \\u escape");
                    }
                } else if (e != u'"' && e != u'\\' && e != u'/' && e != u'b' && e != u'f' && e != u'n' && e != u'r'
                           && e != u't') {
                    _fail("bad escape");
                }
            }
        }
        return RawText{QStringView(_data + start, _pos - 1 - start), escaped, true};
    }

    void _skipLiteral(const char16_t* word)
    {
        for (const char16_t* w = word; *w; ++w) {
            if (_take() != *w)
                _fail("bad literal");
        }
    }

    void _skipNumber()
    {
        const qsizetype start = _pos;
        while (_pos < _size) {
            const char16_t c = _data[_pos].unicode();
            if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E')
                ++_pos;
            else
                break;
        }
        if (_pos == start)
            _fail("value expected");
    }

    void _skipValue(int depth)
    {
        if (depth > 64)
            _fail("nesting too deep");
        _skipSpace();
        switch (_peek()) {
        case u'"': _readString(); return;
        case u't': _skipLiteral(u"true"); return;
        case u'f': _skipLiteral(u"false"); return;
        case u'n': _skipLiteral(u"null"); return;
        case u'[': {
            ++_pos;
            _skipSpace();
            if (_peek() == u']') {
                ++_pos;
                return;
            }
            while (true) {
                _skipValue(depth + 1);
                _skipSpace();
                const char16_t next = _take();
                if (next == u']')
                    return;
                if (next != u',')
                    _fail("',' or ']' expected");
            }
        }
        case u'{': {
            ++_pos;
            _skipSpace();
            if (_peek() == u'}') {
                ++_pos;
                return;
            }
            while (true) {
                _skipSpace();
                _readString();
                _skipSpace();
                _expect(u':');
                _skipValue(depth + 1);
                _skipSpace();
                const char16_t next = _take();
                if (next == u'}')
                    return;
                if (next != u',')
                    _fail("',' or '}' expected");
            }
        }
        default: _skipNumber(); return;
        }
    }

    RawText* _slotFor(CatalogueFields& fields, const RawText& key)
    {
        const QString decodedKey = key.escaped ? key.decoded() : QString();
        const QStringView k = key.escaped ? QStringView(decodedKey) : key.raw;
        switch (k.size()) {
        case 4: return k == u"name" ? &fields.name : nullptr;
        case 7: return k == u"isoCode" ? &fields.isoCode : nullptr;
        case 8: return k == u"latitude" ? &fields.latitude : nullptr;
        case 9: return k == u"longitude" ? &fields.longitude : nullptr;
        case 11: return k == u"countryCode" ? &fields.countryCode : nullptr;
        default: return nullptr;
        }
    }

    void _readObject(CatalogueFields& fields)
    {
        _expect(u'{');
        _skipSpace();
        if (_peek() == u'}') {
            ++_pos;
            return;
        }
        while (true) {
            _skipSpace();
            const RawText key = _readString();
            _skipSpace();
            _expect(u':');
            _skipSpace();
            RawText* slot = _slotFor(fields, key);
            if (_peek() == u'"') {
                const RawText value = _readString();
                if (slot)
                    *slot = value;
            } else {
                _skipValue(1);
                // The last occurrence of a key counts, and only a text is a text.
                if (slot)
                    *slot = RawText{};
            }
            _skipSpace();
            const char16_t next = _take();
            if (next == u'}')
                return;
            if (next != u',')
                _fail("',' or '}' expected");
        }
    }

    const QChar* _data;
    qsizetype _size;
    qsizetype _pos = 0;
};

// A decimal degree text read as a number; blanks around it are allowed.
std::optional<double> parseDegrees(const RawText& text)
{
    if (!text.present)
        return std::nullopt;
    const QString decoded = text.escaped ? text.decoded() : QString();
    QStringView view = (text.escaped ? QStringView(decoded) : text.raw).trimmed();
    if (view.startsWith(u'+'))
        view = view.mid(1);
    char buffer[64];
    if (view.isEmpty() || view.size() >= qsizetype(sizeof buffer))
        return std::nullopt;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t c = view[i].unicode();
        if (c >= 0x80)
            return std::nullopt;
        buffer[i] = static_cast<char>(c);
    }
    double value = 0;
    const char* end = buffer + view.size();
    const auto [stop, error] = std::from_chars(buffer, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

constexpr double kRadians = std::numbers::pi / 180.0;

// sin²(Δφ/2) + cos φ1·cos φ2·sin²(Δλ/2), the haversine of the central angle.
double haversineTerm(double lat1, double lng1, double cosLat1, double lat2, double lng2)
{
    const double halfDeltaPhi = std::sin((lat2 - lat1) * kRadians / 2.0);
    const double halfDeltaLambda = std::sin((lng2 - lng1) * kRadians / 2.0);
    return halfDeltaPhi * halfDeltaPhi + cosLat1 * std::cos(lat2 * kRadians) * halfDeltaLambda * halfDeltaLambda;
}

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
    : DesktopCoordinateResolver([](const QString& key) { return AssetBundle::instance().loadString(key, true); })
{
}

DesktopCoordinateResolver::DesktopCoordinateResolver(AssetTextLoader loader) : _loader(std::move(loader)) {}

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

QString DesktopCoordinateResolver::builtInCountryCode(const QString& englishName)
{
    static const QHash<QString, QString> codes = [] {
        QHash<QString, QString> byName;
        for (int t = int(QLocale::AnyTerritory) + 1; t <= int(QLocale::LastTerritory); ++t) {
            const auto territory = static_cast<QLocale::Territory>(t);
            const QString code = QLocale::territoryToCode(territory);
            // Regions such as "Europe" carry numeric codes; only alpha-2 codes name countries.
            if (code.size() == 2 && code.at(0).isLetter())
                byName.insert(QLocale::territoryToString(territory), code);
        }
        return byName;
    }();
    return codes.value(englishName);
}

std::optional<CityCoordinates> DesktopCoordinateResolver::_findCity(FindCityMessage message)
{
    QString code = message.iso;
    if (code.isEmpty()) {
        const QString wanted = _normalize(message.country);
        CatalogueScanner(message.countries).forEachObject([&](const CatalogueFields& country) {
            if (_normalize(country.name.present ? country.name.decoded() : QString()) != wanted)
                return true;
            code = country.isoCode.present ? country.isoCode.decoded() : QString();
            return false;
        });
    }
    if (code.isEmpty())
        return std::nullopt;
    const QString wanted = _normalize(message.city);
    if (wanted.isEmpty())
        return std::nullopt;

    std::optional<CityCoordinates> exact;
    std::optional<CityCoordinates> best;
    qsizetype bestLength = std::numeric_limits<qsizetype>::max();
    CatalogueScanner(message.cities).forEachObject([&](const CatalogueFields& city) {
        if (!city.countryCode.equals(code))
            return true;
        const auto latitude = parseDegrees(city.latitude);
        const auto longitude = parseDegrees(city.longitude);
        if (!latitude || !longitude)
            return true;
        const QString name = _normalize(city.name.present ? city.name.decoded() : QString());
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

std::optional<ResolvedDesktopPlace> DesktopCoordinateResolver::_nearestOfflineCity(NearestCityMessage message)
{
    double bestDistance = std::numeric_limits<double>::infinity();
    double bestSpread = std::numeric_limits<double>::infinity();
    const double cosLatitude = std::cos(message.latitude * kRadians);
    std::optional<CatalogueFields> best;
    CatalogueScanner(message.cities).forEachObject([&](const CatalogueFields& city) {
        const auto latitude = parseDegrees(city.latitude);
        const auto longitude = parseDegrees(city.longitude);
        if (!latitude || !longitude)
            return true;
        // The haversine term grows with the distance, so a city whose term is
        // clearly larger than the best one's cannot be nearer; the margin keeps
        // rounding from hiding a tie or a nearer city.
        const double spread = haversineTerm(message.latitude, message.longitude, cosLatitude, *latitude, *longitude);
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
    if (!best || !best->countryCode.present)
        return std::nullopt;
    const QString code = best->countryCode.decoded();

    std::optional<QString> countryName;
    CatalogueScanner(message.countries).forEachObject([&](const CatalogueFields& country) {
        if (!country.isoCode.equals(code))
            return true;
        countryName = country.name.present ? country.name.decoded() : QString();
        return false;
    });
    if (!countryName)
        return std::nullopt;
    const QString cityName = best->name.present ? best->name.decoded() : QString();
    if (cityName.isEmpty() || countryName->isEmpty())
        return std::nullopt;
    return ResolvedDesktopPlace{cityName, *countryName, code};
}

QCoro::Task<std::optional<CityCoordinates>> DesktopCoordinateResolver::coordinatesFor(QString city, QString country)
{
    FindCityMessage message{_loader(citiesAsset), _loader(countriesAsset), city, country, builtInCountryCode(country)};
    std::optional<CityCoordinates> found =
        co_await runOnWorker(&DesktopCoordinateResolver::_findCity, std::move(message));
    co_return found;
}

QCoro::Task<std::optional<ResolvedDesktopPlace>> DesktopCoordinateResolver::resolve(double latitude, double longitude)
{
    if (!(latitude >= -90 && latitude <= 90) || !(longitude >= -180 && longitude <= 180))
        co_return std::nullopt;
    NearestCityMessage message{_loader(citiesAsset), _loader(countriesAsset), latitude, longitude};
    std::optional<ResolvedDesktopPlace> place =
        co_await runOnWorker(&DesktopCoordinateResolver::_nearestOfflineCity, std::move(message));
    if (place && place->countryCode == QLatin1String("LK"))
        place->city = nearestSriLankaDistrict(latitude, longitude);
    co_return place;
}

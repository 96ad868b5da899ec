/*
 * Derives a mood tint from the current prayer and, when the city's coordinates are stored, adjusts
 * it by the height of the sun. Each refresh() gathers both inputs, computes a tint and notifies
 * listeners only if the prayer-based part differs from the tint held now. A ticker repeats this
 * until dispose().
 */
#include "providers/ambient_provider.h"

#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

MoodTint moodTint(const char* name, double hue, double saturation, double lightness, QRgb overlay, double opacity)
{
    return MoodTint { hue, saturation, lightness, overlay, opacity, QString::fromLatin1(name) };
}

} // namespace

// Counts from 1 in UTC: 1 January gives 1 and 1 February gives 32. The division drops the part of
// the day already gone.
int _dayOfYear(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    const QDateTime newYear(QDate(utc.date().year(), 1, 1), QTime(0, 0), QTimeZone::utc());
    return static_cast<int>(newYear.msecsTo(utc) / 86'400'000) + 1;
}

double solarAltitudeDegrees(const QDateTime& time, double latitude, double longitude)
{
    const QDateTime utc = time.toUTC();
    const int n = _dayOfYear(utc);
    const int h = utc.time().hour();
    const int m = utc.time().minute();
    const int s = utc.time().second();
    // Fractional year; the hour enters as a whole number.
    const double gamma = 0.01721420632103996 * (n - 1 + (h - 12) / 24.0);
    // Declination is in radians, as it goes straight into sin and cos below; the equation of time
    // is in minutes, to be added to the clock minutes.
    const double declination = 0.006918 - 0.399912 * std::cos(gamma) + 0.070257 * std::sin(gamma)
        - 0.006758 * std::cos(2 * gamma) + 0.000907 * std::sin(2 * gamma) - 0.002697 * std::cos(3 * gamma)
        + 0.00148 * std::sin(3 * gamma);
    const double equationOfTime = 229.18
        * (0.000075 + 0.001868 * std::cos(gamma) - 0.032077 * std::sin(gamma) - 0.014615 * std::cos(2 * gamma)
            - 0.040849 * std::sin(2 * gamma));
    // The sun crosses one degree in 4 minutes, so longitude, positive to the east, shifts the time
    // by 4 minutes a degree. Leaving out the equation of time, 12:00 UTC at longitude 90 gives 720
    // + 360 = 1080 minutes, and 1080 / 4 - 180 = 90 degrees past solar noon.
    const double trueSolarMinutes = 60.0 * h + m + s / 60.0 + equationOfTime + 4 * longitude;
    double hourAngle = trueSolarMinutes / 4 - 180;
    while (hourAngle > 180)
        hourAngle -= 360;
    while (hourAngle < -180)
        hourAngle += 360;
    const double phi = latitude / kDegrees;
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
    const double c = std::clamp(std::sin(phi) * std::sin(declination)
            + std::cos(phi) * std::cos(declination) * std::cos(hourAngle / kDegrees),
        -1.0, 1.0);
    // acos gives the angle from straight overhead, so the result is negative when the sun is below
    // the horizon.
    return 90 - std::acos(c) * kDegrees;
}

AmbientProvider::AmbientProvider(CurrentPrayerSource currentPrayer, QObject* parent)
    : ChangeNotifier(parent)
    , _currentPrayer(std::move(currentPrayer))
{
}

AmbientProvider::~AmbientProvider() = default;

// Names are matched exactly; no prayer or an unknown name gives the neutral tint. Overlay colours
// have full alpha, and their strength is the separate opacity.
MoodTint AmbientProvider::_prayerBasedTint(const std::optional<QString>& prayerName)
{
    if (!prayerName)
        return MoodTint::neutral();
    if (*prayerName == QLatin1String("Fajr"))
        return moodTint("fajr", -8, -0.05, -0.05, 0xFF1A237E, 0.08);
    if (*prayerName == QLatin1String("Dhuhr"))
        return moodTint("dhuhr", 4, 0.02, 0.03, 0xFFFFF8E1, 0.05);
    if (*prayerName == QLatin1String("Asr"))
        return moodTint("asr", 8, 0.04, 0.01, 0xFFFFCC80, 0.06);
    if (*prayerName == QLatin1String("Maghrib"))
        return moodTint("maghrib", 14, 0.06, -0.02, 0xFFD84315, 0.10);
    if (*prayerName == QLatin1String("Isha"))
        return moodTint("isha", -12, -0.03, -0.06, 0xFF0D47A1, 0.09);
    return MoodTint::neutral();
}

// The effect is full at 45 degrees above or below the horizon. At 22.5 degrees k is 0.5, adding
// 0.0075 to saturation and 0.01 to lightness. Name, hue and opacity must stay as they are, because
// refresh() compares them to detect a new window.
MoodTint AmbientProvider::_refineWithSunAltitude(const MoodTint& base, double altitude)
{
    const double k = std::clamp(altitude / 45, -1.0, 1.0);
    MoodTint refined = base;
    refined.saturationDelta = std::clamp(base.saturationDelta + 0.015 * k, -0.1, 0.1);
    refined.lightnessDelta = std::clamp(base.lightnessDelta + 0.02 * k, -0.1, 0.1);
    return refined;
}

MoodTint AmbientProvider::_computeTint(
    const QDateTime& now, const std::optional<Coordinates>& coords, const std::optional<QString>& prayerName)
{
    const MoodTint base = _prayerBasedTint(prayerName);
    if (!coords)
        return base;
    return _refineWithSunAltitude(base, solarAltitudeDegrees(now, coords->first, coords->second));
}

QCoro::Task<std::optional<AmbientProvider::Coordinates>> AmbientProvider::_readCoords() const
{
    const Preferences& preferences = Preferences::instance();
    const auto city = preferences.getString(QStringLiteral("user_city"));
    const auto country = preferences.getString(QStringLiteral("user_country"));
    if (!city || !country)
        co_return std::nullopt;
    // The coordinate keys contain both names, so Cairo and Egypt read "city_lat_Cairo_Egypt". If
    // either coordinate is missing, the tint goes without the sun adjustment.
    const QString place = *city + QLatin1Char('_') + *country;
    const auto latitude = preferences.getDouble(QStringLiteral("city_lat_") + place);
    const auto longitude = preferences.getDouble(QStringLiteral("city_lng_") + place);
    if (!latitude || !longitude)
        co_return std::nullopt;
    co_return Coordinates { *latitude, *longitude };
}

QCoro::Task<> AmbientProvider::refresh()
{
    const std::optional<QString> prayerName = co_await _currentPrayer();
    const std::optional<Coordinates> coords = co_await _readCoords();
    // The clock is read after both waits, so the sun's height belongs to the moment the tint is
    // computed.
    const MoodTint next = _computeTint(AppClock::now(), coords, prayerName);
    // Saturation and lightness follow the sun within a window; only a new window repaints.
    if (next.name == _tint.name && next.hueShift == _tint.hueShift && next.overlayOpacity == _tint.overlayOpacity)
        co_return;
    // dispose() may have run while this coroutine was suspended, so the flag is checked before
    // state changes or listeners are called.
    if (_disposed)
        co_return;
    _tint = next;
    notifyListeners();
}

// Calling this again restarts the existing ticker, so ticks are not doubled and the signal is
// connected once. It does not call refresh() itself.
void AmbientProvider::startAutoRefresh()
{
    if (_ticker)
        _ticker->stop();
    else {
        _ticker = new ClockTicker(refreshIntervalMs, this);
        connect(_ticker, &ClockTicker::tick, this, [this] { detached(refresh(), QStringLiteral("ambient tint refresh")); });
    }
    _ticker->start();
}

void AmbientProvider::dispose()
{
    // Stopping the ticker does not end a refresh already under way; the flag makes that one finish
    // without notifying.
    _disposed = true;
    if (_ticker)
        _ticker->stop();
}

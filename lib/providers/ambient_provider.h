#pragma once

#include "engine/change_notifier.h"

#include <QDateTime>
#include <QRgb>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class ClockTicker;

// A mood tint for views that colour themselves by the time of day.
struct MoodTint {
    double hueShift = 0;        // degrees
    double saturationDelta = 0; // added to a colour's HSL saturation
    double lightnessDelta = 0;  // added to a colour's HSL lightness
    QRgb overlayColor = 0x00000000;
    double overlayOpacity = 0;
    QString name = QStringLiteral("neutral");

    static MoodTint neutral() { return {}; }
    bool operator==(const MoodTint&) const = default;
};

// The sun's altitude in degrees above the horizon (NOAA general solar
// position approximation, in UTC); latitude north and longitude east in degrees.
double solarAltitudeDegrees(const QDateTime& time, double latitude, double longitude);
// 1 for 1 January (UTC).
int _dayOfYear(const QDateTime& time);

// Computes a MoodTint from the open prayer window and the sun over the user's
// city, and recomputes it every 300 seconds once auto refresh is started.
class AmbientProvider : public ChangeNotifier {
    Q_OBJECT
public:
    // Answers "Fajr", "Dhuhr", "Asr", "Maghrib", "Isha" or none: the prayer whose window is open.
    using CurrentPrayerSource = std::function<QCoro::Task<std::optional<QString>>()>;
    using Coordinates = std::pair<double, double>; // latitude, longitude
    static constexpr qint64 refreshIntervalMs = 300'000;

    explicit AmbientProvider(CurrentPrayerSource currentPrayer, QObject* parent = nullptr);
    ~AmbientProvider() override;

    const MoodTint& tint() const { return _tint; }

    // Takes a new tint and notifies only when its name, hue shift or overlay opacity changed.
    QCoro::Task<> refresh();
    // (Re)starts the 300-second refresh.
    void startAutoRefresh();
    // Stops the refresh; nothing is notified afterwards.
    void dispose();

    // The stored coordinates of the user's city, when both are known.
    QCoro::Task<std::optional<Coordinates>> _readCoords() const;
    static MoodTint _computeTint(const QDateTime& now, const std::optional<Coordinates>& coords,
        const std::optional<QString>& prayerName);
    static MoodTint _prayerBasedTint(const std::optional<QString>& prayerName);
    static MoodTint _refineWithSunAltitude(const MoodTint& tint, double altitude);

private:
    CurrentPrayerSource _currentPrayer;
    MoodTint _tint;
    ClockTicker* _ticker = nullptr;
    bool _disposed = false;
};

#pragma once

#include "domain/models/prayer_window.h"
#include "domain/models/prayer_window_validation.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The times Islamic midnight is worked out from. With a Maghrib time a Fajr
// time must be given too; without one, today's stored times are used around
// the reference (now when none is given).
struct IslamicMidnightInput {
    std::optional<QDateTime> fajrTime = std::nullopt;
    std::optional<QDateTime> maghribTime = std::nullopt;
    std::optional<QDateTime> referenceTime = std::nullopt;
};

// When each of today's prayers may be prayed and marked, on the times the
// phone-style home stores under `prayer_times_cache`, under the user's
// strictness level (`prayer_time_strictness`). Nothing is kept in memory:
// every call reads the preferences afresh, and no call fails on missing data.
class PrayerWindowRepository {
public:
    static const QString strict;
    static const QString flexible;
    // What a fresh install reads (and then stores) when no level is stored.
    static const QString& defaultLevel() { return flexible; }

    QCoro::Task<QString> getStrictnessLevel();
    QCoro::Task<> setStrictnessLevel(QString level);
    QCoro::Task<bool> isStrictMode();
    QCoro::Task<bool> isFlexibleMode();

    // Maghrib plus half the span to the next Fajr. Throws std::invalid_argument
    // for a Maghrib time without a Fajr time.
    QCoro::Task<std::optional<QDateTime>> calculateIslamicMidnight(IslamicMidnightInput input = {});
    // Empty when today's times are missing.
    QCoro::Task<PrayerWindows> getAllPrayerWindows();
    // "Fajr" to "Isha" for now, or none without today's times.
    QCoro::Task<std::optional<QString>> getCurrentPrayerName();
    // Whether an Isha at this time belongs to the night that began yesterday.
    QCoro::Task<bool> isIshaAfterMidnight(QDateTime time);
    // The start of yesterday for an Isha after midnight; otherwise `time`.
    QCoro::Task<QDateTime> getEffectivePrayerDate(QString prayer, QDateTime time);

    QCoro::Task<PrayerWindowValidation> canMarkPrayer(QString prayer, QDateTime now);
    QCoro::Task<PrayerWindowValidation> canMarkPastPrayer(QDateTime day);
};

#pragma once

#include "data/services/widget_scheduler_service.h"
#include "domain/models/prayer_day_record.h"
#include "domain/models/prayer_streak.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>

// The refresh the phone home-screen widget bridge runs in the background: the
// next prayer from the cached day, a few preferences for the widgets' native
// side, the widget values (next prayer, countdown, Hijri date, daily texts,
// tasbih defaults, streak figures) and three redraws. Nothing registers it on
// this platform, whose widget bridge has no native side.
QCoro::Task<> backgroundCallback(QUrl uri);

class PhoneWidgetBackgroundRefresh {
public:
    struct Analytics {
        int week = 0;
        int month = 0;
        double dailyAverage = 0.0;
        int completionPercentage = 0;
        bool operator==(const Analytics&) const = default;
    };

    // What the refresh reads of the streak engine and the daily content; tests
    // replace them. Empty members take the defaults.
    struct Sources {
        std::function<QCoro::Task<PrayerStreak>()> getPrayerStreak;
        std::function<QCoro::Task<QString>()> getDailyText;
        std::function<QCoro::Task<QMap<QString, QString>>()> getDailyContent;
    };
    static void setSourcesForTesting(Sources sources);

    // Week (Monday to Sunday of this week), month (the 1st to today) and the
    // 30-day average of prayers marked in the day history, and today's
    // completion in percent. Never fails: on failure everything is zero.
    static QCoro::Task<Analytics> _calculateAnalytics(PrayerStreak streak);

    // Today's day of the place from the backend's `prayer_times`, with the
    // calculated Hijri date in place of the stored one.
    static QCoro::Task<PrayerDayRecord> _fetchFromSupabase(QString city, QDate date);
    // Today's day calculated on the device from the stored coordinates.
    static QCoro::Task<PrayerDayRecord> _fetchFromOfflineEngine(QString city, QString country, QDate date);

    // "now" under a minute, "in 59m", "in 1h 1m".
    static QString countdownText(qint64 remainingSeconds);
    // A floating value as the widgets' native side reads it: "0.0", "2.5".
    static QString decimalText(double value);
};

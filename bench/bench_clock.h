#pragma once

#include "domain/models/prayer_day_record.h"
#include "engine/app_clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <string>
#include <utility>

// The zone the benchmarks' days are in.
inline const QTimeZone london("Europe/London");

// A clock that stands where the benchmark puts it; timers never fire, the
// benchmark drives the work itself.
class StillClock final : public ClockSource {
public:
    explicit StillClock(QTimeZone zone = QTimeZone("Europe/London"))
        : _zone(std::move(zone))
    {
    }
    qint64 nowMs() const override { return now.toMSecsSinceEpoch(); }
    QTimeZone zone() const override { return _zone; }
    quint64 startTimer(qint64, QObject*, std::function<void()>) override { return ++_ids; }
    void cancelTimer(quint64) override {}
    QDateTime now;

private:
    QTimeZone _zone;
    quint64 _ids = 0;
};

// An ordinary day's five prayers and sunrise, the same every day.
inline PrayerDayRecord benchPrayerDay(QDate day)
{
    const std::string d = day.toString(Qt::ISODate).toStdString();
    return PrayerDayRecord::fromJson({ { "fajr", d + "T05:00" }, { "sunrise", d + "T06:30" }, { "dhuhr", d + "T12:30" },
        { "asr", d + "T15:45" }, { "maghrib", d + "T18:10" }, { "isha", d + "T19:30" } });
}

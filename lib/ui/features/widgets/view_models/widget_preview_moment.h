#pragma once

#include "domain/models/prayer_day_record.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class ClockTicker;

// The user's place and the two days the prayer previews are drawn from.
struct WidgetPreviewDays {
    QString place;
    PrayerDayRecord today;
    PrayerDayRecord tomorrow;
};

// What the prayer previews show at one instant: the user's own next prayer,
// the countdown to it and the day it belongs to.
struct WidgetPreviewMoment {
    QString nextName;   // as the app shows it ("Jummah" for a Friday's Dhuhr)
    QString nextArabic; // the same in Arabic
    QDateTime nextTime;
    qint64 remainingSeconds = 0;
    int elapsedPercent = 0;            // of the window now open, 0 before Fajr
    std::array<QDateTime, 5> times{};  // Fajr to Isha of the day that holds the next prayer
    int nextIndex = 0;                 // the next prayer among `times`
    std::optional<QDateTime> sunrise;  // of that day
    QString place;
    std::optional<HijriDateRecord> hijri; // of that day
    QDate date;                           // that day

    bool operator==(const WidgetPreviewMoment&) const = default;
};

namespace WidgetPreviewText {
// "1:23:45": hours without padding, then minutes and seconds.
QString countdown(qint64 seconds);
// "3h 7m", or "45m" under an hour.
QString words(qint64 seconds);
// "3:16 PM", or "3:16" without the period.
QString clock(const QDateTime& time, bool withPeriod = true);
// "PM" or "AM".
QString period(const QDateTime& time);
// "15 Muharram 1446"; empty without a Hijri date.
QString hijriLine(const std::optional<HijriDateRecord>& hijri);
} // namespace WidgetPreviewText

// The moment of `now` over the two days; none when a day lacks one of its five times.
std::optional<WidgetPreviewMoment> widgetPreviewMomentAt(const WidgetPreviewDays& days, const QDateTime& now);

// The live content of the configuration screen's preview: loads the stored place's
// today and tomorrow once, then follows the app clock each second. Without a place
// or its times it stays empty and the previews keep their sample content.
class WidgetPreviewLive final : public ChangeNotifier {
    Q_OBJECT
public:
    using Source = std::function<QCoro::Task<std::optional<WidgetPreviewDays>>(QDate today)>;
    // The stored place ("user_city", "user_country") through the app's prayer times.
    static Source appSource();

    explicit WidgetPreviewLive(Source source, QObject* parent = nullptr);
    ~WidgetPreviewLive() override;

    const std::optional<WidgetPreviewMoment>& moment() const { return _moment; }
    // Loads the days (again, after midnight) and starts following the clock.
    QCoro::Task<> load();

private:
    void _tick();

    Source _source;
    std::optional<WidgetPreviewDays> _days;
    std::optional<WidgetPreviewMoment> _moment;
    QDate _loadedFor;
    ClockTicker* _ticker;
    quint64 _generation = 0;
    bool _loading = false;
};

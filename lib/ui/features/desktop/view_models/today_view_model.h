#pragma once

#include "data/services/hijri_cache_service.h"
#include "domain/models/desktop_prayer_time.h"
#include "domain/models/desktop_reminder.h"
#include "domain/models/iqamah_config.h"
#include "domain/models/prayer_day_record.h"
#include "engine/change_notifier.h"
#include "ui/features/desktop/services/menubar_channel.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ClockTicker;
class DesktopFollowUps;

// One prayer of a day's schedule.
struct PrayerSlot {
    QString name;   // "Fajr" .. "Isha"
    QDateTime time; // local, whole minutes
    bool passed = false;

    bool operator==(const PrayerSlot&) const = default;
};

struct NextPrayer {
    QString name;
    std::chrono::milliseconds remaining{0};
    QDateTime time;
};

// "Asr · 11m", "0:11:27", "11m" or "Asr 3:16 PM".
QString menubarTitle(MenubarTitleFormat format, const QString& displayName, const QDateTime& nextTime,
                     std::chrono::milliseconds remaining);
// "45m" under an hour, else "1h 5m".
QString shortDuration(std::chrono::milliseconds duration);
// Elapsed share of the window, floored to hundredths; 0 for an empty or missing window.
double ringProgress(const std::optional<QDateTime>& windowStart, const QDateTime& nextTime, const QDateTime& now);
// The nine Hijri, moon and next-event keys of the widget store; all empty without a record.
QMap<QString, QString> hijriWidgetData(const std::optional<HijriDateInfo>& hijri, QDate today);

// The desktop's one keeper of the day's prayer schedule: loads today and
// tomorrow, ticks once a second, and drives the menu-bar title, the widget
// data and the desktop notification plan.
class TodayViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    struct Collaborators {
        std::function<QDateTime()> now;
        std::function<QString(const QDateTime&)> timeZoneSignature;
        std::function<QCoro::Task<PrayerDayRecord>(QString city, QString country, QDate date)> fetchDay;
        std::function<QCoro::Task<std::optional<QString>>(QDateTime date, QString country)> hijriText;
        std::function<QCoro::Task<std::optional<HijriDateInfo>>(QDateTime date, QString country)> hijriInfo;
        // Schedules the desktop alerts and reminders, then the call-to-prayer timers.
        std::function<QCoro::Task<>(QList<DesktopPrayerTime>, QList<DesktopReminder>)> scheduleAlerts;
        // Places follow-ups around busy time in a full plan (DesktopFollowUps::apply).
        std::function<QCoro::Task<QList<DesktopReminder>>(QDateTime now, QList<DesktopPrayerTime> prayerTimes,
                                                          QList<DesktopReminder> reminders,
                                                          std::optional<QDateTime> todaySunrise,
                                                          std::optional<QDateTime> tomorrowSunrise)>
            applyFollowUps;
        // The iqamah settings, read at every plan; none when they cannot be read.
        std::function<std::optional<IqamahConfig>()> iqamahConfig;
    };
    // Empty members take the app's defaults.
    explicit TodayViewModel(Collaborators collaborators = {}, QObject* parent = nullptr);
    ~TodayViewModel() override;

    QCoro::Task<> load();
    QCoro::Task<> refreshNotifications();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void dispose();

    bool isLoading = false;
    std::optional<QString> error;
    bool needsCity = false;
    QString userCity;
    QString userCountry;
    QList<PrayerSlot> todaySlots;
    QString nextPrayerName;
    std::optional<QDateTime> nextPrayerTime;
    std::chrono::milliseconds remaining{0};
    std::optional<QDateTime> sunrise;
    std::optional<HijriDateInfo> hijri;
    std::optional<QDateTime> tomorrowFajr;
    QList<PrayerSlot> tomorrowSlots;

    std::optional<PrayerSlot> currentPrayer() const;
    bool isMorning() const;
    // Where the open window began: the current prayer's time, sunrise in the
    // morning, none before Fajr.
    std::optional<QDateTime> currentWindowStart() const;

    static NextPrayer computeNext(const QList<PrayerSlot>& today, const QDateTime& tomorrowFajr, const QDateTime& now,
                                  const QList<PrayerSlot>& tomorrow);
    static QString defaultTimeZoneSignature(const QDateTime& time);

    // The planned reminders (today's then tomorrow's) and the ten prayer times.
    const QList<DesktopReminder>& reminders() const { return _reminders; }
    const QList<DesktopPrayerTime>& prayerTimes() const { return _prayerTimes; }

    // One tick of the clock, as the timer runs it.
    void tickForTesting(bool afterResume = false) { _onClockTick(afterResume); }

private:
    void _startClock();
    void _onClockTick(bool afterResume = false);
    bool _scheduleIsStale(const QDateTime& time) const;
    bool _canRetry(const QDateTime& time) const;
    void _clearSchedule();
    void _recompute(const QDateTime& tomorrowFajr, const QDateTime& now);
    // The plan of one load with its follow-ups; the plain plan when they fail or the plan is not whole.
    QCoro::Task<QList<DesktopReminder>> _remindersWithFollowUps(QList<DesktopPrayerTime> prayerTimes,
                                                                QList<DesktopReminder> reminders,
                                                                std::optional<QDateTime> todaySunrise,
                                                                std::optional<QDateTime> tomorrowSunrise);
    QCoro::Task<QList<DesktopReminder>> _applyStandardFollowUps(QDateTime now, QList<DesktopPrayerTime> prayerTimes,
                                                                QList<DesktopReminder> reminders,
                                                                std::optional<QDateTime> todaySunrise,
                                                                std::optional<QDateTime> tomorrowSunrise);
    bool _isCurrent(quint64 generation) const { return !_disposed && _generation == generation; }
    void _startRefresh(QString failureReason);

    // The steps of a load, in order.
    struct FetchedDays {
        QDate day;                // the prayer day the clock is in
        PrayerDayRecord today;    // that day's record
        PrayerDayRecord tomorrow; // the day after's
        std::optional<PrayerDayRecord> previous; // the day before's, when it was needed
        QDateTime start;          // where the day took over
        QDateTime nextStart;      // where the day after takes over
    };
    void _beginLoad(const QDateTime& start);
    // `user_city` and `user_country`, none when either is missing or blank.
    static std::optional<std::pair<QString, QString>> _storedPlace();
    QCoro::Task<> _loadSchedule(quint64 generation, QDateTime start, QString startZone);
    // The prayer day `now` lies in, with the day after it: a day's times are its
    // record's instants, so a night's Isha past 00:00 still belongs to it; none
    // when a newer load took over meanwhile.
    QCoro::Task<std::optional<FetchedDays>> _fetchDays(quint64 generation, QString city, QString country,
                                                       QDateTime now);
    // The Hijri date text and details on the widget channel; failures are console lines.
    QCoro::Task<> _sendHijri(quint64 generation, QDateTime now);
    // Steps of a load that need no waiting: read the times, commit, send, plan.
    void _commit(const FetchedDays& days, const QDateTime& now, const QString& city, const QString& country,
                 const QString& startZone);
    // The day's times and names on the widget channel.
    void _sendDayData();
    // Today's then tomorrow's times and their reminders, ready to hand on.
    void _planAlerts(const std::optional<PrayerDayRecord>& previous);

    Collaborators _collab;
    ClockTicker* _clockTimer = nullptr;
    bool _observing = false;
    bool _disposed = false;
    quint64 _generation = 0;
    // Counts hand-overs to the scheduler, so an older refresh never overwrites a newer plan.
    quint64 _alertPlanGeneration = 0;
    std::optional<QDate> _scheduleDay;
    std::optional<QDateTime> _dayStart;
    std::optional<QDateTime> _nextDayStart;
    std::optional<QString> _scheduleZone;
    QList<DesktopPrayerTime> _prayerTimes;
    QList<DesktopReminder> _reminders;
    std::optional<QDateTime> _tomorrowSunrise;
    std::unique_ptr<DesktopFollowUps> _followUps;
    std::optional<QDateTime> _lastLoadStartedAt;
    std::optional<QDateTime> _lastTick;
    // Last values sent; compared structurally so a quiet tick formats nothing.
    std::optional<QString> _lastTitleKey;
    std::optional<qint64> _lastNextPrayerMs;
    std::optional<QString> _lastSceneKey;
};

#pragma once

#include "domain/models/prayer_day_record.h"
#include "domain/models/prayer_streak.h"
#include "domain/models/prayer_window_validation.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class ClockTicker;

// One prayer of one day on the home.
struct HomePrayerSlot {
    QString name;         // "Fajr" .. "Isha"
    QString displayName;  // "Jummah" for a Friday's Dhuhr
    QDateTime adhanTime;  // whole minutes
    bool completed = false;

    bool operator==(const HomePrayerSlot&) const = default;
};

// One day on the home: the five slots from Fajr to Isha, always in that order.
struct HomeDay {
    QDateTime date;  // local midnight
    // `slots` is a Qt keyword.
    QList<HomePrayerSlot> prayerSlots;
    QDateTime sunrise;
    QString hijri;

    bool operator==(const HomeDay&) const = default;
};

// The answer of one marking action; `warning` only with `success`.
struct MarkResult {
    bool success = false;
    QString message;
    bool warning = false;

    bool operator==(const MarkResult&) const = default;
};

enum class HomeSkyState { fajr, dhuhr, asr, maghrib, isha };
// "HomeSkyState.<value>".
QString homeSkyStateName(HomeSkyState state);

// The iqamah of the open window still to come.
struct IqamahCountdown {
    QString name;
    std::chrono::milliseconds remaining{0};
};

// The model behind the phone home: the place, nine days ahead with today's
// marks, the marked days of the last week, the live countdown and sky of the
// day, the statistics of the last 112 days, and marking from the home.
class HomeViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    // Everything the home reaches outside itself; empty members take the app's services.
    struct Collaborators {
        std::function<QCoro::Task<PrayerDayRecord>(QString city, QString country, QDate date)> fetchDay;
        std::function<QCoro::Task<PrayerStreak>()> getPrayerStreak;
        std::function<QCoro::Task<QMap<QString, bool>>(QDateTime date)> completionForDate;
        std::function<QCoro::Task<bool>()> isCycleTrackingEnabled;
        std::function<QCoro::Task<bool>()> isTodayInCycle;
        std::function<QCoro::Task<QList<QDateTime>>()> allCycleDates;
        // Whether the widgets' per-day history holds a record for the day key;
        // throws when the history cannot be read at all.
        std::function<bool(const QString& dayKey)> hasHistoryRecord;
        std::function<QCoro::Task<PrayerWindowValidation>(QString prayer, QDateTime now)> canMarkPrayer;
        std::function<QCoro::Task<PrayerWindowValidation>(QDateTime day)> canMarkPastPrayer;
        std::function<QCoro::Task<>(QString prayer)> markPrayerCompleted;
        std::function<QCoro::Task<>(QString prayer)> unmarkPrayerCompleted;
        std::function<QCoro::Task<>(QString prayer, QDateTime day)> markPastPrayerCompleted;
        std::function<QCoro::Task<>(QString prayer, QDateTime day)> unmarkPastPrayerCompleted;
        std::function<QCoro::Task<>(QString prayer, QDateTime adhanTime)> cancelPrayerNotifications;
        std::function<std::optional<QDateTime>(const QString& prayer, const QDateTime& adhanTime)> iqamahTime;
        // Console lines (tests collect them).
        std::function<void(const QString& line)> console;
        // Whether the official Sri Lanka timetable can be had here (the backend is set up).
        std::function<bool()> officialSriLankaTimetable;
    };

    static constexpr int daysAhead = 9;
    static constexpr int historyDays = 112;
    static constexpr int pastDaysShown = 7;
    static constexpr const char* cacheKey = "prayer_times_cache";
    static constexpr const char* connectionError = "Could not load prayer times - check your connection.";

    explicit HomeViewModel(Collaborators collaborators = {}, QObject* parent = nullptr);
    ~HomeViewModel() override;

    // Never throws; a failure ends in `error`. Only the newest of overlapping loads writes.
    QCoro::Task<> load();
    void dispose();

    QString hijriLabel(const QDateTime& date) const;
    static QString dayKey(const QDateTime& date);
    // Said on the home of a Sri Lanka place whose days are calculated here because the
    // official timetable is not set up; none elsewhere.
    static std::optional<QString> timetableNoteFor(const QString& country, bool officialTimetable,
                                                   const QString& methodName);

    bool isLoading = true;
    std::optional<QString> error;
    QString city;
    QString country;
    std::optional<QString> timetableNote;
    QList<HomeDay> days;
    QList<HomeDay> pastDays;
    int currentStreak = 0;
    int longestStreak = 0;
    int currentIndex = -1;
    bool currentWindowOpen = true;
    QString nextPrayerName = QStringLiteral("Fajr");
    std::optional<QDateTime> nextPrayerTime;
    bool nextIsSunrise = false;
    std::chrono::milliseconds countdown{0};
    HomeSkyState skyState = HomeSkyState::dhuhr;
    double sunProgress = 0.46;
    bool isTodayInCycle = false;
    QMap<QString, int> dailyCounts;
    QSet<QString> cycleDays;
    QList<QPair<QString, int>> prayerCounts30;
    QList<double> weekdayAverages = QList<double>(7, 0.0);

    // Countdown, sky and sun.
    bool windowClosingSoon() const;
    std::optional<IqamahCountdown> iqamahCountdown() const;
    QString nextPrayerDisplay() const;
    bool isTickerRunning() const;

    // Statistics.
    double completion30() const;
    bool hasInsights() const;
    QString weakestPrayer() const;
    QString strongestPrayer() const;
    QString bestWeekday() const;
    int weeklyTrend() const;

    // Marking. A second action on a slot whose first is still running answers
    // with success false and no message, and records nothing.
    QCoro::Task<MarkResult> toggleMark(int slotIndex);
    QCoro::Task<MarkResult> togglePastMark(int pastDayIndex, int slotIndex);
    bool isPastMarkable(int pastDayIndex) const;

    // The sun's place on the arc for `now` (today = the first loaded day).
    static double sunProgressAt(const QDateTime& now, const HomeDay& today, const std::optional<HomeDay>& next);
    static HomeSkyState skyStateAt(const QDateTime& now, const HomeDay& today);

    // One tick of the ticker, as the timer runs it.
    void tickForTesting() { _onTick(); }

private:
    struct PassResult {
        QMap<QString, int> dailyCounts;
        QList<QPair<QString, int>> prayerCounts30;
        QList<double> weekdayAverages;
    };

    QCoro::Task<> _load(quint64 generation);
    bool _isCurrent(quint64 generation) const { return !_disposed && generation == _generation; }
    QCoro::Task<PassResult> _historyPass(QDate today, PrayerStreak streak, QSet<QString> cycleDays);
    QCoro::Task<QList<HomeDay>> _loadPastDays(QDate today, QString city, QString country, bool beforeFajr);
    HomeDay _parseDay(const PrayerDayRecord& record, const QMap<QString, bool>& completion, const QDateTime& date) const;
    void _writeCache(const HomeDay& today) const;
    void _recompute(const QDateTime& now);
    void _startTicker();
    void _onTick();
    QCoro::Task<> _refreshToday();
    QCoro::Task<> _refreshPastDay(int index, QDateTime date);
    QCoro::Task<MarkResult> _toggleMark(int slotIndex);
    QCoro::Task<MarkResult> _togglePastMark(int pastDayIndex, int slotIndex);
    // The window check, the mark and the clearing of its alerts.
    QCoro::Task<MarkResult> _markNow(HomePrayerSlot slot);
    // Rereads today (index −1) or a past day; a failure is a console line.
    QCoro::Task<> _refreshAfterMark(int pastDayIndex, QDateTime date);
    void _print(const QString& line) const;
    static QMap<QString, bool> _todayMap(const PrayerStreak& streak);
    static HomeDay _withMarks(const HomeDay& day, const QMap<QString, bool>& marks);
    int _sumDays(QDate from, int count) const;
    QString _pickPrayer(bool strongest) const;

    Collaborators _c;
    ClockTicker* _ticker = nullptr;
    quint64 _generation = 0;
    bool _disposed = false;
    bool _loadRunning = false;
    std::optional<QDateTime> _lastTick;
    QSet<QString> _busySlots;
};

#pragma once

#include "domain/models/cycle_period.h"
#include "domain/models/prayer_streak.h"
#include "domain/models/tasbih_models.h"
#include "engine/change_notifier.h"
#include "ui/features/journey/view_models/journey_figures.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>

#include <array>
#include <functional>
#include <optional>

// How many achievements there are and how many are unlocked.
struct AchievementTally {
    int unlocked = 0;
    int total = 0;
};

// Where a dashboard load reads from; the registry's services unless a test
// gives others.
struct JourneySources {
    std::function<QCoro::Task<PrayerStreak>()> prayerStreak;
    std::function<QCoro::Task<AchievementTally>()> achievements;
    std::function<QCoro::Task<bool>()> frozenToday;
    std::function<QCoro::Task<std::optional<CyclePeriod>>()> activeCycle;
    std::function<QCoro::Task<DailyDhikrProgress>()> dhikrProgress;
    std::function<QCoro::Task<bool>()> cycleTrackingEnabled;
    std::function<QCoro::Task<QList<QDateTime>>()> cycleDates;
    std::function<QCoro::Task<QMap<QString, bool>>(QDateTime day)> completionForDate;

    static JourneySources fromRegistry();
};

// The state behind "Your Journey": what the last load found, and the loads
// themselves. Loads may overlap (timer, topic, refresh); a load that an
// earlier-started one would overtake never replaces newer figures.
class StreakDashboardViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 periodicRefreshMs = 30'000;
    static constexpr const char* loadErrorText = "Could not load your journey.";

    explicit StreakDashboardViewModel(JourneySources sources = JourneySources::fromRegistry(), QObject* parent = nullptr);

    QCoro::Task<> load();
    // The reload 30 s after each firing, and the "streak_dashboard" topic; both end with the view model.
    void startAutomaticReloads();

    bool isLoading() const { return _isLoading; }
    bool hasLoadError() const { return _loadError; }
    const std::optional<PrayerStreak>& streak() const { return _streak; }
    AchievementTally achievements() const { return _achievements; }
    bool isFrozenToday() const { return _isFrozenToday; }
    const std::optional<CyclePeriod>& activeCycle() const { return _activeCycle; }
    const std::optional<DailyDhikrProgress>& dhikrProgress() const { return _dhikrProgress; }
    const JourneyFigures& figures() const { return _figures; }
    int loadsStarted() const { return int(_generation); }

    // What the hero shows.
    enum class Sky { night, warm, rest };
    Sky sky() const;
    static std::array<QColor, 3> skyColors(Sky sky);
    int streakNumber() const { return _streak ? _streak->currentStreak : 0; }
    QString streakUnit() const { return streakNumber() == 1 ? QStringLiteral("day") : QStringLiteral("days"); }
    bool showsFlame() const { return !_isFrozenToday && streakNumber() > 0; }
    struct Stat {
        QString label;
        QString value;
        QString glyph;
    };
    QList<Stat> heroStats() const;
    bool showsDhikrRow() const { return _dhikrProgress && _dhikrProgress->total > 0; }
    // Fajr to Isha: marked today.
    QList<std::pair<QString, bool>> todayMarks() const;

private:
    void _armPeriodic();

    JourneySources _sources;
    std::optional<PrayerStreak> _streak;
    AchievementTally _achievements;
    bool _isLoading = true;
    bool _loadError = false;
    bool _isFrozenToday = false;
    std::optional<CyclePeriod> _activeCycle;
    std::optional<DailyDhikrProgress> _dhikrProgress;
    JourneyFigures _figures = JourneyFigures::empty();
    quint64 _generation = 0;
    quint64 _shownGeneration = 0;
};

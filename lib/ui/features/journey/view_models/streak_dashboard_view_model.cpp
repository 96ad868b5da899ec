/*
 * Loads the journey dashboard and derives what its hero and prayer row show. A load awaits its
 * sources one after another, gathers the results in local variables and copies them into the
 * members in one go before notifying. Loads can overlap, so two counters, one for loads started
 * and one for the load on show, decide which result may be published. Once startAutomaticReloads
 * has been called, a refresh topic and a repeating delay start further loads.
 */
#include "ui/features/journey/view_models/streak_dashboard_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/streak_repository.h"
#include "data/repositories/tasbih_repository.h"
#include "data/services/refresh_service.h"
#include "data/services/user_profile_service.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "utils/day_key.h"

#include <QDebug>
#include <QPointer>

JourneySources JourneySources::fromRegistry()
{
    JourneySources sources;
    // Each source looks its service up when it is called, so building the sources does not need
    // the registry to be filled yet.
    sources.prayerStreak = [] { return sl.get<StreakRepository>()->getPrayerStreak(); };
    // The achievement catalogue is not kept yet: nothing to count.
    sources.achievements = []() -> QCoro::Task<AchievementTally> { co_return AchievementTally{}; };
    sources.frozenToday = [] { return sl.get<StreakRepository>()->isStreakFrozenToday(); };
    sources.activeCycle = [] { return sl.get<CycleTrackingRepository>()->getActiveCycle(); };
    sources.dhikrProgress = [] { return sl.get<TasbihRepository>()->getDailyDhikrProgress(); };
    sources.cycleTrackingEnabled = [] { return UserProfileService::isCycleTrackingEnabled(); };
    sources.cycleDates = [] { return sl.get<CycleTrackingRepository>()->getAllCycleDates(); };
    sources.completionForDate = [](QDateTime day) { return sl.get<StreakRepository>()->getPrayerCompletionForDate(day); };
    return sources;
}

StreakDashboardViewModel::StreakDashboardViewModel(JourneySources sources, QObject* parent)
    : ChangeNotifier(parent)
    , _sources(std::move(sources))
{
}

QCoro::Task<> StreakDashboardViewModel::load()
{
    const QPointer<StreakDashboardViewModel> self(this);
    // The copy keeps the source functions alive in the coroutine while it is suspended, even if
    // the view model is destroyed.
    const JourneySources sources = _sources;
    const quint64 generation = ++_generation;
    // _isLoading starts as true, so the very first load announces nothing. This branch serves a
    // retry after a failed first load; once figures are on show, reloads run without a loading
    // state.
    if (!_streak && !_isLoading) {
        _isLoading = true;
        _loadError = false;
        notifyListeners();
    }
    std::optional<PrayerStreak> streak;
    AchievementTally achievements;
    bool frozen = false;
    std::optional<CyclePeriod> active;
    DailyDhikrProgress dhikr;
    JourneyFigures figures = JourneyFigures::empty();
    std::exception_ptr failure;
    try {
        streak = co_await sources.prayerStreak();
        achievements = co_await sources.achievements();
        frozen = co_await sources.frozenToday();
        active = co_await sources.activeCycle();
        dhikr = co_await sources.dhikrProgress();

        // Rest days count only while cycle tracking is on; any failure here means none.
        QSet<QString> restKeys;
        try {
            if (co_await sources.cycleTrackingEnabled())
                for (const QDateTime& day : co_await sources.cycleDates())
                    restKeys.insert(dayKey(day.date()));
        } catch (...) {
            // The loop may have stopped halfway, and a partial set would distort the figures.
            restKeys.clear();
        }

        // Read once, so that all thirty offsets count back from the same date even if midnight
        // passes during the awaits below.
        const QDate today = AppClock::today();
        QMap<QString, bool> todayFlags;
        // Today's marks come from the streak already loaded, which spares a query; the loop below
        // asks for the 29 earlier days.
        for (const auto& [prayer, done] : streak->todayPrayers)
            todayFlags.insert(prayer, done);
        figures.addDay(today, 0, todayFlags, restKeys);
        for (int offset = 1; offset < JourneyFigures::windowDays; ++offset) {
            const QDate day = JourneyFigures::windowDay(today, offset);
            figures.addDay(today, offset, co_await sources.completionForDate(day.startOfDay(AppClock::zone())), restKeys);
        }
        figures.finish();
    } catch (...) {
        // The exception is kept rather than handled here, so that the check for a destroyed view
        // model comes before any member is read.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qDebug().noquote() << "Journey: load failed:" << GuardedZone::describe(failure);
        // Figures already shown stay; only a first load that fails says so.
        if (!_streak && generation == _generation) {
            _isLoading = false;
            _loadError = true;
            notifyListeners();
        }
        co_return;
    }
    // The comparison is with the load on show, not the latest started. If load 5 finishes before
    // load 4, load 4 is dropped; if load 4 finishes first, it is shown until load 5 replaces it.
    // Slow loads therefore still reach the page while newer ones keep starting.
    if (generation < _shownGeneration)
        co_return;
    _shownGeneration = generation;
    _streak = streak;
    _achievements = achievements;
    _isFrozenToday = frozen;
    _activeCycle = active;
    _dhikrProgress = dhikr;
    _figures = figures;
    _isLoading = false;
    _loadError = false;
    notifyListeners();
}

// Call this once per view model: each call adds another connection and another chain of delays.
void StreakDashboardViewModel::startAutomaticReloads()
{
    connect(RefreshService::instance().getRefreshStream(QString::fromLatin1(RefreshTopics::streakDashboard)),
            &RefreshStream::refreshRequested, this, [this] { detached(load(), QStringLiteral("journey reload")); });
    _armPeriodic();
}

void StreakDashboardViewModel::_armPeriodic()
{
    // A delay re-armed after each firing; the timer dies with the view model.
    AppClock::singleShot(periodicRefreshMs, this, [this] {
        detached(load(), QStringLiteral("journey reload"));
        // Re-arming does not wait for the load just started, so a load that takes longer than the
        // delay overlaps the next one.
        _armPeriodic();
    });
}

StreakDashboardViewModel::Sky StreakDashboardViewModel::sky() const
{
    // The freeze is tested first, so a running streak shows the rest sky while it is frozen.
    if (_isFrozenToday)
        return Sky::rest;
    if (_streak && _streak->currentStreak > 0)
        return Sky::warm;
    return Sky::night;
}

std::array<QColor, 3> StreakDashboardViewModel::skyColors(Sky sky)
{
    switch (sky) {
    case Sky::rest:
        return {QColor(0xFF12233A), QColor(0xFF244A72), QColor(0xFF6FA8DC)};
    case Sky::warm:
        return {QColor(0xFF1A1030), QColor(0xFF7A2E1E), QColor(0xFFE8934C)};
    case Sky::night:
        break;
    }
    // Placed after the switch so that a value matching no case also gets colours.
    return {QColor(0xFF0A0F2E), QColor(0xFF232A63), QColor(0xFF6E4A86)};
}

QList<StreakDashboardViewModel::Stat> StreakDashboardViewModel::heroStats() const
{
    QList<Stat> stats{{QStringLiteral("Best"), QString::number(_streak ? _streak->longestStreak : 0), QStringLiteral("trophy")}};
    // Both conditions are needed, as the end date comes from the active period. A frozen day
    // without one falls through to the usual three figures.
    if (_isFrozenToday && _activeCycle) {
        const QDate last = _activeCycle->endDate.date();
        stats.append({QStringLiteral("Resumes"), QStringLiteral("%1/%2").arg(last.day()).arg(last.month()),
                      QStringLiteral("calendar-check")});
        return stats;
    }
    stats.append({QStringLiteral("Today"), QString::number(_streak ? _streak->completedToday() : 0) + QStringLiteral("/5"),
                  QStringLiteral("check-circle")});
    stats.append({QStringLiteral("30 days"), QString::number(_figures.completion30Percent()) + QStringLiteral("%"),
                  QStringLiteral("chart-donut")});
    return stats;
}

QList<std::pair<QString, bool>> StreakDashboardViewModel::todayMarks() const
{
    QList<std::pair<QString, bool>> marks;
    // Walking the fixed name list keeps the order stable and gives a prayer missing from the
    // streak an unmarked entry.
    for (const QString& prayer : PrayerNames::dailyList()) {
        bool done = false;
        if (_streak)
            for (const auto& [name, flag] : _streak->todayPrayers)
                if (name == prayer)
                    done = flag;
        marks.append({prayer, done});
    }
    return marks;
}

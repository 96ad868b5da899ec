/*
 * Stands in for the data behind a streak dashboard, so a test can set each value by hand. A test
 * fills the public fields and hands the result of `sources` to the screen; the coroutines in it
 * read those fields when called. The streak read can also be held at a gate or made to fail, and
 * some reads log that they were called. The fake is passed to its own `sources` as a shared
 * pointer, so it lives as long as the functions that read it.
 */
#pragma once

#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/completer.h"
#include "ui/features/journey/view_models/streak_dashboard_view_model.h"

#include <QMap>

#include <deque>
#include <memory>

namespace journeytest {

// A dashboard's sources over plain values; records what each load asked.
class FakeJourney {
public:
    PrayerStreak streak;
    AchievementTally tally{3, 54};
    bool frozen = false;
    std::optional<CyclePeriod> active;
    DailyDhikrProgress dhikr{4, 10};
    bool cycleTracking = true;
    QList<QDateTime> restDates;
    QMap<QDate, QMap<QString, bool>> history;
    // Each entry holds one load at its first read until the test opens it.
    std::deque<std::shared_ptr<Completer<void>>> gates;
    // Loads fail at their first read while set.
    bool failing = false;

    int loadsBegun = 0;
    int cycleDateReads = 0;
    QList<QDateTime> askedDays;

    // All five prayers marked today and on the `days` days before today.
    void markAll(int days)
    {
        streak.todayPrayers.clear();
        for (const QString& prayer : PrayerNames::dailyList())
            streak.todayPrayers.append({prayer, true});
        // Counts back from yesterday: with 2 on 10 March, 9 and 8 March are filled. Today goes
        // only into the streak, and older entries in `history` are kept.
        for (int n = 1; n <= days; ++n)
            for (const QString& prayer : PrayerNames::dailyList())
                history[AppClock::today().addDays(-n)][prayer] = true;
    }

    JourneySources sources(std::shared_ptr<FakeJourney> self)
    {
        JourneySources s;
        s.prayerStreak = [self]() -> QCoro::Task<PrayerStreak> {
            ++self->loadsBegun;
            // The streak and the failure flag are copied before the wait, so a change made while
            // the gate is closed reaches the next load, not this one.
            const PrayerStreak snapshot = self->streak;
            const bool fail = self->failing;
            if (!self->gates.empty()) {
                // Each load takes one gate from the front; with none queued it runs straight
                // through.
                auto gate = self->gates.front();
                self->gates.pop_front();
                co_await gate->future();
            }
            if (fail)
                throw std::runtime_error("streak box unreadable");
            co_return snapshot;
        };
        s.achievements = [self]() -> QCoro::Task<AchievementTally> { co_return self->tally; };
        s.frozenToday = [self]() -> QCoro::Task<bool> { co_return self->frozen; };
        s.activeCycle = [self]() -> QCoro::Task<std::optional<CyclePeriod>> { co_return self->active; };
        s.dhikrProgress = [self]() -> QCoro::Task<DailyDhikrProgress> { co_return self->dhikr; };
        s.cycleTrackingEnabled = [self]() -> QCoro::Task<bool> { co_return self->cycleTracking; };
        s.cycleDates = [self]() -> QCoro::Task<QList<QDateTime>> {
            ++self->cycleDateReads;
            co_return self->restDates;
        };
        s.completionForDate = [self](QDateTime day) -> QCoro::Task<QMap<QString, bool>> {
            self->askedDays.append(day);
            co_return self->history.value(day.date());
        };
        return s;
    }
};

} // namespace journeytest

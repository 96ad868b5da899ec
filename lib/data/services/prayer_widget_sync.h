#pragma once

#include "domain/models/prayer_window_validation.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// The parts of the prayer streak record that the widget sync reads.
struct WidgetStreakRecord {
    int currentStreak = 0;
    int longestStreak = 0;
    std::optional<QDateTime> lastPrayerDate;
    // Today's marks in the record's order.
    QList<QPair<QString, bool>> todayPrayers;
    // The whole record as JSON text, as the widgets keep it.
    QString json;
};

// Keeps marks made on the phone home-screen widgets and the app's streak store
// in step, through the home-screen widget bridge (which has no native side on
// this platform: every bridge call fails and is caught here).
class PrayerWidgetSyncService {
public:
    // What the sync needs of the streak engine and the prayer windows. Empty
    // members take the defaults: the registry's StreakRepository and
    // PrayerWindowRepository; marking is not part of this build and so
    // answers with a failure.
    struct Collaborators {
        std::function<QCoro::Task<WidgetStreakRecord>()> getPrayerStreak;
        std::function<QCoro::Task<>(QString prayer)> markPrayerCompleted;
        std::function<QCoro::Task<>(QString prayer)> unmarkPrayerCompleted;
        std::function<QCoro::Task<PrayerWindowValidation>(QString prayer, QDateTime now)> canMarkPrayer;
        std::function<QCoro::Task<bool>()> isStrictMode;
    };

    // Applies one widget mark through the streak engine and pushes the result
    // back to the widgets. Never fails; a refused or failed mark puts the
    // preference mirror "prayer_<Name>" back to the opposite of the attempt.
    static QCoro::Task<> syncPrayerCompletionFromWidget(QString prayer, bool completed);
    // Writes the streak and today's marks to "prayer_widget_data", the
    // "prayer_<Name>" mirrors and the widget store. Never fails.
    static QCoro::Task<> syncToWidget();

    static void setCollaboratorsForTesting(Collaborators collaborators);
};

// Pulls marks made on a widget into the app when the app comes back.
class PrayerSyncMonitorService {
public:
    // One pending widget event, then a comparison of the five widget flags
    // with today's streak marks. Never fails.
    static QCoro::Task<> checkPendingSync();

    // Forgets the last handled event (each test is a fresh process).
    static void resetForTesting();
};

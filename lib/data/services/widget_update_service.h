#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Preferences;

// The phone home-screen widget store. It has no native side on this platform:
// the default answers every call with MissingPluginException, which callers
// catch. Tests install a recording stand-in.
class HomeWidgetBridge {
public:
    virtual ~HomeWidgetBridge() = default;
    virtual QCoro::Task<> saveWidgetData(QString key, QVariant value) = 0;
    virtual QCoro::Task<QVariant> getWidgetData(QString key, QVariant defaultValue) = 0;
    virtual QCoro::Task<> updateWidget(QString providerName) = 0;

    static HomeWidgetBridge& instance();
    // nullptr restores the default.
    static void setInstanceForTesting(std::shared_ptr<HomeWidgetBridge> bridge);
};

// The per-day record of which of the five prayers were marked as prayed (box
// "prayer_history", one map per day key), and the tasbih values of the widgets.
class WidgetUpdateService {
public:
    static constexpr const char* boxName = "prayer_history";
    static constexpr const char* legacyPreferenceKey = "prayer_completion_history";

    // Prayer name -> done for the day; all five false when nothing is stored or
    // on failure. Never fails.
    static QCoro::Task<QMap<QString, bool>> getPrayerCompletionForDate(QDateTime date);
    // Marks one prayer on `forDate`'s day (now when none). Never fails.
    static QCoro::Task<> savePrayerCompletion(QString prayer, bool completed,
                                              std::optional<QDateTime> forDate = std::nullopt);
    // The same write for marking, whose failure must stop the mark: errors reach the caller.
    static QCoro::Task<> writePrayerCompletion(QString prayer, bool completed, QDateTime date);
    // Moves the older preference copy into the box once per process.
    static QCoro::Task<> ensureHistoryMigrated();
    static QCoro::Task<> updateTasbihWidget(qint64 count, qint64 target);

    static constexpr const char* lookaheadKey = "prayer_times_lookahead";
    // Stores the five prayer times of today and the six following calendar days
    // (complete days only) as JSON under `prayer_times_lookahead` and mirrors the
    // text to the home-screen widget store. Writes nothing when no day is
    // complete. A stored input of the wrong type or a failed preference write
    // reaches the caller; a failed mirror is only logged.
    static QCoro::Task<> writePrayerTimesLookahead(QDateTime now, Preferences& preferences);

    // Forgets that the migration ran (each test is a fresh process).
    static void resetForTesting();
};

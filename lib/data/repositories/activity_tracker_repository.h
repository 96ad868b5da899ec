#pragma once

#include <QCoro/QCoroTask>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// The figures of the usage counters in their fixed order, name -> value.
using ActivityStats = QList<QPair<QString, int>>;
// One figure by name; 0 when absent.
int activityStat(const ActivityStats& stats, const QString& name);

// Whether a counter step asks for an achievement recheck. Marking raises its
// counters without one: the recount at its end checks once.
enum class AchievementRecheck { run, skip };

// The install date and the usage counters in box "activity_tracker", each
// carried over once from the preference of the same key. One service of the
// registry. A counter step is one synchronous read-modify-write, so steps
// started together never lose each other's increase.
class ActivityTrackerRepository {
public:
    static constexpr const char* boxName = "activity_tracker";
    static constexpr const char* installDateKey = "app_install_date";
    static constexpr const char* appOpenKey = "app_open_count";
    static constexpr const char* perfectDaysKey = "perfect_days_count";
    static constexpr const char* fajrKey = "fajr_prayer_count";
    static constexpr const char* widgetUsedKey = "widget_used_count";
    static constexpr const char* qiblaUsedKey = "qibla_used_count";
    static constexpr const char* tasbihCyclesKey = "tasbih_cycles_count";
    static constexpr const char* duaReadKey = "dua_read_count";
    static constexpr const char* hadithReadKey = "hadith_read_count";
    static constexpr const char* booksOpenedKey = "books_opened_ids";
    // Followed by a widget kind: the local day (Julian day number) its last use was counted.
    static constexpr const char* widgetShownPrefix = "widget_shown_";
    // The desktop widgets that count as widgets in use.
    static const QStringList& widgetKinds();

    // Asks for an achievement recheck; empty: the registry's StreakRepository
    // checks the record it reads.
    using Recheck = std::function<QCoro::Task<>()>;
    explicit ActivityTrackerRepository(Recheck recheck = {});

    // The install moment, fixed by the first call on an installation.
    QCoro::Task<QDateTime> getInstallDate();
    // Whole 24-hour periods since the install moment.
    QCoro::Task<int> getDaysSinceInstall();

    QCoro::Task<int> getAppOpenCount();
    QCoro::Task<int> getPerfectDaysCount();
    QCoro::Task<int> getFajrCount();
    QCoro::Task<int> getWidgetUsedCount();
    QCoro::Task<int> getQiblaUsedCount();
    QCoro::Task<int> getTasbihCyclesCount();
    QCoro::Task<int> getDuaReadCount();
    QCoro::Task<int> getHadithReadCount();
    QCoro::Task<int> getBooksOpenedCount();
    // "hadithRead", "duaRead", "tasbihCycles", "booksOpened", "qiblaUsed",
    // "widgetUsed", "fajrCount", "perfectDays", "appOpens", "daysSinceInstall".
    QCoro::Task<ActivityStats> getAllActivityStats();

    // No recheck: the next achievement check sees the new count.
    QCoro::Task<> incrementAppOpenCount();
    QCoro::Task<> incrementFajrCount(AchievementRecheck recheck = AchievementRecheck::run);
    QCoro::Task<> incrementPerfectDays(AchievementRecheck recheck = AchievementRecheck::run);
    QCoro::Task<> incrementTasbihCycles();
    QCoro::Task<> incrementDuaRead();
    QCoro::Task<> incrementHadithRead();
    QCoro::Task<> incrementQiblaUsed();
    // Stop at 0; no recheck.
    QCoro::Task<> decrementFajrCount();
    QCoro::Task<> decrementPerfectDays();
    // Counts a book once; rechecks only when it was new.
    QCoro::Task<> recordBookOpened(QString bookId);
    // A desktop widget was shown on `day`: one widget use per kind and day,
    // then a recheck. Answers whether it counted; an unknown kind never does.
    QCoro::Task<bool> recordWidgetShown(QString kind, QDate day);

    // The box value, else the preference of the same key (0 when absent), copied into the box.
    int _getOrMigrateInt(const QString& key);
    void _saveInt(const QString& key, qint64 value);

private:
    // Adds `delta` (never below 0) and rechecks when asked and the count rose.
    QCoro::Task<> _step(const char* key, int delta, AchievementRecheck recheck);
    QCoro::Task<> _recheckAchievements();

    Recheck _recheck;
};

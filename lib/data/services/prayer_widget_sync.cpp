/*
 * Carries prayer marks both ways between the home-screen widget store and the app's streak store.
 * A check first handles a single pending widget event, then compares the stored widget flags with
 * today's marks; both steps feed syncPrayerCompletionFromWidget. That method applies the mark,
 * refreshes the app screens and calls syncToWidget, which writes the resulting record back out.
 * Streak and window access goes through a replaceable table of functions, and the last handled
 * event is remembered in a file-level string. The stages catch and log their own failures, so one
 * that fails does not stop the next.
 */
#include "data/services/prayer_widget_sync.h"

#include "app/service_locator.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/repositories/streak_repository.h"
#include "data/services/app_log.h"
#include "data/services/refresh_service.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>

namespace {


// Key of the last widget event handled, as name, underscore and timestamp, for example
// "Fajr_1200". It lives in memory only, so a new process starts with no event remembered.
QString g_lastProcessed;

// The JSON text is taken from the same streak object as the separate fields, so the two describe
// the same moment.
WidgetStreakRecord widgetStreakOf(const PrayerStreak& streak)
{
    WidgetStreakRecord record;
    record.currentStreak = streak.currentStreak;
    record.longestStreak = streak.longestStreak;
    record.lastPrayerDate = streak.lastPrayerDate;
    record.todayPrayers = streak.todayPrayers;
    record.json = streak.toJsonText();
    return record;
}

// The local shared pointer stays in the coroutine frame, which keeps the repository alive until
// the awaited read has finished.
QCoro::Task<WidgetStreakRecord> defaultGetPrayerStreak()
{
    const std::shared_ptr<StreakRepository> streaks = sl.get<StreakRepository>();
    QCoro::Task<PrayerStreak> reading = streaks->getPrayerStreak();
    const PrayerStreak streak = co_await reading;
    co_return widgetStreakOf(streak);
}

QCoro::Task<> defaultMarkPrayerCompleted(QString prayer)
{
    auto marking = sl.get<StreakRepository>()->markPrayerCompleted(std::move(prayer));
    co_await marking;
}

QCoro::Task<> defaultUnmarkPrayerCompleted(QString prayer)
{
    auto unmarking = sl.get<StreakRepository>()->unmarkPrayerCompleted(std::move(prayer));
    co_await unmarking;
}

QCoro::Task<PrayerWindowValidation> defaultCanMarkPrayer(QString prayer, QDateTime now)
{
    const std::shared_ptr<PrayerWindowRepository> windows = sl.get<PrayerWindowRepository>();
    QCoro::Task<PrayerWindowValidation> checking = windows->canMarkPrayer(std::move(prayer), std::move(now));
    const PrayerWindowValidation validation = co_await checking;
    co_return validation;
}

QCoro::Task<bool> defaultIsStrictMode()
{
    const std::shared_ptr<PrayerWindowRepository> windows = sl.get<PrayerWindowRepository>();
    QCoro::Task<bool> asking = windows->isStrictMode();
    const bool strict = co_await asking;
    co_return strict;
}

// The table is created on first use, and empty members are filled on every call. A replacement
// that sets only isStrictMode therefore still gets the four other defaults, and callers never meet
// an empty function.
PrayerWidgetSyncService::Collaborators& collaborators()
{
    static PrayerWidgetSyncService::Collaborators c;
    if (!c.getPrayerStreak)
        c.getPrayerStreak = &defaultGetPrayerStreak;
    if (!c.markPrayerCompleted)
        c.markPrayerCompleted = &defaultMarkPrayerCompleted;
    if (!c.unmarkPrayerCompleted)
        c.unmarkPrayerCompleted = &defaultUnmarkPrayerCompleted;
    if (!c.canMarkPrayer)
        c.canMarkPrayer = &defaultCanMarkPrayer;
    if (!c.isStrictMode)
        c.isStrictMode = &defaultIsStrictMode;
    return c;
}

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The widget store uses lower-case names: "Fajr" becomes "prayer_fajr_completed". Reads and writes
// both build the key here, so the two sides cannot drift apart.
QString widgetFlagKey(const QString& prayer) { return QStringLiteral("prayer_") + prayer.toLower() + QStringLiteral("_completed"); }

// The preference mirror keeps the name's own case, so "Fajr" gives "prayer_Fajr", unlike the
// widget flag key.
QString mirrorKey(const QString& prayer) { return QStringLiteral("prayer_") + prayer; }

// The comparison is case-sensitive and the first matching entry wins. A prayer absent from the
// record counts as not done.
bool markOf(const WidgetStreakRecord& streak, const QString& prayer)
{
    for (const auto& [name, done] : streak.todayPrayers) {
        if (name == prayer)
            return done;
    }
    return false;
}

// The ordered JSON type keeps the keys in the order they are added. Every daily prayer gets a key,
// false when the record has no mark for it. The full record goes in as a string, not as a nested
// object, so a reader has to parse "streak_data" a second time.
QString widgetDataJson(const WidgetStreakRecord& streak)
{
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    for (const char* prayer : PrayerNames::daily)
        data[std::string("prayer_") + prayer] = markOf(streak, QString::fromLatin1(prayer));
    data["current_streak"] = streak.currentStreak;
    data["longest_streak"] = streak.longestStreak;
    data["streak_data"] = streak.json.toStdString();
    return QString::fromStdString(data.dump());
}

// Builds log text such as "{Fajr: true, Dhuhr: false}"; an empty record gives "{}".
QString todayPrayersText(const WidgetStreakRecord& streak)
{
    QStringList parts;
    for (const auto& [name, done] : streak.todayPrayers)
        parts << name + QStringLiteral(": ") + flagText(done);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Only a text, a bool and a non-empty text make a pending event.
bool isPendingEvent(const QVariant& name, const QVariant& completed, const QVariant& stamp)
{
    // The types are checked before the values because a missing key comes back as an invalid
    // variant. A flag stored as the text "true" is not accepted. An event that was already cleared
    // fails here on its empty name.
    return name.typeId() == QMetaType::QString && !name.toString().isEmpty()
        && completed.typeId() == QMetaType::Bool && stamp.typeId() == QMetaType::QString
        && !stamp.toString().isEmpty();
}

// Surrounding spaces are ignored, so " 42 " gives 42. Empty text, "12.5" and numbers too large for
// 64 bits all throw, and the message quotes the text as it was stored.
qint64 parseTimestamp(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("Invalid radix-10 number: \"%1\"").arg(text).toStdString());
    return value;
}

// Changes nothing: it reads the streak again and logs it, so the log shows what the store holds
// once a mark has been applied.
QCoro::Task<> verifyStreakData()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<WidgetStreakRecord> reading = collaborators().getPrayerStreak();
        const WidgetStreakRecord streak = co_await reading;
        const QDateTime now = AppClock::now();
        // Calendar dates are compared, not elapsed hours: a last prayer at 23:50 and a clock at
        // 00:10 make a new day after only 20 minutes. A record with no last prayer also counts as
        // a new day.
        const bool newDay = !streak.lastPrayerDate || streak.lastPrayerDate->date() != now.date();
        AppLog::d(QStringLiteral("🔍 VERIFICATION - Current streak data:"));
        AppLog::d(QStringLiteral("   Current streak: ") + QString::number(streak.currentStreak));
        AppLog::d(QStringLiteral("   Longest streak: ") + QString::number(streak.longestStreak));
        AppLog::d(QStringLiteral("   Last prayer date: ")
                  + (streak.lastPrayerDate ? streak.lastPrayerDate->toString(Qt::ISODateWithMs) : QStringLiteral("null")));
        AppLog::d(QStringLiteral("   Today prayers: ") + todayPrayersText(streak));
        AppLog::d(QStringLiteral("   Is new day: ") + flagText(newDay));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        AppLog::d(QStringLiteral("❌ Error verifying streak data: ") + GuardedZone::describe(failure));
}

// Failures end here in the log, so the caller still goes on to push the new state to the widgets.
QCoro::Task<> refreshAppScreens()
{
    std::exception_ptr failure;
    try {
        RefreshService& refresh = RefreshService::instance();
        refresh.triggerRefresh(QString::fromLatin1(RefreshTopics::analytics));
        refresh.triggerRefresh(QString::fromLatin1(RefreshTopics::progress));
        refresh.triggerRefresh(QString::fromLatin1(RefreshTopics::home));
        AppLog::d(QStringLiteral("✅ App screens refreshed after prayer completion"));
        QCoro::Task<> verifying = verifyStreakData();
        co_await verifying;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        AppLog::d(QStringLiteral("❌ Error refreshing app screens: ") + GuardedZone::describe(failure));
}

// An event is spread over three stored values, and all of them are read before anything is
// changed. A failed read leaves the event in place for a later check.
QCoro::Task<> checkForPrayerSync()
{
    HomeWidgetBridge& bridge = HomeWidgetBridge::instance();
    QVariant name;
    QVariant completed;
    QVariant stamp;
    std::exception_ptr failure;
    try {
        QCoro::Task<QVariant> readingName = bridge.getWidgetData(QStringLiteral("last_prayer_sync"), QVariant());
        name = co_await readingName;
        QCoro::Task<QVariant> readingFlag = bridge.getWidgetData(QStringLiteral("last_prayer_completed"), QVariant());
        completed = co_await readingFlag;
        QCoro::Task<QVariant> readingStamp = bridge.getWidgetData(QStringLiteral("last_sync_timestamp"), QVariant());
        stamp = co_await readingStamp;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        AppLog::d(QStringLiteral("❌ Error checking for prayer sync: ") + GuardedZone::describe(failure));
        co_return;
    }
    if (!isPendingEvent(name, completed, stamp))
        co_return;

    const QString prayer = name.toString();
    const bool done = completed.toBool();
    try {
        // The parsed number goes into the key, not the raw text, so "1200" and " 1200 " name the
        // same event. A stamp that does not parse throws here, before any mark is applied.
        const QString key = prayer + QLatin1Char('_') + QString::number(parseTimestamp(stamp.toString()));
        if (key != g_lastProcessed) {
            AppLog::d(QStringLiteral("📱 Processing prayer sync from widget: ") + prayer + QStringLiteral(" = ")
                      + flagText(done));
            QCoro::Task<> applying = PrayerWidgetSyncService::syncPrayerCompletionFromWidget(prayer, done);
            co_await applying;
            // Remembered before the clearing starts: if one of the saves below throws, the next
            // check finds the same event and skips it instead of applying it twice. The sync call
            // handles its own errors, so a refused or failed mark counts as handled too.
            g_lastProcessed = key;
            // The name is cleared first because an empty name alone is enough for isPendingEvent
            // to reject the event, even if the two later saves fail.
            QCoro::Task<> clearingName = bridge.saveWidgetData(QStringLiteral("last_prayer_sync"), QString());
            co_await clearingName;
            QCoro::Task<> clearingFlag = bridge.saveWidgetData(QStringLiteral("last_prayer_completed"), false);
            co_await clearingFlag;
            QCoro::Task<> clearingStamp = bridge.saveWidgetData(QStringLiteral("last_sync_timestamp"), QString());
            co_await clearingStamp;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        AppLog::d(QStringLiteral("❌ Error parsing timestamp: ") + GuardedZone::describe(failure));
}

// Here the widget's flag decides. A flag that is set while the app has no mark leads to marking,
// and the reverse leads to unmarking; prayers that agree are left alone.
QCoro::Task<> syncFromNativeSharedPrefs()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<WidgetStreakRecord> reading = collaborators().getPrayerStreak();
        const WidgetStreakRecord streak = co_await reading;
        HomeWidgetBridge& bridge = HomeWidgetBridge::instance();
        bool applied = false;
        for (const char* name : PrayerNames::daily) {
            const QString prayer = QString::fromLatin1(name);
            QCoro::Task<QVariant> readingFlag = bridge.getWidgetData(widgetFlagKey(prayer), false);
            const QVariant stored = co_await readingFlag;
            // A missing flag takes the default false, and a stored value of another type is read
            // as false as well.
            const bool native = stored.typeId() == QMetaType::Bool && stored.toBool();
            const bool app = markOf(streak, prayer);
            if (native == app)
                continue;
            AppLog::d(QStringLiteral("📱 Sync mismatch for ") + prayer + QStringLiteral(": native=") + flagText(native)
                      + QStringLiteral(", app=") + flagText(app));
            QCoro::Task<> applying = PrayerWidgetSyncService::syncPrayerCompletionFromWidget(prayer, native);
            co_await applying;
            applied = true;
        }
        if (applied)
            AppLog::d(QStringLiteral("✅ Synced prayer completion from native widget"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        AppLog::d(QStringLiteral("❌ Error syncing from native widget data: ") + GuardedZone::describe(failure));
}

} // namespace

// The name is taken by value because it is used again after several suspensions, when a caller's
// string might be gone. Only marking is tested against the prayer window; unmarking is accepted at
// any time.
QCoro::Task<> PrayerWidgetSyncService::syncPrayerCompletionFromWidget(QString prayer, bool completed)
{
    AppLog::d(QStringLiteral("📱 Syncing prayer completion from widget: ") + prayer + QStringLiteral(" = ")
              + flagText(completed));
    std::exception_ptr failure;
    try {
        bool refused = false;
        if (completed) {
            QCoro::Task<PrayerWindowValidation> checking = collaborators().canMarkPrayer(prayer, AppClock::now());
            const PrayerWindowValidation validation = co_await checking;
            QCoro::Task<bool> asking = collaborators().isStrictMode();
            const bool strict = co_await asking;
            // A mark outside its window is refused only in strict mode. With isAllowed false and
            // strict false it still goes through, and with both isAllowed false and strict true it
            // stops here.
            if (!validation.isAllowed && strict) {
                AppLog::d(QStringLiteral("❌ Strict mode: Cannot mark prayer ") + prayer + QStringLiteral(". Reason: ")
                          + validation.message);
                Preferences::instance().setBool(mirrorKey(prayer), false);
                // The streak store has not changed, so the screen refresh and the push to the
                // widgets are skipped.
                refused = true;
            } else {
                QCoro::Task<> marking = collaborators().markPrayerCompleted(prayer);
                co_await marking;
                AppLog::d(QStringLiteral("✅ Marked prayer ") + prayer + QStringLiteral(" as completed in app"));
            }
        } else {
            QCoro::Task<> unmarking = collaborators().unmarkPrayerCompleted(prayer);
            co_await unmarking;
            AppLog::d(QStringLiteral("✅ Unmarked prayer ") + prayer + QStringLiteral(" as completed in app"));
        }
        if (!refused) {
            // This must follow the mark, because the refresh and the push both read the streak
            // again. Both also swallow their own errors, so a failed push does not reach the
            // revert below and undo the mirror of a mark that was stored.
            QCoro::Task<> refreshing = refreshAppScreens();
            co_await refreshing;
            QCoro::Task<> pushing = syncToWidget();
            co_await pushing;
            AppLog::d(QStringLiteral("✅ Prayer completion synced from widget for ") + prayer + QStringLiteral(": ")
                      + flagText(completed));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    AppLog::d(QStringLiteral("❌ Error syncing prayer completion from widget: ") + GuardedZone::describe(failure));
    try {
        // The state before the attempt is taken to be its opposite: a failed mark writes false, a
        // failed unmark writes true.
        Preferences::instance().setBool(mirrorKey(prayer), !completed);
    } catch (const std::exception& error) {
        AppLog::d(QStringLiteral("❌ Error reverting widget state: ") + QString::fromUtf8(error.what()));
    }
}

// The record is read once, and every value written below comes from that one snapshot.
QCoro::Task<> PrayerWidgetSyncService::syncToWidget()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<WidgetStreakRecord> reading = collaborators().getPrayerStreak();
        const WidgetStreakRecord streak = co_await reading;
        Preferences& prefs = Preferences::instance();
        // Written before the first bridge call, so this preference is up to date even when the
        // bridge fails.
        prefs.setString(QStringLiteral("prayer_widget_data"), widgetDataJson(streak));

        HomeWidgetBridge& bridge = HomeWidgetBridge::instance();
        QCoro::Task<> savingCurrent = bridge.saveWidgetData(QStringLiteral("current_streak"), streak.currentStreak);
        co_await savingCurrent;
        QCoro::Task<> savingLongest = bridge.saveWidgetData(QStringLiteral("longest_streak"), streak.longestStreak);
        co_await savingLongest;
        QCoro::Task<> savingRecord = bridge.saveWidgetData(QStringLiteral("streak_data"), streak.json);
        co_await savingRecord;
        // Holds the same number as "current_streak" under a second key, so a change to one has to
        // be made to the other.
        QCoro::Task<> savingStreak = bridge.saveWidgetData(QStringLiteral("prayer_streak"), streak.currentStreak);
        co_await savingStreak;
        for (const auto& [name, done] : streak.todayPrayers) {
            prefs.setBool(mirrorKey(name), done);
            QCoro::Task<> savingFlag = bridge.saveWidgetData(widgetFlagKey(name), done);
            co_await savingFlag;
        }
        AppLog::d(QStringLiteral("✅ Prayer completion synced to widget"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        AppLog::d(QStringLiteral("❌ Error syncing prayer completion to widget: ") + GuardedZone::describe(failure));
}

void PrayerWidgetSyncService::setCollaboratorsForTesting(Collaborators replacement)
{
    // Replaces the whole table, not single members. Passing an empty Collaborators brings all the
    // defaults back, since the next lookup fills the gaps.
    collaborators() = std::move(replacement);
}

// The order matters: the pending event is applied first, so the comparison afterwards reads a
// streak record that already includes it.
QCoro::Task<> PrayerSyncMonitorService::checkPendingSync()
{
    AppLog::d(QStringLiteral("🔄 Checking for pending widget prayer syncs..."));
    QCoro::Task<> checking = checkForPrayerSync();
    co_await checking;
    QCoro::Task<> comparing = syncFromNativeSharedPrefs();
    co_await comparing;
}

// Without this, a test that reuses an earlier prayer name and timestamp would have its event
// skipped as already handled.
void PrayerSyncMonitorService::resetForTesting() { g_lastProcessed.clear(); }

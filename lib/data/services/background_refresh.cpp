/*
 * Refreshes prayer data in the background: it caches a week of days, schedules notifications and
 * writes the widget values. callbackDispatcher registers handleTask, and runTask later runs it
 * once the shared stores' background turn is acquired. handleTask awaits its steps one after
 * another, and the first exception that escapes a step ends the run with false. The handler, the
 * test steps and the phone-plan switch live in function-local statics, while results pass between
 * steps through Preferences and the stores.
 */
#include "data/services/background_refresh.h"

#include "app/service_locator.h"
#include "data/repositories/notification_settings_repository.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "data/services/phone_prayer_notification_scheduler.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/shared_store_turn.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_day_record.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/method_exceptions.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "utils/app_formatters.h"

#include <array>
#include <exception>
#include <stdexcept>

namespace {

// Redrawn in this order, one at a time; a provider that throws keeps the later ones from being
// asked.
const std::array<const char*, 7> backgroundWidgetProviders{
    "PrayerTimeWidgetProvider", "PrayerTimeWidgetProviderC", "PrayerTimeWidgetProviderD",
    "PrayerTimeWidgetProviderLarge", "PrayerTimeWidgetProviderLargeB", "LockWidgetSmallProvider",
    "LockWidgetLargeProvider"};

// A function-local static is built on first use, so a handler can be registered whatever the
// initialisation order of globals in other files.
BackgroundTaskDispatcher::Handler& dispatcherHandler()
{
    static BackgroundTaskDispatcher::Handler handler;
    return handler;
}

// Holds test replacements only. An empty member means "use the default", so a fresh Steps replaces
// nothing.
BackgroundRefresh::Steps& backgroundTestSteps()
{
    static BackgroundRefresh::Steps steps;
    return steps;
}

template <typename Step>
void useBackgroundStep(Step& step, const Step& replacement)
{
    if (replacement)
        step = replacement;
}

bool& backgroundSchedulesPhonePlan()
{
    static bool schedules = true;
    return schedules;
}

// Builds the steps for one run: the defaults, then the test replacements, then the phone-plan
// switch. The switch comes last, so when it is off it overrides even a scheduleDays installed by a
// test.
BackgroundRefresh::Steps activeBackgroundSteps()
{
    BackgroundRefresh::Steps steps = BackgroundRefresh::defaultSteps();
    const BackgroundRefresh::Steps& replaced = backgroundTestSteps();
    useBackgroundStep(steps.openHistoryBox, replaced.openHistoryBox);
    useBackgroundStep(steps.registerServicesIfNeeded, replaced.registerServicesIfNeeded);
    useBackgroundStep(steps.initNotifications, replaced.initNotifications);
    useBackgroundStep(steps.prefetchWeek, replaced.prefetchWeek);
    useBackgroundStep(steps.scheduleDays, replaced.scheduleDays);
    useBackgroundStep(steps.updateWidgetData, replaced.updateWidgetData);
    if (!backgroundSchedulesPhonePlan()) {
        steps.scheduleDays = []() -> QCoro::Task<> {
            consolePrint(QStringLiteral("🔄 [BackgroundTask] Seven-day plan left to the desktop alerts"));
            co_return;
        };
    }
    return steps;
}

QString backgroundError(std::exception_ptr failure) { return GuardedZone::describe(failure); }

// Rounds down to whole minutes: 5430 seconds are 90 minutes, giving "in 1h 30m", and 59 seconds
// give "in 0h 0m". Hours are not wrapped into days.
QString backgroundCountdown(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    return QStringLiteral("in %1h %2m").arg(minutes / 60).arg(minutes % 60);
}

// Stores each time as epoch milliseconds, so the number does not depend on a time zone. Prefix
// "prayer_time_" with key "fajr" makes "prayer_time_fajr_millis". A time the record lacks is
// skipped, which leaves the value of an earlier run in place.
void storeBackgroundMillis(Preferences& prefs, const PrayerDayRecord& record, const QString& prefix)
{
    for (const char* key : PrayerNames::dailyKeys) {
        if (const auto time = record.localTime(key))
            prefs.setInt(prefix + QLatin1String(key) + QStringLiteral("_millis"), time->toMSecsSinceEpoch());
    }
}

struct BackgroundNextPrayer {
    QString name;
    QDateTime time;
};

// Picks the first of today's times that lies after `now`, and falls back on tomorrow's Fajr once
// all have passed. The comparison is strict, so a prayer due exactly now counts as passed. Empty
// only when today has nothing left and tomorrow has no Fajr.
std::optional<BackgroundNextPrayer> backgroundNextPrayer(const PrayerDayRecord& today, const PrayerDayRecord& tomorrow,
                                                         const QDateTime& now)
{
    // The first match wins, so dailyKeys has to be in the order of the day.
    for (const char* key : PrayerNames::dailyKeys) {
        const auto time = today.localTime(key);
        if (time && *time > now)
            return BackgroundNextPrayer{BackgroundRefresh::_capitalize(QString::fromLatin1(key)), *time};
    }
    if (const auto fajr = tomorrow.localTime("fajr"))
        return BackgroundNextPrayer{QStringLiteral("Fajr"), *fajr};
    return std::nullopt;
}

// Asks the bridge to redraw each provider and logs the outcome. Exceptions from the bridge end
// here, because the values are already written and a failed redraw must not make the data step
// look failed.
QCoro::Task<> redrawBackgroundWidgets()
{
    HomeWidgetBridge& bridge = HomeWidgetBridge::instance();
    std::exception_ptr failure;
    bool noBridge = false;
    try {
        for (const char* provider : backgroundWidgetProviders) {
            QCoro::Task<> redrawing = bridge.updateWidget(QString::fromLatin1(provider));
            co_await redrawing;
        }
    } catch (const MissingPluginException&) {
        // No phone widget bridge on this computer: an expected absence, not a failure.
        noBridge = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (noBridge)
        co_return;
    if (failure)
        consolePrint(QStringLiteral("⚠️ [BackgroundTask] Widget redraw failed (data was saved): %1").arg(backgroundError(failure)));
    else
        consolePrint(QStringLiteral("✅ [BackgroundTask] Widgets updated successfully"));
}

// Calculates today and tomorrow, writes their times, the lookahead and the next-prayer texts, then
// asks for the redraw. The redraw comes last so that the widgets are not drawn before the new
// values are written.
QCoro::Task<> writeBackgroundWidgetData()
{
    Preferences& prefs = Preferences::instance();
    const std::optional<double> latitude = prefs.getDouble(QStringLiteral("city_lat"));
    const std::optional<double> longitude = prefs.getDouble(QStringLiteral("city_lng"));
    // The fallbacks, method 2 and non-Hanafi Asr, are the same as in _prefetchPrayerDataForWeek;
    // changing them in one place only would make the widgets and the cached days disagree.
    const int method = static_cast<int>(prefs.getInt(QStringLiteral("prayer_calculation_method"), 2));
    const bool hanafi = prefs.getBool(QStringLiteral("asr_hanafi"), false);
    const std::optional<QString> city = prefs.getString(QStringLiteral("user_city"));
    // Returns before the first write, so without coordinates the widgets keep the values they had.
    if (!latitude || !longitude) {
        consolePrint(QStringLiteral("⚠️ [BackgroundTask] No coordinates for widget update, skipping."));
        co_return;
    }
    // Read once and used for both dates, the next prayer and the countdown, so a run that crosses
    // midnight still works from a single moment.
    const QDateTime now = AppClock::now();
    // Tomorrow is the next calendar day: 24 hours on can skip one across a clock change.
    const PrayerDayRecord today =
        PrayerTimeCalculator::calculatePrayerTimes(city, now.date(), *latitude, *longitude, method, hanafi);
    const PrayerDayRecord tomorrow =
        PrayerTimeCalculator::calculatePrayerTimes(city, now.date().addDays(1), *latitude, *longitude, method, hanafi);
    storeBackgroundMillis(prefs, today, QStringLiteral("prayer_time_"));
    storeBackgroundMillis(prefs, tomorrow, QStringLiteral("prayer_time_tomorrow_"));

    // The lookahead is kept apart from the rest: if it fails, the next-prayer values are still
    // written and the widgets still redrawn.
    std::exception_ptr lookaheadFailure;
    try {
        QCoro::Task<> writing = WidgetUpdateService::writePrayerTimesLookahead(now, prefs);
        co_await writing;
    } catch (...) {
        lookaheadFailure = std::current_exception();
    }
    if (lookaheadFailure)
        consolePrint(QStringLiteral("⚠️ [BackgroundTask] Lookahead write failed: %1").arg(backgroundError(lookaheadFailure)));

    // With no next prayer, the four values below keep what an earlier run stored.
    if (const auto next = backgroundNextPrayer(today, tomorrow, now)) {
        // Both clock texts are shown in the zone of `now`. The countdown uses next->time directly,
        // since secsTo compares instants and a zone change does not alter the result.
        const QDateTime local = next->time.toTimeZone(now.timeZone());
        prefs.setString(QStringLiteral("next_prayer_name"), next->name);
        prefs.setString(QStringLiteral("next_prayer_time"), AppFormatters::pattern(local, QStringLiteral("h:mm a")));
        // Carries no zone offset, so a reader has to take it as local time in the zone used above.
        prefs.setString(QStringLiteral("next_prayer_time_raw"), local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
        prefs.setString(QStringLiteral("countdown_text"), backgroundCountdown(now.secsTo(next->time)));
    }
    QCoro::Task<> redrawing = redrawBackgroundWidgets();
    co_await redrawing;
}

} // namespace

void BackgroundTaskDispatcher::executeTask(Handler handler) { dispatcherHandler() = std::move(handler); }

bool BackgroundTaskDispatcher::hasHandler() { return static_cast<bool>(dispatcherHandler()); }

// Tests for a handler before waiting, so a run with nothing to do never queues for the stores. An
// exception from the handler passes on to the caller.
QCoro::Task<bool> BackgroundTaskDispatcher::runTask(QString taskName, QVariantMap inputData)
{
    // A copy, so the callable and anything it captured outlive the awaits below even if
    // executeTask or resetForTesting replaces the stored one meanwhile.
    const Handler handler = dispatcherHandler();
    if (!handler)
        co_return false;
    QCoro::Task<> waiting = SharedStoreTurn::acquireBackground();
    co_await waiting;
    // Created only after the turn is acquired. As a local of the coroutine it lasts until the
    // handler has finished, and is destroyed on an exception as well.
    const SharedStoreTurn::BackgroundHold hold;
    QCoro::Task<bool> running = handler(std::move(taskName), std::move(inputData));
    const bool done = co_await running;
    co_return done;
}

void BackgroundTaskDispatcher::resetForTesting() { dispatcherHandler() = nullptr; }

// The production steps. They capture nothing and look up their services when run, so building the
// set has no side effects.
BackgroundRefresh::Steps BackgroundRefresh::defaultSteps()
{
    Steps steps;
    steps.openHistoryBox = []() -> QCoro::Task<> {
        BoxStore::instance().openBox(QString::fromLatin1(WidgetUpdateService::boxName));
        co_return;
    };
    steps.registerServicesIfNeeded = [] {
        // One repository stands for the whole registration: if it is present, the running program
        // has already registered its services and they are not registered again.
        if (!sl.isRegistered<NotificationSettingsRepository>())
            registerDependencies();
    };
    steps.initNotifications = [] { return NotificationService::init(); };
    steps.prefetchWeek = [] { return _prefetchPrayerDataForWeek(); };
    steps.scheduleDays = [] { return PhonePrayerNotificationScheduler::schedulePrayersForMultipleDays(); };
    steps.updateWidgetData = [] { return _updateWidgetData(); };
    return steps;
}

void BackgroundRefresh::setStepsForTesting(Steps steps) { backgroundTestSteps() = std::move(steps); }

void BackgroundRefresh::setSchedulesPhonePlan(bool schedules) { backgroundSchedulesPhonePlan() = schedules; }

// Runs the steps strictly in order and turns an exception into a log line and false. The default
// prefetch logs a failed day and the default widget update logs its own failure, so true does not
// promise that every day was cached or the widgets written.
QCoro::Task<bool> BackgroundRefresh::handleTask(QString taskName, QVariantMap)
{
    consolePrint(QStringLiteral("🔄 [BackgroundTask] Task started: %1 at %2")
                     .arg(taskName, AppClock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
    // Kept for the whole run because the coroutines started from these functions may still use
    // what the functions captured.
    const Steps steps = activeBackgroundSteps();
    std::exception_ptr failure;
    try {
        QCoro::Task<> opening = steps.openHistoryBox();
        co_await opening;
        steps.registerServicesIfNeeded();
        QCoro::Task<> initialising = steps.initNotifications();
        co_await initialising;
        QCoro::Task<> prefetching = steps.prefetchWeek();
        co_await prefetching;
        QCoro::Task<> scheduling = steps.scheduleDays();
        co_await scheduling;
        QCoro::Task<> updating = steps.updateWidgetData();
        co_await updating;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        consolePrint(QStringLiteral("❌ [BackgroundTask] Error: %1").arg(backgroundError(failure)));
        // C++ exceptions carry no stack trace.
        consolePrint(QStringLiteral("❌ [BackgroundTask] StackTrace: unavailable"));
        co_return false;
    }
    consolePrint(QStringLiteral("✅ [BackgroundTask] Successfully refreshed notifications + widgets"));
    co_return true;
}

// Fills the cache for today and the six days after it, skipping days that are present or can't be
// calculated here. The loop itself never waits, so the task is finished when the call returns.
QCoro::Task<> BackgroundRefresh::_prefetchPrayerDataForWeek()
{
    Preferences& prefs = Preferences::instance();
    const QString city = prefs.getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    const QString country = prefs.getString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    consolePrint(QStringLiteral("📦 [BackgroundTask] Pre-fetching prayer data for %1, %2").arg(city, country));
    // Calendar days, so a clock change neither skips nor repeats one.
    const QDate today = AppClock::today();
    for (int i = 0; i < 7; ++i) {
        const QDate day = today.addDays(i);
        const QString key = PrayerTimesRepository::dayCacheKey(city, day);
        // The try sits inside the loop so that one day's failure is logged and the remaining days
        // are still attempted.
        try {
            // An existing entry is kept as it is. The key is built from the city and the day,
            // without the calculation method or the Asr setting.
            if (prefs.containsKey(key)) {
                consolePrint(QStringLiteral("📦 [BackgroundTask] Day %1 already cached: %2").arg(i).arg(key));
                continue;
            }
            // Days for this country are never calculated here, only reported as absent. It is also
            // the default country, so an install without "user_country" takes this branch.
            if (country == QLatin1String("Sri Lanka")) {
                consolePrint(QStringLiteral("⚠️ [BackgroundTask] Sri Lanka data for day %1 not cached: %2").arg(i).arg(key));
                continue;
            }
            const std::optional<double> latitude = prefs.getDouble(QStringLiteral("city_lat"));
            const std::optional<double> longitude = prefs.getDouble(QStringLiteral("city_lng"));
            // Without both coordinates the day stays uncached; the name of the city is not enough
            // to calculate from.
            if (!latitude || !longitude) {
                consolePrint(QStringLiteral("⚠️ [BackgroundTask] No coordinates cached, attempting geocoding for %1").arg(city));
                consolePrint(QStringLiteral("❌ [BackgroundTask] Geocoding failed: no geocoder on this platform for %1, %2")
                                 .arg(city, country));
                continue;
            }
            const int method = static_cast<int>(prefs.getInt(QStringLiteral("prayer_calculation_method"), 2));
            const bool hanafi = prefs.getBool(QStringLiteral("asr_hanafi"), false);
            const PrayerDayRecord record =
                PrayerTimeCalculator::calculatePrayerTimes(city, day, *latitude, *longitude, method, hanafi);
            prefs.setString(key, record.toJsonText());
            consolePrint(QStringLiteral("✅ [BackgroundTask] Calculated and cached day %1: %2").arg(i).arg(key));
        } catch (...) {
            consolePrint(QStringLiteral("❌ [BackgroundTask] Failed to calculate day %1: %2")
                             .arg(i)
                             .arg(backgroundError(std::current_exception())));
        }
    }
    co_return;
}

// Keeps a widget failure from reaching handleTask, where it would mark the whole refresh as failed
// although the earlier steps had succeeded.
QCoro::Task<> BackgroundRefresh::_updateWidgetData()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> writing = writeBackgroundWidgetData();
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        consolePrint(QStringLiteral("❌ [BackgroundTask] Widget data update failed: %1").arg(backgroundError(failure)));
}

// Changes the first character only: "fajr" becomes "Fajr", and the rest keeps its case.
QString BackgroundRefresh::_capitalize(const QString& text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// Restores the default steps and the phone plan. The registered handler is separate and is cleared
// by BackgroundTaskDispatcher::resetForTesting.
void BackgroundRefresh::resetForTesting()
{
    backgroundTestSteps() = Steps{};
    backgroundSchedulesPhonePlan() = true;
}

// Nothing is refreshed yet: the handler first runs when the host calls runTask.
void callbackDispatcher() { BackgroundTaskDispatcher::executeTask(&BackgroundRefresh::handleTask); }

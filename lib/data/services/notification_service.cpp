/*
 * Turns a desktop plan of prayer times and reminders into scheduled notifications, and acts on the
 * buttons pressed on them. A plan run withdraws two id ranges and fills them again from settings
 * and prayer marks; runs and mark changes take turns through one gate, and a newer run makes an
 * older one stop. The reminders a run wanted stay in the shared state, so a later mark can cancel
 * or restore them without a new plan. Snoozes and per-prayer cancellation use a second id scheme
 * computed from date and prayer, and snoozes are also stored in preferences.
 */
#include "data/services/notification_service.h"

#include "app/service_locator.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/repositories/streak_repository.h"
#include "data/services/app_log.h"
#include "data/services/crash_reporter.h"
#include "data/services/mac_azan_service.h"
#include "data/services/widget_update_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/run_gate.h"
#include "platform/notifications/freedesktop_notification_presenter.h"
#include "platform/notifications/local_notification_scheduler.h"
#include "platform/preferences/preferences.h"
#include "utils/app_formatters.h"
#include "utils/iso_time.h"
#include "utils/prayer_utils.h"

#include <QJsonDocument>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

const QString snoozesKey = QStringLiteral("smart_reminder_snoozes");
const QString alertChannel = QStringLiteral("channel_alerts_v1");
const QString prayedAction = QStringLiteral("followup_prayed");
const QString snoozeAction = QStringLiteral("followup_snooze");

// A reminder of the current desktop plan that a mark can silence.
struct OwnedReminder {
    QString prayer;
    QDate day;
    NotificationRequest request;
};

struct State {
    std::shared_ptr<LocalNotifications> plugin;
    bool initialized = false;
    QTimeZone localZone = QTimeZone::utc();
    NotificationServiceHooks hooks;
    // Never replaced, only reset field by field, so a coroutine waiting on the gate keeps a valid
    // pointer.
    RunGate* desktopRuns = new RunGate;
    // The last plan's wanted reminders that belong to a prayer, scheduled or held back by a mark.
    QList<OwnedReminder> ownedReminders;
};

State& state()
{
    static State s;
    return s;
}

QString orNull(const QString& text) { return text.isEmpty() ? QStringLiteral("null") : text; }


// The order of the tests decides: "Isha_after" follows the sunnah switch because suffixes come
// first, while "Isha_30" reaches the midnight switch and not the 30-minute one. A key that matches
// nothing falls through to the 10-minute switch.
bool reminderSwitch(const QString& key, const DesktopReminderSettings& settings)
{
    // Planned only when the iqamah settings ask for them.
    if (key.endsWith(QLatin1String("_iqamah")))
        return true;
    if (key.endsWith(QLatin1String("_after")))
        return settings.sunnahReminder;
    if (key.startsWith(QLatin1String("Isha")))
        return settings.midnightWarning;
    if (key.endsWith(QLatin1String("_30")))
        return settings.qadha30mWarning;
    return settings.qadha10mWarning;
}

// Converting to the service's zone keeps the same instant. Category, payload and sound name are
// left at their defaults for the callers to fill in.
NotificationRequest requestFor(int id, const QString& title, const QString& body, const QDateTime& when,
                               const NotificationDetails& details)
{
    NotificationRequest request;
    request.id = id;
    request.title = title;
    request.body = body;
    request.when = when.toTimeZone(NotificationService::localZone());
    request.presentAlert = details.presentAlert;
    request.playSound = details.playSound;
    return request;
}

// Gives texts such as "Asr|2026-01-31". Marks and reminders are matched on this text, so the
// prayer names must agree in spelling and case.
QString markKey(const QString& prayer, QDate day) { return prayer + QLatin1Char('|') + day.toString(Qt::ISODate); }

QCoro::Task<QMap<QString, bool>> marksOfDay(QDate day)
{
    if (const auto hook = state().hooks.marksOfDay) {
        auto task = hook(day);
        const QMap<QString, bool> marks = co_await task;
        co_return marks;
    }
    // Noon stands for the day: it exists and keeps its date even in zones where the clocks change
    // at midnight.
    auto task = WidgetUpdateService::getPrayerCompletionForDate(QDateTime(day, QTime(12, 0), AppClock::zone()));
    const QMap<QString, bool> marks = co_await task;
    co_return marks;
}

// The marked prayers among the owners of `reminders`, as markKey texts. A day
// whose marks cannot be read counts as unmarked: a reminder too many beats a
// silenced one.
QCoro::Task<QSet<QString>> markedOwners(QList<DesktopReminder> reminders)
{
    // Distinct days are collected first, so the marks of a day are read once however many
    // reminders it has. Reminders without a prayer or a valid day ask for no reading.
    QList<QDate> days;
    for (const auto& reminder : std::as_const(reminders)) {
        if (!reminder.prayer.isEmpty() && reminder.day.isValid() && !days.contains(reminder.day))
            days.append(reminder.day);
    }
    QSet<QString> marked;
    for (const QDate day : std::as_const(days)) {
        std::exception_ptr failure;
        try {
            auto reading = marksOfDay(day);
            const QMap<QString, bool> marks = co_await reading;
            for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
                if (it.value())
                    marked.insert(markKey(it.key(), day));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            consolePrint(QStringLiteral("⚠️ Prayer marks of %1 unreadable; its reminders stay planned: %2")
                             .arg(day.toString(Qt::ISODate), GuardedZone::describe(failure)));
    }
    co_return marked;
}

// A follow-up asks whether the prayer was prayed: it carries the answer.
bool offersPrayed(const DesktopReminder& reminder)
{
    // Both prayer and day are required because they go into the payload that
    // _onNotificationResponse later parses back.
    return !reminder.prayer.isEmpty() && reminder.day.isValid()
        && (reminder.isFollowUp || reminder.key.endsWith(QLatin1String("_after")));
}

// Rebuilds the whole desktop schedule; the caller must hold the gate. It withdraws the old plan,
// schedules the prayer alerts, reads the marks and then schedules the reminders, stopping early
// once a newer generation exists.
QCoro::Task<> runDesktopSchedule(quint64 generation, QList<DesktopPrayerTime> prayerTimes,
                                 QList<DesktopReminder> reminders)
{
    auto& plugin = NotificationService::plugin();
    // Emptied first, so a run that stops early or fails leaves no entries that a later unmark
    // could schedule from an outdated plan.
    state().ownedReminders.clear();
    // The full range is cancelled, not just the ids about to be used: a shorter plan would
    // otherwise leave the tail of a longer one pending.
    for (int id = NotificationService::desktopAlertFirstId; id <= NotificationService::desktopAlertLastId; ++id)
        co_await plugin.cancel(id);
    for (int id = NotificationService::followUpFirstId; id <= NotificationService::followUpLastId; ++id)
        co_await plugin.cancel(id);

    // Checked after the cancelling, so a refresh with notifications switched off still withdraws
    // everything pending.
    if (!Preferences::instance().getBool(QStringLiteral("notifications_enabled"), false))
        co_return;

    const WindowsAlertSound sound = WindowsPrayerNotificationService::savedSound();
    const NotificationDetails reminderDetails{true, sound != WindowsAlertSound::silent};
    const QDateTime now = AppClock::now();
    // scheduleMacDesktopAlerts raises the generation before it waits for the gate, so this turns
    // true as soon as a newer plan arrives.
    const auto superseded = [generation] { return state().desktopRuns->generation != generation; };

    // Ids are positional; the plan was checked to fit the range before anything was withdrawn.
    int counter = NotificationService::desktopAlertFirstId;
    for (const auto& prayer : prayerTimes) {
        // The id is taken before the skip, so a passed or muted prayer still uses up its place: if
        // the first of three has passed, the second still gets the first id plus one.
        const int id = counter++;
        const PrayerAlertSound alert = WindowsPrayerNotificationService::prayerAlertSound(prayer.name);
        if (prayer.time <= now || !alert.alert)
            continue;
        const QString name = PrayerUtils::getPrayerDisplayName(prayer.name, prayer.time);
        // Repeated before each scheduling call, because a newer run can arrive during any of the
        // awaits.
        if (superseded())
            co_return;
        co_await plugin.zonedSchedule(requestFor(id, QStringLiteral("Time for %1").arg(name),
                                                 QStringLiteral("It is now time for %1 prayer").arg(name),
                                                 prayer.time, NotificationDetails{true, alert.playsTone}));
    }

    const DesktopReminderSettings settings = DesktopReminderSettings::load();
    auto readingMarks = markedOwners(reminders);
    // One reading serves all reminders. A mark made after it is not lost: desktopPrayerMarkChanged
    // waits for this run to end and then applies it.
    const QSet<QString> marked = co_await readingMarks;
    if (superseded())
        co_return;
    QList<OwnedReminder> owned;
    int followUpCounter = NotificationService::followUpFirstId;
    for (const auto& reminder : reminders) {
        int id = 0;
        if (reminder.isFollowUp) {
            // Follow-ups have their own range. Those already past take no id, and those beyond the
            // last id are left out without an error, so the earliest in list order win.
            if (reminder.time <= now || followUpCounter > NotificationService::followUpLastId)
                continue;
            id = followUpCounter++;
        } else {
            // Counted before the skip, as for the prayers, which matches how positionalEntries
            // counts the plan.
            id = counter++;
            if (!reminderSwitch(reminder.key, settings) || reminder.time <= now)
                continue;
        }
        NotificationRequest request = requestFor(id, reminder.title, reminder.body, reminder.time, reminderDetails);
        if (offersPrayed(reminder)) {
            request.categoryId = NotificationService::desktopFollowUpCategory;
            // For example "followup:Asr:2026-01-31". The ISO date holds no colon, so the text
            // splits into exactly the three parts the response handler expects.
            request.payload = QStringLiteral("followup:%1:%2").arg(reminder.prayer, reminder.day.toString(Qt::ISODate));
        }
        if (!reminder.prayer.isEmpty()) {
            // Recorded before the mark is checked: a reminder held back by a mark must be on the
            // list, or unmarking the prayer could not bring it back.
            owned.append(OwnedReminder{reminder.prayer, reminder.day, request});
            if (marked.contains(markKey(reminder.prayer, reminder.day)))
                continue;
        }
        if (superseded())
            co_return;
        co_await plugin.zonedSchedule(std::move(request));
    }
    // Published only when the run reaches its end. Until then the list stays empty, which is why
    // mark changes wait for the gate.
    state().ownedReminders = owned;
}

// How many positional ids a plan takes: every prayer time and every plain reminder.
int positionalEntries(const QList<DesktopPrayerTime>& prayerTimes, const QList<DesktopReminder>& reminders)
{
    // With 10 prayer times, 12 plain reminders and 5 follow-ups the result is 22. Switched-off and
    // past entries count as well, since they take ids too.
    const auto plain = std::count_if(reminders.cbegin(), reminders.cend(),
                                     [](const DesktopReminder& reminder) { return !reminder.isFollowUp; });
    return static_cast<int>(prayerTimes.size() + plain);
}

// Built outside the coroutines: GCC 12 mishandles braced temporaries in them.
QList<NotificationCategory> followUpCategories()
{
    // The action ids here are the ones _onNotificationResponse compares against, so the two places
    // must change together. The soft category offers no snooze.
    const NotificationAction prayed{prayedAction, QStringLiteral("I've prayed"), true};
    const NotificationAction snooze{snoozeAction, QStringLiteral("Remind me in 10 min"), true};
    return {
        {QStringLiteral("follow_up_category"), {prayed, snooze}},
        {QStringLiteral("follow_up_soft_category"), {prayed}},
    };
}

std::optional<QDateTime> windowEndIn(const PrayerWindows& windows, const QString& prayer)
{
    std::optional<QDateTime> end;
    // If a name occurs more than once, the last window wins; a prayer that is not listed gives no
    // end.
    for (const auto& [name, window] : windows) {
        if (name == prayer)
            end = window.end;
    }
    return end;
}

QCoro::Task<std::optional<QDateTime>> snoozeWindowEnd(QString prayer)
{
    // A copy of the hook, so it stays alive across the await even if the hooks are replaced
    // meanwhile.
    const auto hook = state().hooks.prayerWindowEnd;
    if (hook) {
        auto task = hook(prayer);
        const std::optional<QDateTime> end = co_await task;
        co_return end;
    }
    PrayerWindowRepository repository;
    auto task = repository.getAllPrayerWindows();
    const PrayerWindows windows = co_await task;
    co_return windowEndIn(windows, prayer);
}

QCoro::Task<std::optional<QDateTime>> snoozeIslamicMidnight(QDateTime reference)
{
    const auto hook = state().hooks.islamicMidnight;
    if (hook) {
        auto task = hook(reference);
        const std::optional<QDateTime> midnight = co_await task;
        co_return midnight;
    }
    PrayerWindowRepository repository;
    IslamicMidnightInput input;
    input.referenceTime = reference;
    auto task = repository.calculateIslamicMidnight(input);
    const std::optional<QDateTime> midnight = co_await task;
    co_return midnight;
}

void requireSnoozeTexts(const QJsonObject& record)
{
    // A missing or non-text field throws, but an empty text is accepted.
    for (const auto* field : {"prayer", "title", "body"}) {
        if (!record.value(QLatin1String(field)).isString())
            throw std::runtime_error("a snoozed reminder lacks its texts");
    }
}

QString snoozeBody(const QString& shown, const QDateTime& deadline)
{
    // The deadline may carry another zone, so it is converted to the app's zone before it is shown
    // as a clock time.
    return QStringLiteral("A reminder, as you asked. %1 ends at %2.")
        .arg(shown, AppFormatters::pattern(deadline.toTimeZone(AppClock::zone()), QStringLiteral("h:mm a")));
}

} // namespace

LocalNotifications& NotificationService::plugin()
{
    auto& s = state();
    // The default scheduler is created on first use, so a plugin set earlier takes its place.
    // Replacing the plugin later can end the life of a reference returned from here.
    if (!s.plugin)
        s.plugin = std::make_shared<LocalNotificationScheduler>(std::make_shared<FreedesktopNotificationPresenter>());
    return *s.plugin;
}

void NotificationService::setPlugin(std::shared_ptr<LocalNotifications> plugin) { state().plugin = std::move(plugin); }
void NotificationService::setHooks(NotificationServiceHooks hooks) { state().hooks = std::move(hooks); }
bool NotificationService::isInitialized() { return state().initialized; }
QTimeZone NotificationService::localZone() { return state().localZone; }

void NotificationService::resetForTesting()
{
    auto& s = state();
    s.plugin.reset();
    s.initialized = false;
    s.localZone = QTimeZone::utc();
    s.hooks = {};
    // The gate object stays and only its fields are reset, since others may hold its pointer.
    s.desktopRuns->busy = false;
    s.desktopRuns->generation = 0;
    s.ownedReminders.clear();
}

// Later calls return early, so each entry point that schedules a plan or shows the test alert can
// await this first.
QCoro::Task<> NotificationService::init()
{
    auto& s = state();
    if (s.initialized) {
        consolePrint(QStringLiteral("⏭️ NotificationService already initialized, skipping..."));
        co_return;
    }
    const QByteArray zoneName = AppClock::zone().id();
    // An empty or unknown zone name falls back to UTC. The zone is set here once, and requestFor
    // uses it for each request built afterwards.
    const QTimeZone zone = zoneName.isEmpty() ? QTimeZone() : QTimeZone(zoneName);
    s.localZone = zone.isValid() ? zone : QTimeZone::utc();

    const NotificationResponseHandler onResponse = [](const NotificationResponse& response) {
        // The callback cannot await, so the work is detached. The coroutine takes the response by
        // value and so keeps its own copy after the callback returns.
        detached(_onNotificationResponse(response), QStringLiteral("notification response"));
    };
    auto initializeTask = plugin().initialize(followUpCategories(), onResponse);
    co_await initializeTask;
    // Set only after the plugin has initialized: if that throws, the flag stays false and the next
    // call tries again.
    s.initialized = true;
    consolePrint(QStringLiteral("✅ NotificationService fully initialized"));
    // Started after initialization and not awaited, so init() does not wait for a launch action to
    // be carried out.
    detached(_handleLaunchResponse(), QStringLiteral("launch notification check"));
}

NotificationDetails NotificationService::_macPrayerDetails(WindowsAlertSound sound)
{
    // Only the system choice plays the notification's own sound. For the short azan the alert
    // itself is quiet and showMacTestAlert starts the clip separately.
    return NotificationDetails{true, sound == WindowsAlertSound::system};
}

QCoro::Task<> NotificationService::scheduleMacDesktopAlerts(QList<DesktopPrayerTime> prayerTimes,
                                                            QList<DesktopReminder> reminders)
{
    // Checked before the generation is raised, so a refused plan does not stop a run already under
    // way either.
    const int entries = positionalEntries(prayerTimes, reminders);
    if (entries > desktopAlertCapacity) {
        // Refused whole, before anything is withdrawn: the plan already pending stays in place.
        const QString message = QStringLiteral("Desktop alert plan refused: %1 alerts and reminders for the %2 ids %3-%4")
                                    .arg(entries)
                                    .arg(desktopAlertCapacity)
                                    .arg(desktopAlertFirstId)
                                    .arg(desktopAlertLastId);
        consolePrint(QStringLiteral("❌ ") + message);
        throw DesktopPlanTooLong(message.toStdString());
    }
    co_await init();
    RunGate* gate = state().desktopRuns;
    // Raised before waiting, which tells the active run to stop. If run 5 is active while 6 and 7
    // wait, 5 stops at its next check, 6 gives up on waking and 7 rebuilds the schedule.
    const quint64 generation = ++gate->generation;
    // A loop and not a single check, because another waiter may wake first and close the gate
    // again.
    while (gate->busy)
        co_await gate->untilOpen();
    // A newer run started while this one waited; it rebuilds the whole schedule.
    if (gate->generation != generation)
        co_return;
    gate->busy = true;
    // The exception is held until the gate is open again; leaving directly would keep it busy and
    // block later runs and mark changes.
    std::exception_ptr failure;
    try {
        co_await runDesktopSchedule(generation, std::move(prayerTimes), std::move(reminders));
    } catch (...) {
        failure = std::current_exception();
    }
    gate->open();
    if (failure)
        std::rethrow_exception(failure);
}

// Applies one changed mark to the current plan by cancelling or rescheduling that prayer's
// reminders for the day. It takes the gate but leaves the generation alone, so a plan that is
// waiting still runs.
QCoro::Task<> NotificationService::desktopPrayerMarkChanged(QString prayer, QDate day, bool marked)
{
    const auto owns = [&prayer, &day](const OwnedReminder& reminder) {
        return reminder.prayer == prayer && reminder.day == day;
    };
    // An empty list proves nothing while the gate is busy, because a run clears it at the start
    // and fills it at the end. The early return therefore needs a free gate.
    RunGate* gate = state().desktopRuns;
    // Nothing to do, and no scheduler to wake, while the plan holds none of its reminders.
    if (!gate->busy && std::none_of(state().ownedReminders.cbegin(), state().ownedReminders.cend(), owns))
        co_return;
    while (gate->busy)
        co_await gate->untilOpen();
    gate->busy = true;
    std::exception_ptr failure;
    try {
        // Read after the wait, so it reflects the run that just ended, and copied so that the loop
        // does not depend on shared state across its awaits.
        const QList<OwnedReminder> owned = state().ownedReminders;
        const QDateTime now = AppClock::now();
        auto& scheduler = plugin();
        for (const OwnedReminder& reminder : owned) {
            // A reminder already shown stays where the user saw it.
            if (!owns(reminder) || !(reminder.request.when > now))
                continue;
            if (marked) {
                // Only the pending notification goes; the entry stays in ownedReminders, so
                // unmarking can schedule the same request again under the same id.
                co_await scheduler.cancel(reminder.request.id);
            } else {
                NotificationRequest request = reminder.request;
                auto scheduling = scheduler.zonedSchedule(std::move(request));
                co_await scheduling;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    gate->open();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> NotificationService::showMacTestAlert()
{
    // Refused before init(), so a test with notifications switched off does not start the plugin.
    if (!Preferences::instance().getBool(QStringLiteral("notifications_enabled"), false))
        throw NotificationStateError("Prayer notifications are not active yet.");
    co_await init();
    const WindowsAlertSound sound = WindowsPrayerNotificationService::savedSound();
    NotificationRequest request = requestFor(desktopTestAlertId, QStringLiteral("Velunor test alert"),
                                             QStringLiteral("Prayer notifications are ready."), AppClock::now(),
                                             _macPrayerDetails(sound));
    co_await plugin().show(std::move(request));
    // The alert is shown first, so a failure to show it also means no clip is played.
    if (sound == WindowsAlertSound::shortAzan)
        co_await MacAzanService::instance().play();
}

QCoro::Task<bool> NotificationService::requestMacOSPermissions()
{
    auto& scheduler = plugin();
    if (!scheduler.hasDesktopSide()) {
        CrashReporter::log(QStringLiteral("⚠️ requestMacOSPermissions: Linux plugin not available"));
        co_return false;
    }
    const std::optional<bool> result = co_await scheduler.requestPermissions(true, true, true);
    consolePrint(QStringLiteral("🔔 Linux notification permission request result: %1")
                     .arg(result ? (*result ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null")));
    // No answer from the scheduler counts as not granted.
    co_return result.value_or(false);
}

// Handles a notification that started the app by passing its response through the same path as a
// live one. It runs detached, so standard exceptions are logged here and not passed on.
QCoro::Task<> NotificationService::_handleLaunchResponse()
{
    try {
        const NotificationLaunchDetails details = co_await plugin().launchDetails();
        consolePrint(QStringLiteral("📅 Launch details: launchedByNotification=%1 action=%2 payload=%3")
                         .arg(details.launchedByNotification ? QStringLiteral("true") : QStringLiteral("false"),
                              details.response ? orNull(details.response->actionId) : QStringLiteral("null"),
                              details.response ? orNull(details.response->payload) : QStringLiteral("null")));
        if (details.launchedByNotification && details.response)
            co_await _onNotificationResponse(*details.response);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("⚠️ Launch notification check failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> NotificationService::_onNotificationResponse(NotificationResponse response)
{
    consolePrint(QStringLiteral("📅 Notification response: action=%1 payload=%2")
                     .arg(orNull(response.actionId), orNull(response.payload)));
    // A click without a button has an empty action id and does nothing here. Snoozed reminders do
    // nothing either, since their payload starts with "snoozed:".
    if (!response.payload.startsWith(QLatin1String("followup:")) || response.actionId.isEmpty())
        co_return;
    const QStringList parts = response.payload.split(QLatin1Char(':'));
    if (parts.size() != 3)
        co_return;
    const QDate date = QDate::fromString(parts[2], QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        co_return;
    const QString prayer = parts[1];

    try {
        // The order matters: the prayer is marked first, so if marking fails the exception skips
        // the cancelling and the alerts stay. The widget is synced last, after both have
        // succeeded.
        if (response.actionId == prayedAction) {
            const auto& hooks = state().hooks;
            if (hooks.markPrayerCompleted) {
                co_await hooks.markPrayerCompleted(prayer);
            } else {
                auto marking = sl.get<StreakRepository>()->markPrayerCompleted(prayer);
                co_await marking;
            }
            co_await cancelPrayerNotifications(prayer, date);
            if (hooks.syncToWidget)
                co_await hooks.syncToWidget();
        } else if (response.actionId == snoozeAction) {
            co_await _snoozeFollowUp(prayer, date);
        }
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("⚠️ Follow-up action \"%1\" failed: %2")
                         .arg(response.actionId, QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> NotificationService::_scheduleSingleNotification(int id, QString title, QString body,
                                                               QDateTime scheduledDate, QString channelId,
                                                               QString payload, QList<NotificationAction>,
                                                               QString iosCategoryId)
{
    NotificationRequest request = requestFor(id, title, body, scheduledDate, NotificationDetails{true, true});
    // The channel id only selects the sound: an azan channel gets the custom file if "custom" is
    // chosen and a file name is stored, and otherwise azan.aiff. Other channels, such as the one
    // snoozes use, set no sound name.
    if (channelId.startsWith(QLatin1String("channel_azan_v"))) {
        const auto& prefs = Preferences::instance();
        const auto custom = prefs.getString(QStringLiteral("azan_custom_filename"));
        request.soundName = prefs.getString(QStringLiteral("azan_voice"), QStringLiteral("default")) == QLatin1String("custom")
                                && custom
                            ? *custom
                            : QStringLiteral("azan.aiff");
    }
    request.categoryId = iosCategoryId;
    request.payload = payload;
    co_await plugin().zonedSchedule(std::move(request));
}

// Packs year, month, day and a prayer slot into one number: Fajr on 2026-01-31 gives 2026000000 +
// 10000 + 3100 + 10 = 2026013110. Slots are ten apart, so offsets 1 to 9 stay within one prayer.
// Unknown names share slot 90, and the result fits a 32-bit int through the year 2147.
int NotificationService::_getPrayerBaseId(const QString& prayer, QDate date)
{
    static const QHash<QString, int> prayerSlots{{QStringLiteral("fajr"), 10}, {QStringLiteral("dhuhr"), 20},
                                           {QStringLiteral("asr"), 30},  {QStringLiteral("maghrib"), 40},
                                           {QStringLiteral("isha"), 50}};
    return date.year() * 1000000 + date.month() * 10000 + date.day() * 100 + prayerSlots.value(prayer.toLower(), 90);
}

// Works on the date-based ids only. Reminders of the desktop plan have positional ids and are
// withdrawn by desktopPrayerMarkChanged.
QCoro::Task<> NotificationService::cancelPrayerNotifications(QString prayer, QDate date)
{
    consolePrint(QStringLiteral("🔕 Cancelling alerts for completed prayer: %1").arg(prayer));
    auto& scheduler = plugin();
    const int base = _getPrayerBaseId(prayer, date);
    for (int offset = 1; offset <= 3; ++offset)
        co_await scheduler.cancel(base + offset);

    static const QHash<QString, QString> nextPrayer{{QStringLiteral("fajr"), QStringLiteral("dhuhr")},
                                                    {QStringLiteral("dhuhr"), QStringLiteral("asr")},
                                                    {QStringLiteral("asr"), QStringLiteral("maghrib")},
                                                    {QStringLiteral("maghrib"), QStringLiteral("isha")},
                                                    {QStringLiteral("isha"), QStringLiteral("fajr")}};
    const QString lower = prayer.toLower();
    if (nextPrayer.contains(lower)) {
        const QString next = nextPrayer.value(lower);
        // The prayer after Isha belongs to the next day: for Isha on 2026-01-31 the base is that
        // of Fajr on 2026-02-01, 2026020110, and ids 2026020112 and 2026020113 are cancelled. The
        // next prayer's offset 1 is left pending.
        const QDate nextDate = lower == QLatin1String("isha") ? date.addDays(1) : date;
        consolePrint(QStringLiteral("🔕 Smart Cancel: Removing Qada warnings attached to %1").arg(next));
        const int nextBase = _getPrayerBaseId(next, nextDate);
        co_await scheduler.cancel(nextBase + 2);
        co_await scheduler.cancel(nextBase + 3);
    }

    consolePrint(QStringLiteral("📋 --- REMAINING PENDING NOTIFICATIONS ---"));
    const auto pending = co_await scheduler.pendingNotificationRequests();
    for (const auto& p : pending)
        consolePrint(QStringLiteral("ID: %1 | Title: %2").arg(p.id).arg(p.title));
    consolePrint(QString(42, QLatin1Char('-')));
}

QCoro::Task<> NotificationService::cancelFollowUps(QString prayer)
{
    const QDateTime now = AppClock::now();
    auto& scheduler = plugin();
    QList<QDate> dates;
    // Yesterday is included because after midnight a follow-up may still carry the date of the
    // evening before.
    dates << now.date() << now.addSecs(-24 * 3600).date();
    for (const QDate date : dates) {
        const int base = _getPrayerBaseId(prayer, date);
        co_await scheduler.cancel(base + 6);
        // Offset 7 is the id _snoozeFollowUp gives its reminder.
        co_await scheduler.cancel(base + 7);
    }
    // The stored records must go as well, or _restoreSnoozes would schedule the cancelled snooze
    // again.
    _forgetSnoozes(prayer);
}

QCoro::Task<> NotificationService::requestExactAlarms()
{
    // Desktop notifications need no exact-alarm permission.
    co_return;
}

// Schedules one more reminder ten minutes from now, provided the prayer's time has not ended by
// then, and stores it so that _restoreSnoozes can schedule it again.
QCoro::Task<> NotificationService::_snoozeFollowUp(QString prayer, QDate date)
{
    const QDateTime now = AppClock::now();
    // Each await is a plain statement over a named task: GCC 12 corrupts the
    // frame when an await sits inside ?:, a range-for head or an argument list.
    auto windowEndTask = snoozeWindowEnd(prayer);
    std::optional<QDateTime> deadline = co_await windowEndTask;
    // For Isha the Islamic midnight replaces the window's end. If no midnight can be computed, the
    // window's end still applies.
    if (prayer == QLatin1String("Isha")) {
        auto midnightTask = snoozeIslamicMidnight(now);
        const std::optional<QDateTime> midnight = co_await midnightTask;
        if (midnight)
            deadline = midnight;
    }
    const QDateTime remindAt = now.addSecs(10 * 60);
    if (!deadline) {
        consolePrint(QStringLiteral("📅 Snooze for %1 skipped: no window found").arg(prayer));
        co_return;
    }
    // The comparison is strict: with a deadline of 18:00, a snooze at 17:49 is set for 17:59,
    // while one at 17:50 would fall on the deadline and is skipped.
    if (!(remindAt < *deadline)) {
        consolePrint(QStringLiteral("📅 Snooze for %1 skipped: window ends before the reminder").arg(prayer));
        co_return;
    }
    const QString shown = PrayerUtils::getPrayerDisplayName(prayer, date);
    const QString title = QStringLiteral("Have you prayed %1?").arg(shown);
    const QString body = snoozeBody(shown, *deadline);
    const int id = _getPrayerBaseId(prayer, date) + 7;
    // This prefix differs from "followup:", so the response handler ignores the reminder.
    const QString payload = QStringLiteral("snoozed:") + prayer;
    const QList<NotificationAction> noActions;
    const QString noCategory;
    auto scheduleTask = _scheduleSingleNotification(id, title, body, remindAt, alertChannel, payload, noActions,
                                                    noCategory);
    co_await scheduleTask;

    // Stored only after scheduling succeeded, so a failure leaves no record. No await lies between
    // reading and writing, so another snooze cannot slip in and be overwritten.
    auto& prefs = Preferences::instance();
    QJsonObject snoozes = _readSnoozes(prefs);
    // One record per prayer and day: snoozing again replaces the earlier time.
    snoozes.insert(prayer + QLatin1Char(':') + AppFormatters::date(date),
                   QJsonObject{{QStringLiteral("prayer"), prayer},
                               {QStringLiteral("date"), AppFormatters::date(date)},
                               {QStringLiteral("at"), formatLocalMillis(remindAt)},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("body"), body}});
    _writeSnoozes(prefs, snoozes);
    consolePrint(QStringLiteral("📅 Snooze for %1 set for %2").arg(prayer, formatLocalMillis(remindAt)));
}

QJsonObject NotificationService::_readSnoozes(const Preferences& preferences)
{
    const auto text = preferences.getString(snoozesKey);
    if (!text)
        return {};
    // Text that is not valid JSON, or not an object, reads as no snoozes at all, and the next
    // write replaces it.
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

void NotificationService::_writeSnoozes(Preferences& preferences, const QJsonObject& snoozes)
{
    // No records means no key, the same state as before the first snooze.
    if (snoozes.isEmpty())
        preferences.remove(snoozesKey);
    else
        preferences.setString(snoozesKey, QString::fromUtf8(QJsonDocument(snoozes).toJson(QJsonDocument::Compact)));
}

void NotificationService::_forgetSnoozes(const QString& prayer)
{
    auto& prefs = Preferences::instance();
    QJsonObject snoozes = _readSnoozes(prefs);
    // keys() returns a separate list, so entries can be removed during the loop. The match is on
    // the stored prayer name, exact in case, and covers all dates.
    for (const QString& key : snoozes.keys()) {
        if (snoozes.value(key).toObject().value(QStringLiteral("prayer")).toString() == prayer)
            snoozes.remove(key);
    }
    _writeSnoozes(prefs, snoozes);
}

void NotificationService::_clearSnoozes() { Preferences::instance().remove(snoozesKey); }

// Schedules the stored snoozes that are still to come under their original ids and drops the rest
// from the store.
QCoro::Task<> NotificationService::_restoreSnoozes(QDateTime now)
{
    auto& prefs = Preferences::instance();
    const QJsonObject snoozes = _readSnoozes(prefs);
    if (snoozes.isEmpty())
        co_return;
    QJsonObject kept;
    for (auto it = snoozes.begin(); it != snoozes.end(); ++it) {
        // Throwing here leaves the stored text as it was, because writing happens only after the
        // loop. Snoozes handled earlier in the loop are already scheduled by then.
        if (!it.value().isObject())
            throw std::runtime_error("a snoozed reminder is not an object");
        const QJsonObject record = it.value().toObject();
        const auto at = parseIsoDateTime(record.value(QStringLiteral("at")).toString());
        const QDate date = QDate::fromString(record.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd"));
        // A record whose time or date cannot be read, or whose time is not after now, is left out
        // of kept and so forgotten.
        if (!at || !date.isValid() || !(at->time > now))
            continue;
        // Checked after the time, so an expired record without texts is dropped quietly and does
        // not stop the restore.
        requireSnoozeTexts(record);
        const QString prayer = record.value(QStringLiteral("prayer")).toString();
        const int id = _getPrayerBaseId(prayer, date) + 7;
        const QString title = record.value(QStringLiteral("title")).toString();
        const QString body = record.value(QStringLiteral("body")).toString();
        const QString payload = QStringLiteral("snoozed:") + prayer;
        const QList<NotificationAction> noActions;
        const QString noCategory;
        auto scheduleTask = _scheduleSingleNotification(id, title, body, at->time, alertChannel, payload, noActions,
                                                        noCategory);
        co_await scheduleTask;
        // Kept only once it is scheduled, with its record and key unchanged, so the same snooze
        // can be restored again on a later call.
        kept.insert(it.key(), record);
    }
    _writeSnoozes(prefs, kept);
}

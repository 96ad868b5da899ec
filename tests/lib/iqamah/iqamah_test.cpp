/*
 * Checks iqamah handling from the stored map up to the settings page: a map becomes an
 * IqamahConfig, the repository turns an adhan time into an iqamah time or a run of alerts, and the
 * view model edits a copy until it is saved. IqamahWorld puts a real box store in a temporary
 * directory and replaces the alert callbacks and analytics with recorders, so tests seed the box,
 * call the repository and read the lists. DesktopIqamahAlerts instead sends the desktop callbacks
 * through NotificationService into a recording plugin. Both fixtures set process-wide state, which
 * their destructors must put back.
 */
#include "app/service_locator.h"
#include "app/startup.h"
#include "data/repositories/iqamah_repository.h"
#include "data/services/analytics_service.h"
#include "data/services/app_log.h"
#include "data/services/notification_service.h"
#include "platform/box_store/box_store.h"
#include "platform/notifications/recording_local_notifications.h"
#include "ui/features/iqamah/view_models/iqamah_settings_view_model.h"

#include "lib/notifications/notify_test_support.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// A zone with summer time, which the clock-change test depends on.
const QTimeZone kLondon("Europe/London");

// The arguments are wall-clock time, so the UTC offset follows the date: 05:00 on 10 June is 04:00
// UTC, while 05:00 in January is 05:00 UTC.
QDateTime londonAt(QDate day, int h, int m) { return QDateTime(day, QTime(h, m), kLondon); }

// One scheduled iqamah alert as the repository asked for it.
struct AskedAlert {
    QDateTime at;
    // The label is the wording for the user and the prayer is the key. They differ on Fridays,
    // when Dhuhr carries the label Jummah.
    QString label;
    QString prayer;
    bool operator==(const AskedAlert&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AskedAlert. Without it a failed ElementsAre would print raw bytes.
void PrintTo(const AskedAlert& a, std::ostream* os)
{
    *os << a.label.toStdString() << "/" << a.prayer.toStdString() << " at "
        << a.at.toString(Qt::ISODate).toStdString();
}

class RecordingAnalytics final : public AnalyticsBackend {
public:
    // The parameters are taken by value because a coroutine copies those into its frame, where
    // they outlive the caller's temporaries.
    QCoro::Task<> logEvent(QString name, AnalyticsParameters parameters) override
    {
        events.append({name, parameters});
        co_return;
    }
    QList<std::pair<QString, AnalyticsParameters>> events;
};

// A store whose box `iqamah_data` is open, as start-up leaves it, and doubles for the alerts.
class IqamahWorld : public testing::Test {
protected:
    IqamahWorld()
    {
        // The members are already built when this body runs, so the store exists. It must be
        // installed before a repository is used, because IqamahLocalStorage is created without
        // being handed a store.
        BoxStore::setInstanceForTesting(&store);
        store.openBox(QStringLiteral("iqamah_data"));
        AnalyticsService::setBackend(analytics);
    }
    ~IqamahWorld() override
    {
        // The destructor body runs before the members are destroyed, so the global pointer is
        // cleared while the store is still alive and never dangles.
        AnalyticsService::setBackend(nullptr);
        BoxStore::setInstanceForTesting(nullptr);
    }

    // Writes straight into the box, past saveConfig, so a test can plant malformed entries and no
    // event or withdrawal is recorded.
    void storeRaw(const QVariantMap& map) { store.box(QStringLiteral("iqamah_data")).put(QStringLiteral("config"), map); }

    // Each call builds a new repository over the same box and the same recording lists, so a
    // second one shows what was really stored. The callbacks capture the fixture and must not be
    // run after it is gone.
    std::shared_ptr<IqamahRepository> repository()
    {
        IqamahNotifications notifications;
        notifications.schedule = [this](QDateTime at, QString label, QString prayer) -> QCoro::Task<> {
            // The throw happens inside a coroutine, so it reaches whoever awaits the task. It
            // comes before the append, so a refused alert is not listed in asked.
            if (failScheduleOf == prayer)
                throw NotificationError("the scheduler refused");
            asked.append({at, label, prayer});
            co_return;
        };
        notifications.cancel = [this](QStringList prayers) -> QCoro::Task<> {
            cancelled.append(prayers);
            co_return;
        };
        return std::make_shared<IqamahRepository>(std::make_shared<IqamahLocalStorage>(), notifications);
    }

    // Declared before the store, so it is destroyed after it and the database file is closed
    // before its directory goes.
    TempDir dir;
    BoxStore store{dir.file(QStringLiteral("boxes.sqlite"))};
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    QList<AskedAlert> asked;
    // One entry per cancel call, so the tests can tell a single call for five prayers from five
    // calls.
    QList<QStringList> cancelled;
    QString failScheduleOf;
};

// Starts with both switches on, since alerts need both. Entries in extra are inserted last and
// replace a default that has the same key.
QVariantMap enabledWith(const QVariantMap& extra = {})
{
    QVariantMap map{{"enabled", true}, {"notificationEnabled", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

TEST(IqamahConfigMap, StoredMapsBecomeValuesWithTheirDefaults)
{
    struct MapCase {
        const char* name;
        QVariantMap stored;
        QMap<QString, int> offsets;
        QMap<QString, bool> switches;
        bool enabled;
        bool liveActivity;
    };
    const QMap<QString, bool> allOn{{"Fajr", true}, {"Dhuhr", true}, {"Asr", true}, {"Maghrib", true}, {"Isha", true}};
    // In the last case 0 and 200 survive although the settings page moves edits into 1 to 120, so
    // reading does not clamp. 12.9 is cut to 12 rather than rounded to 13, and Jummah and Sunrise
    // vanish because the maps hold just the five daily prayers.
    const std::vector<MapCase> cases = {
        {"empty map", {}, IqamahConfig::defaultOffsets(), allOn, false, true},
        {"only Fajr 25", {{"offsets", QVariantMap{{"Fajr", 25}}}},
            {{"Fajr", 25}, {"Dhuhr", 10}, {"Asr", 10}, {"Maghrib", 5}, {"Isha", 15}}, allOn, false, true},
        {"out of bounds kept, fraction cut, strangers dropped",
            {{"offsets", QVariantMap{{"Fajr", 0}, {"Isha", 200}, {"Asr", 12.9}, {"Jummah", 30}}}, {"enabled", true},
                {"liveActivityEnabled", false}, {"prayerEnabled", QVariantMap{{"Asr", false}, {"Sunrise", true}}}},
            {{"Fajr", 0}, {"Dhuhr", 10}, {"Asr", 12}, {"Maghrib", 5}, {"Isha", 200}},
            {{"Fajr", true}, {"Dhuhr", true}, {"Asr", false}, {"Maghrib", true}, {"Isha", true}}, true, false},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IqamahConfig config = IqamahConfig::fromMap(c.stored);
        EXPECT_EQ(config.offsets, c.offsets);
        EXPECT_EQ(config.prayerEnabled, c.switches);
        EXPECT_EQ(config.enabled, c.enabled);
        // None of the cases stores this switch, so its default of off is what gets checked here.
        EXPECT_FALSE(config.notificationEnabled);
        EXPECT_EQ(config.liveActivityEnabled, c.liveActivity);
        EXPECT_EQ(IqamahConfig::fromMap(config.toMap()), config) << "a stored value reads back the same";
    }
}

TEST(IqamahConfigMap, WrongTypesAreErrorsAndCopiesShareNothing)
{
    // QVariant could convert "20" to a number and 1 to a bool, but reading is strict and rejects
    // both. Errors inside the nested maps count as much as those at the top level.
    for (const QVariantMap& bad : {QVariantMap{{"offsets", 5}}, QVariantMap{{"enabled", "yes"}},
             QVariantMap{{"offsets", QVariantMap{{"Fajr", "20"}}}}, QVariantMap{{"prayerEnabled", QVariantMap{{"Asr", 1}}}}})
        EXPECT_THROW(IqamahConfig::fromMap(bad), IqamahConfigError);

    const IqamahConfig original = IqamahConfig::defaults();
    IqamahConfig copy = original.copyWith(true);
    // QMap shares its data between copies until one is written to. This write must detach the copy
    // and leave the original at 20.
    copy.offsets["Fajr"] = 99;
    EXPECT_EQ(original.offsets.value("Fajr"), 20);
    EXPECT_TRUE(copy.enabled);
    EXPECT_FALSE(original.enabled);
}

TEST_F(IqamahWorld, IqamahTimesFollowTheAdhanOnlyWhileSwitchedOn)
{
    const QDate day(2026, 6, 10);
    auto repo = repository();
    EXPECT_EQ(repo->getConfig(), IqamahConfig::defaults());
    EXPECT_EQ(repo->getIqamahTime("Fajr", londonAt(day, 5, 0)), std::nullopt) << "nothing stored: iqamah is off";

    // The same repository is used after the box changes, so it has to read the stored entry again
    // and not keep the earlier defaults.
    storeRaw(enabledWith({{"prayerEnabled", QVariantMap{{"Asr", false}}}}));
    struct TimeCase {
        const char* prayer;
        QDateTime adhan;
        std::optional<QDateTime> iqamah;
    };
    // With default offsets, Fajr at 05:00 plus 20 gives 05:20 and Maghrib at 18:31 plus 5 gives
    // 18:36. Asr is switched off, and Sunrise and Jummah are not among the configured prayers, so
    // they give no time.
    const TimeCase cases[] = {
        {"Fajr", londonAt(day, 5, 0), londonAt(day, 5, 20)},
        {"Maghrib", londonAt(day, 18, 31), londonAt(day, 18, 36)},
        {"Asr", londonAt(day, 16, 0), std::nullopt},
        {"Sunrise", londonAt(day, 4, 45), std::nullopt},
        {"Jummah", londonAt(day, 13, 0), std::nullopt},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(repo->getIqamahTime(c.prayer, c.adhan), c.iqamah) << c.prayer;
}

TEST_F(IqamahWorld, AcrossAClockChangeTheIqamahComesTheSetMinutesAfterTheAdhan)
{
    storeRaw(enabledWith({{"offsets", QVariantMap{{"Fajr", 20}, {"Isha", 45}}}}));
    auto repo = repository();
    struct DstCase {
        const char* name;
        QDateTime adhan;
        QTime localIqamah;
    };
    // The autumn adhan is built from 00:50 UTC because 01:50 occurs twice in London that night and
    // a local time alone would be ambiguous.
    const DstCase cases[] = {
        // Clocks go forward at 01:00 on 29 March 2026: 00:50 + 20 minutes reads 02:10.
        {"spring forward", londonAt(QDate(2026, 3, 29), 0, 50), QTime(2, 10)},
        // Back at 02:00 BST on 25 October: 01:50 BST + 20 minutes is 01:10 GMT.
        {"fall back", QDateTime(QDate(2026, 10, 25), QTime(0, 50), QTimeZone::utc()).toTimeZone(kLondon), QTime(1, 10)},
        {"plain day", londonAt(QDate(2026, 3, 28), 0, 50), QTime(1, 10)},
    };
    for (const DstCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> iqamah = repo->getIqamahTime("Fajr", c.adhan);
        ASSERT_TRUE(iqamah);
        // secsTo measures elapsed time, so this stays at 1200 seconds even when the wall clock
        // jumps by an hour. The next check covers what the clock on the wall reads.
        EXPECT_EQ(c.adhan.secsTo(*iqamah), 20 * 60);
        EXPECT_EQ(iqamah->toTimeZone(kLondon).time(), c.localIqamah);
    }

    // A whole day whose Isha falls after the change still gets its own offset.
    const QDate spring(2026, 3, 29);
    // Fajr crosses the jump and lands on 02:10. Isha at 20:15 plus its stored 45 minutes gives
    // 21:00, with no extra hour from the change that morning.
    run(repo->scheduleIqamahNotifications({{"Fajr", londonAt(spring, 0, 50)}, {"Isha", londonAt(spring, 20, 15)}}));
    EXPECT_THAT(asked, ElementsAre(AskedAlert{londonAt(spring, 2, 10), "Fajr", "Fajr"},
                                   AskedAlert{londonAt(spring, 21, 0), "Isha", "Isha"}));
}

TEST_F(IqamahWorld, AlertsGoOutInListOrderWithJummahOnFridays)
{
    const QDate friday(2026, 6, 12);
    const QDate thursday(2026, 6, 11);
    storeRaw(enabledWith({{"prayerEnabled", QVariantMap{{"Asr", false}}}}));
    auto repo = repository();
    // The list is deliberately out of time order, with a Thursday after a Friday, to show that the
    // alerts are not sorted. Asr is switched off and Sunrise has no iqamah, so five entries yield
    // three alerts.
    run(repo->scheduleIqamahNotifications({{"Dhuhr", londonAt(friday, 13, 10)}, {"Asr", londonAt(friday, 17, 0)},
        {"Sunrise", londonAt(friday, 4, 43)}, {"Dhuhr", londonAt(thursday, 13, 10)}, {"Isha", londonAt(friday, 22, 30)}}));
    EXPECT_THAT(asked, ElementsAre(AskedAlert{londonAt(friday, 13, 20), "Jummah", "Dhuhr"},
                                   AskedAlert{londonAt(thursday, 13, 20), "Dhuhr", "Dhuhr"},
                                   AskedAlert{londonAt(friday, 22, 45), "Isha", "Isha"}));
}

TEST_F(IqamahWorld, NothingIsScheduledUnlessBothSwitchesAreOnAndAFailureStopsTheRun)
{
    const QDate day(2026, 6, 10);
    const QList<IqamahPrayer> prayers{{"Fajr", londonAt(day, 3, 0)}, {"Dhuhr", londonAt(day, 13, 10)},
        {"Isha", londonAt(day, 22, 30)}};
    // Each switch is turned off in turn with the other left on, so neither alone is enough to
    // schedule.
    storeRaw({{"enabled", false}, {"notificationEnabled", true}});
    auto repo = repository();
    run(repo->scheduleIqamahNotifications(prayers));
    storeRaw({{"enabled", true}, {"notificationEnabled", false}});
    run(repo->scheduleIqamahNotifications(prayers));
    EXPECT_TRUE(asked.isEmpty());

    storeRaw(enabledWith());
    failScheduleOf = "Dhuhr";
    // Fajr at 03:00 plus 20 was already asked for and stays asked. Dhuhr throws, and Isha after it
    // is never reached, so a failed run can leave part of the day scheduled.
    EXPECT_THROW(run(repo->scheduleIqamahNotifications(prayers)), NotificationError);
    EXPECT_THAT(asked, ElementsAre(AskedAlert{londonAt(day, 3, 20), "Fajr", "Fajr"}));
}

TEST_F(IqamahWorld, SavingStoresTheMapWithdrawsAlertsNoLongerWantedAndCountsTheEvent)
{
    auto repo = repository();
    // An empty argument to copyWith keeps the current value, which lets the later calls change one
    // setting at a time.
    const IqamahConfig on = IqamahConfig::defaults().copyWith(true, {}, true);
    run(repo->saveConfig(on));
    EXPECT_EQ(store.box("iqamah_data").get("config").toMap(), on.toMap());
    EXPECT_TRUE(cancelled.isEmpty()) << "every prayer still wants its alert";

    QMap<QString, bool> switches = on.prayerEnabled;
    switches["Asr"] = false;
    run(repo->saveConfig(on.copyWith({}, {}, {}, {}, switches)));
    // This builds on the first config, where Asr is still on. Switching iqamah off as a whole
    // withdraws all five prayers in one call, while the save before it withdrew Asr alone.
    run(repo->saveConfig(on.copyWith(false)));
    EXPECT_THAT(cancelled, ElementsAre(QStringList{"Asr"}, QStringList{"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"}));
    ASSERT_EQ(analytics->events.size(), 3);
    EXPECT_EQ(analytics->events[2].first, "iqamah_configured");
    // The switch is logged as a 64-bit integer, 0 for off. std::get throws if the parameter holds
    // another type, so the type is checked too.
    EXPECT_EQ(std::get<qint64>(analytics->events[2].second.value("enabled")), 0);
    EXPECT_FALSE(repo->getConfig().enabled);
}

TEST_F(IqamahWorld, ABrokenStoredEntryReachesTheCallerButNotTheLockScreenHook)
{
    storeRaw({{"offsets", QStringLiteral("twenty")}});
    auto repo = repository();
    EXPECT_THROW(repo->getConfig(), IqamahConfigError);
    EXPECT_THROW(repo->getIqamahTime("Fajr", QDateTime::currentDateTime()), IqamahConfigError);
    // The same broken entry that makes getConfig throw must not escape from this call, as run
    // would pass the exception on.
    EXPECT_NO_THROW(run(repo->syncLiveActivity()));
    // Here the entry is not a map at all, which has to fail like a map with a wrong field.
    store.box("iqamah_data").put("config", 7);
    EXPECT_THROW(repo->getConfig(), IqamahConfigError);
}

namespace {

// Runs the real notification service over a recording plugin, with the clock at noon on Friday 12
// June 2026.
class DesktopIqamahAlerts : public testing::Test {
protected:
    DesktopIqamahAlerts()
    {
        // The service is process-wide, so leftovers from earlier tests are cleared first. The
        // plugin has to be in place before init runs.
        NotificationService::resetForTesting();
        NotificationService::setPlugin(scheduler);
        // Swallows console log lines during the test; the destructor sets the sink back to empty.
        setConsoleSinkForTesting([](const QString&) {});
        run(NotificationService::init());
    }
    ~DesktopIqamahAlerts() override
    {
        NotificationService::resetForTesting();
        setConsoleSinkForTesting({});
    }

    ScopedPreferences prefs;
    // Members are built before the constructor body, so init already runs under this clock. Noon
    // puts an 11:00 alert in the past and a 13:20 one in the future.
    FakeClock clock{londonAt(QDate(2026, 6, 12), 12, 0), kLondon};
    std::shared_ptr<RecordingLocalNotifications> scheduler = std::make_shared<RecordingLocalNotifications>();
};

} // namespace

TEST_F(DesktopIqamahAlerts, OneAlertPerPrayerAndDayReplacedOnRescheduleAndWithdrawnByPrayer)
{
    const IqamahNotifications alerts = IqamahNotifications::desktop();
    const QDate friday(2026, 6, 12);
    run(alerts.schedule(londonAt(friday, 13, 20), "Jummah", "Dhuhr"));
    // Same day and prayer but five minutes later: the id leaves out the time of day, so this takes
    // the place of the first alert.
    run(alerts.schedule(londonAt(friday, 13, 25), "Jummah", "Dhuhr"));
    run(alerts.schedule(londonAt(friday, 22, 45), "Isha", "Isha"));
    run(alerts.schedule(londonAt(friday, 11, 0), "Fajr", "Fajr")); // already past: nothing

    // The id is the date followed by two digits that depend on the prayer: 2026061225 for Dhuhr
    // and 2026061255 for Isha. Both still fit in a signed 32-bit int, whose limit is 2147483647.
    const int dhuhrId = 2026 * 1000000 + 6 * 10000 + 12 * 100 + 20 + 5;
    const int ishaId = 2026 * 1000000 + 6 * 10000 + 12 * 100 + 50 + 5;
    ASSERT_EQ(scheduler->pending.keys(), (QList<int>{dhuhrId, ishaId}));
    const NotificationRequest dhuhr = scheduler->pending.value(dhuhrId);
    EXPECT_EQ(dhuhr.title, "Jummah Iqamah");
    EXPECT_EQ(dhuhr.body, "Iqamah for Jummah is starting now. Rush to the masjid!");
    // The payload carries the prayer key, not the Friday label.
    EXPECT_EQ(dhuhr.payload, "iqamah_Dhuhr");
    EXPECT_EQ(dhuhr.when, londonAt(friday, 13, 25));

    run(alerts.cancel({"Dhuhr", "Asr"}));
    EXPECT_EQ(scheduler->pending.keys(), (QList<int>{ishaId}));
    // Asr had nothing pending and causes no cancel call. The single entry also shows that
    // rescheduling replaced the alert without cancelling it first.
    EXPECT_EQ(scheduler->calls.filter("cancel"), QStringList{QStringLiteral("cancel %1").arg(dhuhrId)});
}

TEST(IqamahStartup, TheStandardStartUpRunsTheLockScreenHook)
{
    // Checks only that the step is filled in; the hook itself is not run.
    EXPECT_TRUE(static_cast<bool>(StartupSteps::standard().syncIqamahCountdown));
}

TEST_F(IqamahWorld, SettingsEditsStayInTheViewModelUntilSaved)
{
    storeRaw({{"enabled", true}, {"offsets", QVariantMap{{"Fajr", 0}, {"Isha", 200}}}});
    IqamahSettingsViewModel model(repository());
    EXPECT_FALSE(model.isDirty());
    int notified = 0;
    QObject::connect(&model, &ChangeNotifier::changed, [&] { ++notified; });

    struct StepCase {
        const char* prayer;
        int delta;
        int shown;
        bool minus;
        bool plus;
    };
    // Edits clamp to 1 to 120. Maghrib 5 - 10 is -5 and becomes 1, and Dhuhr 10 + 500 is 510 and
    // becomes 120. At either bound the button pointing outwards is disabled.
    const StepCase steps[] = {
        {"Fajr", +1, 1, false, true},    // 0 + 1: back inside the bounds
        {"Isha", -1, 120, true, false},  // 200 - 1: lowered to the bound
        {"Maghrib", -10, 1, false, true},
        {"Dhuhr", +500, 120, true, false},
    };
    for (const StepCase& s : steps) {
        model.adjustOffset(s.prayer, s.delta);
        EXPECT_EQ(model.offsetOf(s.prayer), s.shown) << s.prayer;
        EXPECT_EQ(model.canDecrease(s.prayer), s.minus) << s.prayer;
        EXPECT_EQ(model.canIncrease(s.prayer), s.plus) << s.prayer;
    }
    model.setPrayerEnabled("Asr", false);
    // 10 lies inside the bounds, so it is the switched-off prayer that disables both buttons.
    EXPECT_FALSE(model.canDecrease("Asr"));
    EXPECT_FALSE(model.canIncrease("Asr"));
    EXPECT_EQ(model.offsetOf("Asr"), 10) << "a prayer switched off keeps its offset";
    EXPECT_EQ(repository()->getConfig().offsets.value("Fajr"), 0) << "nothing is written before saving";

    run(model.save());
    EXPECT_FALSE(model.isDirty());
    // A new repository reads the box again, so this compares the model with what was stored.
    EXPECT_EQ(repository()->getConfig(), model.config());

    model.resetOffsetsToDefaults();
    EXPECT_TRUE(model.isDirty()) << "a reset marks the page changed even with the defaults in place";
    EXPECT_EQ(model.config().offsets, IqamahConfig::defaultOffsets());
    // The reset touches offsets only; Asr stays switched off.
    EXPECT_FALSE(model.config().prayerEnabled.value("Asr"));
    model.setEnabled(true);
    // Four offset steps, the Asr switch, the save, the reset and the main switch make eight calls
    // and eight notifications.
    EXPECT_EQ(notified, 8);
}

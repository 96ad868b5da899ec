/*
 * Tests how prayer marks travel between the phone's widget store and the app's streak, in both
 * directions. A check reads an event or differing flags from the store and applies them through
 * the mark and unmark collaborators; a push reads the streak and writes it to the preferences and
 * the bridge. The fakes change the fixture's streak, so a push after a mark shows the new state.
 * Bridge, preferences, crash log and collaborators are process-wide hooks that the fixture clears
 * again. The services catch their errors, so failures are read from the breadcrumbs.
 */
#include "data/services/crash_reporter.h"
#include "data/services/prayer_widget_sync.h"
#include "data/services/refresh_service.h"
#include "data/services/widget_update_service.h"
#include "lib/today/today_test_support.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>

#include <memory>

using ::testing::Contains;
using ::testing::HasSubstr;
using todaytest::RecordingCrash;
using todaytest::finish;

namespace {

// The widget store of a phone: keeps what is saved and answers reads from it.
class FakeWidgetStore final : public HomeWidgetBridge {
public:
    QCoro::Task<> saveWidgetData(QString key, QVariant value) override
    {
        if (failSaves)
            throw std::runtime_error("widget store is read-only");
        saved << qMakePair(key, value);
        values.insert(key, value);
        co_return;
    }
    // A key that is present but holds an invalid QVariant returns that value and not the default.
    // The rows with no prayer and no flag in IncompleteEventsAreNotEvents take this path.
    QCoro::Task<QVariant> getWidgetData(QString key, QVariant defaultValue) override
    {
        co_return values.contains(key) ? values.value(key) : defaultValue;
    }
    QCoro::Task<> updateWidget(QString) override { co_return; }

    QMap<QString, QVariant> values;
    // Saves in call order, repeats included. values is sorted by key and keeps the last value, so
    // it cannot show the order of a push.
    QList<QPair<QString, QVariant>> saved;
    bool failSaves = false;
};

class WidgetSync : public ::testing::Test {
protected:
    // No widget store is installed here, so a test that does not call installStore() runs against
    // the platform's default bridge. The streak begins with Fajr prayed and the other four open.
    WidgetSync()
        : prefs(std::make_unique<Preferences>(dir.file(QStringLiteral("prefs.sqlite")))),
          clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0), todaytest::london), todaytest::london)
    {
        Preferences::setInstanceForTesting(prefs.get());
        CrashReporter::setBackend(crash);
        PrayerSyncMonitorService::resetForTesting();
        streak.currentStreak = 4;
        streak.longestStreak = 9;
        streak.lastPrayerDate = QDateTime(QDate(2026, 3, 5), QTime(5, 10), todaytest::london);
        streak.todayPrayers = {{"Fajr", true}, {"Dhuhr", false}, {"Asr", false}, {"Maghrib", false}, {"Isha", false}};
        streak.json = QStringLiteral(R"({"currentStreak":4})");
        PrayerWidgetSyncService::setCollaboratorsForTesting(fakes());
    }
    // The hooks are cleared while the members still exist: prefs is registered by raw pointer, and
    // the collaborators capture this, so either would dangle after the fixture is gone.
    ~WidgetSync() override
    {
        PrayerWidgetSyncService::setCollaboratorsForTesting({});
        PrayerSyncMonitorService::resetForTesting();
        HomeWidgetBridge::setInstanceForTesting(nullptr);
        CrashReporter::setBackend(nullptr);
        Preferences::setInstanceForTesting(nullptr);
    }

    // The lambdas read the fixture's fields when they are called, so a test can change windowOpen,
    // strict or markRefusal between calls without installing the fakes again.
    PrayerWidgetSyncService::Collaborators fakes()
    {
        PrayerWidgetSyncService::Collaborators c;
        c.getPrayerStreak = [this]() -> QCoro::Task<WidgetStreakRecord> {
            WidgetStreakRecord copy = streak; // co_return of a member would move it away
            co_return copy;
        };
        c.markPrayerCompleted = [this](QString prayer) -> QCoro::Task<> {
            // A refusal throws before anything is noted, so a refused prayer appears neither in
            // marked nor in the streak.
            if (markRefusal)
                throw std::runtime_error(markRefusal->toStdString());
            marked << prayer;
            setMark(prayer, true);
            co_return;
        };
        c.unmarkPrayerCompleted = [this](QString prayer) -> QCoro::Task<> {
            unmarked << prayer;
            setMark(prayer, false);
            co_return;
        };
        c.canMarkPrayer = [this](QString, QDateTime) -> QCoro::Task<PrayerWindowValidation> {
            PrayerWindowValidation validation;
            validation.isAllowed = windowOpen;
            validation.message = QStringLiteral("The Fajr window has ended");
            co_return validation;
        };
        c.isStrictMode = [this]() -> QCoro::Task<bool> { co_return strict; };
        return c;
    }
    // Changes the streak that the next getPrayerStreak call copies. A name that is not in
    // todayPrayers changes nothing.
    void setMark(const QString& prayer, bool done)
    {
        for (auto& entry : streak.todayPrayers) {
            if (entry.first == prayer)
                entry.second = done;
        }
    }
    // The test keeps a share of the store, so it can plant values before a call and read them
    // after it.
    std::shared_ptr<FakeWidgetStore> installStore()
    {
        auto store = std::make_shared<FakeWidgetStore>();
        HomeWidgetBridge::setInstanceForTesting(store);
        return store;
    }
    // Compares only the start of a line, because a caught error's own text follows the prefix and
    // differs by platform.
    bool logged(const QString& prefix) const
    {
        for (const QString& line : crash->breadcrumbs) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }

    // Declared before prefs, so the directory exists when the database is opened and outlasts it
    // when the members are destroyed in reverse order.
    TempDir dir;
    std::unique_ptr<Preferences> prefs;
    FakeClock clock;
    std::shared_ptr<RecordingCrash> crash = std::make_shared<RecordingCrash>();
    WidgetStreakRecord streak;
    QStringList marked;
    QStringList unmarked;
    // When set, marking throws this text; unmarking is not affected.
    std::optional<QString> markRefusal;
    bool windowOpen = true;
    bool strict = false;
};

TEST_F(WidgetSync, WithoutANativeWidgetStoreEveryCallIsCaught)
{
    // The default bridge of this platform fails every call.
    finish(PrayerSyncMonitorService::checkPendingSync());
    EXPECT_TRUE(logged("❌ Error checking for prayer sync: "));
    // One check leaves both lines: reading the event and reading the flags are caught separately,
    // so one failure does not hide the other.
    EXPECT_TRUE(logged("❌ Error syncing from native widget data: "));
    EXPECT_TRUE(marked.isEmpty());

    // Pushing writes the preferences first and then fails on the bridge.
    finish(PrayerWidgetSyncService::syncToWidget());
    const QJsonObject data =
        QJsonDocument::fromJson(prefs->getString("prayer_widget_data", {}).toUtf8()).object();
    EXPECT_EQ(data.keys().size(), 8);
    EXPECT_EQ(data.value("prayer_Fajr").toBool(), true);
    EXPECT_EQ(data.value("current_streak").toInt(), 4);
    EXPECT_EQ(data.value("streak_data").toString(), streak.json);
    EXPECT_FALSE(prefs->containsKey("prayer_Fajr")) << "the mirrors come after the first bridge call";
    EXPECT_THAT(crash->breadcrumbs.last().toStdString(), HasSubstr("❌ Error syncing prayer completion to widget: "));

    // A widget mark still reaches the streak; only the push back fails, quietly.
    crash->breadcrumbs.clear();
    finish(PrayerWidgetSyncService::syncPrayerCompletionFromWidget("Asr", true));
    EXPECT_EQ(marked, QStringList{"Asr"});
    EXPECT_TRUE(logged("❌ Error syncing prayer completion to widget: "));
    // The push catches its failure itself, so the error does not reach the handler around the
    // incoming mark.
    EXPECT_FALSE(logged("❌ Error syncing prayer completion from widget: "));
}

TEST_F(WidgetSync, PushWritesStreakAndMarksToPreferencesAndWidgets)
{
    const auto store = installStore();
    finish(PrayerWidgetSyncService::syncToWidget());
    QStringList keys;
    for (const auto& [key, value] : store->saved)
        keys << key;
    // The comparison is ordered: totals first, then the marks from Fajr to Isha. Bridge keys are
    // lower case, as in prayer_fajr_completed, where the preferences use prayer_Fajr.
    EXPECT_EQ(keys, (QStringList{"current_streak", "longest_streak", "streak_data", "prayer_streak",
                                 "prayer_fajr_completed", "prayer_dhuhr_completed", "prayer_asr_completed",
                                 "prayer_maghrib_completed", "prayer_isha_completed"}));
    // prayer_streak repeats the current streak, 4, and not the longest, 9.
    EXPECT_EQ(store->values.value("prayer_streak"), QVariant(4));
    EXPECT_EQ(store->values.value("prayer_fajr_completed"), QVariant(true));
    EXPECT_EQ(prefs->getBool("prayer_Fajr"), true);
    EXPECT_EQ(prefs->getBool("prayer_Dhuhr"), false);
    EXPECT_EQ(crash->breadcrumbs.last(), "✅ Prayer completion synced to widget");
}

TEST_F(WidgetSync, APendingEventIsAppliedOnceAndItsKeysReset)
{
    const auto store = installStore();
    // Applying an event blanks these keys, so the same event has to be planted again for the
    // second check.
    const auto pend = [&] {
        store->values.insert("last_prayer_sync", QStringLiteral("Asr"));
        store->values.insert("last_prayer_completed", true);
        store->values.insert("last_sync_timestamp", QStringLiteral("1772700000000"));
    };
    pend();
    int refreshes = 0;
    // The lambda refers to a local counter while the stream belongs to a process-wide service, so
    // the connection must be gone before the test returns.
    QObject::connect(RefreshService::instance().getRefreshStream("home"), &RefreshStream::refreshRequested,
                     [&] { ++refreshes; });
    finish(PrayerSyncMonitorService::checkPendingSync());
    EXPECT_EQ(marked, QStringList{"Asr"});
    EXPECT_EQ(refreshes, 1);
    // A reset writes empty texts and false but keeps the keys. An empty prayer name or stamp does
    // not count as an event, so a later check finds nothing to apply.
    EXPECT_EQ(store->values.value("last_prayer_sync"), QVariant(QString()));
    EXPECT_EQ(store->values.value("last_prayer_completed"), QVariant(false));
    EXPECT_EQ(store->values.value("last_sync_timestamp"), QVariant(QString()));
    // The test did not plant this flag. It comes from a save made after the mark had set Asr in
    // the streak.
    EXPECT_EQ(store->values.value("prayer_asr_completed"), QVariant(true));

    // The same event seen again in this process is not applied twice.
    pend();
    finish(PrayerSyncMonitorService::checkPendingSync());
    EXPECT_EQ(marked, QStringList{"Asr"});
    // The null arguments drop every connection of this stream, not only the one made above.
    QObject::disconnect(RefreshService::instance().getRefreshStream("home"), nullptr, nullptr, nullptr);
}

TEST_F(WidgetSync, AnUnreadableTimestampIsLoggedAndLeavesTheEventPending)
{
    const auto store = installStore();
    store->values.insert("last_prayer_sync", QStringLiteral("Asr"));
    store->values.insert("last_prayer_completed", true);
    store->values.insert("last_sync_timestamp", QStringLiteral("abc"));
    finish(PrayerSyncMonitorService::checkPendingSync());
    EXPECT_TRUE(logged("❌ Error parsing timestamp: "));
    EXPECT_TRUE(marked.isEmpty());
    // Unlike an applied event, nothing is blanked here; a reset would lose the widget's mark.
    EXPECT_EQ(store->values.value("last_prayer_sync"), QVariant(QStringLiteral("Asr")));
    EXPECT_EQ(store->values.value("last_sync_timestamp"), QVariant(QStringLiteral("abc")));
}

TEST_F(WidgetSync, IncompleteEventsAreNotEvents)
{
    const auto store = installStore();
    // Each row spoils one part and keeps the other two filled, so that part alone can be the
    // reason for turning the event away.
    struct Case {
        const char* name;
        QVariant prayer;
        QVariant completed;
        QVariant stamp;
    };
    const Case cases[] = {
        {"no prayer", QVariant(), QVariant(true), QVariant(QStringLiteral("1"))},
        {"empty prayer", QVariant(QString()), QVariant(true), QVariant(QStringLiteral("1"))},
        {"no flag", QVariant(QStringLiteral("Asr")), QVariant(), QVariant(QStringLiteral("1"))},
        {"empty stamp", QVariant(QStringLiteral("Asr")), QVariant(true), QVariant(QString())},
    };
    for (const Case& c : cases) {
        store->values.clear();
        store->values.insert("last_prayer_sync", c.prayer);
        store->values.insert("last_prayer_completed", c.completed);
        store->values.insert("last_sync_timestamp", c.stamp);
        finish(PrayerSyncMonitorService::checkPendingSync());
        // marked is not cleared between rows, so a wrong mark in one row also fails the rows after
        // it.
        EXPECT_TRUE(marked.isEmpty()) << c.name;
        // An empty stamp must be turned away before it is parsed, so even the last row logs no
        // parse error.
        EXPECT_FALSE(logged("❌ Error parsing timestamp: ")) << c.name;
    }
}

TEST_F(WidgetSync, MismatchedWidgetFlagsAreAppliedAndAgreeingOnesLeftAlone)
{
    const auto store = installStore();
    // Fajr agrees (both true); Asr is prayed on the widget only.
    store->values.insert("prayer_fajr_completed", true);
    // Dhuhr, Maghrib and Isha have no flag in the store and are not prayed in the app, so they
    // must cause neither a mark nor an unmark.
    store->values.insert("prayer_asr_completed", true);
    finish(PrayerSyncMonitorService::checkPendingSync());
    EXPECT_EQ(marked, QStringList{"Asr"});
    EXPECT_TRUE(unmarked.isEmpty());
    EXPECT_THAT(crash->breadcrumbs, Contains(QStringLiteral("📱 Sync mismatch for Asr: native=true, app=false")));
    EXPECT_THAT(crash->breadcrumbs, Contains(QStringLiteral("✅ Synced prayer completion from native widget")));

    // Cleared so that the missing lines below speak for the second check alone. The first one set
    // Asr in the streak, so widget and app now agree.
    crash->breadcrumbs.clear();
    finish(PrayerSyncMonitorService::checkPendingSync());
    EXPECT_EQ(marked, QStringList{"Asr"});
    EXPECT_FALSE(logged("📱 Sync mismatch"));
    EXPECT_FALSE(logged("✅ Synced prayer completion from native widget"));
}

TEST_F(WidgetSync, RefusedAndFailedMarksPutTheMirrorBack)
{
    // With a store in place the push has a bridge to write to, so the expected logs tell of the
    // mark and not of a missing bridge.
    installStore();
    struct Case {
        const char* name;
        bool windowOpen;
        bool strict;
        std::optional<QString> refusal;
        bool completed;
        bool mirror;       // "prayer_Fajr" afterwards
        const char* log;
        bool markedInApp;
    };
    // A closed window blocks only in strict mode: with windowOpen false, strict leaves the mirror
    // false and flexible marks anyway. The engine's refusal arrives as an exception although the
    // window is open, and the mirror must still end false.
    const Case cases[] = {
        {"strict, window closed", false, true, std::nullopt, true, false, "❌ Strict mode: Cannot mark prayer Fajr. Reason: The Fajr window has ended", false},
        {"flexible, window closed", false, false, std::nullopt, true, true, "✅ Marked prayer Fajr as completed in app", true},
        {"engine refuses", true, false, QStringLiteral("Prayers cannot be marked during menstrual cycle period"), true, false, "❌ Error syncing prayer completion from widget: ", false},
        {"unmark", true, true, std::nullopt, false, false, "✅ Unmarked prayer Fajr as completed in app", false},
    };
    for (const Case& c : cases) {
        // Fajr starts in the opposite state to the request, so each row has a change to make: the
        // marking rows start from false, the unmark row from true.
        streak.todayPrayers[0].second = !c.completed;
        prefs->remove("prayer_Fajr");
        // The rows share one fixture; marks or breadcrumbs left by the row before could satisfy
        // this row's checks.
        marked.clear();
        crash->breadcrumbs.clear();
        windowOpen = c.windowOpen;
        strict = c.strict;
        markRefusal = c.refusal;
        finish(PrayerWidgetSyncService::syncPrayerCompletionFromWidget("Fajr", c.completed));
        EXPECT_EQ(prefs->getBool("prayer_Fajr"), c.mirror) << c.name;
        EXPECT_TRUE(logged(c.log)) << c.name;
        EXPECT_EQ(marked.contains("Fajr"), c.markedInApp) << c.name;
    }
}

} // namespace

// PermissionRepository: every answer a plain yes or no, failures as breadcrumb
// lines, and the desktop facility's answers for what this platform lacks.
#include "data/repositories/permission_repository.h"
#include "data/services/crash_reporter.h"
#include "engine/method_exceptions.h"
#include "platform/backend/await_task.h"
#include "support/fake_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace {

using testing::ElementsAre;
using testing::StartsWith;
using Permission = PermissionHandler::Permission;
using Status = PermissionHandler::Status;
using Location = LocationPermissions::Permission;

// Keeps logged messages in arrival order, so a test can compare the whole breadcrumb trail,
// repeats included. recordError finishes at once and stores nothing: an error reported through it
// leaves no entry in lines.
class RecordingCrashBackend final : public CrashBackend {
public:
    void log(const QString& message) override { lines.push_back(message.toStdString()); }
    QCoro::Task<> recordError(QString, QString, QString, bool) override { co_return; }
    std::vector<std::string> lines;
};

// A facility scripted per permission; a permission without an answer fails like a missing platform side.
class ScriptedHandler final : public PermissionHandler {
public:
    // Looks the permission up in statuses. A throw inside the coroutine is held by the task and
    // comes out where the caller awaits it, as a failing platform call would.
    QCoro::Task<Status> status(Permission permission) override
    {
        // Counted before the lookup, so a check that ends in an exception is counted too.
        ++statusCalls[permission];
        const auto found = statuses.find(permission);
        if (found == statuses.end())
            throw MissingPluginException(QStringLiteral("no handler"));
        co_return found->second;
    }
    // Records the request, then takes its outcome from afterRequest, not from statuses.
    QCoro::Task<Status> request(Permission permission) override
    {
        requests.push_back(permission);
        const auto found = afterRequest.find(permission);
        if (found == afterRequest.end())
            throw MissingPluginException(QStringLiteral("no handler"));
        // Stores the user's answer as the new status, so that a later status() agrees with it.
        // BatteryAndAutostartRequests needs this: its last autostart call sees the grant made by
        // the battery request.
        statuses[permission] = found->second;
        co_return found->second;
    }
    // Counts the attempt before it can fail, so settingsOpened covers failed openings as well.
    // With settingsFail unset the answer is true.
    QCoro::Task<bool> openAppSettings() override
    {
        ++settingsOpened;
        if (settingsFail)
            throw MissingPluginException(QStringLiteral("no settings"));
        co_return true;
    }
    // Flattens action and data into one string with a single space between, which lets a test
    // match an intent as plain text.
    QCoro::Task<> openSettingsIntent(QString action, QString data) override
    {
        intents.push_back((action + " " + data).toStdString());
        co_return;
    }

    // What status() answers. A permission missing from the map makes the call throw, so an empty
    // map stands for a platform without the facility.
    std::map<Permission, Status> statuses;
    // What the user will answer when asked. A permission missing here makes request() throw, even
    // if statuses has an entry for it.
    std::map<Permission, Status> afterRequest;
    std::map<Permission, int> statusCalls;
    std::vector<Permission> requests;
    std::vector<std::string> intents;
    int settingsOpened = 0;
    bool settingsFail = false;
};

// Location double that keeps its state between calls: checkPermission() reads current, and
// requestPermission() overwrites it with answer, so the two agree after a request.
class ScriptedLocation final : public LocationPermissions {
public:
    QCoro::Task<Permission> checkPermission() override { co_return Permission(current); }
    QCoro::Task<Permission> requestPermission() override
    {
        ++requests;
        current = answer;
        co_return Permission(current);
    }
    Permission current = Permission::denied;
    Permission answer = Permission::denied;
    int requests = 0;
};

class PermissionRepositoryTest : public testing::Test {
protected:
    // Members are initialised before this body runs, so _crash already exists here. The backend is
    // global state, hence the destructor's reset: without it, later tests would go on logging into
    // this fixture's recorder.
    PermissionRepositoryTest() { CrashReporter::setBackend(_crash); }
    ~PermissionRepositoryTest() override { CrashReporter::setBackend(nullptr); }

    // Builds a repository on the fixture's doubles. The handler and location are shared pointers,
    // so a test can rescript them after the repository exists. Both lambdas capture this and read
    // the flags when called, so the fixture must outlive the repository and its unfinished tasks.
    PermissionRepository repository()
    {
        return PermissionRepository({ _handler, _location,
            [this]() -> QCoro::Task<bool> {
                // A plain runtime_error rather than MissingPluginException, which shows that other
                // exception types are also turned into a false answer and a breadcrumb.
                if (notificationFails)
                    throw std::runtime_error("bus gone");
                co_return bool(notificationAnswer);
            },
            [this]() -> QCoro::Task<> {
                ++exactAlarmRequests;
                co_return;
            } });
    }

    std::shared_ptr<RecordingCrashBackend> _crash = std::make_shared<RecordingCrashBackend>();
    std::shared_ptr<ScriptedHandler> _handler = std::make_shared<ScriptedHandler>();
    std::shared_ptr<ScriptedLocation> _location = std::make_shared<ScriptedLocation>();
    // Starts at 09:00 UTC on a fixed day and moves when a test calls advanceMs, so the alarm test
    // can stop one millisecond short of the delay.
    FakeClock _clock { QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc()) };
    bool notificationAnswer = false;
    bool notificationFails = false;
    int exactAlarmRequests = 0;
};

// With statuses left empty, each handler check throws. The answers are then the fallbacks: false
// for the first four keys, true for alarm.
TEST_F(PermissionRepositoryTest, CheckAllOnAPlatformWithoutTheFacilityAnswersItsTable)
{
    auto repo = repository();
    const auto answers = awaitTask(repo.checkAllPermissions());
    std::vector<std::pair<std::string, bool>> flat;
    // Copied into pairs of std::string so that ElementsAre can compare with literals. The order of
    // the keys is part of what is checked.
    for (const auto& [key, granted] : answers)
        flat.emplace_back(key.toStdString(), granted);
    EXPECT_THAT(flat,
        ElementsAre(std::make_pair("location", false), std::make_pair("battery_optimization", false),
            std::make_pair("background_autostart", false), std::make_pair("notification", false),
            std::make_pair("alarm", true)));
    // The autostart check runs the battery check again, so that line appears twice.
    EXPECT_THAT(_crash->lines,
        ElementsAre(StartsWith("Error checking location permission: "),
            StartsWith("Error checking battery optimization permission: "),
            StartsWith("Error checking battery optimization permission: "),
            StartsWith("Error checking notification permission: "), StartsWith("Error checking alarm permission: ")));
    // The exception's own text has to follow the prefix, so the breadcrumb tells why the check
    // failed.
    EXPECT_THAT(_crash->lines.front(), testing::HasSubstr("no handler"));
}

// No status is scripted for autostart: its answer, at index 2, follows the battery status. A
// denied alarm gives false here, whereas an alarm check that throws gives true in the test above.
TEST_F(PermissionRepositoryTest, CheckAllReportsGrantedPermissions)
{
    _handler->statuses = { { Permission::location, Status::granted }, { Permission::ignoreBatteryOptimizations, Status::granted },
        { Permission::notification, Status::denied }, { Permission::scheduleExactAlarm, Status::denied } };
    auto repo = repository();
    const auto answers = awaitTask(repo.checkAllPermissions());
    // ASSERT rather than EXPECT, because the lines below index the list up to 4 and must not run
    // on a shorter one.
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_TRUE(answers[0].second);
    EXPECT_TRUE(answers[1].second);
    EXPECT_TRUE(answers[2].second);
    EXPECT_FALSE(answers[3].second);
    EXPECT_FALSE(answers[4].second);
    EXPECT_TRUE(_crash->lines.empty());
}

// A plain denial is the one state that leads to a request. Both whileInUse and always count as
// granted, and the breadcrumb names the final state, after any request.
TEST_F(PermissionRepositoryTest, LocationIsAskedOnlyWhenDenied)
{
    struct Case {
        const char* name;
        Location current;
        Location answer;
        bool expected;
        int requests;
        const char* line;
    };
    // The answer column is set against the expected result where no request may happen. With
    // deniedForever the scripted answer is always, so a wrongly made request would change the
    // result, the count and the logged state together.
    const Case cases[] = {
        { "already while in use", Location::whileInUse, Location::denied, true, 0, "LocationPermission.whileInUse" },
        { "always", Location::always, Location::denied, true, 0, "LocationPermission.always" },
        { "denied, user declines", Location::denied, Location::denied, false, 1, "LocationPermission.denied" },
        { "denied, user allows", Location::denied, Location::whileInUse, true, 1, "LocationPermission.whileInUse" },
        { "denied for good", Location::deniedForever, Location::always, false, 0, "LocationPermission.deniedForever" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _location->current = c.current;
        _location->answer = c.answer;
        // The cases share one fixture, so the request count and the breadcrumbs are cleared before
        // each, or they would add up across cases.
        _location->requests = 0;
        _crash->lines.clear();
        auto repo = repository();
        EXPECT_EQ(awaitTask(repo.requestLocationPermission()), c.expected);
        EXPECT_EQ(_location->requests, c.requests);
        EXPECT_THAT(_crash->lines, ElementsAre(std::string("📍 Desktop location permission result: ") + c.line));
    }
}

// One repository serves all three calls, since the callback reads the flags afresh each time. A
// yes or a no logs nothing; the single expected line comes from the third call, where the callback
// throws.
TEST_F(PermissionRepositoryTest, NotificationRequestFollowsTheNotificationService)
{
    auto repo = repository();
    notificationAnswer = true;
    EXPECT_TRUE(awaitTask(repo.requestNotificationPermission()));
    notificationAnswer = false;
    EXPECT_FALSE(awaitTask(repo.requestNotificationPermission()));
    notificationFails = true;
    EXPECT_FALSE(awaitTask(repo.requestNotificationPermission()));
    EXPECT_THAT(_crash->lines, ElementsAre("Error requesting notification permission: bus gone"));
}

// Autostart has no request of its own: it reports whether battery optimisation is already off. The
// order matters, because the battery request in the middle changes the status that the second
// autostart call reads.
TEST_F(PermissionRepositoryTest, BatteryAndAutostartRequests)
{
    auto repo = repository();
    // No facility: both answer false with their own error lines.
    EXPECT_FALSE(awaitTask(repo.requestBackgroundAutostartPermission()));
    EXPECT_FALSE(awaitTask(repo.requestBatteryOptimizationPermission()));
    EXPECT_THAT(_crash->lines,
        ElementsAre(StartsWith("Error requesting background autostart permission: "),
            StartsWith("Error requesting battery optimization permission: ")));

    _crash->lines.clear();
    // Denied now, granted once asked. The first autostart call therefore gives false and a
    // warning, the battery request gives true, and the next autostart call gives true.
    _handler->statuses[Permission::ignoreBatteryOptimizations] = Status::denied;
    _handler->afterRequest[Permission::ignoreBatteryOptimizations] = Status::granted;
    EXPECT_FALSE(awaitTask(repo.requestBackgroundAutostartPermission())); // never asks
    EXPECT_TRUE(_handler->requests.empty());
    EXPECT_TRUE(awaitTask(repo.requestBatteryOptimizationPermission()));
    EXPECT_THAT(_handler->requests, ElementsAre(Permission::ignoreBatteryOptimizations));
    EXPECT_TRUE(awaitTask(repo.requestBackgroundAutostartPermission()));
    // Just two lines for three calls: the successful battery request adds none of its own.
    EXPECT_THAT(_crash->lines,
        ElementsAre("⚠️ Battery optimization not disabled - autostart may not work",
            "✅ Battery optimization disabled - autostart should work"));
}

TEST_F(PermissionRepositoryTest, AlarmRequestWaitsHalfASecondThenOpensTheSettingsPage)
{
    _handler->statuses[Permission::scheduleExactAlarm] = Status::denied;
    auto repo = repository();
    // A QCoro task starts running when it is created, so the first status check and the exact
    // alarm request are done before this returns. The task is kept unfinished while the clock is
    // moved by hand.
    auto task = repo.requestAlarmPermission();
    // The second check waits for 500 ms of clock time.
    EXPECT_EQ(exactAlarmRequests, 1);
    EXPECT_EQ(_handler->statusCalls[Permission::scheduleExactAlarm], 1);
    _clock.advanceMs(499);
    // Delivers whatever is queued, so the unchanged count shows that the wait is still on at 499
    // ms, not merely that an event was undelivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(_handler->statusCalls[Permission::scheduleExactAlarm], 1);
    _clock.advanceMs(1);
    // The last millisecond makes 500, and the task can finish. It is moved in because a QCoro task
    // cannot be copied.
    EXPECT_FALSE(awaitTask(std::move(task)));
    EXPECT_EQ(_handler->statusCalls[Permission::scheduleExactAlarm], 2);
    // The second check still says denied, so the settings page is opened once and the request
    // answers false.
    EXPECT_THAT(_handler->intents,
        ElementsAre("android.settings.REQUEST_SCHEDULE_EXACT_ALARM package:com.quillmark.velunor"));
    EXPECT_THAT(_crash->lines, ElementsAre("⚠️ Permission missing. Opening Alarms & Reminders settings..."));

    _crash->lines.clear();
    // Granted at the first check: the task finishes without the clock being advanced.
    _handler->statuses[Permission::scheduleExactAlarm] = Status::granted;
    EXPECT_TRUE(awaitTask(repo.requestAlarmPermission()));
    EXPECT_THAT(_crash->lines, ElementsAre("✅ Exact Alarm permission already granted."));
}

// With nothing scripted the status check throws; the repository logs it, opens the app settings
// and answers false. If opening the settings throws too, nothing catches that second exception and
// it reaches the caller.
TEST_F(PermissionRepositoryTest, AlarmRequestErrorOpensAppSettingsAndOnlyThatFailureEscapes)
{
    auto repo = repository();
    EXPECT_FALSE(awaitTask(repo.requestAlarmPermission()));
    EXPECT_EQ(_handler->settingsOpened, 1);
    EXPECT_THAT(_crash->lines, ElementsAre(StartsWith("Error requesting alarm permission: ")));

    _handler->settingsFail = true;
    EXPECT_THROW(awaitTask(repo.requestAlarmPermission()), MissingPluginException);
    EXPECT_THROW(awaitTask(repo.openAppSettings()), MissingPluginException);
    // Answers true even though no status is scripted and the settings call is set to fail.
    EXPECT_TRUE(awaitTask(repo.checkBackgroundRefreshPermission()));
}

// Uses the real desktop handler instead of the scripted one. Status, request and app settings
// throw, while openSettingsIntent completes quietly, so a caller cannot learn from it whether a
// page was opened.
TEST(DesktopPermissionHandlerTest, FacilitiesThisDesktopLacksFailLikeAMissingPlatformSide)
{
    const auto handler = PermissionHandler::desktop();
    for (const Permission permission : { Permission::ignoreBatteryOptimizations, Permission::scheduleExactAlarm }) {
        EXPECT_THROW(awaitTask(handler->status(permission)), MissingPluginException);
        EXPECT_THROW(awaitTask(handler->request(permission)), MissingPluginException);
    }
    EXPECT_THROW(awaitTask(handler->openAppSettings()), MissingPluginException);
    EXPECT_NO_THROW(awaitTask(handler->openSettingsIntent("android.settings.X", "package:y")));
}

} // namespace

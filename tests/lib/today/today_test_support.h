/*
 * Supports tests of the desktop Today view model. TodayStores points the process-wide services at
 * test state and puts them back; TodayWorld adds a fake clock, recorders on two host channels and
 * collaborators that answer from plain fields. A test sets those fields, calls start() to build
 * and load the view model, then reads the recorded fetches, alert plans and channel messages.
 * Loading is asynchronous, so finish() runs a task on the Qt event loop and hands its result or
 * exception to the test.
 */
#pragma once

#include "data/services/crash_reporter.h"
#include "data/services/mac_azan_service.h"
#include "domain/models/prayer_day_record.h"
#include "engine/completer.h"
#include "engine/method_call_recorder.h"
#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/shared_names.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/view_models/today_view_model.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <memory>

namespace todaytest {

// Keeps the breadcrumbs that failures leave.
class RecordingCrash final : public CrashBackend {
public:
    void log(const QString& message) override { breadcrumbs << message; }
    // Errors reported this way leave no trace; tests see only what goes through log().
    QCoro::Task<> recordError(QString, QString, QString, bool) override { co_return; }
    QStringList breadcrumbs;
};


using testnames::london;
using testnames::settle;

// Runs a task to its end on the event loop (channel answers arrive from it).
template <typename T>
T finish(QCoro::Task<T> task)
{
    // These three live on the heap and are shared with the wrapper, so a task that resumes after
    // the loop below has given up still writes to live memory.
    auto done = std::make_shared<bool>(false);
    // std::optional cannot hold void, so a void task stores an int in its place.
    auto value = std::make_shared<std::optional<std::conditional_t<std::is_void_v<T>, int, T>>>();
    auto error = std::make_shared<std::exception_ptr>();
    // The lambda captures nothing and takes all it needs as parameters: those are kept in the
    // coroutine frame, while the closure itself is gone once this statement ends.
    [](QCoro::Task<T> inner, auto done, auto value, auto error) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                value->emplace(0);
            } else {
                auto result = co_await inner;
                value->emplace(std::move(result));
            }
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
    }(std::move(task), done, value, error);
    // Each round handles the events that are ready without waiting for new ones. The limit turns a
    // task that never ends into a test failure instead of a hang.
    for (int i = 0; i < 100000 && !*done; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!*done)
        ADD_FAILURE() << "task never finished";
    // Caught inside the coroutine and thrown again here, so a test can expect an exception from
    // finish() itself.
    if (*error)
        std::rethrow_exception(*error);
    if constexpr (!std::is_void_v<T>)
        return std::move(**value);
}

using testnames::at;

// A fixed day: Fajr 05:00, sunrise 06:30, Dhuhr 12:30, Asr 15:45, Maghrib 18:10, Isha 19:30.
inline PrayerDayRecord dayRecord(QDate day, const QString& city = QStringLiteral("London"))
{
    // The times are ISO texts without an offset, for example 2026-03-04T05:00, so each day has the
    // same wall times.
    const QString d = day.toString(Qt::ISODate);
    return PrayerDayRecord::fromJson({{"date", d.toStdString()},
                                      {"city", city.toStdString()},
                                      {"fajr", (d + "T05:00").toStdString()},
                                      {"sunrise", (d + "T06:30").toStdString()},
                                      {"dhuhr", (d + "T12:30").toStdString()},
                                      {"asr", (d + "T15:45").toStdString()},
                                      {"maghrib", (d + "T18:10").toStdString()},
                                      {"isha", (d + "T19:30").toStdString()}});
}

// The process-wide state the Today view model reaches, set up for London and
// put back afterwards: the test's own preferences, a silent call-to-prayer
// channel, and fresh menu-bar and clock-format state.
struct TodayStores {
    TodayStores() : prefs(std::make_unique<Preferences>(dir.file(QStringLiteral("prefs.sqlite"))))
    {
        Preferences::setInstanceForTesting(prefs.get());
        prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
        prefs->setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
        MacAzanService::instance().resetForTesting();
        MacAzanService::instance().setChannelCall([](QString) -> QCoro::Task<> { co_return; });
        MenubarChannel::resetForTesting();
        DesktopClock::resetForTesting();
    }
    ~TodayStores()
    {
        MacAzanService::instance().resetForTesting();
        MenubarChannel::resetForTesting();
        DesktopClock::resetForTesting();
        // Registered by raw pointer, so it is withdrawn here, before prefs is destroyed with the
        // members.
        Preferences::setInstanceForTesting(nullptr);
    }
    // A copy's destructor would reset the shared state while the first owner still relied on it.
    TodayStores(const TodayStores&) = delete;
    TodayStores& operator=(const TodayStores&) = delete;

    TempDir dir;
    std::unique_ptr<Preferences> prefs;
};

// A test world: preferences, fake clock, fake host on both channels and the
// view model's collaborators.
class TodayWorld : public ::testing::Test, protected TodayStores {
protected:
    // The default start, 10:00, falls between sunrise at 06:30 and Dhuhr at 12:30 in dayRecord(),
    // so Dhuhr is the next prayer.
    explicit TodayWorld(QDateTime start = at(QDate(2026, 3, 4), 10, 0)) : clock(start, london) {}
    // Runs before the TodayStores destructor, so work finished by settle() still finds the test's
    // preferences. The view model is destroyed only after that work has had its turn.
    ~TodayWorld() override
    {
        if (vm)
            vm->dispose();
        settle();
        vm.reset();
    }

    TodayViewModel::Collaborators collaborators()
    {
        TodayViewModel::Collaborators c;
        // The offset shifts the view model's time without moving the clock: at 10:00 an offset of
        // 3600 makes it read 11:00.
        c.now = [this] { return AppClock::now().addSecs(clockOffsetSeconds); };
        c.fetchDay = [this](QString city, QString, QDate date) -> QCoro::Task<PrayerDayRecord> {
            // Noted before a failure is thrown, so fetched includes failed attempts. The failure
            // is looked up at each call, so a test can let a later fetch recover.
            fetched << date;
            if (fetchFailure)
                throw std::runtime_error(fetchFailure->toStdString());
            co_return fetchAnswer ? fetchAnswer(date) : dayRecord(date, city);
        };
        c.hijriText = [](QDateTime, QString) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("15 Ramadan 1447");
        };
        c.hijriInfo = [](QDateTime, QString) -> QCoro::Task<std::optional<HijriDateInfo>> {
            co_return HijriDateInfo{15, 9, 1447, QStringLiteral("Ramadan")};
        };
        c.scheduleAlerts = [this](QList<DesktopPrayerTime> times, QList<DesktopReminder> reminders) -> QCoro::Task<> {
            (times.isEmpty() ? alertClears : alertSchedules) += 1;
            // Clears are kept too, as plans with no times, so alertPlans is as long as alertClears
            // and alertSchedules together.
            alertPlans.append({times, reminders});
            co_return;
        };
        c.applyFollowUps = [this](QDateTime now, QList<DesktopPrayerTime> times, QList<DesktopReminder> reminders,
                                  std::optional<QDateTime> todaySunrise,
                                  std::optional<QDateTime> tomorrowSunrise) -> QCoro::Task<QList<DesktopReminder>> {
            // Recorded before any waiting, so a test can inspect a request whose answer is still
            // held.
            followUpRequests.append({now, times, reminders, todaySunrise, tomorrowSunrise});
            if (followUpsHeld) {
                Completer<QList<DesktopReminder>> answer;
                // The test completes this copy. Its answer is returned as the whole plan, without
                // followUpsAdded.
                heldFollowUps.append(answer);
                QCoro::Task<QList<DesktopReminder>> waiting = answer.future();
                const QList<DesktopReminder> held = co_await waiting;
                co_return held;
            }
            co_return reminders + followUpsAdded;
        };
        return c;
    }

    // Fields that shape the first load, such as fetchAnswer or fetchFailure, have to be set before
    // this call.
    TodayViewModel& start()
    {
        vm = std::make_unique<TodayViewModel>(collaborators());
        finish(vm->load());
        settle();
        return *vm;
    }

    // Widget-data messages, each as its argument map of texts.
    QList<QMap<QString, QString>> widgetMessages() const
    {
        QList<QMap<QString, QString>> out;
        for (const MethodCall& call : widgetHost.callsOf(QStringLiteral("save"))) {
            QMap<QString, QString> map;
            // Keys and values both become text, so a test compares a number or a flag as a string.
            for (const auto& [key, value] : call.arguments.toMap())
                map.insert(key.toString(), value.toString());
            out << map;
        }
        return out;
    }
    // Keeps whole messages, so a test can also check the values sent along with the key.
    QList<QMap<QString, QString>> widgetMessagesWith(const QString& key) const
    {
        QList<QMap<QString, QString>> out;
        for (const auto& message : widgetMessages()) {
            if (message.contains(key))
                out << message;
        }
        return out;
    }
    QStringList titles() const
    {
        QStringList out;
        for (const MethodCall& call : menubarHost.callsOf(QStringLiteral("updateTitle")))
            out << call.arguments.value(QStringLiteral("text")).toString();
        return out;
    }
    // Forgets what loading sent, so later checks see only what the next step causes.
    void clearHosts()
    {
        widgetHost.clear();
        menubarHost.clear();
    }

    FakeClock clock;
    MethodCallRecorder menubarHost{QString::fromLatin1(MenubarChannel::channelName)};
    MethodCallRecorder widgetHost{QStringLiteral("com.quillmark.velunor/widget_data")};
    std::unique_ptr<TodayViewModel> vm;
    QList<QDate> fetched;
    std::optional<QString> fetchFailure;
    std::function<PrayerDayRecord(QDate)> fetchAnswer;
    // What the scheduler and the follow-up planner were handed, call by call.
    struct AlertPlan {
        QList<DesktopPrayerTime> times;
        QList<DesktopReminder> reminders;
    };
    struct FollowUpRequest {
        QDateTime now;
        QList<DesktopPrayerTime> times;
        QList<DesktopReminder> reminders;
        std::optional<QDateTime> todaySunrise;
        std::optional<QDateTime> tomorrowSunrise;
    };
    QList<AlertPlan> alertPlans;
    QList<FollowUpRequest> followUpRequests;
    // Added to the plan by the follow-up planner; with followUpsHeld it answers only when the test completes it.
    QList<DesktopReminder> followUpsAdded;
    bool followUpsHeld = false;
    // One entry for each request made while followUpsHeld was true, oldest first; its task stays
    // suspended until the entry is completed.
    QList<Completer<QList<DesktopReminder>>> heldFollowUps;
    // Counts scheduler calls with at least one time; alertClears counts those with none.
    int alertSchedules = 0;
    int alertClears = 0;
    qint64 clockOffsetSeconds = 0;
};

} // namespace todaytest

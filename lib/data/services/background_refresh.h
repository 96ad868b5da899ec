#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>

// The platform's background-task dispatcher. There is none on this platform:
// the running host asks the library to run the handed-over task once a day
// after midnight and on resume from sleep.
class BackgroundTaskDispatcher {
public:
    // task name, input data -> whether the task completed.
    using Handler = std::function<QCoro::Task<bool>(QString taskName, QVariantMap inputData)>;

    // Keeps the handler for later runs (the last one handed over wins).
    static void executeTask(Handler handler);
    static bool hasHandler();
    // Runs the handler with the stores held against foreground writers; false
    // without a handler.
    static QCoro::Task<bool> runTask(QString taskName, QVariantMap inputData = {});

    static void resetForTesting();
};

// The background refresh of the phone-style data: the coming week's prayer
// times, the seven-day notification plan and the phone widget values.
class BackgroundRefresh {
public:
    // The handler's steps after the log line, in order; tests replace them.
    struct Steps {
        std::function<QCoro::Task<>()> openHistoryBox;
        std::function<void()> registerServicesIfNeeded;
        std::function<QCoro::Task<>()> initNotifications;
        std::function<QCoro::Task<>()> prefetchWeek;
        std::function<QCoro::Task<>()> scheduleDays;
        std::function<QCoro::Task<>()> updateWidgetData;
    };
    static Steps defaultSteps();
    // Empty members take the defaults.
    static void setStepsForTesting(Steps steps);

    // The task handler: true when the refresh completed. The name and the input
    // data change nothing but the log line.
    static QCoro::Task<bool> handleTask(QString taskName, QVariantMap inputData);

    // The desktop program leaves the phone's seven-day plan out: its own alert
    // scheduler owns this computer's alerts, and the plan would repeat each one.
    static void setSchedulesPhonePlan(bool schedules);

    static QCoro::Task<> _prefetchPrayerDataForWeek();
    // Logs its own failures.
    static QCoro::Task<> _updateWidgetData();
    static QString _capitalize(const QString& text);

    static void resetForTesting();
};

// Hands the task handler to the dispatcher and returns.
void callbackDispatcher();

#pragma once

#include <QCoro/QCoroTask>

#include <QString>
#include <QVariantList>

#include <exception>
#include <memory>

// The crash-report service behind CrashReporter. None exists on this platform;
// tests install one to check what would be sent.
class CrashBackend {
public:
    virtual ~CrashBackend() = default;
    // Appends a breadcrumb to the log sent with the next report.
    virtual void log(const QString& message) = 0;
    virtual QCoro::Task<> recordError(QString error, QString stack, QString reason, bool fatal) = 0;
};

// The only door to the crash service. Silent (apart from the console lines of
// the two record operations) while no service is initialised; never throws.
class CrashReporter {
public:
    // True once a crash service is initialised.
    static bool isReady();
    // Installs the service (nullptr: none, the state at start).
    static void setBackend(std::shared_ptr<CrashBackend> backend);

    // A breadcrumb for the crash service; nothing on the console.
    static void log(const QString& message);

    // Prints "⚠️ <reason>: <error>", then reports to the service when ready.
    static QCoro::Task<> recordNonFatal(QString error, QString stack = {}, QString reason = {});
    static QCoro::Task<> recordNonFatal(const std::exception& error, const QString& stack, const QString& reason);
    static QCoro::Task<> recordNonFatal(const std::exception_ptr& error, const QString& stack, const QString& reason);

    // Prints "🔥 Fatal: <error>" and the stack, then reports to the service when ready.
    static QCoro::Task<> recordFatal(QString error, QString stack = {});
    static QCoro::Task<> recordFatal(const std::exception& error, const QString& stack = {});
    static QCoro::Task<> recordFatal(const std::exception_ptr& error, const QString& stack = {});

    // When ready, routes Qt's critical and fatal messages to recordFatal (the
    // usual console output stays). Does nothing when not ready.
    static void installHandlers();
    // An error message of a worker: [error text, stack text]; a missing text
    // reports "Isolate error", a missing stack an empty one.
    static void reportWorkerError(const QVariantList& message);
};

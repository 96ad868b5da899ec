#pragma once

#include <QApplication>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

// Where uncaught errors end: every un-awaited task and every event handler
// reports through here instead of ending the process.
class GuardedZone {
public:
    using FatalHandler = std::function<void(const QString& error, const QString& stack)>;

    // App start-up installs the crash reporter here; a null handler restores
    // the default, which prints "🔥 Fatal: <error>\n<stack>" to stderr.
    static void setFatalHandler(FatalHandler handler);
    static void reportFatal(const QString& error, const QString& stack);
    // Reports the exception's text; `context` names where it was caught.
    static void reportException(std::exception_ptr error, const QString& context);
    static QString describe(std::exception_ptr error);
};

// Starts a task nobody awaits. Whatever it throws is reported as fatal, with
// `what` naming the task.
void detached(QCoro::Task<> task, QString what = {});

template <typename T>
void detached(QCoro::Task<T> task, QString what = {})
{
    detached([](QCoro::Task<T> inner) -> QCoro::Task<> { co_await inner; }(std::move(task)), std::move(what));
}

// The application object of both deliverables: an exception thrown by a slot
// or an event handler is reported as fatal and the event counts as unhandled.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The guard itself, around any delivery.
    static bool deliverGuarded(QObject* receiver, QEvent* event, const std::function<bool()>& deliver);
};

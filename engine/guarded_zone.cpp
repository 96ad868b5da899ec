/*
 * Turns exceptions that nobody catches into fatal reports. They arrive by two ways: guard() wraps
 * a detached task, and deliverGuarded() wraps each event delivery of the application. Both pass
 * the caught exception to reportException(), which makes text of it and calls reportFatal(), and
 * that ends in the installed handler or on stderr.
 */
#include "engine/guarded_zone.h"

#include <QEvent>
#include <QMetaEnum>

#include <cstdio>
#include <typeinfo>

namespace {

GuardedZone::FatalHandler& handlerSlot()
{
    static GuardedZone::FatalHandler handler;
    return handler;
}

void printFatal(const QString& error, const QString& stack)
{
    const QByteArray line = (QStringLiteral("🔥 Fatal: ") + error + QLatin1Char('\n') + stack).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

// Both parameters are taken by value so that they live in the coroutine frame; references would
// dangle once the task suspends and detached() has returned.
QCoro::Task<> guard(QCoro::Task<> task, QString what)
{
    try {
        co_await task;
    } catch (...) {
        GuardedZone::reportException(std::current_exception(),
            what.isEmpty() ? QStringLiteral("in a detached task") : QStringLiteral("in detached task: ") + what);
    }
}

QString eventName(QEvent* event)
{
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    // Event types without a name in the enum, such as custom ones, show their number: 1001 prints
    // as "1001".
    return name ? QString::fromLatin1(name) : QString::number(static_cast<int>(event->type()));
}

} // namespace

void GuardedZone::setFatalHandler(FatalHandler handler) { handlerSlot() = std::move(handler); }

void GuardedZone::reportFatal(const QString& error, const QString& stack)
{
    // A copy, so a handler that installs another one while it runs does not destroy itself.
    const FatalHandler handler = handlerSlot();
    if (!handler) {
        printFatal(error, stack);
        return;
    }
    // The reporter must never become a second source of fatal errors.
    try {
        handler(error, stack);
    } catch (...) {
        // The original error is printed first, so a failing handler cannot hide it.
        printFatal(error, stack);
        printFatal(QStringLiteral("fatal handler failed: ") + describe(std::current_exception()), {});
    }
}

void GuardedZone::reportException(std::exception_ptr error, const QString& context)
{
    reportFatal(describe(error), context);
}

QString GuardedZone::describe(std::exception_ptr error)
{
    // Rethrowing is the way to look inside an exception_ptr, so a null one must not be passed.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void detached(QCoro::Task<> task, QString what)
{
    // The guard's frame owns the task and frees itself when it ends.
    guard(std::move(task), std::move(what));
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

bool GuardedApplication::deliverGuarded(QObject* receiver, QEvent* event, const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (...) {
        const QString target = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("?");
        GuardedZone::reportException(std::current_exception(),
            QStringLiteral("while delivering %1 to %2").arg(event ? eventName(event) : QStringLiteral("?"), target));
        // The exception stops here and does not unwind through Qt's event loop.
        return false;
    }
}

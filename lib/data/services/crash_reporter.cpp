/*
 * Forwards breadcrumbs and errors to one process-wide backend, printing errors on the console
 * first so they show even when no backend is set. The exception overloads turn their argument into
 * text and call the string overloads, which print and await. setBackend has to come before
 * installHandlers, which does nothing without a backend; afterwards critical and fatal Qt messages
 * also reach recordFatal. Exceptions from the backend end here, as a console line or, for
 * breadcrumbs, silently.
 */
#include "data/services/crash_reporter.h"

#include "data/services/app_log.h"

#include <QtGlobal>

namespace {

std::shared_ptr<CrashBackend> g_crashBackend;
QtMessageHandler g_previousHandler = nullptr;
bool g_handlersInstalled = false;
// A report raised while a report is being made must not loop back into the handler.
thread_local bool t_inMessageHandler = false;

QString textOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString textOf(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try.
    if (!error)
        return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return textOf(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if ((type != QtCriticalMsg && type != QtFatalMsg) || t_inMessageHandler)
        return;
    t_inMessageHandler = true;
    QString stack;
    // Qt leaves the file null when built without message context, and the stack then stays empty;
    // otherwise it reads like "main.cpp:42 void f()".
    if (context.file)
        stack = QStringLiteral("%1:%2 %3").arg(QString::fromUtf8(context.file)).arg(context.line).arg(QString::fromUtf8(context.function));
    // The task is dropped, but QCoro starts it at once, so the guard covers everything up to its
    // first suspension.
    CrashReporter::recordFatal(message, stack);
    t_inMessageHandler = false;
}

} // namespace

bool CrashReporter::isReady() { return g_crashBackend != nullptr; }

void CrashReporter::setBackend(std::shared_ptr<CrashBackend> backend) { g_crashBackend = std::move(backend); }

void CrashReporter::log(const QString& message)
{
    const auto backend = g_crashBackend;
    if (!backend)
        return;
    try {
        backend->log(message);
    } catch (...) {
        // A lost breadcrumb must never disturb the caller.
    }
}

QCoro::Task<> CrashReporter::recordNonFatal(QString error, QString stack, QString reason)
{
    consolePrint(QStringLiteral("⚠️ ") + reason + QStringLiteral(": ") + error);
    // The local copy keeps the backend alive across the co_await, even if setBackend replaces it
    // meanwhile.
    const auto backend = g_crashBackend;
    if (!backend)
        co_return;
    try {
        co_await backend->recordError(error, stack, reason, false);
    } catch (const std::exception& failure) {
        consolePrint(QStringLiteral("Crashlytics recordNonFatal dropped: ") + textOf(failure));
    } catch (...) {
        consolePrint(QStringLiteral("Crashlytics recordNonFatal dropped: Unknown error"));
    }
}

QCoro::Task<> CrashReporter::recordNonFatal(const std::exception& error, const QString& stack, const QString& reason)
{
    // Not a coroutine: the text is taken before returning, so the exception need not outlive the
    // call.
    return recordNonFatal(textOf(error), stack, reason);
}

QCoro::Task<> CrashReporter::recordNonFatal(const std::exception_ptr& error, const QString& stack, const QString& reason)
{
    return recordNonFatal(textOf(error), stack, reason);
}

QCoro::Task<> CrashReporter::recordFatal(QString error, QString stack)
{
    consolePrint(QStringLiteral("🔥 Fatal: ") + error + QLatin1Char('\n') + stack);
    const auto backend = g_crashBackend;
    if (!backend)
        co_return;
    try {
        co_await backend->recordError(error, stack, QString(), true);
    } catch (const std::exception& failure) {
        consolePrint(QStringLiteral("Crashlytics recordFatal dropped: ") + textOf(failure));
    } catch (...) {
        consolePrint(QStringLiteral("Crashlytics recordFatal dropped: Unknown error"));
    }
}

QCoro::Task<> CrashReporter::recordFatal(const std::exception& error, const QString& stack)
{
    return recordFatal(textOf(error), stack);
}

QCoro::Task<> CrashReporter::recordFatal(const std::exception_ptr& error, const QString& stack)
{
    return recordFatal(textOf(error), stack);
}

void CrashReporter::installHandlers()
{
    if (!isReady() || g_handlersInstalled)
        return;
    // A second installation would store onQtMessage as its own previous handler and recurse
    // without end. The flag stays false while no backend is set, so a later call can still
    // install.
    g_handlersInstalled = true;
    g_previousHandler = qInstallMessageHandler(onQtMessage);
}

void CrashReporter::reportWorkerError(const QVariantList& message)
{
    // QList::value gives an invalid QVariant past the end, so an empty list reports "Isolate
    // error" with an empty stack.
    const QVariant first = message.value(0);
    const QString error = first.isNull() ? QStringLiteral("Isolate error") : first.toString();
    const QVariant second = message.value(1);
    const QString stack = second.isNull() ? QString() : second.toString();
    recordFatal(error, stack);
}

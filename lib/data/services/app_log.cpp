/*
 * Writes console lines to stderr or to an installed sink, and hands breadcrumbs and non-fatal
 * reports to CrashReporter. One mutex guards both the sink and the writing, so lines from
 * different threads do not mix.
 */
#include "data/services/app_log.h"

#include "data/services/crash_reporter.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_consoleMutex;
ConsoleSink g_consoleSink;

} // namespace

void consolePrint(const QString& line)
{
    // Held while the sink runs: a sink that calls consolePrint itself would deadlock.
    std::lock_guard lock(g_consoleMutex);
    if (g_consoleSink) {
        g_consoleSink(line);
        return;
    }
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void setConsoleSinkForTesting(ConsoleSink sink)
{
    std::lock_guard lock(g_consoleMutex);
    g_consoleSink = std::move(sink);
}

void AppLog::d(const QString& message) { CrashReporter::log(message); }

void AppLog::w(const QString& message, const QString& error, const QString& stack)
{
    CrashReporter::recordNonFatal(error, stack, message);
}

void AppLog::w(const QString& message, const std::exception& error, const QString& stack)
{
    CrashReporter::recordNonFatal(error, stack, message);
}

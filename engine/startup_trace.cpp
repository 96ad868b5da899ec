/*
 * Writes timing lines to standard error, each flushed at once, behind one cached environment
 * check.
 */
#include "engine/startup_trace.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>

namespace StartupTrace {

bool enabled()
{
    // Looked up on the first call only; being set is what counts, so an empty value also turns
    // tracing on.
    static const bool on = std::getenv("VELUNOR_STARTUP_TRACE") != nullptr;
    return on;
}

void step(const QString& name, qint64 elapsedMs)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "[startup] step %s: %lld ms\n", name.toUtf8().constData(), static_cast<long long>(elapsedMs));
    std::fflush(stderr);
}

void mark(const QString& what)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "[startup] mark %s at %lld\n", what.toUtf8().constData(),
        static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stderr);
}

} // namespace StartupTrace

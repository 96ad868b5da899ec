#pragma once

#include <QString>

#include <exception>
#include <functional>

// Writes one console line (stderr). Every console line of the library goes
// through here, so tests can capture them.
void consolePrint(const QString& line);

// Tests capture console lines; an empty function restores stderr.
using ConsoleSink = std::function<void(const QString& line)>;
void setConsoleSinkForTesting(ConsoleSink sink);

// Shorthand over CrashReporter for planners.
class AppLog {
public:
    // A breadcrumb: CrashReporter::log.
    static void d(const QString& message);
    // A non-fatal report with `message` as its reason; not awaited.
    static void w(const QString& message, const QString& error, const QString& stack = {});
    static void w(const QString& message, const std::exception& error, const QString& stack = {});
};

#pragma once

#include <QString>

// Start-up timings on standard error, only when VELUNOR_STARTUP_TRACE is set:
// one line per start-up step with its duration, and marks with the wall-clock
// instant (milliseconds since the epoch) so that a script can measure from exec.
// The host marks its own steps before the library is loaded, the library its
// steps up to the first frame.
namespace StartupTrace {

bool enabled();
void step(const QString& name, qint64 elapsedMs);
void mark(const QString& what);

} // namespace StartupTrace

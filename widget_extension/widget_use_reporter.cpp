/*
 * Sends the WidgetShown signal at most once a day for each kind, keeping the day of the last
 * success in memory, so a new reporter starts afresh.
 */
#include "widget_extension/widget_use_reporter.h"

#include "engine/app_clock.h"

#include <QDBusMessage>

WidgetUseReporter::WidgetUseReporter(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , _bus(std::move(bus))
{
}

bool WidgetUseReporter::report(const QString& kind)
{
    const QDate today = AppClock::today();
    if (_reportedOn.value(kind) == today || !_bus.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/quillmark/velunor/Widgets"),
        QStringLiteral("com.quillmark.velunor.Widgets"), QStringLiteral("WidgetShown"));
    signal << kind;
    if (!_bus.send(signal))
        return false;
    // Recorded only after a successful send, so a failed one can be tried again the same day.
    _reportedOn.insert(kind, today);
    return true;
}

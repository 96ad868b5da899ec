/*
 * Subscribes to the bus once, in the constructor, and passes each received kind straight to the
 * callback without keeping a count.
 */
#include "host/widget_use_relay.h"

#include <cstdio>

WidgetUseRelay::WidgetUseRelay(Send send, QObject* parent)
    : WidgetUseRelay(std::move(send), QDBusConnection::sessionBus(), parent)
{
}

WidgetUseRelay::WidgetUseRelay(Send send, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , _send(std::move(send))
{
    if (bus.isConnected()) {
        // The empty service name accepts the signal from any sender, so only path, interface and
        // name select it.
        _listens = bus.connect(QString(), QStringLiteral("/com/quillmark/velunor/Widgets"),
            QStringLiteral("com.quillmark.velunor.Widgets"), QStringLiteral("WidgetShown"), this,
            SLOT(widgetShown(QString)));
    }
    if (!_listens)
        std::fprintf(stderr, "No session bus: widget uses will not be counted\n");
}

void WidgetUseRelay::widgetShown(const QString& kind)
{
    if (_send)
        _send(kind);
}

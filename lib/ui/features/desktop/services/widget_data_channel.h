#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

// The one way the library writes the shared widget store: "save" with a map of
// texts on "com.quillmark.velunor/widget_data".
class WidgetDataChannel {
public:
    static constexpr const char* channelName = "com.quillmark.velunor/widget_data";

    // Completes when the host has answered. A host error or a missing host is
    // reported as non-fatal and not retried; other failures reach the caller.
    static QCoro::Task<> save(QMap<QString, QString> data);
    // The same save for a caller that reports the outcome itself: a host error
    // (PlatformException) or a missing host (MissingPluginException) reaches it.
    static QCoro::Task<> write(QMap<QString, QString> data);

    // Routes DesktopClock's clock-format pair through save(); idempotent.
    static void connectDesktopClock();
};

#pragma once

#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

// The desktop's 12- or 24-hour choice and the time formats that follow it.
// The choice is kept in the preference `time_format_24h` and mirrored to the
// native side as the widget-data pair "time_format_24h" = "1" / "0".
class DesktopClock {
public:
    static constexpr const char* preferenceKey = "time_format_24h";

    // Sends a map of texts to the native side; the widget-data channel connects
    // itself here. While nothing is connected the pair is not sent.
    using WidgetDataSave = std::function<QCoro::Task<>(QMap<QString, QString>)>;
    static void setWidgetDataSave(WidgetDataSave save);

    static bool use24();
    // Sends `changed` whenever use24 changes.
    static ChangeNotifier& use24Notifier();

    // Reads the stored choice (false when unset); a stored choice is also sent
    // to the native side.
    static QCoro::Task<> load();
    // Sets, stores and sends the choice; a preference write error reaches the caller.
    static QCoro::Task<> set(bool value);

    // "HH:mm" or "h:mm a" (17:05 or 5:05 PM).
    static QString time(const QDateTime& t);
    // "HH:mm" or "h:mm".
    static QString hm(const QDateTime& t);
    // Empty in 24-hour mode, else "AM" or "PM".
    static QString meridiem(const QDateTime& t);

    // Back to the process-start state (false, nothing connected).
    static void resetForTesting();
};

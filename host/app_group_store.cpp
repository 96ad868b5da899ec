/*
 * Finds and reads the store's SQLite file through Preferences and announces changes over D-Bus,
 * keeping no state between calls.
 */
#include "host/app_group_store.h"

#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"

#include <QDBusConnection>
#include <QDBusMessage>

QString AppGroupStore::defaultPath()
{
    return AppPaths::support() + QLatin1Char('/') + QLatin1String(groupName) + QStringLiteral(".sqlite");
}

QHash<QString, QString> AppGroupStore::read(const QString& path)
{
    try {
        return Preferences(path, true).stringValues();
    } catch (const PreferenceError&) {
        return {};
    }
}

void AppGroupStore::signalReload()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A D-Bus signal is a broadcast without a reply, so this call never learns whether a listener
    // was there.
    bus.send(QDBusMessage::createSignal(QStringLiteral("/com/quillmark/velunor/Widgets"),
        QStringLiteral("com.quillmark.velunor.Widgets"), QStringLiteral("ReloadAllTimelines")));
}

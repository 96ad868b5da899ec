/*
 * Checks the whole argument map before opening the store, so a malformed entry leaves nothing half
 * written. The handler goes through method name, argument shape, transaction and reload in that
 * order. A failure in the first three throws, so widgets are asked to reload only after the
 * transaction has returned.
 */
#include "host/widget_data_endpoint.h"

#include "engine/method_channel.h"
#include "platform/preferences/preferences.h"

#include <QList>
#include <QPair>

#include <optional>

namespace {

using WidgetDataPairs = QList<QPair<QString, QString>>;

// The map's pairs when every key and value is a string; none otherwise.
std::optional<WidgetDataPairs> widgetDataPairs(const EncodableValue& arguments)
{
    const EncodableMap* map = arguments.getIf<EncodableMap>();
    if (!map)
        return std::nullopt;
    WidgetDataPairs pairs;
    pairs.reserve(static_cast<qsizetype>(map->size()));
    for (const auto& [key, value] : *map) {
        const QString* keyText = key.getIf<QString>();
        const QString* valueText = value.getIf<QString>();
        // One wrong type rejects the whole map: {"a": "1", "b": 2} gives nullopt although the
        // first pair may already be collected. An empty map passes and gives an empty list.
        if (!keyText || !valueText)
            return std::nullopt;
        pairs.append({*keyText, *valueText});
    }
    return pairs;
}

} // namespace

void WidgetDataEndpoint::install(QString storePath, std::function<void()> reloadWidgets, BinaryMessenger& messenger)
{
    // The handler outlives this call, so it copies the path and the callback.
    MethodChannel(QString::fromLatin1(channelName), messenger)
        .setMethodCallHandler([storePath, reloadWidgets](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            if (call.method != QLatin1String("save"))
                throw MissingPluginException();
            const std::optional<WidgetDataPairs> pairs = widgetDataPairs(call.arguments);
            if (!pairs)
                throw PlatformException(QStringLiteral("bad_args"), QStringLiteral("expected Map<String, String>"));
            try {
                // Opened anew for each save, so a store removed or repaired meanwhile is picked up.
                Preferences store(storePath, false, QStringLiteral("The widgets' shared data"));
                store.transaction([&] {
                    for (const auto& [key, value] : *pairs)
                        store.setString(key, value);
                });
            } catch (const PreferenceError&) {
                // Opening and writing failures both reach the caller under this one code.
                throw PlatformException(
                    QStringLiteral("app_group_unavailable"), QStringLiteral("Could not open widget App Group storage"));
            }
            // Calling an empty std::function would throw, so a host may pass none.
            if (reloadWidgets)
                reloadWidgets();
            co_return EncodableValue();
        });
}

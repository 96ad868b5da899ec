/*
 * Sends title, login-item and quit requests to the host over one shared method channel, and keeps
 * the chosen title format in memory and in the preferences. Argument maps are built in plain
 * functions and moved into the coroutines that send them. Failures are treated by need: a title
 * update drops channel errors, the login query turns them into an empty answer, and the other
 * senders let them through.
 */
#include "ui/features/desktop/services/menubar_channel.h"

#include "engine/encodable_value.h"

#include "engine/method_channel.h"
#include "engine/unsaved_edits.h"
#include "platform/preferences/preferences.h"

#include <array>
#include <utility>

namespace {

MenubarTitleFormat g_format = MenubarTitleFormat::nameCountdown;

// Read in both directions, by format and by id, so the two stay inverse. A new format needs an
// entry here and a larger array size; without one it would be stored under the first id.
constexpr std::array<std::pair<MenubarTitleFormat, const char*>, 4> kFormatIds{{
    {MenubarTitleFormat::nameCountdown, "name_countdown"},
    {MenubarTitleFormat::countdown, "countdown"},
    {MenubarTitleFormat::ring, "ring"},
    {MenubarTitleFormat::time, "time"},
}};

void setFormatValue(MenubarTitleFormat format)
{
    // Choosing the current format again does not notify.
    if (g_format == format)
        return;
    g_format = format;
    MenubarChannel::formatNotifier().notifyListeners();
}

// Braced lists stay out of coroutine bodies: GCC 12 miscompiles some of them there.
EncodableValue titleArguments(const QString& text, std::optional<double> progress)
{
    EncodableMap arguments;
    arguments.emplace(EncodableValue("text"), EncodableValue(text));
    // Without progress the key is left out altogether, rather than sent with an empty value.
    if (progress)
        arguments.emplace(EncodableValue("progress"), EncodableValue(*progress));
    return EncodableValue(std::move(arguments));
}

EncodableValue enabledArguments(bool enabled)
{
    EncodableMap arguments;
    arguments.emplace(EncodableValue("enabled"), EncodableValue(enabled));
    return EncodableValue(std::move(arguments));
}

QCoro::Task<> sendTitle(EncodableValue arguments)
{
    const QString method = QStringLiteral("updateTitle");
    // Just these two channel exceptions are dropped; any other still reaches whoever awaits the
    // task.
    try {
        QCoro::Task<EncodableValue> sending = MenubarChannel::channel().invokeMethod(method, std::move(arguments));
        co_await sending;
    } catch (const PlatformException&) {
    } catch (const MissingPluginException&) {
    }
}

} // namespace

QString menubarTitleFormatId(MenubarTitleFormat format)
{
    for (const auto& [value, id] : kFormatIds) {
        if (value == format)
            return QString::fromLatin1(id);
    }
    // Reached for a value missing from the table. The first entry is nameCountdown, the same
    // default the reverse lookup uses.
    return QString::fromLatin1(kFormatIds.front().second);
}

MenubarTitleFormat menubarTitleFormatFromId(const std::optional<QString>& id)
{
    if (id) {
        for (const auto& [value, text] : kFormatIds) {
            // The comparison is exact and case-sensitive, so "Ring" falls through to
            // nameCountdown.
            if (*id == QLatin1String(text))
                return value;
        }
    }
    return MenubarTitleFormat::nameCountdown;
}

const MethodChannel& MenubarChannel::channel()
{
    static const MethodChannel* shared = new MethodChannel(QString::fromLatin1(channelName));
    return *shared;
}

MenubarTitleFormat MenubarChannel::format() { return g_format; }

ChangeNotifier& MenubarChannel::formatNotifier()
{
    static ChangeNotifier* notifier = new ChangeNotifier();
    return *notifier;
}

QCoro::Task<> MenubarChannel::updateTitle(QString text, std::optional<double> progress)
{
    // Not a coroutine itself: the arguments are complete before sendTitle starts, and its task is
    // handed straight to the caller.
    return sendTitle(titleArguments(text, progress));
}

QCoro::Task<std::optional<bool>> MenubarChannel::launchAtLogin()
{
    const QString method = QStringLiteral("getLaunchAtLogin");
    EncodableValue answer;
    try {
        QCoro::Task<EncodableValue> asking = channel().invokeMethod(method);
        answer = co_await asking;
    } catch (const PlatformException&) {
        co_return std::nullopt;
    } catch (const MissingPluginException&) {
        co_return std::nullopt;
    }
    // A reply that is not a bool also becomes an empty answer, so a caller can tell "off" from
    // "unknown".
    if (const bool* value = answer.getIf<bool>())
        co_return *value;
    co_return std::nullopt;
}

QCoro::Task<> MenubarChannel::setLaunchAtLogin(bool enabled)
{
    const QString method = QStringLiteral("setLaunchAtLogin");
    EncodableValue arguments = enabledArguments(enabled);
    QCoro::Task<EncodableValue> sending = channel().invokeMethod(method, std::move(arguments));
    co_await sending;
}

QCoro::Task<> MenubarChannel::quit()
{
    // Pages with unsaved edits are asked first; the host then ends the program without asking again.
    QCoro::Task<bool> asking = UnsavedEdits::confirmLeavingAll();
    // If a page keeps editing, this ends normally without sending "quit"; the caller gets no sign
    // of the refusal.
    if (!co_await asking)
        co_return;
    const QString method = QStringLiteral("quit");
    QCoro::Task<EncodableValue> sending = channel().invokeMethod(method);
    co_await sending;
}

QCoro::Task<> MenubarChannel::loadFormat()
{
    // An absent or unknown stored id becomes nameCountdown, and listeners hear of it only if that
    // differs from the current format.
    setFormatValue(menubarTitleFormatFromId(Preferences::instance().getString(QString::fromLatin1(formatPreferenceKey))));
    co_return;
}

QCoro::Task<> MenubarChannel::setFormat(MenubarTitleFormat format)
{
    // Set before storing, so a failed write leaves the new format in use while the preference may
    // still hold the old one.
    setFormatValue(format);
    Preferences::instance().setString(QString::fromLatin1(formatPreferenceKey), menubarTitleFormatId(format));
    co_return;
}

// Bypasses setFormatValue, so listeners are not notified.
void MenubarChannel::resetForTesting() { g_format = MenubarTitleFormat::nameCountdown; }

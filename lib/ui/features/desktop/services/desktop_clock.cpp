/*
 * Holds the 12- or 24-hour choice in memory, where the formatting methods read it on each call.
 * load() and set() both go through setUse24, which tells listeners, and then sendChoice, which
 * passes the value to the connected sender.
 */
#include "ui/features/desktop/services/desktop_clock.h"

#include "platform/preferences/preferences.h"
#include "utils/app_formatters.h"

namespace {

bool g_use24 = false;
DesktopClock::WidgetDataSave g_widgetDataSave;

void setUse24(bool value)
{
    // Setting the same value again does not notify, so listeners see real changes.
    if (g_use24 == value)
        return;
    g_use24 = value;
    DesktopClock::use24Notifier().notifyListeners();
}

QCoro::Task<> sendChoice(bool value)
{
    // Copied: the connection may change while the send is in flight.
    const auto save = g_widgetDataSave;
    if (!save)
        co_return;
    QMap<QString, QString> pair;
    pair.insert(QStringLiteral("time_format_24h"), value ? QStringLiteral("1") : QStringLiteral("0"));
    co_await save(pair);
}

} // namespace

void DesktopClock::setWidgetDataSave(WidgetDataSave save) { g_widgetDataSave = std::move(save); }

bool DesktopClock::use24() { return g_use24; }

ChangeNotifier& DesktopClock::use24Notifier()
{
    // Lives for the process, like the choice itself.
    static ChangeNotifier* notifier = new ChangeNotifier();
    return *notifier;
}

QCoro::Task<> DesktopClock::load()
{
    const std::optional<bool> stored = Preferences::instance().getBool(QString::fromLatin1(preferenceKey));
    // An unset preference counts as false but is not sent; a stored false is sent as "0".
    setUse24(stored.value_or(false));
    if (stored)
        co_await sendChoice(*stored);
}

QCoro::Task<> DesktopClock::set(bool value)
{
    // Memory and listeners come first. If the write then throws, the new choice is still in effect
    // and nothing is sent.
    setUse24(value);
    Preferences::instance().setBool(QString::fromLatin1(preferenceKey), value);
    co_await sendChoice(value);
}

QString DesktopClock::time(const QDateTime& t)
{
    return AppFormatters::pattern(t, g_use24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm a"));
}

QString DesktopClock::hm(const QDateTime& t)
{
    // Pairs with meridiem(): 17:05 gives "5:05" here and "PM" there.
    return AppFormatters::pattern(t, g_use24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm"));
}

QString DesktopClock::meridiem(const QDateTime& t)
{
    return g_use24 ? QString() : AppFormatters::pattern(t, QStringLiteral("a"));
}

void DesktopClock::resetForTesting()
{
    // Assigned directly, so listeners are not notified.
    g_use24 = false;
    g_widgetDataSave = nullptr;
}

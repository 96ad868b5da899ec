/*
 * Maps modes to names and back through one table, so that the name setMode() writes is one that
 * load() and the first instance() call can read. Text that matches no entry gives the standard
 * mode.
 */
#include "providers/app_mode_provider.h"

#include "platform/preferences/preferences.h"

#include <array>

namespace {

constexpr std::array<std::pair<AppMode, const char*>, 5> kNames { {
    { AppMode::standard, "standard" },
    { AppMode::cycle, "cycle" },
    { AppMode::travel, "travel" },
    { AppMode::focus, "focus" },
    { AppMode::flight, "flight" },
} };

} // namespace

QString appModeName(AppMode mode)
{
    for (const auto& [value, name] : kNames) {
        if (value == mode)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("standard");
}

QString appModeToString(AppMode mode) { return QStringLiteral("AppMode.") + appModeName(mode); }

AppMode appModeFromStorage(const std::optional<QString>& text)
{
    if (!text)
        return AppMode::standard;
    // The match is exact, including case: "travel" gives travel, while "Travel" or
    // "AppMode.travel" gives standard.
    for (const auto& [value, name] : kNames) {
        if (*text == QLatin1String(name))
            return value;
    }
    return AppMode::standard;
}

AppModeProvider::AppModeProvider(QObject* parent)
    : ChangeNotifier(parent)
{
}

AppModeProvider& AppModeProvider::instance()
{
    // The initialiser runs once, on the first call, and the object is never deleted, so references
    // to it stay valid until the process ends. It sets _mode without notifying, as nobody can be
    // listening yet.
    static AppModeProvider* provider = [] {
        auto* created = new AppModeProvider;
        try {
            created->_mode = appModeFromStorage(Preferences::instance().getString(preferenceKey));
        } catch (const std::exception&) {
            // An unreadable store leaves the standard mode.
        }
        return created;
    }();
    return *provider;
}

QCoro::Task<> AppModeProvider::load()
{
    _mode = appModeFromStorage(Preferences::instance().getString(preferenceKey));
    notifyListeners();
    co_return;
}

QCoro::Task<> AppModeProvider::setMode(AppMode mode)
{
    if (mode == _mode)
        co_return;
    _mode = mode;
    Preferences::instance().setString(preferenceKey, appModeName(mode));
    notifyListeners();
}

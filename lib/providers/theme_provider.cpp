/*
 * Keeps the appearance state, saves it, and finds the provider a widget should read. A provider
 * either owns its state or shares another's: getters go through _state(), and setters pass the
 * call on before touching anything. Stored values arrive by a queued call after construction, and
 * choices made before then are marked in _userChoices so that the load leaves them alone. Lookup
 * tries the widget's ancestors, then the active or a visible window, then the app's provider, then
 * a built-in default.
 */
#include "providers/theme_provider.h"

#include "data/services/crash_reporter.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_lookup.h"
#include "ui/core/theme/app_themes.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const char* const kThemeModeKey = "theme_mode";
const char* const kColorThemeKey = "color_theme_id";
const char* const kFontScaleKey = "font_scale";
// The dynamic property through which provide() attaches a provider to a widget and providedOn()
// finds it again.
const char* const kProviderProperty = "_velunorThemeProvider";

// A QPointer reads as null once the app's provider is destroyed, and of() then moves on to the
// fallback.
QPointer<ThemeProvider> g_appProvider;
// Windows given a provider, latest last: the look of widgets built before they have a parent.
QList<QPointer<QWidget>> g_windows;
std::function<bool()> g_platformDark;
void logLine(const QString& line) { CrashReporter::log(line); }

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace

ThemeProvider::ThemeProvider(QObject* parent)
    : ChangeNotifier(parent)
    , _currentTheme(AppThemes::defaultTheme())
{
    // The first frames render with the initial values; the stored state follows.
    QMetaObject::invokeMethod(this, &ThemeProvider::_loadTheme, Qt::QueuedConnection);
}

ThemeProvider::ThemeProvider(ThemeProvider* shared, QObject* parent)
    : ChangeNotifier(parent)
    , _currentTheme(AppThemes::defaultTheme())
    , _shared(shared)
{
    if (!shared) {
        QMetaObject::invokeMethod(this, &ThemeProvider::_loadTheme, Qt::QueuedConnection);
        return;
    }
    // Both signals are passed on, so listeners here also hear of changes made through another
    // provider over the same state.
    connect(shared, &ChangeNotifier::changed, this, &ChangeNotifier::notifyListeners);
    connect(shared, &ThemeProvider::loaded, this, &ThemeProvider::loaded);
}

ThemeProvider::~ThemeProvider() = default;

const AppTheme& ThemeProvider::effectiveTheme() const
{
    const ThemeProvider& state = _state();
    return state._previewedTheme ? *state._previewedTheme : state._currentTheme;
}

bool ThemeProvider::isDarkMode() const
{
    switch (themeMode()) {
    case ThemeMode::dark:
        return true;
    case ThemeMode::light:
        return false;
    case ThemeMode::system:
        break;
    }
    return platformIsDark();
}

AppThemeColors ThemeProvider::colors() const
{
    const AppTheme& theme = effectiveTheme();
    return isDarkMode() ? theme.dark : theme.light;
}

QString ThemeProvider::fontScalePercentage() const
{
    // Rounds to the nearest whole percent: 0.876 gives 87.6 and so "88%".
    return QString::number(std::lround(fontScale() * 100)) + QLatin1Char('%');
}

void ThemeProvider::_loadTheme()
{
    if (_loaded)
        return;
    try {
        Preferences& store = Preferences::instance();
        const qint64 modeIndex = store.getInt(QString::fromLatin1(kThemeModeKey)).value_or(0);
        // Throwing here, before any field is assigned, means a bad index leaves the mode, theme
        // and scale all as they were.
        if (modeIndex < 0 || modeIndex > 2)
            throw std::out_of_range("theme_mode " + std::to_string(modeIndex) + " is not a theme mode");
        const std::optional<QString> themeId = store.getString(QString::fromLatin1(kColorThemeKey));
        const double scale = store.getDouble(QString::fromLatin1(kFontScaleKey)).value_or(minFontScale);

        // Each stored value is taken only if the user has not set that field since construction.
        // With only choiceScale (4) set, the mode and theme come from the store and the scale
        // stays.
        if (!(_userChoices & choiceMode))
            _themeMode = static_cast<ThemeMode>(modeIndex);
        if (themeId && !(_userChoices & choiceTheme))
            _currentTheme = AppThemes::getThemeById(*themeId);
        if (!(_userChoices & choiceScale))
            _fontScale = scale;
        _loaded = true;
        notifyListeners();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Error loading theme: ") + errorText(error));
        // A failed read counts as loaded too, so isLoaded() turns true and code waiting for the
        // signal goes on with the values in memory.
        _loaded = true;
    }
    emit loaded();
}

// Turns a std::exception from the write into a log line and false, so a setter keeps its new value
// and skips only the notification.
bool ThemeProvider::_write(const QString& errorPrefix, const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        logLine(errorPrefix + errorText(error));
        return false;
    }
}

void ThemeProvider::setThemeMode(ThemeMode mode)
{
    if (_shared)
        return _shared->setThemeMode(mode);
    _themeMode = mode;
    // Marked before the write and whatever its result, so a load still in the queue cannot replace
    // this choice.
    _userChoices |= choiceMode;
    if (_write(QStringLiteral("Error saving theme mode: "), [mode] {
            Preferences::instance().setInt(QString::fromLatin1(kThemeModeKey), static_cast<int>(mode));
        }))
        notifyListeners();
}

bool ThemeProvider::setColorTheme(const AppTheme& theme)
{
    if (_shared)
        return _shared->setColorTheme(theme);
    _currentTheme = theme;
    // Choosing a theme ends the trial; otherwise effectiveTheme() would go on answering with the
    // previewed one.
    _previewedTheme.reset();
    _userChoices |= choiceTheme;
    const bool stored = _write(QStringLiteral("Error saving color theme: "), [id = theme.id] {
        Preferences::instance().setString(QString::fromLatin1(kColorThemeKey), id);
    });
    if (stored)
        notifyListeners();
    return stored;
}

void ThemeProvider::setFontScale(double scale)
{
    if (_shared)
        return _shared->setFontScale(scale);
    // Out-of-range values are pulled to the nearest limit, so 1.3 becomes 1.0, and that limited
    // value is what gets stored.
    _fontScale = std::clamp(scale, minFontScale, maxFontScale);
    _userChoices |= choiceScale;
    if (_write(QStringLiteral("Error saving font scale: "), [value = _fontScale] {
            Preferences::instance().setDouble(QString::fromLatin1(kFontScaleKey), value);
        }))
        notifyListeners();
}

void ThemeProvider::previewTheme(const AppTheme& theme)
{
    if (_shared)
        return _shared->previewTheme(theme);
    _previewedTheme = theme;
    notifyListeners();
}

bool ThemeProvider::applyPreviewedTheme()
{
    if (_shared)
        return _shared->applyPreviewedTheme();
    // With no preview there is nothing to store and the answer is true. The preview is copied
    // first because setColorTheme() resets _previewedTheme before it reads the id from its
    // argument, which would otherwise refer to the destroyed value.
    return !_previewedTheme || setColorTheme(AppTheme(*_previewedTheme));
}

void ThemeProvider::cancelPreview()
{
    if (_shared)
        return _shared->cancelPreview();
    _previewedTheme.reset();
    notifyListeners();
}

namespace {

// Walks from the widget itself up through its parents and takes the first provider found. A null
// widget gives null.
ThemeProvider* providedOn(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kProviderProperty);
        if (value.isValid())
            if (auto* provider = qobject_cast<ThemeProvider*>(value.value<QObject*>()))
                return provider;
    }
    return nullptr;
}

// Sheets, bars and headers are often built before they are placed: they take
// the look of the window the user is in, else of the window opened last.
ThemeProvider* windowProvider()
{
    if (ThemeProvider* provider = providedOn(QApplication::activeWindow()))
        return provider;
    // Windows destroyed since the last call have become null entries; they must go before the loop
    // dereferences each one.
    g_windows.removeAll(nullptr);
    for (auto it = g_windows.crbegin(); it != g_windows.crend(); ++it)
        if ((*it)->isVisible())
            if (ThemeProvider* provider = providedOn(*it))
                return provider;
    return nullptr;
}

} // namespace

ThemeProvider* ThemeProvider::of(const QWidget* context)
{
    if (ThemeProvider* provider = providedOn(context))
        return provider;
    if (ThemeProvider* provider = windowProvider())
        return provider;
    if (g_appProvider)
        return g_appProvider;
    // Widgets built before the UI root (or in tests) still get a sane theme;
    // this one never touches the store.
    static ThemeProvider* fallback = [] {
        auto* provider = new ThemeProvider(qApp);
        // The constructor has already queued _loadTheme(). With _loaded set, that call returns at
        // its first check, reading nothing and sending no signal.
        provider->_loaded = true;
        provider->_userChoices = choiceMode | choiceTheme | choiceScale;
        return provider;
    }();
    return fallback;
}

ThemeProvider* providedThemeFor(const QWidget* context) { return providedOn(context); }

void ThemeProvider::provide(QWidget* subtree, ThemeProvider* provider)
{
    // The property holds a plain pointer and takes no ownership, so the provider must live as long
    // as lookups can reach this widget.
    subtree->setProperty(kProviderProperty, QVariant::fromValue<QObject*>(provider));
    // A window is listed once. Giving it another provider replaces the property but keeps its
    // place in the order.
    if (subtree->isWindow() && !g_windows.contains(subtree)) {
        g_windows.removeAll(nullptr);
        g_windows.append(subtree);
    }
}

void ThemeProvider::setAppProvider(ThemeProvider* provider) { g_appProvider = provider; }

bool ThemeProvider::platformIsDark()
{
    // An installed source decides alone. Otherwise a window colour below 128 on the 0 to 255
    // lightness scale counts as dark.
    if (g_platformDark)
        return g_platformDark();
    // Qt 6.4 has no colour-scheme query; the window colour of the platform palette tells.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void ThemeProvider::setPlatformDarkSource(std::function<bool()> source) { g_platformDark = std::move(source); }

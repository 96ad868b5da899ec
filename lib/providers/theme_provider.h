#pragma once

#include "engine/change_notifier.h"
#include "ui/core/theme/app_theme.h"

#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

// The toolkit's three-valued mode, stored as its index.
enum class ThemeMode { system = 0, light = 1, dark = 2 };

// App-wide appearance: light/dark/system mode, the chosen colour theme, a theme
// on trial (never stored) and the text size. Loads from the preference store
// once, after construction; writes every change back.
class ThemeProvider : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr double minFontScale = 0.8;
    static constexpr double maxFontScale = 1.0;

    explicit ThemeProvider(QObject* parent = nullptr);
    // A provider of another window over the same appearance: its mode, themes,
    // preview and scale are `shared`'s (reads, changes and notifications), while
    // `colors` stays this provider's own. It loads nothing itself.
    ThemeProvider(ThemeProvider* shared, QObject* parent);
    ~ThemeProvider() override;

    ThemeMode themeMode() const { return _state()._themeMode; }
    const AppTheme& currentTheme() const { return _state()._currentTheme; }
    const std::optional<AppTheme>& previewedTheme() const { return _state()._previewedTheme; }
    double fontScale() const { return _state()._fontScale; }
    // The previewed theme when one is set, else the current one.
    const AppTheme& effectiveTheme() const;
    bool isLoaded() const { return _state()._loaded; }

    // Dark when the mode is dark, or system while the platform appearance is dark.
    bool isDarkMode() const;
    // The effective theme's set for the current brightness.
    virtual AppThemeColors colors() const;
    // "80%" for 0.8.
    QString fontScalePercentage() const;

    // Each setter keeps its value in memory even when writing fails, and
    // notifies only after a successful write.
    void setThemeMode(ThemeMode mode);
    // Both answer whether the theme was stored.
    bool setColorTheme(const AppTheme& theme);
    void setFontScale(double scale);
    void previewTheme(const AppTheme& theme);
    bool applyPreviewedTheme();
    void cancelPreview();

    // The provider a widget reads: the nearest ancestor given one with
    // provide(), else the app's provider, else a built-in default.
    static ThemeProvider* of(const QWidget* context);
    static void provide(QWidget* subtree, ThemeProvider* provider);
    static void setAppProvider(ThemeProvider* provider);

    // The operating system's appearance; tests and the host can replace it.
    static bool platformIsDark();
    static void setPlatformDarkSource(std::function<bool()> source);

signals:
    // Sent once the stored state has been read (also when reading failed).
    void loaded();

private:
    enum UserChoice : unsigned { choiceMode = 1, choiceTheme = 2, choiceScale = 4 };

    void _loadTheme();
    const ThemeProvider& _state() const { return _shared ? *_shared : *this; }
    bool _write(const QString& errorPrefix, const std::function<void()>& write);

    ThemeMode _themeMode = ThemeMode::system;
    AppTheme _currentTheme;
    std::optional<AppTheme> _previewedTheme;
    double _fontScale = minFontScale;
    bool _loaded = false;
    // Fields the user set before the stored state arrived; the load keeps them.
    unsigned _userChoices = 0;
    // The provider whose state this one shows; null: its own.
    QPointer<ThemeProvider> _shared;
};

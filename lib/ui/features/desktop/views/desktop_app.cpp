/*
 * Builds the desktop window and keeps its colours, its text scale and the theme copy in the widget
 * store in step with the theme provider. buildDesktopApp makes the provider, the Today view model
 * and the window, starts the first load and repeats it when the prayer settings signal fires. A
 * theme change runs DesktopApp::_rebuild, which hands the colours to NativeAppearance, then sets
 * the text scale and the window's palette. NativeAppearance remembers the last text it sent for
 * the whole process, so unchanged colours are not sent twice.
 */
#include "ui/features/desktop/views/desktop_app.h"

#include "data/services/prayer_settings_signal.h"
#include "engine/guarded_zone.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/text_style.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/services/widget_data_channel.h"
#include "ui/features/desktop/view_models/today_view_model.h"
#include "ui/features/desktop/views/desktop_root.h"

#include <QLocale>
#include <QMap>
#include <QVBoxLayout>

#include <optional>

namespace {

// The joined key=value text of the last send; none until the first send and after a reset.
std::optional<QString> g_lastAppearanceSent;

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::system:
        // System shares the return below the switch, so a value outside the three enumerators also
        // reads as system.
        break;
    }
    return QStringLiteral("system");
}

} // namespace

NativeAppearance::Entries NativeAppearance::entries(const ThemeProvider& provider)
{
    const AppTheme& theme = provider.effectiveTheme();
    const DesktopPalette dark = DesktopPalette::resolve(true, theme.dark, theme.id);
    const DesktopPalette light = DesktopPalette::resolve(false, theme.light, theme.id);
    Entries map;
    map << qMakePair(QStringLiteral("desktop_theme_id"), theme.id);
    map << qMakePair(QStringLiteral("app_theme_mode"), themeModeName(provider.themeMode()));
    // Both palettes go out whatever the current mode is. A key is a prefix plus the scheme, so
    // desktop_base_ and dark give desktop_base_dark, and the two passes add 18 entries.
    for (const auto& [scheme, palette] : {std::pair{QStringLiteral("dark"), dark}, std::pair{QStringLiteral("light"), light}}) {
        const QList<QPair<const char*, QColor>> roles{{"desktop_base_", palette.base}, {"desktop_card_", palette.card},
            {"desktop_raised_", palette.raised}, {"desktop_text_", palette.text}, {"desktop_text2_", palette.text2},
            {"desktop_text3_", palette.text3}, {"desktop_highlight_", palette.highlight},
            {"desktop_on_highlight_", palette.onHighlight}, {"desktop_positive_", palette.positive}};
        for (const auto& [prefix, colour] : roles)
            map << qMakePair(QString::fromLatin1(prefix) + scheme, ColorUtils::hexRgb(colour));
    }
    // The accents repeat the positive role: accent_dark has the same value as
    // desktop_positive_dark.
    map << qMakePair(QStringLiteral("accent_dark"), ColorUtils::hexRgb(dark.positive));
    map << qMakePair(QStringLiteral("accent_light"), ColorUtils::hexRgb(light.positive));
    return map;
}

void NativeAppearance::sync(const ThemeProvider& provider)
{
    const Entries map = entries(provider);
    QStringList text;
    QMap<QString, QString> message;
    // The comparison text follows the list's order, while the message is sorted by key. Entries
    // must keep a fixed order, or equal colours would compare as different.
    for (const auto& [key, value] : map) {
        text << key + QLatin1Char('=') + value;
        message.insert(key, value);
    }
    const QString joined = text.join(QLatin1Char('\n'));
    if (g_lastAppearanceSent == joined)
        return;
    g_lastAppearanceSent = joined;
    detached(WidgetDataChannel::save(message), QStringLiteral("NativeAppearance::sync"));
}

void NativeAppearance::resetForTesting() { g_lastAppearanceSent.reset(); }

double DesktopApp::textScaleFor(double fontScale, double systemTextScale)
{
    // With the 0.8 minimum, a font scale of 1.0 and a system scale of 1 give 1.25.
    return fontScale / ThemeProvider::minFontScale * systemTextScale;
}

DesktopApp::DesktopApp(ThemeProvider* theme, TodayViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , _theme(theme)
{
    setObjectName(QStringLiteral("velunorRoot"));
    setWindowTitle(QStringLiteral("Velunor"));
    ThemeProvider::provide(this, theme);
    // Text is scaled before the first page is built, and before any part
    // hears of a later change: those that rebuild then must find the new scale.
    _rebuild();
    // Qt runs slots in the order they were connected, so this line must stay ahead of
    // DesktopRoot's construction.
    connect(theme, &ChangeNotifier::changed, this, &DesktopApp::_rebuild);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _root = new DesktopRoot(viewModel, this);
    layout->addWidget(_root);
}

// The constructor calls this before _root is set, so nothing here may use _root.
void DesktopApp::_rebuild()
{
    NativeAppearance::sync(*_theme);
    // The platform gives no text-size setting of its own here: its scale is 1.
    TextStyle::setTextScale(textScaleFor(_theme->fontScale(), 1.0));
    const DesktopPalette palette = DesktopPalette::of(this);
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette.base);
    colours.setColor(QPalette::WindowText, palette.text);
    colours.setColor(QPalette::Text, palette.text);
    colours.setColor(QPalette::Base, palette.card);
    colours.setColor(QPalette::Highlight, palette.positive);
    setPalette(colours);
    setAutoFillBackground(true);
}

QWidget* buildDesktopApp()
{
    // The only supported locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* theme = new DesktopThemeProvider();
    auto* viewModel = new TodayViewModel(TodayViewModel::Collaborators{});
    auto* window = new DesktopApp(theme, viewModel);
    // The window takes both objects as children, so deleting it deletes them too.
    theme->setParent(window);
    viewModel->setParent(window);
    window->resize(1100, 760);
    // Started first, so the Today page opens in its loading state.
    detached(viewModel->load(), QStringLiteral("TodayViewModel::load"));
    // A place or prayer setting stored in the phone layout: a new day and new alerts here too.
    QObject::connect(&PrayerSettingsSignal::instance(), &PrayerSettingsSignal::changed, viewModel,
        [viewModel] { detached(viewModel->load(), QStringLiteral("TodayViewModel::load")); });
    window->show();
    return window;
}

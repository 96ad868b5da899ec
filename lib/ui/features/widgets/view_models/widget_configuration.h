#pragma once

#include "engine/change_notifier.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

class HomeWidgetBridge;
class Preferences;

// The look of one phone home-screen widget as the configuration screen edits it.
struct WidgetConfiguration {
    QString theme = QStringLiteral("dark");
    QString color = QStringLiteral("green");
    QString layout = QStringLiteral("horizontal");
    QString style = QStringLiteral("compact");
    QString displayMode = QStringLiteral("time");
    bool showCountdown = true;
    QString highlightStyle = QStringLiteral("pill");
    bool dimPast = true;
    bool showHijri = false;
    bool showSunrise = true;
    bool showLargeCountdown = true;

    bool operator==(const WidgetConfiguration&) const = default;
};

enum class WidgetConfigurationField {
    theme, color, layout, style, displayMode, showCountdown, highlightStyle, dimPast, showHijri, showSunrise,
    showLargeCountdown,
};

// One choice of a selector: the value kept and saved, what the control shows.
struct WidgetSelectorOption {
    QString value;
    QString label;
    QString icon;          // glyph name; empty for colour swatches
    QString description;   // empty when the list has none
    QColor color;          // swatch fill, or the text colour of a text-colour sample
    QColor sampleBackground;
};

enum class WidgetSelectorKind {
    basicThemes, extendedThemes, lockScreenThemes, colors, textColors, highlightStyles, layouts, displayModes,
    iosAccents, toggles, fixedDesignNote,
};

struct WidgetToggleSpec {
    QString title;
    QString description;
    WidgetConfigurationField field;
};

// One section of the screen: its header and the control under it.
struct WidgetConfigSection {
    QString title;   // empty for the fixed-design note
    QString icon;
    WidgetSelectorKind kind;
    QList<WidgetToggleSpec> toggles;
};

// One write of a save: a preference, a value for the home-screen widget store,
// or a redraw request of a named widget provider (key = provider name).
struct WidgetSaveStep {
    enum class Target { preference, bridge, refresh };
    Target target;
    QString key;
    QVariant value; // text, bool, or the save time as qint64
    bool operator==(const WidgetSaveStep&) const = default;
};

// Completes on the event loop's next turn (the load waits for it so the first
// frames show the defaults).
QCoro::Task<> widgetConfigNextTurn(QObject* context);

// Every decision of the configuration screen that does not need a widget.
namespace WidgetConfigurationRules {

inline const QString fixedDesignNote =
    QStringLiteral("This widget uses a fixed design. Add it from the iOS widget gallery.");
// What the saved look does here: the desktop widgets draw no glass and take the app's own look.
inline const QString lookOnThisComputerNote = QStringLiteral(
    "On this computer the desktop widgets follow Velunor's colour theme and light or dark mode. The look chosen here "
    "is kept for the phone widget; no glass is drawn here.");

bool isIosId(const QString& widgetId);
// The preference key the theme is kept under.
QString themeKey(const QString& widgetId);
// "Hijri Date" for hijri_date; the screen title adds " Widget".
QString typeName(const QString& widgetId);
QString headerIcon(const QString& widgetId);
QList<WidgetConfigSection> sectionsFor(const QString& widgetId);

const QList<WidgetSelectorOption>& options(WidgetSelectorKind kind);
// The display-mode value an option stands for on this widget ("countdown" is "both" for "ios_" ids).
QString displayModeValue(const QString& widgetId, const QString& optionValue);

// The stored configuration read into `into` step by step: a read that fails
// throws and leaves the values read before it in place.
void readStored(const Preferences& prefs, const QString& widgetId, WidgetConfiguration& into);
// The writes of a save, in order.
QList<WidgetSaveStep> saveSteps(const QString& widgetId, const WidgetConfiguration& configuration, qint64 savedAtMs);
// Carries the steps out one after the other, each awaited; the first failure
// is thrown and the writes before it stay.
QCoro::Task<> writeStored(Preferences& prefs, HomeWidgetBridge& bridge, QList<WidgetSaveStep> steps);

} // namespace WidgetConfigurationRules

// The screen's state: starts with the defaults, then the stored values, then
// the user's choices. A load applies in one step on the event loop and never
// overwrites a field the user has already changed; a save that starts before
// the load applied reads the stored values first, so it never writes the
// defaults over them.
class WidgetConfigurationModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit WidgetConfigurationModel(QString widgetId, QObject* parent = nullptr);

    const QString& widgetId() const { return _widgetId; }
    const WidgetConfiguration& configuration() const { return _configuration; }
    bool isLoaded() const { return _loaded; }
    bool isSaving() const { return _saving; }

    // Starts the load on the next turn of the event loop.
    void startLoading();
    void setText(WidgetConfigurationField field, const QString& value);
    void setFlag(WidgetConfigurationField field, bool value);

    enum class SaveOutcome { saved, failed, refused };
    // Saves run one at a time: a save asked for while one runs is refused
    // without writing. A failure stops at the failing write.
    QCoro::Task<SaveOutcome> save();

private:
    QCoro::Task<> _loadOnNextTurn();
    void _applyStored();
    void _markEdited(WidgetConfigurationField field);

    QString _widgetId;
    WidgetConfiguration _configuration;
    unsigned _editedFields = 0; // bit per WidgetConfigurationField
    bool _loaded = false;
    bool _saving = false;
};

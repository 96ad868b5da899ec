/*
 * Holds the rules behind the widget configuration screen and the model that applies them. For a
 * widget id it picks the sections and options to show, reads the stored look over the defaults,
 * and turns a save into an ordered list of write steps. The model loads on a later turn of the
 * event loop, lays the user's edits over what was read, and on save hands the steps to a writer.
 * Preferences are written step by step, while the widget store's values are gathered first and
 * sent in one write. Reading and saving share their key names, so a key changed on one side must
 * change on the other.
 */
#include "ui/features/widgets/view_models/widget_configuration.h"

#include "data/services/app_log.h"
#include "data/services/widget_update_service.h"
#include "engine/app_clock.h"
#include "engine/completer.h"
#include "engine/guarded_zone.h"
#include "engine/method_exceptions.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/services/widget_data_channel.h"

#include <QPointer>
#include <QTimer>

namespace {

// These ids are compared in sectionsFor, readStored and saveSteps alike, so the three functions
// branch on the same text.
const QString kConfigLockLarge = QStringLiteral("lock_screen_large");
const QString kConfigLockSmall = QStringLiteral("lock_screen_small");
const QString kConfigLargeB = QStringLiteral("prayer_large_b");

// Leaves both colours invalid, so QColor::isValid tells an icon option from a swatch.
WidgetSelectorOption selectorIconOption(const char* value, const char* label, const char* icon, const char* description = "")
{
    return {QString::fromUtf8(value), QString::fromUtf8(label), QString::fromLatin1(icon), QString::fromUtf8(description),
        QColor(), QColor()};
}

// A sample of 0 stands for no sample background. Opaque black still works as one because its alpha
// byte makes it 0xFF000000, which is not 0.
WidgetSelectorOption selectorColourOption(const char* value, const char* label, QRgb color, QRgb sample = 0)
{
    return {QString::fromLatin1(value), QString::fromUtf8(label), QString(), QString(), QColor::fromRgba(color),
        sample ? QColor::fromRgba(sample) : QColor()};
}

} // namespace

QCoro::Task<> widgetConfigNextTurn(QObject* context)
{
    // The lambda holds a copy of the completer, so completing the copy has to wake the future
    // awaited here. If the context object is destroyed before the timer fires, Qt drops the call
    // and this turn is not completed.
    Completer<void> turn;
    QTimer::singleShot(0, context, [turn]() mutable { turn.complete(); });
    co_await turn.future();
}

namespace WidgetConfigurationRules {

bool isIosId(const QString& widgetId) { return widgetId.startsWith(QLatin1String("ios_")); }

// Three ids keep their theme under a key that does not start with the full id, and the rest append
// "_theme": daily_dua gives dua_widget_theme, prayer_large gives prayer_large_theme. Loading and
// saving both go through here, which keeps them on the same key.
QString themeKey(const QString& widgetId)
{
    if (widgetId == QLatin1String("hijri_date"))
        return QStringLiteral("hijri_widget_theme");
    if (widgetId == QLatin1String("daily_dua"))
        return QStringLiteral("dua_widget_theme");
    if (widgetId == QLatin1String("names_of_allah"))
        return QStringLiteral("names_widget_theme");
    return widgetId + QStringLiteral("_theme");
}

namespace {

struct WidgetTitleRow {
    const char* id;
    const char* typeName;
    const char* icon;
};

// Rows are matched on the whole id, so prayer_small and prayer_small_c do not shadow each other
// and the order of the rows does not matter. An id without a row gets the fallback title and icon.
constexpr WidgetTitleRow kWidgetTitles[] = {
    {"ios_next_prayer", "Next Prayer (Small)", "radio-button"},
    {"ios_next_prayer_medium", "Next Prayer (Medium)", "squares-four"},
    {"ios_all_prayers", "Prayer Times", "list-bullets"},
    {"ios_prayer_schedule", "Prayer Schedule", "list"},
    {"prayer_small_c", "Prayer Times (Bar)", "clock"},
    {"prayer_small_d", "Prayer Times (Ring)", "chart-donut"},
    {"prayer_small", "Small Prayer", "clock"},
    {"prayer_large", "Large Prayer", "rows"},
    {"prayer_large_b", "Live Prayer", "layout"},
    {"hijri_date", "Hijri Date", "calendar"},
    {"ios_hijri_date", "Hijri Date", "calendar"},
    {"daily_dua", "Daily Dua", "book-open-text"},
    {"ios_daily_dua", "Daily Dua", "book-open-text"},
    {"names_of_allah", "99 Names", "star"},
    {"ios_names_of_allah", "99 Names of Allah", "star"},
    {"lock_screen_large", "Lock Screen Large", "device-mobile"},
    {"lock_screen_small", "Lock Screen Small", "device-mobile"},
};

// The result points into the constant table, so it stays valid for the whole program. It is null
// for an unknown id, which both callers check.
const WidgetTitleRow* widgetTitleRow(const QString& widgetId)
{
    for (const WidgetTitleRow& row : kWidgetTitles) {
        if (widgetId == QLatin1String(row.id))
            return &row;
    }
    return nullptr;
}

WidgetConfigSection configSection(const char* title, const char* icon, WidgetSelectorKind kind,
    QList<WidgetToggleSpec> toggles = {})
{
    return {QString::fromUtf8(title), QString::fromLatin1(icon), kind, std::move(toggles)};
}

WidgetToggleSpec configToggle(const char* title, const char* description, WidgetConfigurationField field)
{
    return {QString::fromUtf8(title), QString::fromUtf8(description), field};
}

// Shared by the ios_all_prayers and prayer_large_b sections, so the two show the same wording and
// edit the same field.
const WidgetToggleSpec kConfigDimPastToggle{QStringLiteral("Dim Past Prayers"),
    QStringLiteral("Fade out prayers that have already passed"), WidgetConfigurationField::dimPast};

} // namespace

QString typeName(const QString& widgetId)
{
    const WidgetTitleRow* row = widgetTitleRow(widgetId);
    return row ? QString::fromUtf8(row->typeName) : QStringLiteral("Widget");
}

QString headerIcon(const QString& widgetId)
{
    const WidgetTitleRow* row = widgetTitleRow(widgetId);
    return row ? QString::fromLatin1(row->icon) : QStringLiteral("grid-four");
}

// The order of the returned list is the order of the sections. The first matching id wins, and an
// id that matches nothing still gets a theme and an accent section from the last line.
QList<WidgetConfigSection> sectionsFor(const QString& id)
{
    using K = WidgetSelectorKind;
    using F = WidgetConfigurationField;
    const WidgetConfigSection appearanceBasic = configSection("Appearance", "palette", K::basicThemes);
    const WidgetConfigSection appearanceExtended = configSection("Appearance", "palette", K::extendedThemes);
    const WidgetConfigSection appearanceLock = configSection("Appearance", "palette", K::lockScreenThemes);
    const WidgetConfigSection accent = configSection("Accent Color", "paint-bucket", K::colors);
    const WidgetConfigSection textColor = configSection("Text Color", "text-aa", K::textColors);
    const WidgetConfigSection iosAccent = configSection("Accent Color", "paint-bucket", K::iosAccents);

    // Every path in this block returns, so an "ios_" id cannot reach the comparisons below it.
    if (isIosId(id)) {
        // These three have nothing to configure. Their single section has no title, icon or
        // toggles, and its kind alone tells the screen to show the note.
        if (id == QLatin1String("ios_hijri_date") || id == QLatin1String("ios_daily_dua")
            || id == QLatin1String("ios_names_of_allah"))
            return {WidgetConfigSection{QString(), QString(), K::fixedDesignNote, {}}};
        if (id == QLatin1String("ios_next_prayer") || id == QLatin1String("ios_next_prayer_medium"))
            return {iosAccent, configSection("Display Mode", "timer", K::displayModes)};
        if (id == QLatin1String("ios_all_prayers")) {
            return {iosAccent,
                configSection("Display Options", "eye", K::toggles,
                    {configToggle("Show Sunrise", "Include sunrise time in the prayer list (Large only)", F::showSunrise),
                        kConfigDimPastToggle,
                        configToggle("Show Countdown (Large)", "Display live countdown at the top of the Large widget",
                            F::showLargeCountdown)})};
        }
        return {iosAccent};
    }
    if (id == QLatin1String("prayer_small_c"))
        return {appearanceBasic};
    if (id == QLatin1String("prayer_small_d")) {
        // The ring's percentage switch is kept in showCountdown, the same field that prayer_large
        // uses for its countdown. readStored therefore defaults that field to true for both ids.
        return {configSection("Ring Color", "paint-bucket", K::colors),
            configSection("Ring Display", "chart-donut", K::toggles,
                {configToggle("Show Percentage", "Display time elapsed as a percentage inside the ring", F::showCountdown)})};
    }
    if (id == QLatin1String("prayer_small"))
        return {appearanceExtended, accent, configSection("Display Mode", "rows", K::displayModes)};
    if (id == QLatin1String("prayer_large")) {
        return {appearanceBasic, accent,
            configSection("Display Options", "eye", K::toggles,
                {configToggle("Show Countdown", "Display time remaining until next prayer", F::showCountdown)})};
    }
    if (id == kConfigLargeB) {
        return {appearanceExtended, accent, configSection("Highlight Style", "highlighter-circle", K::highlightStyles),
            configSection("Prayer Display", "eye", K::toggles,
                {kConfigDimPastToggle,
                    configToggle("Show Hijri Date", "Display Islamic calendar date at the top", F::showHijri)})};
    }
    if (id == QLatin1String("hijri_date") || id == QLatin1String("daily_dua") || id == QLatin1String("names_of_allah"))
        return {appearanceExtended, accent};
    if (id == kConfigLockLarge)
        return {appearanceLock, configSection("Layout Style", "layout", K::layouts), textColor};
    if (id == kConfigLockSmall)
        return {appearanceLock, textColor};
    // For ids not named above, the text "lock_screen" anywhere in the id selects the lock screen
    // themes. Other unknown ids get light and dark.
    return {id.contains(QLatin1String("lock_screen")) ? appearanceLock : appearanceBasic, accent};
}

// The lists are static locals, built on the first call and kept until the program ends, so a
// caller may hold the returned reference. The value texts are what gets stored, so renaming one
// orphans choices already saved under it.
const QList<WidgetSelectorOption>& options(WidgetSelectorKind kind)
{
    static const QList<WidgetSelectorOption> basicThemes{
        selectorIconOption("light", "Light", "sun"),
        selectorIconOption("dark", "Dark", "moon"),
    };
    static const QList<WidgetSelectorOption> extendedThemes{
        selectorIconOption("light", "Light", "sun", "Clean white background"),
        selectorIconOption("dark", "Dark", "moon", "Sleek dark background"),
        selectorIconOption("glass_light", "Glass Light", "drop", "See-through light on the phone"),
        selectorIconOption("glass_dark", "Glass Dark", "circle-half", "See-through dark on the phone"),
    };
    static const QList<WidgetSelectorOption> lockScreenThemes{
        selectorIconOption("transparent", "Transparent", "eye-slash", "No background, seamless look"),
        selectorIconOption("glass", "Glass", "drop", "See-through on the phone"),
    };
    static const QList<WidgetSelectorOption> colors{
        selectorColourOption("white", "White", 0xFFFFFFFF),
        selectorColourOption("brown", "Brown", 0xFF8B7355),
        selectorColourOption("blue", "Blue", 0xFF3498DB),
        selectorColourOption("green", "Green", 0xFF27AE60),
        selectorColourOption("purple", "Purple", 0xFF8E44AD),
        selectorColourOption("orange", "Orange", 0xFFE67E22),
    };
    // Each text colour comes with a contrasting sample background, for example white on black, so
    // that the sample stays readable.
    static const QList<WidgetSelectorOption> textColors{
        selectorColourOption("white", "White", 0xFFFFFFFF, 0xFF000000),
        selectorColourOption("black", "Black", 0xFF000000, 0xFFFFFFFF),
        selectorColourOption("gold", "Gold", 0xFFFFD700, 0xFF000000),
        selectorColourOption("green", "Green", 0xFF4CAF50, 0xFFFFFFFF),
    };
    static const QList<WidgetSelectorOption> highlightStyles{
        selectorIconOption("pill", "Pill", "frame-corners", "Rounded background highlight"),
        selectorIconOption("text", "Text", "text-aa", "Color accent on text only"),
    };
    static const QList<WidgetSelectorOption> layouts{
        selectorIconOption("vertical", "Vertical List", "list"),
        selectorIconOption("horizontal", "Horizontal Row", "columns"),
    };
    static const QList<WidgetSelectorOption> displayModes{
        selectorIconOption("time", "Time Only", "clock"),
        selectorIconOption("countdown", "Time + Countdown", "timer"),
        selectorIconOption("countdown_only", "Countdown Only", "hourglass"),
    };
    // Returned for kinds that have no list here: iosAccents, toggles and fixedDesignNote. Callers
    // get an empty list rather than a missing one.
    static const QList<WidgetSelectorOption> none;
    switch (kind) {
    case WidgetSelectorKind::basicThemes: return basicThemes;
    case WidgetSelectorKind::extendedThemes: return extendedThemes;
    case WidgetSelectorKind::lockScreenThemes: return lockScreenThemes;
    case WidgetSelectorKind::colors: return colors;
    case WidgetSelectorKind::textColors: return textColors;
    case WidgetSelectorKind::highlightStyles: return highlightStyles;
    case WidgetSelectorKind::layouts: return layouts;
    case WidgetSelectorKind::displayModes: return displayModes;
    default: return none;
    }
}

// With id ios_next_prayer the option "countdown" is stored as "both", while "time" and
// "countdown_only" pass through. With id prayer_small, "countdown" stays "countdown".
QString displayModeValue(const QString& widgetId, const QString& optionValue)
{
    if (isIosId(widgetId) && optionValue == QLatin1String("countdown"))
        return QStringLiteral("both");
    return optionValue;
}

// The fallbacks here differ from the defaults in WidgetConfiguration and depend on the id. With
// nothing stored, prayer_small becomes brown and circular although the struct starts green and
// compact.
void readStored(const Preferences& prefs, const QString& id, WidgetConfiguration& into)
{
    const auto text = [&prefs](const QString& key, const QString& fallback) { return prefs.getString(key, fallback); };
    const auto flag = [&prefs](const QString& key, bool fallback) { return prefs.getBool(key, fallback); };
    if (isIosId(id)) {
        into.color = text(id + QStringLiteral("_color"), QStringLiteral("green"));
        const QString display = text(id + QStringLiteral("_display"), QString());
        // Anything but the two known values becomes "both", which covers a missing entry, read as
        // an empty string, as well as a stored "countdown". The field thus ends up with one of
        // three values on these widgets.
        into.displayMode = display == QLatin1String("time") || display == QLatin1String("countdown_only")
            ? display
            : QStringLiteral("both");
        // These keys are fixed rather than built from the id, so every "ios_" widget reads the
        // same three flags. saveSteps writes them for ios_all_prayers alone.
        into.showSunrise = flag(QStringLiteral("ios_all_prayers_show_sunrise"), true);
        into.dimPast = flag(QStringLiteral("ios_all_prayers_dim_past"), true);
        into.showLargeCountdown = flag(QStringLiteral("ios_all_prayers_show_countdown"), true);
        // Theme, layout, style and the other fields not read above keep what the caller passed in.
        return;
    }
    const bool large = id == QLatin1String("prayer_large");
    into.color = text(id + QStringLiteral("_color"), large ? QStringLiteral("green") : QStringLiteral("brown"));
    into.style = text(id + QStringLiteral("_style"), QStringLiteral("circular"));
    into.displayMode = text(id + QStringLiteral("_display"), QStringLiteral("time"));
    // With nothing stored the flag is on for prayer_large and prayer_small_d and off for the rest.
    into.showCountdown = flag(id + QStringLiteral("_show_countdown"), large || id == QLatin1String("prayer_small_d"));
    // The large lock screen widget keeps its layout under lock_large_style and falls back to
    // vertical. Other ids use their own "_layout" key and fall back to horizontal.
    into.layout = id == kConfigLockLarge ? text(QStringLiteral("lock_large_style"), QStringLiteral("vertical"))
                                   : text(id + QStringLiteral("_layout"), QStringLiteral("horizontal"));
    // Replaces the colour read from the generic "_color" key above. The lock screen widgets take
    // their text colour from a key of their own, so this has to come after the generic read.
    if (id == kConfigLockSmall)
        into.color = text(QStringLiteral("lock_small_text_color"), QStringLiteral("white"));
    else if (id == kConfigLockLarge)
        into.color = text(QStringLiteral("lock_large_text_color"), QStringLiteral("white"));
    into.theme = text(themeKey(id), QStringLiteral("dark"));
    // Runs last because it overrides values set above: with no stored colour, the generic read
    // gives brown for this id and the read here turns it into green.
    if (id == kConfigLargeB) {
        into.highlightStyle = text(QStringLiteral("prayer_large_b_highlight_style"), QStringLiteral("pill"));
        into.dimPast = flag(QStringLiteral("prayer_large_b_dim_past"), true);
        into.showHijri = flag(QStringLiteral("prayer_large_b_show_hijri"), false);
        into.theme = text(QStringLiteral("prayer_large_b_theme"), QStringLiteral("dark"));
        into.color = text(QStringLiteral("prayer_large_b_color"), QStringLiteral("green"));
    }
}

// Builds the list without writing anything, so the keys and their order can be checked without a
// store. The same arguments give the same steps, since the save time is passed in rather than read
// from a clock.
QList<WidgetSaveStep> saveSteps(const QString& id, const WidgetConfiguration& c, qint64 savedAtMs)
{
    using S = WidgetSaveStep::Target;
    QList<WidgetSaveStep> steps;
    // The preference comes before the store value. If the preference write throws, writeStored
    // stops and the store value for that key is not sent.
    const auto both = [&steps](const QString& key, const QVariant& value) {
        steps.append({S::preference, key, value});
        steps.append({S::bridge, key, value});
    };
    const auto pref = [&steps](const QString& key, const QVariant& value) { steps.append({S::preference, key, value}); };
    const auto bridge = [&steps](const QString& key, const QVariant& value) { steps.append({S::bridge, key, value}); };
    // A refresh step carries the provider name in its key and leaves the value invalid.
    const auto refresh = [&steps](const char* provider) { steps.append({S::refresh, QString::fromLatin1(provider), {}}); };

    // These ids save just the fields their sections can change: ios_daily_dua yields two steps,
    // both for the colour, while ios_all_prayers yields eight. No time stamp or refresh is added.
    if (isIosId(id)) {
        both(id + QStringLiteral("_color"), c.color);
        if (id == QLatin1String("ios_next_prayer") || id == QLatin1String("ios_next_prayer_medium"))
            both(id + QStringLiteral("_display"), c.displayMode);
        if (id == QLatin1String("ios_all_prayers")) {
            both(QStringLiteral("ios_all_prayers_show_sunrise"), c.showSunrise);
            both(QStringLiteral("ios_all_prayers_dim_past"), c.dimPast);
            both(QStringLiteral("ios_all_prayers_show_countdown"), c.showLargeCountdown);
        }
        return steps;
    }

    // From here on the generic keys are written whether or not the widget shows a control for
    // them, so a field the user left alone is saved with its loaded value.
    pref(themeKey(id), c.theme);
    pref(id + QStringLiteral("_color"), c.color);
    // The lock screen widgets also write their settings under the "lock_large" and "lock_small"
    // keys. readStored takes the colour, and for the large one the layout, from those keys, so
    // these writes are what makes the choices come back.
    if (id == kConfigLockLarge) {
        both(QStringLiteral("lock_large_style"), c.layout);
        both(QStringLiteral("lock_large_theme"), c.theme);
        both(QStringLiteral("lock_large_text_color"), c.color);
        refresh("LockWidgetLargeProvider");
    } else if (id == kConfigLockSmall) {
        both(QStringLiteral("lock_small_text_color"), c.color);
        both(QStringLiteral("lock_small_theme"), c.theme);
        refresh("LockWidgetSmallProvider");
    } else {
        both(id + QStringLiteral("_layout"), c.layout);
    }
    pref(id + QStringLiteral("_style"), c.style);
    pref(id + QStringLiteral("_display"), c.displayMode);
    pref(id + QStringLiteral("_show_countdown"), c.showCountdown);
    bridge(themeKey(id), c.theme);
    bridge(id + QStringLiteral("_color"), c.color);
    bridge(id + QStringLiteral("_layout"), c.layout);
    bridge(id + QStringLiteral("_style"), c.style);
    bridge(id + QStringLiteral("_display"), c.displayMode);
    bridge(id + QStringLiteral("_show_countdown"), c.showCountdown);
    // The time goes to the widget store only, not into the preferences.
    bridge(id + QStringLiteral("_last_updated"), QVariant::fromValue<qint64>(savedAtMs));
    // Highlight style, past dimming and the Hijri switch belong to this widget alone, and
    // readStored reads them back from the same three preference keys.
    if (id == kConfigLargeB) {
        pref(QStringLiteral("prayer_large_b_highlight_style"), c.highlightStyle);
        pref(QStringLiteral("prayer_large_b_dim_past"), c.dimPast);
        pref(QStringLiteral("prayer_large_b_show_hijri"), c.showHijri);
        bridge(QStringLiteral("prayer_large_b_highlight_style"), c.highlightStyle);
        bridge(QStringLiteral("prayer_large_b_dim_past"), c.dimPast);
        bridge(QStringLiteral("prayer_large_b_show_hijri"), c.showHijri);
        refresh("PrayerTimeWidgetProviderLargeB");
    }
    return steps;
}

// The steps are taken by value, so the coroutine owns them while it is suspended. The preferences
// and the bridge are references and must outlive the returned task.
QCoro::Task<> writeStored(Preferences& prefs, HomeWidgetBridge& bridge, QList<WidgetSaveStep> steps)
{
    for (const WidgetSaveStep& step : steps) {
        switch (step.target) {
        case WidgetSaveStep::Target::preference:
            // The kind of setter follows the type held in the variant, because readStored fetches
            // flags with getBool and the rest with getString. dimPast goes through setBool, theme
            // through setString.
            if (step.value.typeId() == QMetaType::Bool)
                prefs.setBool(step.key, step.value.toBool());
            else
                prefs.setString(step.key, step.value.toString());
            break;
        case WidgetSaveStep::Target::bridge: {
            QCoro::Task<> saving = bridge.saveWidgetData(step.key, step.value);
            co_await saving;
            break;
        }
        case WidgetSaveStep::Target::refresh: {
            QCoro::Task<> refreshing = bridge.updateWidget(step.key);
            co_await refreshing;
            break;
        }
        }
    }
}

} // namespace WidgetConfigurationRules

// Reads nothing from storage. Until startLoading has run its course, or a save has forced the
// read, configuration() gives the defaults plus any edits.
WidgetConfigurationModel::WidgetConfigurationModel(QString widgetId, QObject* parent)
    : ChangeNotifier(parent)
    , _widgetId(std::move(widgetId))
{
}

void WidgetConfigurationModel::startLoading() { detached(_loadOnNextTurn(), QStringLiteral("widget configuration load")); }

QCoro::Task<> WidgetConfigurationModel::_loadOnNextTurn()
{
    // The model may be destroyed during the wait, so it is looked at again only through this
    // guarded pointer.
    QPointer<WidgetConfigurationModel> self(this);
    co_await widgetConfigNextTurn(this);
    // A save that ran during the wait has already applied the stored values. Reading them a second
    // time is skipped, and so is the notification.
    if (self && !self->_loaded) {
        self->_applyStored();
        self->notifyListeners();
    }
}

// Reads and applies with no wait in between; fields the user changed keep the user's value.
void WidgetConfigurationModel::_applyStored()
{
    // Set before the read, so a read that throws still counts as loaded and is not tried again.
    _loaded = true;
    // Starts as a copy of the current values, so a field that readStored skips or does not reach
    // after an error keeps what it had.
    WidgetConfiguration stored = _configuration;
    try {
        WidgetConfigurationRules::readStored(Preferences::instance(), _widgetId, stored);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Error loading configuration: ") + QString::fromUtf8(error.what()));
    }
    // Tests one bit per field. With color (1) and dimPast (7) edited the mask is 2 + 128 = 130, so
    // those two keep the user's value and the other nine take the stored one. The parameters are
    // generic because fields are either text or bool.
    const auto keepEdited = [this](WidgetConfigurationField field, auto& target, const auto& value) {
        if (!(_editedFields & (1u << static_cast<unsigned>(field))))
            target = value;
    };
    using F = WidgetConfigurationField;
    // A field added to WidgetConfiguration needs a line here too. Without one its stored value is
    // read and then dropped.
    keepEdited(F::theme, _configuration.theme, stored.theme);
    keepEdited(F::color, _configuration.color, stored.color);
    keepEdited(F::layout, _configuration.layout, stored.layout);
    keepEdited(F::style, _configuration.style, stored.style);
    keepEdited(F::displayMode, _configuration.displayMode, stored.displayMode);
    keepEdited(F::showCountdown, _configuration.showCountdown, stored.showCountdown);
    keepEdited(F::highlightStyle, _configuration.highlightStyle, stored.highlightStyle);
    keepEdited(F::dimPast, _configuration.dimPast, stored.dimPast);
    keepEdited(F::showHijri, _configuration.showHijri, stored.showHijri);
    keepEdited(F::showSunrise, _configuration.showSunrise, stored.showSunrise);
    keepEdited(F::showLargeCountdown, _configuration.showLargeCountdown, stored.showLargeCountdown);
}

// Bits are set and not cleared again, not even by a save. The shift uses the enum's position, so
// the enum must not grow past the number of bits in an unsigned.
void WidgetConfigurationModel::_markEdited(WidgetConfigurationField field)
{
    _editedFields |= 1u << static_cast<unsigned>(field);
}

// Accepts text fields. A flag field ends in the default branch and returns before anything is
// marked, changed or announced.
void WidgetConfigurationModel::setText(WidgetConfigurationField field, const QString& value)
{
    using F = WidgetConfigurationField;
    QString* target = nullptr;
    switch (field) {
    case F::theme: target = &_configuration.theme; break;
    case F::color: target = &_configuration.color; break;
    case F::layout: target = &_configuration.layout; break;
    case F::style: target = &_configuration.style; break;
    case F::displayMode: target = &_configuration.displayMode; break;
    case F::highlightStyle: target = &_configuration.highlightStyle; break;
    default: return;
    }
    // Marked even when the value equals the current one: choosing the default theme before the
    // load finishes counts as an edit and wins over the stored theme.
    _markEdited(field);
    *target = value;
    notifyListeners();
}

// The counterpart of setText for the bool fields, with the same silent return for a text field.
void WidgetConfigurationModel::setFlag(WidgetConfigurationField field, bool value)
{
    using F = WidgetConfigurationField;
    bool* target = nullptr;
    switch (field) {
    case F::showCountdown: target = &_configuration.showCountdown; break;
    case F::dimPast: target = &_configuration.dimPast; break;
    case F::showHijri: target = &_configuration.showHijri; break;
    case F::showSunrise: target = &_configuration.showSunrise; break;
    case F::showLargeCountdown: target = &_configuration.showLargeCountdown; break;
    default: return;
    }
    _markEdited(field);
    *target = value;
    notifyListeners();
}

namespace {

// The widget store of this desktop is the host's shared store: the values of a
// save are gathered and go to the host in one write. The host has the widgets
// reload after every write, which stands in for the per-provider redraws.
class SharedWidgetStoreWrite final : public HomeWidgetBridge {
public:
    QCoro::Task<> saveWidgetData(QString key, QVariant value) override
    {
        // Everything becomes text: a bool is kept as "true" or "false", the save time as decimal
        // digits. A key that occurs twice in the steps, as "_layout" does for most ids, keeps the
        // later value.
        values.insert(key, value.toString());
        co_return;
    }
    // Hands back the caller's default, since this object gathers writes and has nothing to read
    // from.
    QCoro::Task<QVariant> getWidgetData(QString, QVariant defaultValue) override { co_return defaultValue; }
    QCoro::Task<> updateWidget(QString) override { co_return; }

    QMap<QString, QString> values;
};

QCoro::Task<> writeConfiguration(QList<WidgetSaveStep> steps)
{
    // Lives in this coroutine's frame, which keeps it valid while writeStored holds a reference to
    // it.
    SharedWidgetStoreWrite store;
    QCoro::Task<> gathering = WidgetConfigurationRules::writeStored(Preferences::instance(), store, std::move(steps));
    co_await gathering;
    // Reached once every step has gone through. If gathering throws, the host receives nothing. If
    // this write throws, the preferences written before it stay changed.
    QCoro::Task<> writing = WidgetDataChannel::write(store.values);
    co_await writing;
}

} // namespace

QCoro::Task<WidgetConfigurationModel::SaveOutcome> WidgetConfigurationModel::save()
{
    // Refused before any state changes, so listeners are not notified.
    if (_saving)
        co_return SaveOutcome::refused;
    if (!_loaded)
        _applyStored();
    // Set before listeners are told, so they see isSaving() as true, and before the first wait, so
    // a second call in the meantime is refused.
    _saving = true;
    notifyListeners();
    QPointer<WidgetConfigurationModel> self(this);
    bool succeeded = false;
    try {
        // The steps are built from the configuration as it stands now. An edit made while the save
        // is running stays in the model but is not part of this save.
        QCoro::Task<> writing = writeConfiguration(
            WidgetConfigurationRules::saveSteps(_widgetId, _configuration, AppClock::nowMs()));
        co_await writing;
        succeeded = true;
    } catch (const MissingPluginException& error) {
        consolePrint(QStringLiteral("Error saving configuration: the program's widget store did not answer (")
            + error.message + QLatin1Char(')'));
    } catch (const PlatformException& error) {
        consolePrint(QStringLiteral("Error saving configuration: ") + error.message);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Error saving configuration: ") + QString::fromUtf8(error.what()));
    }
    // Runs after a failure as well as after success. Otherwise _saving would stay set and later
    // saves would be refused. If the model is gone, its members are left alone and the outcome is
    // still returned.
    if (self) {
        self->_saving = false;
        self->notifyListeners();
    }
    co_return succeeded ? SaveOutcome::saved : SaveOutcome::failed;
}

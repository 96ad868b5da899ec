/*
 * Keeps the widget catalogue as one JSON array of entries in the preferences and rebuilds it on
 * read. Reading turns each array element into a WidgetOption, then appends the built-in entries
 * whose ids are absent and saves the result only if something was added. An entry that cannot be
 * parsed drops the whole stored list for that read, and the built-in entries are the answer. Entry
 * types travel as names from one table that both directions share, so that table and the
 * WidgetType enum must stay in step.
 */
#include "data/services/widget_service.h"

#include "data/services/crash_reporter.h"
#include "platform/preferences/preferences.h"

#include <QSet>

#include <array>
#include <stdexcept>

namespace {

// Indexed by the WidgetType number, so the order must match the enum: hijriDate is 6 there and the
// seventh name here. A new kind needs its name at the same position and a larger array size.
constexpr std::array<const char*, 9> kWidgetTypeNames{"prayerTimes", "tasbih", "hadith", "streak", "progress",
    "lockScreen", "hijriDate", "dailyDua", "namesOfAllah"};

// A type without a match in the table, or one that is not text, becomes prayerTimes instead of an
// error, so it cannot cost the user the rest of the catalogue.
WidgetType widgetTypeFromJson(const nlohmann::ordered_json& value)
{
    if (!value.is_string())
        return WidgetType::prayerTimes;
    const std::string name = value.get<std::string>();
    for (std::size_t i = 0; i < kWidgetTypeNames.size(); ++i) {
        if (name == kWidgetTypeNames[i])
            return static_cast<WidgetType>(i);
    }
    return WidgetType::prayerTimes;
}

// Throws for a missing key, null or another non-text value; empty text passes. The key goes into
// the message, which getAvailableWidgets logs.
QString requiredCatalogueText(const nlohmann::ordered_json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        throw std::invalid_argument(std::string("widget entry without a text \"") + key + "\"");
    return QString::fromStdString(found->get<std::string>());
}

// isEnabled and configuration keep the struct's defaults, so a built-in entry starts enabled and
// without settings.
WidgetOption builtInWidget(const char* id, const char* name, const char* description, WidgetType type)
{
    WidgetOption option;
    option.id = QString::fromUtf8(id);
    option.name = QString::fromUtf8(name);
    option.description = QString::fromUtf8(description);
    option.type = type;
    option.iconPath = QStringLiteral("assets/logo/Logo.png");
    return option;
}

} // namespace

QString widgetTypeName(WidgetType type) { return QString::fromLatin1(kWidgetTypeNames[static_cast<std::size_t>(type)]); }

QString toString(WidgetType type) { return QStringLiteral("WidgetType.") + widgetTypeName(type); }

nlohmann::ordered_json WidgetOption::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["description"] = description.toStdString();
    json["type"] = widgetTypeName(type).toStdString();
    json["iconPath"] = iconPath.toStdString();
    json["isEnabled"] = isEnabled;
    json["configuration"] = configuration ? *configuration : nlohmann::ordered_json(nullptr);
    return json;
}

// The four texts are required, while type, isEnabled and configuration may be missing. A null
// isEnabled counts as missing and leaves the entry enabled, but a value of the wrong kind, such as
// the number 1, throws.
WidgetOption WidgetOption::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        throw std::invalid_argument("widget entry is not a JSON object");
    WidgetOption option;
    option.id = requiredCatalogueText(json, "id");
    option.name = requiredCatalogueText(json, "name");
    option.description = requiredCatalogueText(json, "description");
    option.iconPath = requiredCatalogueText(json, "iconPath");
    const auto type = json.find("type");
    option.type = type == json.end() ? WidgetType::prayerTimes : widgetTypeFromJson(*type);
    const auto enabled = json.find("isEnabled");
    if (enabled != json.end() && !enabled->is_null()) {
        if (!enabled->is_boolean())
            throw std::invalid_argument("widget entry with a non-boolean \"isEnabled\"");
        option.isEnabled = enabled->get<bool>();
    }
    const auto configuration = json.find("configuration");
    if (configuration != json.end() && !configuration->is_null()) {
        if (!configuration->is_object())
            throw std::invalid_argument("widget entry whose \"configuration\" is not an object");
        option.configuration = *configuration;
    }
    return option;
}

// getAvailableWidgets matches on these ids, so changing one makes a stored catalogue keep the old
// entry and gain the new one beside it.
const QList<WidgetOption>& WidgetService::defaultWidgets()
{
    static const QList<WidgetOption> defaults{
        builtInWidget("prayer_times_small_c", "Prayer Times (Bar)", "Minimal bar with live countdown and prayer time",
            WidgetType::prayerTimes),
        builtInWidget("prayer_times_small_d", "Prayer Times (Ring)", "Circular progress ring with live countdown",
            WidgetType::prayerTimes),
        builtInWidget("prayer_times_small", "Prayer Times (Split)", "Split panel with prayer name and live countdown",
            WidgetType::prayerTimes),
        builtInWidget("prayer_times_large", "Prayer Times (Large)", "Large prayer times widget", WidgetType::prayerTimes),
        builtInWidget("prayer_times_large_b", "Prayer Times (Large)",
            "All five prayers with a live countdown to the next one", WidgetType::prayerTimes),
        builtInWidget("hijri_date", "Hijri Date", "Islamic calendar date display", WidgetType::hijriDate),
        builtInWidget("daily_dua", "Daily Dua", "Daily rotating duas", WidgetType::dailyDua),
        builtInWidget("names_of_allah", "99 Names of Allah", "Beautiful names of Allah", WidgetType::namesOfAllah),
        builtInWidget("lock_screen_large", "Lock Screen Large", "Next prayer & timings on your lock screen",
            WidgetType::lockScreen),
        builtInWidget("lock_screen_small", "Lock Screen (Small)", "Minimal next prayer display", WidgetType::lockScreen),
    };
    return defaults;
}

QCoro::Task<QList<WidgetOption>> WidgetService::getAvailableWidgets() const
{
    // Not guarded: a store that cannot be read, or a value that is not text, is the caller's to report.
    const std::optional<QString> stored = Preferences::instance().getString(QString::fromLatin1(storageKey));
    if (!stored)
        co_return defaultWidgets();

    try {
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(stored->toStdString());
        if (!json.is_array())
            throw std::invalid_argument("the stored catalogue is not a JSON array");
        QList<WidgetOption> merged;
        QSet<QString> storedIds;
        // One bad entry throws out of the loop, so a partly read list is never merged or saved.
        for (const auto& element : json) {
            merged.append(WidgetOption::fromJson(element));
            storedIds.insert(merged.constLast().id);
        }
        bool addedDefaults = false;
        // A stored entry wins over the built-in one with the same id and keeps its own texts and
        // switch. If eight of the ten ids are stored, the other two are added at the end in
        // built-in order.
        for (const WidgetOption& builtIn : defaultWidgets()) {
            if (!storedIds.contains(builtIn.id)) {
                merged.append(builtIn);
                addedDefaults = true;
            }
        }
        if (addedDefaults) {
            QCoro::Task<> saving = saveAvailableWidgets(merged);
            co_await saving;
        }
        co_return merged;
    } catch (const std::exception& error) {
        CrashReporter::log(QStringLiteral("Error parsing available widgets: ") + QString::fromUtf8(error.what()));
    }
    co_return defaultWidgets();
}

// Replaces the whole stored array. A built-in entry left out of the list comes back on the next
// read; an entry with another id is gone.
QCoro::Task<> WidgetService::saveAvailableWidgets(QList<WidgetOption> widgets) const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const WidgetOption& widget : widgets)
        json.push_back(widget.toJson());
    Preferences::instance().setString(QString::fromLatin1(storageKey), QString::fromStdString(json.dump()));
    co_return;
}

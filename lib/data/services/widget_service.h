#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

// The kinds of phone home-screen widget; the order is the index the display
// screen picks badges and colours by.
enum class WidgetType { prayerTimes, tasbih, hadith, streak, progress, lockScreen, hijriDate, dailyDua, namesOfAllah };

// "WidgetType.hijriDate".
QString toString(WidgetType type);
// The bare value name, "hijriDate".
QString widgetTypeName(WidgetType type);

// One entry of the widget catalogue, as stored under `available_widgets`.
struct WidgetOption {
    QString id;
    QString name;
    QString description;
    WidgetType type = WidgetType::prayerTimes;
    QString iconPath;
    bool isEnabled = true;
    // Free-form settings, kept as they were stored.
    std::optional<nlohmann::ordered_json> configuration;

    // All seven keys in order; "configuration" is null when absent.
    nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument when a text field is missing or not text.
    static WidgetOption fromJson(const nlohmann::ordered_json& json);

    bool operator==(const WidgetOption&) const = default;
};

// The catalogue: what the app offers, merged with the built-in default on read.
class WidgetService {
public:
    static constexpr const char* storageKey = "available_widgets";

    // The ten built-in entries, made once.
    static const QList<WidgetOption>& defaultWidgets();

    // The stored catalogue with every missing default appended (and stored);
    // the defaults when nothing is stored or the stored text is unreadable.
    // A store that cannot be read, or a non-text value, reaches the caller.
    QCoro::Task<QList<WidgetOption>> getAvailableWidgets() const;
    QCoro::Task<> saveAvailableWidgets(QList<WidgetOption> widgets) const;
};

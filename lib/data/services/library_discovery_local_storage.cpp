/*
 * Stores one reading-trail position as a JSON object under a single preference key, each write
 * replacing the last. Reading treats whatever it cannot use as no position, while a refused write
 * is reported to the caller.
 */
#include "data/services/library_discovery_local_storage.h"

#include "platform/preferences/preferences.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

QCoro::Task<std::optional<LastOpenedTrailStep>> LibraryDiscoveryLocalStorage::read()
{
    std::optional<QString> text;
    try {
        text = Preferences::instance().getString(key);
    } catch (const PreferenceTypeError&) {
        co_return std::nullopt; // stored as another type: not ours to read
    }
    if (!text)
        co_return std::nullopt;
    // Malformed text gives a discarded value instead of an exception, and the object test then
    // rejects it.
    const nlohmann::json value = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (!value.is_object())
        co_return std::nullopt;
    const auto trailId = value.find("trailId");
    const auto stepId = value.find("stepId");
    if (trailId == value.end() || stepId == value.end() || !trailId->is_string() || !stepId->is_string())
        co_return std::nullopt;
    // Filled by position, step before trail; both are strings, so swapping them would still
    // compile.
    co_return LastOpenedTrailStep { QString::fromStdString(stepId->get<std::string>()),
        QString::fromStdString(trailId->get<std::string>()) };
}

QCoro::Task<> LibraryDiscoveryLocalStorage::write(QString trailId, QString stepId)
{
    nlohmann::ordered_json value;
    value["trailId"] = trailId.toStdString();
    value["stepId"] = stepId.toStdString();
    try {
        Preferences::instance().setString(key, QString::fromStdString(value.dump()));
    } catch (const PreferenceError&) {
        // Replaces the store's own error with the fixed sentence callers can rely on.
        throw std::runtime_error("Could not save your reading trail.");
    }
    co_return;
}

/*
 * Converts the whole list of rest periods between one preference string and a JSON array, without
 * looking into the single entries, so a change means reading the list, altering it and writing all
 * of it back.
 */
#include "data/repositories/cycle_local_storage.h"

#include "platform/paths/damaged_stores.h"
#include "platform/preferences/preferences.h"

#include <stdexcept>

QCoro::Task<nlohmann::ordered_json> CycleLocalStorage::readCycles()
{
    const std::optional<QString> text = Preferences::instance().getString(QString::fromLatin1(preferenceKey));
    if (!text)
        co_return nlohmann::ordered_json::array();
    nlohmann::ordered_json cycles = nlohmann::ordered_json::parse(text->toStdString());
    // Text such as {} or 5 is valid JSON and parses, so the kind is tested separately.
    if (!cycles.is_array())
        throw std::runtime_error("stored rest periods are not a list");
    co_return cycles;
}

QCoro::Task<> CycleLocalStorage::writeCycles(nlohmann::ordered_json cycles)
{
    Preferences::instance().setString(QString::fromLatin1(preferenceKey), QString::fromStdString(cycles.dump()));
    co_return;
}

void CycleLocalStorage::setAsideUnreadable(const QString& reason)
{
    setAsideDamagedPreference(Preferences::instance(), QString::fromLatin1(preferenceKey), QStringLiteral("Your rest periods"),
                              reason);
}

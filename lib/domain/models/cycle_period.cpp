/*
 * Converts a rest period to and from JSON and answers how long it is and whether a day falls in
 * it. Writing and reading mirror each other: a UTC value is written in UTC form and read back as
 * UTC, while one without a zone stays as parsed. Reading checks every field's type and throws
 * before a partly filled period can be returned.
 */
#include "domain/models/cycle_period.h"

#include "utils/iso_time.h"

#include <QTimeZone>

#include <stdexcept>

namespace {

// Qt can hold UTC as its own time spec or as a named time zone; both count here, so both are
// written the same way.
bool isUtcValue(const QDateTime& value)
{
    return value.timeSpec() == Qt::UTC || (value.timeSpec() == Qt::TimeZone && value.timeZone() == QTimeZone::utc());
}

std::string cycleDateText(const QDateTime& value)
{
    return (isUtcValue(value) ? formatUtcMillis(value) : formatLocalMillis(value)).toStdString();
}

// A text with a zone stays a UTC value, so its calendar date is the UTC one.
QDateTime cycleDateOf(const nlohmann::ordered_json& map, const char* key)
{
    const auto found = map.find(key);
    // A JSON null is not a string, so it fails like a missing key. Both dates are required, unlike
    // the flag and the notes.
    if (found == map.end() || !found->is_string())
        throw std::runtime_error(std::string("rest period ") + key + " is missing or not text");
    const std::string text = found->get<std::string>();
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(QString::fromStdString(text));
    if (!parsed)
        throw std::runtime_error(std::string("rest period ") + key + " does not parse: " + text);
    return parsed->hadZone ? parsed->time.toUTC() : parsed->time;
}

} // namespace

// Midnight on 1 March to midnight on 5 March is 345600 seconds, so 4 + 1 = 5 days; equal dates
// give 1.
int CyclePeriod::durationInDays() const { return int(startDate.secsTo(endDate) / 86400) + 1; }

bool CyclePeriod::containsDate(const QDateTime& date) const
{
    // Time of day plays no part, so 23:00 on the last day is still inside.
    const QDate day = date.date();
    return startDate.date() <= day && day <= endDate.date();
}

CyclePeriod CyclePeriod::copyWith(const QDateTime& newEndDate) const
{
    CyclePeriod copy = *this;
    copy.endDate = newEndDate;
    return copy;
}

nlohmann::ordered_json CyclePeriod::toJson() const
{
    nlohmann::ordered_json json;
    json["startDate"] = cycleDateText(startDate);
    json["endDate"] = cycleDateText(endDate);
    json["isActive"] = isActive;
    json["notes"] = notes.toStdString();
    return json;
}

CyclePeriod CyclePeriod::fromJson(const nlohmann::ordered_json& map)
{
    if (!map.is_object())
        throw std::runtime_error("rest period is not an object");
    CyclePeriod period;
    period.startDate = cycleDateOf(map, "startDate");
    period.endDate = cycleDateOf(map, "endDate");
    const auto active = map.find("isActive");
    // A missing or null flag keeps the default of false; the notes below stay empty in the same
    // way.
    if (active != map.end() && !active->is_null()) {
        if (!active->is_boolean())
            throw std::runtime_error("rest period isActive is not a boolean");
        period.isActive = active->get<bool>();
    }
    const auto notes = map.find("notes");
    if (notes != map.end() && !notes->is_null()) {
        if (!notes->is_string())
            throw std::runtime_error("rest period notes are not text");
        period.notes = QString::fromStdString(notes->get<std::string>());
    }
    return period;
}

#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

// One rest period: whole calendar days, both ends included, on which a female
// user with cycle tracking on is excused from the five prayers. Immutable.
struct CyclePeriod {
    static constexpr int maximumDays = 15;

    // The first and the last day. Values from the rest-period screen are UTC
    // midnights; each value's calendar date is read in its own zone.
    QDateTime startDate;
    QDateTime endDate;
    // Kept and written back; no decision reads it (the active period is found by date).
    bool isActive = false;
    QString notes;

    // Whole days from start to end (truncated toward zero) plus one.
    int durationInDays() const;
    bool exceedsMaximumDuration() const { return durationInDays() > maximumDays; }
    // Calendar dates only: start date <= date's date <= end date.
    bool containsDate(const QDateTime& date) const;
    CyclePeriod copyWith(const QDateTime& newEndDate) const;

    // {"startDate", "endDate", "isActive", "notes"}; a UTC date ends in "Z",
    // a local one has no zone.
    nlohmann::ordered_json toJson() const;
    // Throws std::runtime_error for a value that is not an object, a date that
    // is missing, not text or not ISO-8601, or a flag or note of the wrong type.
    static CyclePeriod fromJson(const nlohmann::ordered_json& map);

    bool operator==(const CyclePeriod&) const = default;
};

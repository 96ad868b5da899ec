#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string_view>

// The "hijri" object of a day record: the Hijri date of the same Gregorian day.
struct HijriDateRecord {
    QString date;                       // "<day>-<month>-<year>", no zero padding
    QString format = QStringLiteral("DD-MM-YYYY");
    QString day;
    QString weekdayEn;
    QString weekdayAr;
    int monthNumber = 0;
    QString monthEn;
    QString monthAr;
    QString year;
    QString designationAbbreviated = QStringLiteral("AH");
    QString designationExpanded = QStringLiteral("Anno Hegirae");

    // Keys in the order "date", "format", "day", "weekday", "month", "year", "designation".
    nlohmann::ordered_json toJson() const;
    // Tolerant: missing keys stay empty, and a plain text under "month" is its English name.
    static HijriDateRecord fromJson(const nlohmann::ordered_json& json);

    // The object the Umm al-Qura converter's date gives: English names in both
    // "en" and "ar". isoWeekday runs from 1 (Monday) to 7 (Sunday).
    static HijriDateRecord fromUmmAlQura(int day, int month, int year, int isoWeekday);

    // English month names of the converter, months 1 to 12; empty outside.
    static QString ummAlQuraMonthName(int month);
    // "Monday" to "Sunday" for 1 to 7; empty outside.
    static QString weekdayName(int isoWeekday);

    bool operator==(const HijriDateRecord&) const = default;
};

// One day's prayer times for one place, kept as its JSON object so that columns
// of a hosted row travel untouched and keys keep their order.
class PrayerDayRecord {
public:
    static constexpr std::array<std::string_view, 6> timeKeys{"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"};

    PrayerDayRecord();
    // Throws std::invalid_argument when the value is not a JSON object.
    static PrayerDayRecord fromJson(nlohmann::ordered_json json);
    // Throws std::invalid_argument when the text is not a JSON object.
    static PrayerDayRecord fromJsonText(const QString& text);

    const nlohmann::ordered_json& toJson() const { return _json; }
    QString toJsonText() const;

    // A text value, or a null QString when the key is missing or not text.
    QString text(std::string_view key) const;
    // Sets a text value in place (appended when the key is new).
    void setText(std::string_view key, const QString& value);

    QString date() const { return text("date"); }
    QString city() const { return text("city"); }

    std::optional<HijriDateRecord> hijri() const;
    // Replaces "hijri" where it stands, or appends it.
    void setHijri(const HijriDateRecord& hijri);

    // The reading rule for the six times: a text with a zone designator is a UTC
    // instant shown in local time, one without is local wall-clock time; nullopt
    // when the value is missing, not text or does not parse.
    std::optional<QDateTime> localTime(std::string_view key) const;

    bool operator==(const PrayerDayRecord& other) const { return _json == other._json; }

private:
    explicit PrayerDayRecord(nlohmann::ordered_json json) : _json(std::move(json)) {}
    nlohmann::ordered_json _json;
};

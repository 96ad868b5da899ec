/*
 * Reads and writes one day's prayer record and the Hijri date inside it. PrayerDayRecord keeps the
 * whole JSON object and looks values up on request, so keys it does not know survive a round trip.
 * HijriDateRecord instead copies known keys into fields and builds a new object in toJson, so
 * setHijri drops unknown keys under "hijri". Reading single values is lenient, while building a
 * record from something other than an object throws.
 */
#include "domain/models/prayer_day_record.h"

#include "utils/iso_time.h"

#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& s) { return s.toStdString(); }

// Gives a null QString for a non-object, a missing key or a non-text value. Callers can therefore
// pass nested values such as "weekday" without checking their type.
QString textAt(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// "ar" and "en" pair used by the weekday and month objects.
void putNames(Json& object, const QString& en, const QString& ar)
{
    object["en"] = utf8(en);
    object["ar"] = utf8(ar);
}

}  // namespace

Json HijriDateRecord::toJson() const
{
    // ordered_json writes keys in the order they were first set, so moving an assignment below
    // changes the saved text.
    Json json = Json::object();
    json["date"] = utf8(date);
    json["format"] = utf8(format);
    json["day"] = utf8(day);
    Json weekday = Json::object();
    putNames(weekday, weekdayEn, weekdayAr);
    json["weekday"] = std::move(weekday);
    Json month = Json::object();
    month["number"] = monthNumber;
    putNames(month, monthEn, monthAr);
    json["month"] = std::move(month);
    json["year"] = utf8(year);
    // A braced list of pairs that each start with text becomes a JSON object, not an array.
    json["designation"] = Json{{"abbreviated", utf8(designationAbbreviated)}, {"expanded", utf8(designationExpanded)}};
    return json;
}

HijriDateRecord HijriDateRecord::fromJson(const Json& json)
{
    HijriDateRecord record;
    record.date = textAt(json, "date");
    // This overwrites the "DD-MM-YYYY" default, so a record without "format" ends with a null
    // text. A missing "designation" leaves its defaults, because that block is then skipped.
    record.format = textAt(json, "format");
    record.day = textAt(json, "day");
    record.year = textAt(json, "year");
    if (json.is_object()) {
        if (const auto weekday = json.find("weekday"); weekday != json.end()) {
            record.weekdayEn = textAt(*weekday, "en");
            record.weekdayAr = textAt(*weekday, "ar");
        }
        if (const auto month = json.find("month"); month != json.end()) {
            if (month->is_string()) {
                record.monthEn = QString::fromStdString(month->get<std::string>());
            } else if (month->is_object()) {
                // Only an integer is taken; the text "9" or the number 9.0 leaves monthNumber at
                // 0.
                if (const auto number = month->find("number"); number != month->end() && number->is_number_integer())
                    record.monthNumber = number->get<int>();
                record.monthEn = textAt(*month, "en");
                record.monthAr = textAt(*month, "ar");
            }
        }
        if (const auto designation = json.find("designation"); designation != json.end()) {
            record.designationAbbreviated = textAt(*designation, "abbreviated");
            record.designationExpanded = textAt(*designation, "expanded");
        }
    }
    return record;
}

HijriDateRecord HijriDateRecord::fromUmmAlQura(int day, int month, int year, int isoWeekday)
{
    HijriDateRecord record;
    // Day 1, month 9, year 1446 gives "1-9-1446". The format and designation fields keep their
    // defaults.
    record.date = QStringLiteral("%1-%2-%3").arg(day).arg(month).arg(year);
    record.day = QString::number(day);
    record.weekdayEn = weekdayName(isoWeekday);
    record.weekdayAr = record.weekdayEn;
    record.monthNumber = month;
    // A month outside 1 to 12 gives a null name here, while monthNumber still holds the number as
    // passed.
    record.monthEn = ummAlQuraMonthName(month);
    record.monthAr = record.monthEn;
    record.year = QString::number(year);
    return record;
}

QString HijriDateRecord::ummAlQuraMonthName(int month)
{
    static const std::array<const char*, 12> names{
        "Muharram", "Safar",  "Rabi' Al-Awwal", "Rabi' Al-Thani", "Jumada Al-Awwal", "Jumada Al-Thani",
        "Rajab",    "Sha'aban", "Ramadan",      "Shawwal",        "Dhu Al-Qi'dah",   "Dhu Al-Hijjah"};
    if (month < 1 || month > 12)
        return {};
    // Months count from 1 and the array from 0: month 9 reads names[8], "Ramadan".
    return QString::fromLatin1(names[month - 1]);
}

QString HijriDateRecord::weekdayName(int isoWeekday)
{
    static const std::array<const char*, 7> names{"Monday", "Tuesday", "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
    if (isoWeekday < 1 || isoWeekday > 7)
        return {};
    return QString::fromLatin1(names[isoWeekday - 1]);
}

// Starts as an empty object instead of a JSON null, so toJsonText gives "{}" for a new record.
PrayerDayRecord::PrayerDayRecord() : _json(Json::object()) {}

// The private constructor does not check its argument, so this test is what keeps _json an object.
PrayerDayRecord PrayerDayRecord::fromJson(Json json)
{
    if (!json.is_object())
        throw std::invalid_argument("A prayer day record must be a JSON object");
    return PrayerDayRecord(std::move(json));
}

PrayerDayRecord PrayerDayRecord::fromJsonText(const QString& text)
{
    // The false turns off parse exceptions; broken text comes back as a discarded value. Text such
    // as "[1]" parses and is then refused by fromJson.
    Json json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded())
        throw std::invalid_argument("A prayer day record must be JSON text");
    return fromJson(std::move(json));
}

QString PrayerDayRecord::toJsonText() const { return QString::fromStdString(_json.dump()); }

QString PrayerDayRecord::text(std::string_view key) const { return textAt(_json, key); }

void PrayerDayRecord::setText(std::string_view key, const QString& value) { _json[std::string(key)] = utf8(value); }

std::optional<HijriDateRecord> PrayerDayRecord::hijri() const
{
    // A "hijri" that is not an object gives nullopt; HijriDateRecord::fromJson would turn it into
    // a mostly empty record.
    const auto it = _json.find("hijri");
    if (it == _json.end() || !it->is_object())
        return std::nullopt;
    return HijriDateRecord::fromJson(*it);
}

void PrayerDayRecord::setHijri(const HijriDateRecord& hijri) { _json["hijri"] = hijri.toJson(); }

std::optional<QDateTime> PrayerDayRecord::localTime(std::string_view key) const
{
    const QString value = text(key);
    if (value.isNull())
        return std::nullopt;
    const auto parsed = parseIsoDateTime(value);
    if (!parsed)
        return std::nullopt;
    // The time is passed on as parseIsoDateTime set it; no zone conversion happens here.
    return parsed->time;
}

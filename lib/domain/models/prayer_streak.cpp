/*
 * Holds a prayer streak and converts it to and from JSON. fromJson brings today's prayers into a
 * fixed order, which toJson then keeps, so equal records give equal text. Wrong types in counts,
 * dates or the history throw std::runtime_error, while odd values among today's prayers just read
 * as not done.
 */
#include "domain/models/prayer_streak.h"

#include "domain/models/prayer_names.h"
#include "utils/iso_time.h"

#include <QMap>

#include <stdexcept>

namespace {

// Throws on a value that is not text or does not parse, so one bad date rejects the whole record.
QDateTime parseStreakDate(const nlohmann::json& value)
{
    if (!value.is_string())
        throw std::runtime_error("streak date is not text");
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(QString::fromStdString(value.get<std::string>()));
    if (!parsed)
        throw std::runtime_error("streak date does not parse: " + value.get<std::string>());
    return parsed->time;
}

// A missing or null count is 0 and a fraction is cut, so 3.7 gives 3. The text "3" throws.
int streakCount(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return 0;
    if (!found->is_number())
        throw std::runtime_error(std::string(key) + " is not a number");
    return found->get<int>();
}

// True only for the boolean true or the number 1.
bool streakFlag(const nlohmann::json& value)
{
    // Anything else, such as the text "true", null or 2, reads as false without an error.
    return (value.is_boolean() && value.get<bool>()) || (value.is_number() && value.get<double>() == 1);
}

} // namespace

int PrayerStreak::completedToday() const
{
    int done = 0;
    // Counts the whole list, including extra names that fromJson appended after the five.
    for (const auto& [name, flag] : todayPrayers)
        done += flag ? 1 : 0;
    return done;
}

bool PrayerStreak::isDone(const QString& prayer) const
{
    // Names must match exactly: "fajr" does not find "Fajr" and gives false, as an unknown name
    // does.
    for (const auto& [name, flag] : todayPrayers)
        if (name == prayer)
            return flag;
    return false;
}

PrayerStreak PrayerStreak::empty(const QDateTime& now)
{
    PrayerStreak streak;
    // 86400 seconds is 24 hours; fromJson uses the same fallback for a missing date.
    streak.lastPrayerDate = now.addSecs(-86400);
    for (const char* name : PrayerNames::daily)
        streak.todayPrayers.append({QString::fromLatin1(name), false});
    return streak;
}

nlohmann::ordered_json PrayerStreak::toJson() const
{
    nlohmann::ordered_json json;
    json["currentStreak"] = currentStreak;
    json["longestStreak"] = longestStreak;
    json["lastPrayerDate"] = formatLocalMillis(lastPrayerDate).toStdString();
    // Created explicitly as an object so that an empty list is written as {} and not null; the
    // history array below is created for the same reason.
    nlohmann::ordered_json today = nlohmann::ordered_json::object();
    for (const auto& [name, flag] : todayPrayers)
        today[name.toStdString()] = flag;
    json["todayPrayers"] = today;
    nlohmann::ordered_json history = nlohmann::ordered_json::array();
    for (const QDateTime& day : streakHistory)
        history.push_back(formatLocalMillis(day).toStdString());
    json["streakHistory"] = history;
    return json;
}

QString PrayerStreak::toJsonText() const { return QString::fromStdString(toJson().dump()); }

PrayerStreak PrayerStreak::fromJson(const nlohmann::json& json, const QDateTime& now)
{
    if (!json.is_object())
        throw std::runtime_error("streak record is not an object");
    PrayerStreak streak;
    streak.currentStreak = streakCount(json, "currentStreak");
    streak.longestStreak = streakCount(json, "longestStreak");
    const auto last = json.find("lastPrayerDate");
    streak.lastPrayerDate = last == json.end() || last->is_null() ? now.addSecs(-86400) : parseStreakDate(*last);
    // The five prayers in the order of the day, a missing one as false, then any
    // other key: the same order whichever store the record came from.
    QMap<QString, bool> stored;
    const auto today = json.find("todayPrayers");
    // A value that is not an object is ignored, which leaves all five prayers false.
    if (today != json.end() && today->is_object()) {
        for (const auto& [key, value] : today->items())
            stored.insert(QString::fromStdString(key), streakFlag(value));
    }
    // take removes the entry and returns its flag, or false when there is none, so only other
    // names remain for the next loop. With Isha true and Witr 1 stored, the list is four false
    // entries, Isha true, then Witr true.
    for (const char* name : PrayerNames::daily)
        streak.todayPrayers.append({QString::fromLatin1(name), stored.take(QString::fromLatin1(name))});
    // QMap iterates in key order, so the extra names come out sorted whatever their order in the
    // JSON.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        streak.todayPrayers.append({it.key(), it.value()});
    const auto history = json.find("streakHistory");
    if (history != json.end() && !history->is_null()) {
        // Missing or null history stays empty, but any other type that is not a list throws.
        if (!history->is_array())
            throw std::runtime_error("streakHistory is not a list");
        for (const auto& day : *history)
            streak.streakHistory.append(parseStreakDate(day));
    }
    return streak;
}

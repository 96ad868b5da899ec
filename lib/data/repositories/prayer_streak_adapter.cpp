/*
 * Turns a PrayerStreak into a five-field record and back. The field numbers tie write and read
 * together: 0 is the current streak, 1 the longest, 2 the date of the last prayer, 3 today's flags
 * and 4 the history. Changing the order in one without the other would misread stored records.
 */
#include "data/repositories/prayer_streak_adapter.h"

#include "data/repositories/box_record.h"
#include "domain/models/prayer_names.h"

#include <functional>

namespace {

// The five prayers in the order of the day first, any other key after them.
QList<QPair<QString, bool>> streakFlagsOf(const BoxRecordFields& fields, int number)
{
    QList<QPair<QString, bool>> flags;
    if (!fields.has(number))
        return flags;
    const nlohmann::json& stored = fields.object(number);
    // A JSON object keeps its keys sorted, so the order in which the flags were written is lost
    // and is rebuilt here. A prayer with no stored flag is left out, not added as false.
    for (const char* name : PrayerNames::daily) {
        if (const auto found = stored.find(name); found != stored.end()) {
            if (!found->is_boolean())
                fields.fail(std::string("flag ") + name + " is not a boolean");
            flags.append({QString::fromLatin1(name), found->get<bool>()});
        }
    }
    for (const auto& [key, value] : stored.items()) {
        const QString name = QString::fromStdString(key);
        if (PrayerNames::dailyList().contains(name))
            continue;
        if (!value.is_boolean())
            fields.fail("flag " + key + " is not a boolean");
        flags.append({name, value.get<bool>()});
    }
    return flags;
}

} // namespace

nlohmann::json PrayerStreakAdapter::write(const PrayerStreak& streak) const
{
    nlohmann::json flags = nlohmann::json::object();
    // Two entries with the same name become one, and the last one wins.
    for (const auto& [name, done] : streak.todayPrayers)
        flags[name.toStdString()] = done;
    nlohmann::json history = nlohmann::json::array();
    for (const QDateTime& day : streak.streakHistory)
        history.push_back(boxDateTime(day));
    return boxRecord({streak.currentStreak, streak.longestStreak, boxDateTime(streak.lastPrayerDate), flags, history});
}

PrayerStreak PrayerStreakAdapter::read(const nlohmann::json& data) const
{
    const BoxRecordFields fields(data, "PrayerStreak");
    PrayerStreak streak;
    // A missing counter reads as 0, and a missing history as an empty list.
    streak.currentStreak = fields.has(0) ? int(fields.integer(0)) : 0;
    streak.longestStreak = fields.has(1) ? int(fields.integer(1)) : 0;
    streak.lastPrayerDate = fields.dateTime(2);
    streak.todayPrayers = streakFlagsOf(fields, 3);
    if (fields.has(4)) {
        for (const nlohmann::json& day : fields.list(4))
            streak.streakHistory.append(readBoxDateTime(day, "PrayerStreak record history day"));
    }
    return streak;
}

// Depends on the type id alone, so adapters with the same id hash alike.
std::size_t PrayerStreakAdapter::hash() const { return std::hash<int>{}(_typeId); }

/*
 * Converts the reading record to and from JSON and counts the run of days that reached the goal.
 * Decoding starts at the whole record and descends into its position and its days, with small
 * helpers that treat null like a missing member and throw QuranRecordDecodeError for a missing
 * required member or a wrong type. The daily goal and the position's numbers are clamped into
 * range instead of being rejected. Single days and the run are both looked up by the text key that
 * dayKey builds.
 */
#include "domain/models/quran_reading_progress.h"

#include "utils/day_key.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// A member that is null counts as absent.
const Json* memberOf(const Json& map, const char* name)
{
    const auto found = map.find(name);
    if (found == map.end() || found->is_null())
        return nullptr;
    // The pointer refers into `map`, so it may be used only while that object lives and is not
    // changed.
    return &*found;
}

// Only JSON integers pass: 5.0 is held as a floating-point number and throws just as text does.
int requiredInt(const Json& map, const char* name, const char* record)
{
    const Json* value = memberOf(map, name);
    if (!value || !value->is_number_integer())
        throw QuranRecordDecodeError(std::string(record) + " member \"" + name + "\" is missing or not an integer");
    return value->get<int>();
}

// Only an absent or null member gives the fallback; a present value of the wrong type still
// throws.
int optionalInt(const Json& map, const char* name, int fallback, const char* record)
{
    const Json* value = memberOf(map, name);
    if (!value)
        return fallback;
    if (!value->is_number_integer())
        throw QuranRecordDecodeError(std::string(record) + " member \"" + name + "\" is not an integer");
    return value->get<int>();
}

// Has to run before the member lookups: find on a list finds nothing, so a record whose members
// are all optional would otherwise decode as empty.
void requireObject(const Json& map, const char* record)
{
    if (!map.is_object())
        throw QuranRecordDecodeError(std::string(record) + " is not an object");
}

}  // namespace

bool isQuranVerseKey(const QString& text)
{
    // Three digits at most keep toInt within range, and the limits are checked afterwards: 114:286
    // passes, while 115:1, 2:287 and 02:5 do not.
    static const QRegularExpression pattern(QStringLiteral("^([1-9]\\d{0,2}):([1-9]\\d{0,2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    return match.captured(1).toInt() <= QuranReadingPosition::lastChapter
        && match.captured(2).toInt() <= QuranReadingPosition::lastAyah;
}

QString QuranReadingPosition::verseKey() const { return QStringLiteral("%1:%2").arg(chapter).arg(ayah); }

Json QuranReadingPosition::toJson() const
{
    Json json;
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // stored members.
    json["chapter"] = chapter;
    json["ayah"] = ayah;
    json["page"] = page;
    json["surahName"] = surahName.toStdString();
    return json;
}

QuranReadingPosition QuranReadingPosition::fromJson(const Json& map)
{
    requireObject(map, "position");
    QuranReadingPosition position;
    // A number out of range moves to the nearest bound, so chapter 0 becomes 1 and 120 becomes
    // 114; a missing one throws before the clamp.
    position.chapter = std::clamp(requiredInt(map, "chapter", "position"), 1, lastChapter);
    position.ayah = std::clamp(requiredInt(map, "ayah", "position"), 1, lastAyah);
    position.page = std::clamp(requiredInt(map, "page", "position"), 1, lastPage);
    const Json* name = memberOf(map, "surahName");
    if (!name || !name->is_string())
        throw QuranRecordDecodeError("position member \"surahName\" is missing or not text");
    position.surahName = QString::fromStdString(name->get<std::string>());
    return position;
}

Json QuranReadingDay::toJson() const
{
    // Created as an array so that a day without verses is written as [] and not as null.
    Json keys = Json::array();
    for (const QString& key : ayahs)
        keys.push_back(key.toStdString());
    Json json;
    json["ayahs"] = std::move(keys);
    json["seconds"] = seconds;
    json["goalReached"] = goalReached;
    return json;
}

QuranReadingDay QuranReadingDay::fromJson(const Json& map)
{
    requireObject(map, "reading day");
    QuranReadingDay day;
    if (const Json* keys = memberOf(map, "ayahs")) {
        if (!keys->is_array())
            throw QuranRecordDecodeError("reading day member \"ayahs\" is not a list");
        for (const Json& key : *keys) {
            if (!key.is_string())
                throw QuranRecordDecodeError("reading day holds a verse key that is not text");
            const QString text = QString::fromStdString(key.get<std::string>());
            // The first occurrence keeps its place: 2:1, 2:2, 2:1 becomes 2:1, 2:2. The form of
            // the key is not checked here.
            if (!day.ayahs.contains(text))
                day.ayahs.append(text);
        }
    }
    day.seconds = optionalInt(map, "seconds", 0, "reading day");
    if (const Json* reached = memberOf(map, "goalReached")) {
        if (!reached->is_boolean())
            throw QuranRecordDecodeError("reading day member \"goalReached\" is not a boolean");
        day.goalReached = reached->get<bool>();
    }
    return day;
}

QuranReadingDay QuranReadingProgress::day(QDate date) const { return days.value(dayKey(date)); }

int QuranReadingProgress::streak(const QDateTime& now) const
{
    // A date without a record yields a default day whose goalReached is false, and this is what
    // ends the loop below.
    const auto reached = [this](QDate date) { return days.value(dayKey(date)).goalReached; };
    QDate anchor = now.date();
    // An unfinished today does not break the run: with the goal reached on the 3rd and 4th, the
    // 5th gives 2 before its goal is reached and 3 after. If yesterday failed as well, the result
    // is 0.
    if (!reached(anchor))
        anchor = anchor.addDays(-1);
    int count = 0;
    // Calendar steps: month ends and clock changes move exactly one day.
    for (QDate date = anchor; reached(date); date = date.addDays(-1))
        ++count;
    return count;
}

Json QuranReadingProgress::toJson() const
{
    Json dayMap = Json::object();
    // QMap iterates by key, and keys in the form yyyy-MM-dd sort by date, so the days are written
    // oldest first.
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        dayMap[it.key().toStdString()] = it.value().toJson();
    Json json;
    json["dailyGoal"] = dailyGoal;
    json["position"] = position ? position->toJson() : Json(nullptr);
    json["days"] = std::move(dayMap);
    return json;
}

QuranReadingProgress QuranReadingProgress::fromJson(const Json& map)
{
    requireObject(map, "reading progress");
    QuranReadingProgress progress;
    // A missing goal becomes 10, a stored 0 becomes 1 and 500 becomes 100.
    progress.dailyGoal = std::clamp(optionalInt(map, "dailyGoal", defaultDailyGoal, "reading progress"),
                                    minimumDailyGoal, maximumDailyGoal);
    if (const Json* position = memberOf(map, "position"))
        progress.position = QuranReadingPosition::fromJson(*position);
    if (const Json* dayMap = memberOf(map, "days")) {
        requireObject(*dayMap, "reading progress member \"days\"");
        // Day keys are taken as stored. An error in one day, as in the position above, leaves this
        // function as an exception, so no partial record is returned.
        for (auto it = dayMap->begin(); it != dayMap->end(); ++it)
            progress.days.insert(QString::fromStdString(it.key()), QuranReadingDay::fromJson(it.value()));
    }
    return progress;
}

/*
 * Keeps the reading progress and the stopping points as one JSON text each in the preference
 * store, and notes and the reciter as plain values. Reads are forgiving: a progress or stops text
 * that cannot be used is moved aside before a later save could overwrite it, and the caller starts
 * empty. Writes are strict: a refusal by the store reaches the caller as a std::runtime_error with
 * a fixed sentence. No method awaits anything, so the work is already done when the task is
 * returned.
 */
#include "data/repositories/quran_reading_local_storage.h"

#include "domain/models/quran_reading_progress.h"
#include "platform/paths/damaged_stores.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

QString key(const char* name) { return QString::fromLatin1(name); }

// A value of another type than the one asked for counts as absent.
template <typename Read>
auto readOrNone(Read read) -> decltype(read())
{
    // Only a type mismatch is turned into "none"; another exception from the store passes through
    // to the caller.
    try {
        return read();
    } catch (const PreferenceTypeError&) {
        return std::nullopt;
    }
}

// Runs one store write; a refusal becomes the caller's sentence.
template <typename Write>
void writeOrFail(Write write, const char* sentence)
{
    // The store's own message is dropped here, so the caller sees the given sentence and nothing
    // about the preference behind it.
    try {
        write();
    } catch (const PreferenceError&) {
        throw std::runtime_error(sentence);
    }
}

// Why `text` is not a readable progress record, or none when it is.
std::optional<QString> progressDamage(const std::string& text, Json& parsed)
{
    // Runs the same decode the repository does later, so a text that passes here will decode there
    // too. The decoded value is thrown away; `parsed` is what the caller keeps, and it counts only
    // when no reason is returned.
    try {
        parsed = Json::parse(text);
    } catch (const Json::parse_error& error) {
        return QStringLiteral("not JSON: %1").arg(QString::fromUtf8(error.what()));
    }
    // Valid JSON such as `[1]` or `7` parses without error, so the shape needs its own test before
    // decoding.
    if (!parsed.is_object())
        return QStringLiteral("not a JSON object");
    try {
        QuranReadingProgress::fromJson(parsed);
    } catch (const QuranRecordDecodeError& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// Builds a record in the shape QuranReadingProgress::fromJson takes. Chapter 7 and page 151
// without a surah name give {"position":{"chapter":7,"ayah":1,"page":151,"surahName":""}}. Only
// the chapter is required. Nothing is written back, so these keys are consulted again until a
// progress text has been saved.
std::optional<Json> legacyProgress(const Preferences& store)
{
    const std::optional<qint64> chapter = readOrNone([&] { return store.getInt(key(QuranReadingLocalStorage::legacyChapterKey)); });
    if (!chapter)
        return std::nullopt;
    const qint64 page = readOrNone([&] { return store.getInt(key(QuranReadingLocalStorage::mushafPageKey)); }).value_or(1);
    const QString surah = readOrNone([&] { return store.getString(key(QuranReadingLocalStorage::legacySurahKey)); }).value_or(QString());
    Json position;
    position["chapter"] = *chapter;
    // The older keys hold no ayah, so the position is the start of the chapter.
    position["ayah"] = 1;
    position["page"] = page;
    position["surahName"] = surah.toStdString();
    Json map;
    map["position"] = std::move(position);
    return map;
}

QString progressRecordName() { return QStringLiteral("Your Quran reading progress"); }
QString stopsRecordName() { return QStringLiteral("Your record of Quran stopping points"); }

// The record's text. One stored as another type would read as absent and be
// overwritten at the next save: it is set aside like unreadable text (kept in
// a file, the user told once) and reads as absent.
struct StoredRecordText {
    // Empty both when nothing was stored and when the value was set aside; the flag tells the two
    // cases apart.
    std::optional<QString> text;
    bool setAside = false;
};
StoredRecordText readQuranRecordText(Preferences& store, const QString& name, const QString& what)
{
    try {
        return {store.getString(name), false};
    } catch (const PreferenceTypeError&) {
        setAsideDamagedPreference(store, name, what, QStringLiteral("stored as another type than text"));
        return {std::nullopt, true};
    }
}

// The pattern fixes the shape and the round trip fixes the calendar: "2024-02-30" has the right
// shape but gives either no date or one with another key. The comparison also refuses a final line
// break, which `$` alone would let through.
bool isRealDayKey(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!pattern.match(text).hasMatch())
        return false;
    const QDate date = dateFromDayKey(text);
    return date.isValid() && dayKey(date) == text;
}

// Called inside coroutines, so the exception is kept in the task and surfaces when the caller
// awaits it.
void requireVerseKey(const QString& verseKey)
{
    if (!isQuranVerseKey(verseKey))
        throw std::invalid_argument("verseKey: not a Quran verse key");
}

}  // namespace

QCoro::Task<std::optional<Json>> QuranReadingLocalStorage::read()
{
    Preferences& store = Preferences::instance();
    const StoredRecordText stored = readQuranRecordText(store, key(progressKey), progressRecordName());
    // Stop here: falling through to the older keys would bring back an outdated position in place
    // of the damaged record.
    if (stored.setAside)
        co_return std::nullopt;
    if (const std::optional<QString>& text = stored.text) {
        Json parsed;
        const std::optional<QString> damage = progressDamage(text->toStdString(), parsed);
        // The JSON is handed on, not the decoded progress; the repository decodes it again.
        if (!damage)
            co_return parsed;
        // An unreadable record would fail every read for ever: keep it aside and start empty.
        setAsideDamagedPreference(store, key(progressKey), progressRecordName(), *damage);
        co_return std::nullopt;
    }
    // Reached only when no progress text is stored at all.
    co_return legacyProgress(store);
}

QCoro::Task<> QuranReadingLocalStorage::write(Json map)
{
    const QString text = QString::fromStdString(map.dump());
    writeOrFail([&] { Preferences::instance().setString(key(progressKey), text); }, "Could not save Quran reading progress.");
    co_return;
}

QCoro::Task<QMap<QString, QString>> QuranReadingLocalStorage::readStops()
{
    QMap<QString, QString> stops;
    Preferences& store = Preferences::instance();
    // Unlike read(), this has no older keys to fall back on, so absent and set aside can be
    // treated alike.
    const std::optional<QString> text = readQuranRecordText(store, key(stopsKey), stopsRecordName()).text;
    if (!text)
        co_return stops;
    // With exceptions switched off, a broken text gives a discarded value, which is tested below.
    const Json parsed = Json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // The next save would overwrite the unreadable record: keep it aside first and start empty.
        setAsideDamagedPreference(store, key(stopsKey), stopsRecordName(),
                                  parsed.is_discarded() ? QStringLiteral("not JSON") : QStringLiteral("not a JSON object"));
        co_return stops;
    }
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        const QString day = QString::fromStdString(it.key());
        // One bad entry costs only itself. The next writeStops replaces the whole record, so a
        // skipped entry is gone once this map is saved.
        if (!isRealDayKey(day) || !it.value().is_string())
            continue;
        const QString verse = QString::fromStdString(it.value().get<std::string>());
        if (isQuranVerseKey(verse))
            stops.insert(day, verse);
    }
    co_return stops;
}

QCoro::Task<> QuranReadingLocalStorage::writeStops(QMap<QString, QString> stops)
{
    // A default Json is null and would store "null" for an empty map, which readStops would then
    // set aside as not an object.
    Json map = Json::object();
    for (auto it = stops.cbegin(); it != stops.cend(); ++it)
        map[it.key().toStdString()] = it.value().toStdString();
    const QString text = QString::fromStdString(map.dump());
    writeOrFail([&] { Preferences::instance().setString(key(stopsKey), text); }, "Could not save your Quran stopping point.");
    co_return;
}

QCoro::Task<QMap<QString, QString>> QuranReadingLocalStorage::readNotesForChapter(int chapter)
{
    const QString prefix = key(notePrefix);
    // The colon belongs to the prefix: "2:" matches "2:255" but not "20:1".
    const QString surahPrefix = QString::number(chapter) + QLatin1Char(':');
    QMap<QString, QString> notes;
    // Each note is a preference of its own, so finding a chapter's notes means scanning the stored
    // strings. The resulting QMap sorts by text, which puts "2:10" before "2:2".
    const QHash<QString, QString> values = Preferences::instance().stringValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const QString verse = it.key().mid(prefix.size());
        const QString note = it.value().trimmed();
        if (verse.startsWith(surahPrefix) && !note.isEmpty())
            notes.insert(verse, note);
    }
    co_return notes;
}

QCoro::Task<> QuranReadingLocalStorage::writeNote(QString verseKey, QString text)
{
    requireVerseKey(verseKey);
    const QString note = text.trimmed();
    // readNotesForChapter skips blank notes, so storing one would leave an entry no reader sees;
    // clearing a note is deleteNote's work.
    if (note.isEmpty())
        throw std::invalid_argument("text: a note cannot be empty");
    writeOrFail([&] { Preferences::instance().setString(key(notePrefix) + verseKey, note); }, "Could not save the Quran note.");
    co_return;
}

QCoro::Task<> QuranReadingLocalStorage::deleteNote(QString verseKey)
{
    requireVerseKey(verseKey);
    writeOrFail([&] { Preferences::instance().remove(key(notePrefix) + verseKey); }, "Could not delete the Quran note.");
    co_return;
}

QCoro::Task<std::optional<int>> QuranReadingLocalStorage::readSelectedReciterId()
{
    const std::optional<qint64> id = readOrNone([] { return Preferences::instance().getInt(key(reciterKey)); });
    // writeSelectedReciterId stores an int, so the narrowing loses nothing for a value it wrote.
    co_return id ? std::optional<int>(int(*id)) : std::nullopt;
}

QCoro::Task<> QuranReadingLocalStorage::writeSelectedReciterId(int id)
{
    writeOrFail([&] { Preferences::instance().setInt(key(reciterKey), id); }, "Could not save the selected Quran reciter.");
    co_return;
}

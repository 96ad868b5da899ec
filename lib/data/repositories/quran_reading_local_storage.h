#pragma once

#include <QCoro/QCoroTask>

#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The Quran reading state in the preference store: progress, daily stopping
// points, verse notes and the chosen reciter. Holds no state of its own; every
// call opens the app's store afresh.
class QuranReadingLocalStorage {
public:
    static constexpr const char* progressKey = "quran_reading_progress_v1";
    static constexpr const char* stopsKey = "quran_stops_v1";
    static constexpr const char* notePrefix = "quran_note_";
    static constexpr const char* reciterKey = "quran_selected_reciter_id";
    static constexpr const char* legacyChapterKey = "last_read_chapter";
    static constexpr const char* legacySurahKey = "last_read_surah";
    static constexpr const char* mushafPageKey = "mushaf_last_page";

    virtual ~QuranReadingLocalStorage() = default;

    // The stored progress as a JSON object, the position migrated from the
    // legacy keys, or none. A stored text that cannot be read as progress, or a
    // value stored as another type than text, is kept in a file, removed and
    // reported once; the progress then starts empty.
    virtual QCoro::Task<std::optional<nlohmann::ordered_json>> read();
    // Throws std::runtime_error "Could not save Quran reading progress." when the store refuses.
    virtual QCoro::Task<> write(nlohmann::ordered_json map);

    // Day key -> verse key; entries that are not a real day with a verse key are
    // dropped. A stored text that is not a JSON object, or a value of another
    // type, is set aside as read() does.
    virtual QCoro::Task<QMap<QString, QString>> readStops();
    virtual QCoro::Task<> writeStops(QMap<QString, QString> stops);

    // Verse key -> trimmed note, for the verses of one surah.
    virtual QCoro::Task<QMap<QString, QString>> readNotesForChapter(int chapter);
    // Stores the trimmed text; refuses a key that is not a verse key and empty text.
    virtual QCoro::Task<> writeNote(QString verseKey, QString text);
    virtual QCoro::Task<> deleteNote(QString verseKey);

    virtual QCoro::Task<std::optional<int>> readSelectedReciterId();
    virtual QCoro::Task<> writeSelectedReciterId(int id);
};

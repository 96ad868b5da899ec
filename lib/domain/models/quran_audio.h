#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

struct Reciter {
    int id = 0; // above 9999: catalogue reciters; 200: the word-timed reciter
    QString name;
    QString style = QStringLiteral("Murattal");
    std::optional<QString> externalAudioFolder;
    bool externalVerseByVerse = false;
    bool isAvailable = true;

    static constexpr int wordTimedId = 200;
    static constexpr int firstCatalogueId = 10000;

    // From a pack row; a column of the wrong type throws QuranTypeError.
    static Reciter fromRow(const QVariantMap& row);
};

// One word's span; -1 where unknown.
struct AudioSegment {
    int wordPosition = 0;
    qint64 startMs = -1;
    qint64 endMs = -1;

    // From [position, start, end]; a shorter list gives (its first item or 0, -1, -1).
    static AudioSegment fromJson(const nlohmann::json& list);
    bool isValid() const { return startMs >= 0 && endMs >= 0; }
    bool operator==(const AudioSegment&) const = default;
};

struct VerseTimings {
    QString verseKey;
    qint64 timestampFrom = 0;
    qint64 timestampTo = 0;
    QList<AudioSegment> segments;

    static VerseTimings fromJson(const nlohmann::json& json);
    QList<AudioSegment> validSegments() const;
};

// What to play for one surah: one file with timings, or one file per ayah.
struct ChapterAudioFile {
    int id = 0;
    QString audioUrl;
    QList<VerseTimings> verseTimings;
    QStringList verseAudioUrls;

    static ChapterAudioFile fromJson(const nlohmann::json& json);
    bool isPlaylist() const { return !verseAudioUrls.isEmpty(); }
};

// The word being recited; equal when both members are.
struct ActiveWordInfo {
    QString verseKey;
    int wordPosition = 0;
    bool operator==(const ActiveWordInfo&) const = default;
};

inline size_t qHash(const ActiveWordInfo& info, size_t seed = 0)
{
    return (::qHash(info.verseKey, seed) ^ ::qHash(info.wordPosition, seed));
}

// How a reciter's audio can be followed.
enum class ReciterPlaybackMode { wordByWord, ayahByAyah, continuous };

ReciterPlaybackMode playbackModeOf(const Reciter& reciter);
QString playbackModeTitle(ReciterPlaybackMode mode);
QString playbackModeDescription(ReciterPlaybackMode mode);
// "ReciterPlaybackMode.<value>"
QString toString(ReciterPlaybackMode mode);

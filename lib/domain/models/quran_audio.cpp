/*
 * Turns database rows and JSON into the reciter and audio timing types, and derives from a reciter
 * how closely its audio can be followed. The id and text columns of a row are read strictly, so a
 * value of the wrong type throws QuranTypeError. JSON is read leniently: a missing or mistyped
 * member leaves its default, and decoding a chapter file descends through its verse timings to
 * their word segments. The playback mode functions then turn the reciter's folder and
 * verse-by-verse flag into a mode and its display texts.
 */
#include "domain/models/quran_audio.h"

#include "domain/models/quran_text.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Fractions are cut toward zero, so 12.9 gives 12 and -12.9 gives -12; a value that is not a
// number gives the fallback.
qint64 quranAudioTruncatedNumber(const nlohmann::json& value, qint64 fallback)
{
    // Integers are taken before the double path because a double holds whole numbers exactly only
    // up to 2^53.
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return static_cast<qint64>(std::trunc(value.get<double>()));
    return fallback;
}

// A null member counts as missing, and a member that is not a number ends at the same fallback
// through quranAudioTruncatedNumber.
qint64 quranAudioMemberNumber(const nlohmann::json& json, const char* key, qint64 fallback = 0)
{
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? fallback : quranAudioTruncatedNumber(*it, fallback);
}

QString quranAudioMemberText(const nlohmann::json& json, const char* key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Covers both a column the row lacks, which QVariantMap answers with an invalid value, and an SQL
// NULL.
bool quranAudioIsAbsent(const QVariant& value) { return !value.isValid() || value.isNull(); }

// An absent column gives an empty QString, while a present value of another type, such as an
// integer, throws instead of being converted.
QString quranAudioTextColumn(const QVariantMap& row, const char* key)
{
    const QVariant value = row.value(QString::fromLatin1(key));
    if (quranAudioIsAbsent(value))
        return {};
    if (value.typeId() != QMetaType::QString)
        throw QuranTypeError(std::string("Column ") + key + " is not text");
    return value.toString();
}

// The pack keeps object-valued columns as JSON text; a text column may also be plain text.
QString quranAudioNameFromObjectOrText(const QVariantMap& row, const char* key, const QString& fallback)
{
    const QString text = quranAudioTextColumn(row, key);
    if (text.isEmpty())
        return fallback;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // The text {"name":"Mujawwad"} gives Mujawwad and an object without a text name gives the
    // fallback, while text that is not a JSON object, such as plain Mujawwad, is itself the name.
    if (document.isObject()) {
        const QJsonValue name = document.object().value(QStringLiteral("name"));
        return name.isString() ? name.toString() : fallback;
    }
    return text;
}

} // namespace

Reciter Reciter::fromRow(const QVariantMap& row)
{
    Reciter reciter;
    const QVariant id = row.value(QStringLiteral("id"));
    if (!quranAudioIsAbsent(id) && id.typeId() != QMetaType::LongLong && id.typeId() != QMetaType::Int)
        throw QuranTypeError("Column id is not an integer");
    reciter.id = quranAudioIsAbsent(id) ? 0 : id.toInt();
    reciter.name = quranAudioTextColumn(row, "name");
    reciter.style = quranAudioNameFromObjectOrText(row, "style", QStringLiteral("Murattal"));
    const QString folder = quranAudioTextColumn(row, "external_audio_folder");
    // The optional stays unset for an absent column but holds an empty string for a stored empty
    // one; playbackModeOf looks only at whether it is set.
    if (!quranAudioIsAbsent(row.value(QStringLiteral("external_audio_folder"))))
        reciter.externalAudioFolder = folder;
    // SQLite keeps booleans as 0/1; only an exact true or false counts.
    const QVariant verseByVerse = row.value(QStringLiteral("external_verse_by_verse"));
    reciter.externalVerseByVerse = !quranAudioIsAbsent(verseByVerse) && verseByVerse.typeId() == QMetaType::LongLong
        && verseByVerse.toLongLong() == 1;
    const QVariant available = row.value(QStringLiteral("is_available"));
    // The default is the reverse of the flag above: only a stored 0 makes the reciter unavailable,
    // so an absent column or a value such as 2 leaves it available.
    reciter.isAvailable = !(!quranAudioIsAbsent(available) && available.typeId() == QMetaType::LongLong && available.toLongLong() == 0);
    return reciter;
}

AudioSegment AudioSegment::fromJson(const nlohmann::json& list)
{
    AudioSegment segment;
    if (!list.is_array())
        return segment;
    segment.wordPosition = list.empty() ? 0 : static_cast<int>(quranAudioTruncatedNumber(list[0], 0));
    // The two times are read only together: [5, 100] gives position 5 with -1 and -1, and in [5,
    // 100, 250, 7] the 7 is ignored.
    if (list.size() >= 3) {
        segment.startMs = quranAudioTruncatedNumber(list[1], -1);
        segment.endMs = quranAudioTruncatedNumber(list[2], -1);
    }
    return segment;
}

// Incomplete segments are kept with their -1 times rather than dropped; validSegments filters them
// out later.
VerseTimings VerseTimings::fromJson(const nlohmann::json& json)
{
    VerseTimings timings;
    if (!json.is_object())
        return timings;
    timings.verseKey = quranAudioMemberText(json, "verse_key");
    timings.timestampFrom = quranAudioMemberNumber(json, "timestamp_from");
    timings.timestampTo = quranAudioMemberNumber(json, "timestamp_to");
    const auto segments = json.find("segments");
    if (segments != json.end() && segments->is_array())
        for (const auto& segment : *segments)
            timings.segments.append(AudioSegment::fromJson(segment));
    return timings;
}

// Returns a filtered copy in stored order, so an index into it need not match an index into
// `segments`.
QList<AudioSegment> VerseTimings::validSegments() const
{
    QList<AudioSegment> valid;
    for (const AudioSegment& segment : segments)
        if (segment.isValid())
            valid.append(segment);
    return valid;
}

ChapterAudioFile ChapterAudioFile::fromJson(const nlohmann::json& json)
{
    ChapterAudioFile file;
    if (!json.is_object())
        return file;
    file.id = static_cast<int>(quranAudioMemberNumber(json, "id"));
    file.audioUrl = quranAudioMemberText(json, "audio_url");
    const auto timings = json.find("verse_timings");
    if (timings != json.end() && timings->is_array())
        for (const auto& timing : *timings)
            file.verseTimings.append(VerseTimings::fromJson(timing));
    const auto urls = json.find("verse_audio_urls");
    // Items that are not text are left out, so the list can be shorter than the JSON array.
    if (urls != json.end() && urls->is_array())
        for (const auto& url : *urls)
            if (url.is_string())
                file.verseAudioUrls.append(QString::fromStdString(url.get<std::string>()));
    return file;
}

ReciterPlaybackMode playbackModeOf(const Reciter& reciter)
{
    // Without an external folder the verse-by-verse flag has no effect; it only separates the two
    // modes of reciters that have one.
    if (!reciter.externalAudioFolder)
        return ReciterPlaybackMode::wordByWord;
    return reciter.externalVerseByVerse ? ReciterPlaybackMode::ayahByAyah : ReciterPlaybackMode::continuous;
}

QString playbackModeTitle(ReciterPlaybackMode mode)
{
    switch (mode) {
    case ReciterPlaybackMode::wordByWord:
        return QStringLiteral("Word-by-word highlighting");
    case ReciterPlaybackMode::ayahByAyah:
        return QStringLiteral("Ayah-by-ayah highlighting");
    // Leaves the switch for the final return, which therefore serves the continuous mode and any
    // value outside the enumerators.
    case ReciterPlaybackMode::continuous:
        break;
    }
    return QStringLiteral("Continuous recitation");
}

QString playbackModeDescription(ReciterPlaybackMode mode)
{
    switch (mode) {
    case ReciterPlaybackMode::wordByWord:
        return QStringLiteral("Audio follows each word as it is recited");
    case ReciterPlaybackMode::ayahByAyah:
        return QStringLiteral("Audio and highlighting advance one ayah at a time");
    case ReciterPlaybackMode::continuous:
        break;
    }
    return QStringLiteral("Chapter audio without synchronized highlighting");
}

QString toString(ReciterPlaybackMode mode)
{
    switch (mode) {
    case ReciterPlaybackMode::wordByWord:
        return QStringLiteral("ReciterPlaybackMode.wordByWord");
    case ReciterPlaybackMode::ayahByAyah:
        return QStringLiteral("ReciterPlaybackMode.ayahByAyah");
    case ReciterPlaybackMode::continuous:
        break;
    }
    return QStringLiteral("ReciterPlaybackMode.continuous");
}

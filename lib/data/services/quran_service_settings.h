#pragma once

#include <QString>
#include <QUrl>

class DotEnv;

// Where the Quran features find their remote services. Every address is empty
// until the `.env` names it: nothing third-party is built in, and a feature
// whose address is missing says it is not set up instead of asking anyone.
struct QuranServiceSettings {
    QUrl apiUrl;           // QURAN_API_URL: translations, commentary, search
    QUrl timingsUrl;       // QURAN_TIMINGS_URL: recitation timings
    QUrl verseAudioUrl;    // QURAN_VERSE_AUDIO_URL: one file per ayah
    QUrl gaplessAudioUrl;  // QURAN_GAPLESS_AUDIO_URL: one file per surah
    QUrl wordAudioUrl;     // QURAN_WORD_AUDIO_URL: word-by-word audio
    QString wordTimedFolder; // QURAN_WORD_TIMED_FOLDER: the word-timed reciter's folder
    QUrl tafsirMirrorUrl;  // QURAN_TAFSIR_MIRROR_URL
    QString tafsirMirrorOwner;  // QURAN_TAFSIR_MIRROR_OWNER
    QString tafsirMirrorCommit; // QURAN_TAFSIR_MIRROR_COMMIT (40 hexadecimal digits)
    QUrl fontsUrl;         // QURAN_FONTS_URL: per-page mushaf fonts
    QUrl glyphsUrl;        // QURAN_GLYPHS_URL: surah-name glyphs
    QUrl pageDrawingsUrl;  // QURAN_PAGE_DRAWINGS_URL: mushaf page drawings

    // Reads the keys; an address that fails isAllowedRemoteAddress is dropped
    // (with a console line), so it counts as not set up.
    static QuranServiceSettings fromEnv(const DotEnv& env);
    // From DotEnv::current().
    static QuranServiceSettings current();

    bool hasTafsir() const { return !apiUrl.isEmpty() || hasTafsirMirror(); }
    bool hasTafsirMirror() const;
    // Some recitation source (timings or an archive) is set up.
    bool hasRecitationSource() const
    {
        return !timingsUrl.isEmpty() || !verseAudioUrl.isEmpty() || !gaplessAudioUrl.isEmpty() || !wordTimedFolder.isEmpty();
    }
};

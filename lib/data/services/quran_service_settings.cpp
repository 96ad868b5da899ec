/*
 * Turns `.env` text into the settings that the Quran services are constructed with. Address keys
 * go through one helper that yields an empty URL for a missing or refused value, so later code
 * needs just an isEmpty test. The folder, owner and commit are plain text and are merely trimmed
 * here; hasTafsirMirror checks the last two when asked.
 */
#include "data/services/quran_service_settings.h"

#include "data/services/app_log.h"
#include "platform/env/dotenv.h"
#include "platform/network/remote_address.h"

#include <QRegularExpression>

namespace {

QUrl quranSettingsAddressOf(const DotEnv& env, const QString& key)
{
    const QString text = env.value(key).trimmed();
    if (text.isEmpty())
        return {};
    // Strict parsing makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(text, QUrl::StrictMode);
    if (!isAllowedRemoteAddress(url)) {
        // The line names the key but not the value found under it.
        consolePrint(QStringLiteral("⚠️ ") + key + QStringLiteral(" is not an https address; ignored"));
        return {};
    }
    return url;
}

} // namespace

QuranServiceSettings QuranServiceSettings::fromEnv(const DotEnv& env)
{
    QuranServiceSettings settings;
    settings.apiUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_API_URL"));
    settings.timingsUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_TIMINGS_URL"));
    settings.verseAudioUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_VERSE_AUDIO_URL"));
    settings.gaplessAudioUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_GAPLESS_AUDIO_URL"));
    settings.wordAudioUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_WORD_AUDIO_URL"));
    settings.wordTimedFolder = env.value(QStringLiteral("QURAN_WORD_TIMED_FOLDER")).trimmed();
    settings.tafsirMirrorUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_TAFSIR_MIRROR_URL"));
    settings.tafsirMirrorOwner = env.value(QStringLiteral("QURAN_TAFSIR_MIRROR_OWNER")).trimmed();
    settings.tafsirMirrorCommit = env.value(QStringLiteral("QURAN_TAFSIR_MIRROR_COMMIT")).trimmed();
    settings.fontsUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_FONTS_URL"));
    settings.glyphsUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_GLYPHS_URL"));
    settings.pageDrawingsUrl = quranSettingsAddressOf(env, QStringLiteral("QURAN_PAGE_DRAWINGS_URL"));
    return settings;
}

QuranServiceSettings QuranServiceSettings::current() { return fromEnv(DotEnv::current()); }

// The mirror counts as set up when address, owner and commit all pass. A commit shortened to 7
// digits or written in capitals fails, and the tafsir service then skips the mirror.
bool QuranServiceSettings::hasTafsirMirror() const
{
    // Owner and commit become path segments: only plain names and a full commit id.
    static const QRegularExpression owner(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    static const QRegularExpression commit(QStringLiteral("^[0-9a-f]{40}$"));
    // The dot names are excluded separately because they match the owner pattern, yet as path
    // segments they would mean a folder step.
    return !tafsirMirrorUrl.isEmpty() && owner.match(tafsirMirrorOwner).hasMatch()
        && tafsirMirrorOwner != QLatin1String("..") && tafsirMirrorOwner != QLatin1String(".")
        && commit.match(tafsirMirrorCommit).hasMatch();
}

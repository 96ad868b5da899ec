/*
 * Fetches the commentary on one verse, trying the Quran service first and the mirror second, and
 * returns it as plain text. fetch answers from memory, joins a running request for the same key or
 * starts _load, which asks the sources in turn. Whichever source gives text, _remember strips its
 * HTML and stores it. Cache, recency list and in-flight table share one key, such as "169_2:255"
 * for source 169 and verse 2:255.
 */
#include "data/services/quran_tafsir_service.h"

#include "data/services/app_log.h"
#include "domain/models/quran_reading_progress.h"
#include "engine/guarded_zone.h"
#include "platform/network/json_get.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Appends an already encoded path to the base and drops the base's query. Slashes ending the base
// path are cut first: "/quran/" plus "/api/v4" gives "/quran/api/v4", not a double slash.
QUrl tafsirUrlWithPath(QUrl base, const QString& encodedPath)
{
    QString prefix = base.path(QUrl::FullyEncoded);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    // StrictMode reads the percent signs as existing encoding; the default mode would take them
    // literally and encode them again.
    base.setPath(prefix + encodedPath, QUrl::StrictMode);
    base.setQuery(QString());
    return base;
}

// Everything but unreserved characters and the verse key's colon is percent-tafsirSegment.
QString tafsirSegment(const QString& segment) { return QString::fromLatin1(QUrl::toPercentEncoding(segment, ":")); }

// A missing member and one that is not a string both give an empty text, which _load treats as no
// answer from that source.
QString tafsirTextMember(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

const QList<QuranTafsirSource>& quranTafsirSources()
{
    // Sources whose commentator's name is not given here are named by what they are.
    static const QList<QuranTafsirSource> sources {
        { 169, QStringLiteral("English commentary (169)"), QStringLiteral("English"), QStringLiteral("en-commentary-169") },
        { 168, QStringLiteral("English commentary (168)"), QStringLiteral("English"), QStringLiteral("en-commentary-168") },
        { 381, QStringLiteral("Maarif ul Quran"), QStringLiteral("English"), QStringLiteral("en-maarif-ul-quran") },
        { 817, QStringLiteral("Ahsanul Bayan"), QStringLiteral("English"), QStringLiteral("en-ahsanul-bayan") },
        { 14, QStringLiteral("Arabic commentary (14)"), QStringLiteral("Arabic"), QStringLiteral("ar-commentary-14") },
        { 91, QStringLiteral("Arabic commentary (91)"), QStringLiteral("Arabic"), QStringLiteral("ar-commentary-91") },
        { 94, QStringLiteral("Arabic commentary (94)"), QStringLiteral("Arabic"), QStringLiteral("ar-commentary-94") },
        { 92, QStringLiteral("Tanwir al-Miqbas"), QStringLiteral("Arabic"), QStringLiteral("ar-tanwir-al-miqbas") },
        { 93, QStringLiteral("Al-Wasit"), QStringLiteral("Arabic"), QStringLiteral("ar-al-wasit") },
    };
    return sources;
}

// An unknown id, such as one stored for a source no longer listed, falls back to the first entry.
// The reference points into a static list, so it stays valid.
const QuranTafsirSource& quranTafsirSourceById(int id)
{
    for (const QuranTafsirSource& source : quranTafsirSources())
        if (source.id == id)
            return source;
    return quranTafsirSources().first();
}

QuranTafsirService::QuranTafsirService(QuranServiceSettings settings, std::shared_ptr<QNetworkAccessManager> network)
    : _settings(std::move(settings))
    , _network(network ? std::move(network) : std::make_shared<QNetworkAccessManager>())
{
}

QuranTafsirService::~QuranTafsirService() = default;

// Order matters: breaks and block ends become newlines before the remaining tags are deleted, or
// paragraphs would run together. Entities are decoded after the tags are gone, so "&lt;b&gt;"
// survives as the visible text "<b>".
QString QuranTafsirService::stripHtml(const QString& html)
{
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(QStringLiteral("</(p|div|h[1-6])>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    static const QRegularExpression blankLines(QStringLiteral("\\n{3,}"));
    QString text = html;
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(blockEnd, QStringLiteral("\n\n"));
    text.replace(tag, QString());
    // "&amp;" last, so an escaped entity stays escaped once.
    const std::pair<const char*, const char*> entities[] = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" },
        { "&#39;", "'" }, { "&apos;", "'" }, { "&nbsp;", " " }, { "&amp;", "&" } };
    for (const auto& [entity, plain] : entities)
        text.replace(QLatin1String(entity), QLatin1String(plain));
    // Runs after the entities, so spaces that came from "&nbsp;" are collapsed too.
    text.replace(spaces, QStringLiteral(" "));
    text.replace(blankLines, QStringLiteral("\n\n"));
    return text.trimmed();
}

// Stores the stripped text and marks the key as newest. _cache and _recent must hold the same
// keys, so both change together here.
QString QuranTafsirService::_remember(const QString& key, const QString& text)
{
    const QString plain = stripHtml(text);
    _cache.insert(key, plain);
    // Without this a repeated key would sit in the list twice, and evicting its older entry would
    // drop a text still listed as recent.
    _recent.removeAll(key);
    _recent.append(key);
    // The 201st key pushes out the one at the front, the least recently used.
    while (_recent.size() > cacheLimit)
        _cache.remove(_recent.takeFirst());
    return plain;
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments while
// it waits.
QCoro::Task<QString> QuranTafsirService::fetch(QString verseKey, QuranTafsirSource source)
{
    const QString key = QString::number(source.id) + QLatin1Char('_') + verseKey;
    const auto cached = _cache.constFind(key);
    if (cached != _cache.constEnd()) {
        // A hit moves the key to the end, so texts read often outlast ones that were fetched once.
        _recent.removeAll(key);
        _recent.append(key);
        co_return QString(*cached);
    }
    // Only a real verse key ever becomes part of an address.
    if (!isQuranVerseKey(verseKey))
        throw QuranTafsirError("Invalid verse key.");
    if (!isSetUp())
        throw QuranTafsirError(notSetUpMessage.toStdString());

    const auto running = _inFlight.constFind(key);
    if (running != _inFlight.constEnd()) {
        // Copied before the wait, since the entry is removed from the hash before the completer
        // finishes.
        const Completer<QString> shared = *running;
        co_return co_await shared.future();
    }
    Completer<QString> completer;
    _inFlight.insert(key, completer);
    QString text;
    try {
        text = co_await _load(verseKey, source);
    } catch (...) {
        // The entry goes on failure as well; left in place, it would hand the old error to later
        // requests and block a retry.
        _inFlight.remove(key);
        completer.completeWithError(std::current_exception());
        throw;
    }
    _inFlight.remove(key);
    completer.complete(text);
    co_return text;
}

// A source fails by throwing, by a status other than 200 or by an empty text, and each case moves
// on to the next source. Exceptions are logged and swallowed, so the caller sees just the final
// error.
QCoro::Task<QString> QuranTafsirService::_load(QString verseKey, QuranTafsirSource source)
{
    const QString key = QString::number(source.id) + QLatin1Char('_') + verseKey;
    JsonGetOptions options;
    options.timeLimitMs = timeLimitMs;
    if (!_settings.apiUrl.isEmpty()) {
        try {
            // The Accept header goes into a copy, so the mirror request below is sent without it.
            JsonGetOptions primary = options;
            primary.headers = { { "Accept", "application/json" } };
            const QUrl url = tafsirUrlWithPath(_settings.apiUrl,
                QStringLiteral("/api/v4/tafsirs/%1/by_ayah/%2").arg(source.id).arg(tafsirSegment(verseKey)));
            const JsonGetResponse response = co_await getJson(*_network, url, primary);
            if (response.status == 200) {
                const nlohmann::json body = response.json();
                if (!body.is_object() || !body.contains("tafsirs") || !body["tafsirs"].is_array())
                    throw QuranTafsirError("the answer has no list of tafsirs");
                if (!body["tafsirs"].empty() && body["tafsirs"][0].is_object()) {
                    const QString text = tafsirTextMember(body["tafsirs"][0], "text");
                    if (!text.isEmpty())
                        co_return _remember(key, text);
                }
            }
        } catch (...) {
            consolePrint(QStringLiteral("Tafsir primary source failed: ") + GuardedZone::describe(std::current_exception()));
        }
    }
    if (_settings.hasTafsirMirror()) {
        try {
            // Verse 2:255 ends the path in "/2/255.json". The five values are filled in by one
            // call, so a percent sequence inside one is not mistaken for a placeholder.
            const QString path = QStringLiteral("/gh/%1/tafsir_api@%2/tafsir/%3/%4/%5.json")
                                     .arg(tafsirSegment(_settings.tafsirMirrorOwner), _settings.tafsirMirrorCommit,
                                         tafsirSegment(source.slug), verseKey.section(QLatin1Char(':'), 0, 0),
                                         verseKey.section(QLatin1Char(':'), 1, 1));
            const JsonGetResponse response = co_await getJson(*_network, tafsirUrlWithPath(_settings.tafsirMirrorUrl, path), options);
            if (response.status == 200) {
                const nlohmann::json body = response.json();
                if (!body.is_object())
                    throw QuranTafsirError("the answer is not an object");
                // "content" is read only when "text" is absent; a "text" that is present but empty
                // counts as no answer.
                QString text = body.contains("text") ? tafsirTextMember(body, "text") : tafsirTextMember(body, "content");
                if (!text.isEmpty())
                    co_return _remember(key, text);
            }
        } catch (...) {
            consolePrint(QStringLiteral("Tafsir fallback mirror failed: ") + GuardedZone::describe(std::current_exception()));
        }
    }
    throw QuranTafsirError("Tafsir could not be loaded.");
}

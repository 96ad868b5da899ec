/*
 * Lists Quran translations and fetches one for a whole surah, merging its texts into verses the
 * caller already has. The service methods build the address and make the request; the free
 * functions turn the JSON into entries or verses and need no network. fetchCatalog ends in
 * parseQuranTranslationCatalog and fetchSurah in applyQuranTranslation, which accepts a complete
 * set of texts or throws. The built-in list needs no request at all.
 */
#include "data/services/quran_translation_service.h"

#include "data/services/quran_tafsir_service.h"
#include "domain/models/quran_reading_progress.h"
#include "platform/network/json_get.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QUrlQuery>

const QList<QuranTranslationEntry>& builtInQuranTranslations()
{
    // Translator names are not ours to make up: such entries carry language and number.
    static const QList<QuranTranslationEntry> entries {
        { 131, QStringLiteral("Sahih International"), QStringLiteral("English"), QStringLiteral("Sahih International") },
        { 203, QStringLiteral("English (203)"), QStringLiteral("English"), QStringLiteral("Translation 203") },
        { 85, QStringLiteral("English (85)"), QStringLiteral("English"), QStringLiteral("Translation 85") },
        { 95, QStringLiteral("English (95)"), QStringLiteral("English"), QStringLiteral("Translation 95") },
        { 149, QStringLiteral("English (149)"), QStringLiteral("English"), QStringLiteral("Translation 149") },
        { 157, QStringLiteral("Bengali"), QStringLiteral("Bengali"), QStringLiteral("Translation 157") },
        { 161, QStringLiteral("Urdu"), QStringLiteral("Urdu"), QStringLiteral("Translation 161") },
        { 54, QStringLiteral("Indonesian"), QStringLiteral("Indonesian"), QStringLiteral("Bahasa Indonesia") },
        { 134, QStringLiteral("Turkish"), QStringLiteral("Turkish"), QStringLiteral("Diyanet Isleri") },
        { 136, QStringLiteral("French"), QStringLiteral("French"), QStringLiteral("Translation 136") },
        { 79, QStringLiteral("German"), QStringLiteral("German"), QStringLiteral("Translation 79") },
        { 83, QStringLiteral("Spanish"), QStringLiteral("Spanish"), QStringLiteral("Translation 83") },
        { 104, QStringLiteral("Russian"), QStringLiteral("Russian"), QStringLiteral("Translation 104") },
        { 74, QStringLiteral("Chinese"), QStringLiteral("Chinese"), QStringLiteral("Translation 74") },
        { 122, QStringLiteral("Malayalam"), QStringLiteral("Malayalam"), QStringLiteral("Translation 122") },
        { 230, QStringLiteral("Tamil"), QStringLiteral("Tamil"), QStringLiteral("Jan Trust") },
        { 82, QStringLiteral("Malay"), QStringLiteral("Malay"), QStringLiteral("Translation 82") },
        { 121, QStringLiteral("Hindi"), QStringLiteral("Hindi"), QStringLiteral("Translation 121") },
        { 138, QStringLiteral("Persian"), QStringLiteral("Persian"), QStringLiteral("Translation 138") },
    };
    return entries;
}

// Depends on the list's order: whichever entry stands first, now 131, is the one returned.
const QuranTranslationEntry& packQuranTranslation() { return builtInQuranTranslations().first(); }

namespace {

// Null or a non-string value becomes an empty text, where get<std::string> would throw.
QString translationText(const nlohmann::json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

// A body without "translations" gives an empty list, and entries without a usable name are left
// out. An entry without an integer "id" is treated more strictly: the JSON library throws and the
// whole parse ends.
QList<QuranTranslationEntry> parseQuranTranslationCatalog(const nlohmann::json& body)
{
    QList<QuranTranslationEntry> entries;
    if (!body.is_object() || !body.contains("translations"))
        return entries;
    for (const nlohmann::json& element : body.at("translations")) {
        QuranTranslationEntry entry;
        entry.id = element.at("id").get<int>();
        // The translated name is preferred; the plain "name" fills in when it is missing, empty or
        // not a string.
        const auto translated = element.find("translated_name");
        if (translated != element.end() && translated->is_object() && translated->contains("name"))
            entry.name = translationText(translated->at("name"));
        if (entry.name.isEmpty() && element.contains("name"))
            entry.name = translationText(element.at("name"));
        entry.language = element.contains("language_name") ? translationText(element.at("language_name")) : QString();
        if (entry.language.isEmpty())
            entry.language = QStringLiteral("Unknown");
        if (element.contains("author_name"))
            entry.author = translationText(element.at("author_name"));
        if (!entry.name.isEmpty())
            entries << entry;
    }
    return entries;
}

// An entry matches when the query occurs anywhere in its name, language or author, whatever the
// case. An empty query returns the full list, and matches keep their order.
QList<QuranTranslationEntry> filterQuranTranslations(const QList<QuranTranslationEntry>& entries, const QString& query)
{
    if (query.isEmpty())
        return entries;
    QList<QuranTranslationEntry> found;
    for (const QuranTranslationEntry& entry : entries)
        if (entry.name.contains(query, Qt::CaseInsensitive) || entry.language.contains(query, Qt::CaseInsensitive)
            || entry.author.contains(query, Qt::CaseInsensitive))
            found << entry;
    return found;
}

// "English" gives "ENG" and "Urdu" gives "URD"; three letters or fewer are kept whole.
QString quranTranslationBadge(const QString& language)
{
    const QString upper = language.toUpper();
    return upper.size() > 3 ? upper.left(3) : upper;
}

// Works on copies, so a failure leaves the caller's verses untouched. Texts are matched by verse
// number rather than position, so the answer may come in any order.
QList<QuranVerse> applyQuranTranslation(const QList<QuranVerse>& verses, const nlohmann::json& body)
{
    if (!body.is_object() || !body.contains("verses") || !body.at("verses").is_array())
        throw QuranTranslationError("Translation unavailable");
    QHash<int, QString> texts;
    for (const nlohmann::json& element : body.at("verses")) {
        const auto translations = element.find("translations");
        // Such a verse is skipped here and makes the count below fall short, so it still ends as
        // an incomplete translation.
        if (translations == element.end() || !translations->is_array() || translations->empty())
            continue;
        // Only the first translation is read, as fetchSurah requests a single id. A repeated verse
        // number overwrites the earlier text and adds nothing to the count.
        texts.insert(element.at("verse_number").get<int>(),
            QuranTafsirService::stripHtml(translationText(translations->front().at("text"))));
    }
    // Six texts for seven verses fail here, and so do eight.
    if (texts.size() != verses.size())
        throw QuranTranslationError("Incomplete translation");
    QList<QuranVerse> translated;
    for (QuranVerse verse : verses) {
        const auto it = texts.constFind(verse.verseNumber);
        // Equal counts are not enough: texts numbered 2 to 8 for verses 1 to 7 pass the count but
        // fail at verse 1.
        if (it == texts.constEnd())
            throw QuranTranslationError("Incomplete translation");
        verse.translation = *it;
        translated << verse;
    }
    return translated;
}

// Builds the address of one word's recording: verse "2:255" and position 3 give
// "/wbw/002_255_003.mp3" under the base path. An empty base, a key that is not two numbers or a
// negative number gives an empty URL, which callers must test for.
QUrl quranWordAudioUrl(const QUrl& base, const QString& verseKey, int position)
{
    const QStringList parts = verseKey.split(QLatin1Char(':'));
    bool surahOk = false;
    bool ayahOk = false;
    // With any other number of parts the flags stay false, so the check below rejects the key.
    const int surah = parts.size() == 2 ? parts[0].toInt(&surahOk) : 0;
    const int ayah = parts.size() == 2 ? parts[1].toInt(&ayahOk) : 0;
    if (base.isEmpty() || !surahOk || !ayahOk || surah < 0 || ayah < 0 || position < 0)
        return {};
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/wbw/%1_%2_%3.mp3")
                           .arg(surah, 3, 10, QLatin1Char('0'))
                           .arg(ayah, 3, 10, QLatin1Char('0'))
                           .arg(position, 3, 10, QLatin1Char('0')));
    return url;
}

QuranTranslationService::QuranTranslationService(QuranServiceSettings settings, std::shared_ptr<QNetworkAccessManager> network)
    : _settings(std::move(settings))
    , _network(network ? std::move(network) : std::make_shared<QNetworkAccessManager>())
{
}

QuranTranslationService::~QuranTranslationService() = default;

// Joins the base path and an API path with a single slash between them. A query on the base is
// carried over, but both callers replace it with their own.
QUrl QuranTranslationService::_url(const QString& path) const
{
    QUrl url = _settings.apiUrl;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

QCoro::Task<QList<QuranTranslationEntry>> QuranTranslationService::fetchCatalog()
{
    if (!isSetUp())
        throw QuranTranslationError("The Quran service is not set up on this computer.");
    QUrl url = _url(QStringLiteral("/api/v4/resources/translations"));
    // Asks for names in English, the ones the parser looks for first under "translated_name".
    url.setQuery(QStringLiteral("language=en"));
    JsonGetOptions options;
    options.timeLimitMs = catalogTimeLimitMs;
    options.headers = { { "Accept", "application/json" } };
    const JsonGetResponse response = co_await getJson(*_network, url, options);
    if (response.status != 200)
        throw QuranTranslationError("Translation list answered " + std::to_string(response.status));
    const nlohmann::json body = response.json();
    // The parser would turn a discarded value into an empty list, so without this check a broken
    // answer would look like a catalog with no translations.
    if (body.is_discarded())
        throw QuranTranslationError("The translation list is not JSON");
    co_return parseQuranTranslationCatalog(body);
}

// The verses are taken by value because they are needed after the request, when the caller's own
// list may be gone.
QCoro::Task<QList<QuranVerse>> QuranTranslationService::fetchSurah(int chapter, int id, QList<QuranVerse> verses)
{
    if (!isSetUp())
        throw QuranTranslationError("Translation unavailable");
    QUrl url = _url(QStringLiteral("/api/v4/verses/by_chapter/%1").arg(chapter));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("translations"), QString::number(id));
    query.addQueryItem(QStringLiteral("language"), QStringLiteral("en"));
    query.addQueryItem(QStringLiteral("fields"), QStringLiteral("text_uthmani"));
    // The longest surah has 286 verses, so one page of 300 has room for any of them. Should the
    // answer hold fewer than asked for, applyQuranTranslation rejects it.
    query.addQueryItem(QStringLiteral("per_page"), QStringLiteral("300"));
    query.addQueryItem(QStringLiteral("page"), QStringLiteral("1"));
    url.setQuery(query);
    JsonGetOptions options;
    options.timeLimitMs = surahTimeLimitMs;
    options.headers = { { "Accept", "application/json" } };
    const JsonGetResponse response = co_await getJson(*_network, url, options);
    if (response.status != 200)
        throw QuranTranslationError("Translation unavailable");
    // Unreadable JSON needs no separate test here: a discarded value is not an object, so it is
    // refused as unavailable.
    co_return applyQuranTranslation(verses, response.json());
}

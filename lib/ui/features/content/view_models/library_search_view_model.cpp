/*
 * Runs one query over three sources passed in as functions and holds the state a screen shows; the
 * free functions build snippets, labels and colours and make the two remote requests.
 * performSearch awaits hadiths, then duas, publishes both, and only then awaits the Quran hits and
 * lets _applyFilter build the grouped list. performSearch and clear both raise _generation, and a
 * search that finds a different number after an await ends without touching the state. A failing
 * source becomes a line of text or a log entry, so the others still run.
 */
#include "ui/features/content/view_models/library_search_view_model.h"

#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_query.h"
#include "platform/network/json_get.h"
#include "platform/preferences/preferences.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "utils/like_pattern.h"

#include <QPointer>

#include <algorithm>
#include <exception>

LibrarySearchViewModel::LibrarySearchViewModel(Sources sources, QObject* parent)
    : ChangeNotifier(parent)
    , _sources(std::move(sources))
{
}

LibrarySearchViewModel::~LibrarySearchViewModel()
{
    if (_debounce)
        AppClock::cancel(_debounce);
}

void LibrarySearchViewModel::loadRecentSearches()
{
    try {
        _recentSearches = Preferences::instance().getStringList(recentSearchesKey).value_or(QStringList());
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Recent searches could not be read: ") + QString::fromUtf8(error.what()));
        _recentSearches.clear();
    }
    notifyListeners();
}

void LibrarySearchViewModel::onSearchChanged(QString text)
{
    if (_debounce)
        AppClock::cancel(_debounce);
    // Each change replaces the waiting timer, so typing "a", "ab", "abc" with less than 400 ms
    // between them runs one search, for "abc". The text is captured by value because the handler
    // runs after this call has returned.
    _debounce = AppClock::singleShot(debounceMs, this, [this, text] {
        // The timer has fired, so its handle is dropped; otherwise the next change or the
        // destructor would cancel a spent one.
        _debounce = 0;
        detached(performSearch(text), QStringLiteral("library search"));
    });
}

void LibrarySearchViewModel::clear()
{
    ++_generation; // a search still running no longer counts
    _results.clear();
    _filteredResults.clear();
    _quranResults.clear();
    _sourceErrors.clear();
    _sourceNotices.clear();
    _query.clear();
    // The search made stale above returns without resetting this flag, so it is lowered here.
    _isLoading = false;
    notifyListeners();
}

const QString LibrarySearchViewModel::hadithNotSetUpText = NotSetUp::sentence(QStringLiteral("Hadith search"));
const QString LibrarySearchViewModel::quranNotSetUpText = NotSetUp::sentence(QStringLiteral("Quran search"));

// State is published twice, first with duas and hadiths, then with the Quran hits, so a slow Quran
// service does not hold back the rest. After each await self and _generation are checked before a
// member is touched, because the object may be gone or a newer search started.
QCoro::Task<> LibrarySearchViewModel::performSearch(QString query)
{
    if (query.trimmed().isEmpty()) {
        clear();
        co_return;
    }
    const QPointer<LibrarySearchViewModel> self(this);
    const int generation = ++_generation;
    // The local copy keeps the source functions alive for the whole search, even when the view
    // model is destroyed during an await.
    const Sources sources = _sources;
    _isLoading = true;
    _query = query;
    _quranResults.clear();
    notifyListeners();
    const QString text = query.toLower().trimmed();

    QList<SearchResultEntry> entries;
    QStringList errors;
    QStringList notices;
    QList<Hadith> hadiths;
    try {
        hadiths = co_await sources.hadiths(text);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Search error: ") + QString::fromUtf8(error.what()));
        // A backend that is not set up gives a notice, any other exception an error line; hadiths
        // then stays empty and the search goes on to the duas.
        if (NotSetUp::isCause(error))
            notices.append(hadithNotSetUpText);
        else
            errors.append(hadithFailedText);
    }
    if (!self || generation != _generation)
        co_return;
    try {
        const QList<Dua> duas = co_await sources.duas(text);
        for (const Dua& dua : duas)
            entries.append({ SearchResultEntry::Type::dua, dua });
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Search error: ") + QString::fromUtf8(error.what()));
        errors.append(duasFailedText);
    }
    if (!self || generation != _generation)
        co_return;
    for (const Hadith& hadith : std::as_const(hadiths))
        entries.append({ SearchResultEntry::Type::hadith, hadith });
    // The query is stored as typed, not lower-cased, and only once a search has got this far: a
    // superseded one is not remembered, one without hits is.
    _saveRecentSearch(query);
    _results = entries;
    _sourceErrors = errors;
    _sourceNotices = notices;
    _isLoading = false;
    notifyListeners();

    QList<QuranSearchHit> hits;
    bool quranNotSetUp = false;
    try {
        hits = co_await sources.quran(text);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Quran search error: ") + QString::fromUtf8(error.what()));
        // Only a missing setup is shown to the user; any other Quran failure stays in the log.
        quranNotSetUp = NotSetUp::isCause(error);
    }
    if (!self || generation != _generation)
        co_return;
    _quranResults = hits;
    if (quranNotSetUp)
        _sourceNotices.prepend(quranNotSetUpText);
    _applyFilter();
}

void LibrarySearchViewModel::selectFilter(int filter)
{
    _selectedFilter = filter;
    _applyFilter();
}

int LibrarySearchViewModel::hadithCount() const
{
    return static_cast<int>(std::count_if(_results.cbegin(), _results.cend(),
        [](const SearchResultEntry& entry) { return entry.type == SearchResultEntry::Type::hadith; }));
}

int LibrarySearchViewModel::duaCount() const
{
    return static_cast<int>(std::count_if(_results.cbegin(), _results.cend(),
        [](const SearchResultEntry& entry) { return entry.type == SearchResultEntry::Type::dua; }));
}

// Rebuilds the shown list from _results and _quranResults in a fixed order of groups: Quran,
// hadiths, duas. Within a group the source's own order is kept.
void LibrarySearchViewModel::_applyFilter()
{
    using Type = SearchResultEntry::Type;
    QList<SearchResultEntry> shown;
    auto add = [&](Type type) {
        for (const SearchResultEntry& entry : std::as_const(_results))
            if (entry.type == type)
                shown.append(entry);
    };
    if (_selectedFilter == all || _selectedFilter == quran)
        for (const QuranSearchHit& hit : std::as_const(_quranResults))
            shown.append({ Type::quran, hit });
    if (_selectedFilter == all || _selectedFilter == hadiths)
        add(Type::hadith);
    // A number outside the enum counts as duas: 7 is above duas and -1 below all, so both show the
    // duas alone.
    if (_selectedFilter == all || _selectedFilter == duas || _selectedFilter > duas || _selectedFilter < all)
        add(Type::dua);
    _filteredResults = shown;
    notifyListeners();
}

void LibrarySearchViewModel::_saveRecentSearch(const QString& query)
{
    if (query.trimmed().isEmpty())
        return;
    // Removing before prepending moves a repeated query to the front instead of listing it twice.
    // The comparison is exact, so "Sabr" and "sabr" are two entries. A ninth entry pushes out the
    // oldest.
    _recentSearches.removeAll(query);
    _recentSearches.prepend(query);
    while (_recentSearches.size() > maxRecentSearches)
        _recentSearches.removeLast();
    _storeRecent();
}

void LibrarySearchViewModel::removeRecentSearch(const QString& text)
{
    _recentSearches.removeAll(text);
    _storeRecent();
    notifyListeners();
}

void LibrarySearchViewModel::clearRecentSearches()
{
    _recentSearches.clear();
    try {
        Preferences::instance().remove(recentSearchesKey);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Recent searches could not be cleared: ") + QString::fromUtf8(error.what()));
    }
    notifyListeners();
}

// Swallows a failed write after logging it. performSearch calls this before it publishes its
// results, so an exception let through here would leave the screen loading.
void LibrarySearchViewModel::_storeRecent()
{
    try {
        Preferences::instance().setStringList(recentSearchesKey, _recentSearches);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Recent searches could not be saved: ") + QString::fromUtf8(error.what()));
    }
}

namespace LibrarySearch {

QString countLine(int count)
{
    return QStringLiteral("%1 result%2 found").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString chipLabel(const QString& label, int count) { return QStringLiteral("%1 (%2)").arg(label).arg(count); }

QString emptyText(const QString& query, bool everySourceSearched)
{
    if (everySourceSearched)
        return QStringLiteral("We couldn't find anything for \"%1\".\nTry different keywords or check your spelling.").arg(query);
    // The sources not set up here, or failed, say so above: only the others were searched.
    return QStringLiteral("We couldn't find anything for \"%1\" in what could be searched on this computer.").arg(query);
}

// The first matching group wins, so "Hasan Sahih" turns green because sahih is tested before
// hasan.
QColor statusColor(const QString& status)
{
    const QString lowered = status.toLower();
    if (lowered.contains(QLatin1String("sahih")) || lowered.contains(QLatin1String("authentic")))
        return QColor(0xFF4CAF50);
    if (lowered.contains(QLatin1String("hasan")) || lowered.contains(QLatin1String("good")))
        return QColor(0xFF2196F3);
    if (lowered.contains(QLatin1String("weak")) || lowered.contains(QLatin1String("daif")))
        return QColor(0xFFFF9800);
    return QColor(Qt::gray);
}

// "2:255" gives {2, 255}, "2" gives {2, 1} and "x:5" gives {1, 5}. The flag ok serves both parts,
// so first must be settled before the second conversion overwrites it.
std::pair<int, int> verseKeyParts(const QString& verseKey)
{
    const QStringList parts = verseKey.split(QLatin1Char(':'));
    bool ok = false;
    const int surah = parts.value(0).toInt(&ok);
    const int first = ok ? surah : 1;
    const int ayah = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
    return { first, parts.size() > 1 && ok ? ayah : 1 };
}

HighlightedSnippet highlight(const QString& text, const QString& query)
{
    const int match = query.isEmpty() ? -1 : static_cast<int>(text.indexOf(query, 0, Qt::CaseInsensitive));
    // An empty query returns the text whole; only a query that is not found cuts it after 150
    // characters.
    if (match < 0) {
        if (!query.isEmpty() && text.size() > 150)
            return { text.left(150) + QStringLiteral("..."), -1, 0 };
        return { text, -1, 0 };
    }
    const int end = std::min<int>(match + query.size(), text.size());
    const int start = std::max(0, match - 40);
    const int stop = std::min<int>(end + 100, text.size());
    HighlightedSnippet snippet;
    const QString lead = start > 0 ? QStringLiteral("...") : QString();
    snippet.text = lead + text.mid(start, stop - start) + (stop < text.size() ? QStringLiteral("...") : QString());
    // The offset counts the leading dots. For a match of 4 characters at 60 in a text of 300,
    // start is 20 and stop 164, so matchStart is 3 + 40 = 43 and matchLength 4.
    snippet.matchStart = lead.size() + (match - start);
    snippet.matchLength = end - match;
    return snippet;
}

QString collectionTitle(const QString& key) { return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1); }

// The text is taken by value, but client is a reference and must outlive the task. The conditions
// are joined with OR, so one matching column is enough; a reply that is not an array gives no hits
// rather than an error.
QCoro::Task<QList<Hadith>> searchHadiths(BackendClient& client, QString text)
{
    const BackendValue pattern(likeContainsPattern(text));
    QList<BackendCondition> conditions;
    for (const char* column : { "english_text", "arabic_text", "english_narrator", "chapter_english", "heading_english",
             "status", "collection", "source" })
        conditions.append(BackendCondition::ilike(QString::fromLatin1(column), pattern));
    const nlohmann::json rows = co_await client.from(QStringLiteral("hadiths_detailed")).select().orFilter(conditions).limit(500).execute();
    QList<Hadith> hadiths;
    if (rows.is_array())
        for (const nlohmann::json& row : rows)
            hadiths.append(Hadith::fromMap(row));
    co_return hadiths;
}

// A search or results part that is missing or of another type means no hits, while a reply or hit
// that is not an object, or a text field of another type, throws and discards the whole reply.
// searchQuran catches and logs that.
QList<QuranSearchHit> parseQuranHits(const nlohmann::json& reply)
{
    auto textOf = [](const nlohmann::json& object, const char* key) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return QString();
        if (!it->is_string())
            throw std::runtime_error(std::string("unexpected ") + key);
        return QString::fromStdString(it->get<std::string>());
    };
    QList<QuranSearchHit> hits;
    if (!reply.is_object())
        throw std::runtime_error("malformed reply");
    const auto search = reply.find("search");
    if (search == reply.end() || !search->is_object())
        return hits;
    const auto results = search->find("results");
    if (results == search->end() || !results->is_array())
        return hits;
    for (const nlohmann::json& result : *results) {
        if (!result.is_object())
            throw std::runtime_error("malformed result");
        QuranSearchHit hit { textOf(result, "verse_key"), textOf(result, "text"), {} };
        const auto translations = result.find("translations");
        if (translations != result.end() && translations->is_array())
            for (const nlohmann::json& translation : *translations) {
                const QString value = translation.is_object() ? textOf(translation, "text") : QString();
                if (!value.isEmpty())
                    hit.translations.append(value);
            }
        if (!hit.verseKey.isEmpty())
            hits.append(hit);
    }
    return hits;
}

// The throw for an empty base stands before the try block; inside it the catch would turn it into
// an empty list and performSearch could not show its notice.
QCoro::Task<QList<QuranSearchHit>> searchQuran(QNetworkAccessManager& network, QUrl base, QString text)
{
    // No service address here: the caller says so rather than showing an empty find.
    if (base.isEmpty())
        throw BackendException::notConfigured();
    try {
        QString prefix = base.path(QUrl::FullyEncoded);
        // Base paths "/x/" and "/x" both lead to "/x/api/v4/search", without a double slash.
        while (prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
        base.setPath(prefix + QStringLiteral("/api/v4/search"), QUrl::StrictMode);
        // Every reserved character, "+" included, is sent percent-encoded.
        base.setQuery(QStringLiteral("q=%1&size=20&language=en&page=1").arg(QString::fromLatin1(QUrl::toPercentEncoding(text))),
            QUrl::StrictMode);
        JsonGetOptions options;
        options.timeLimitMs = 10'000;
        options.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
        const JsonGetResponse response = co_await getJson(network, base, options);
        if (response.status != 200)
            co_return QList<QuranSearchHit> {};
        const nlohmann::json reply = response.json();
        // A parse failure shows up here as a discarded value, so it is turned into an exception to
        // reach the common log line.
        if (reply.is_discarded())
            throw std::runtime_error("the reply is not JSON");
        co_return parseQuranHits(reply);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Quran search error: ") + QString::fromUtf8(error.what()));
    }
    co_return QList<QuranSearchHit> {};
}

} // namespace LibrarySearch

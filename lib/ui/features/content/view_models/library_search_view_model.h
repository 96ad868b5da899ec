#pragma once

#include "domain/models/dua.h"
#include "domain/models/hadith.h"
#include "engine/change_notifier.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

class BackendClient;
class QNetworkAccessManager;

// One verse found by the Quran search service.
struct QuranSearchHit {
    QString verseKey;
    QString text;             // Arabic; may be empty
    QStringList translations; // non-empty texts, in the service's order
    bool operator==(const QuranSearchHit&) const = default;
};

// One hit of the library search.
struct SearchResultEntry {
    enum class Type { quran, hadith, dua };
    Type type = Type::dua;
    std::variant<QuranSearchHit, Hadith, Dua> data;
};

// A shown piece of a long text with the query's first match in it.
struct HighlightedSnippet {
    QString text;
    int matchStart = -1; // in `text`; -1 without a match
    int matchLength = 0;
};

// The library search: one typed text over the hadith table, the duas pack and
// the Quran search service. Typing searches 400 ms after the last change; only
// the newest search changes the results.
class LibrarySearchViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 debounceMs = 400;
    static constexpr int maxRecentSearches = 8;
    static inline const QString recentSearchesKey = QStringLiteral("recent_searches");
    static inline const QString hadithFailedText = QStringLiteral("Hadith results could not be loaded.");
    static inline const QString duasFailedText = QStringLiteral("Dua results could not be loaded.");
    static const QString hadithNotSetUpText;
    static const QString quranNotSetUpText;

    enum Filter { all = 0, quran = 1, hadiths = 2, duas = 3 };

    // Each source gets the lower-cased, trimmed text and throws on failure.
    struct Sources {
        std::function<QCoro::Task<QList<Hadith>>(QString)> hadiths;
        std::function<QCoro::Task<QList<Dua>>(QString)> duas;
        std::function<QCoro::Task<QList<QuranSearchHit>>(QString)> quran;
    };

    explicit LibrarySearchViewModel(Sources sources, QObject* parent = nullptr);
    ~LibrarySearchViewModel() override;

    // Reads `recent_searches`; an unreadable store leaves the list empty.
    void loadRecentSearches();
    // A change of the field: the search runs `debounceMs` later with the text then.
    void onSearchChanged(QString text);
    QCoro::Task<> performSearch(QString query);
    // Back to the start view.
    void clear();
    void selectFilter(int filter);
    void removeRecentSearch(const QString& text);
    void clearRecentSearches();

    const QString& query() const { return _query; }
    bool isLoading() const { return _isLoading; }
    const QList<SearchResultEntry>& results() const { return _results; }
    const QList<SearchResultEntry>& filteredResults() const { return _filteredResults; }
    const QList<QuranSearchHit>& quranResults() const { return _quranResults; }
    int quranCount() const { return _quranResults.size(); }
    int hadithCount() const;
    int duaCount() const;
    int selectedFilter() const { return _selectedFilter; }
    const QStringList& recentSearches() const { return _recentSearches; }
    // One line per source that failed in the last search.
    const QStringList& sourceErrors() const { return _sourceErrors; }
    // One calm line per source that is not set up on this computer (not a failure).
    const QStringList& sourceNotices() const { return _sourceNotices; }

private:
    void _applyFilter();
    void _saveRecentSearch(const QString& query);
    void _storeRecent();

    Sources _sources;
    QString _query;
    bool _isLoading = false;
    QList<SearchResultEntry> _results;
    QList<SearchResultEntry> _filteredResults;
    QList<QuranSearchHit> _quranResults;
    QStringList _recentSearches;
    QStringList _sourceErrors;
    QStringList _sourceNotices;
    int _selectedFilter = all;
    int _generation = 0;
    quint64 _debounce = 0;
};

// The search's decisions and its two remote sources, kept apart from widgets.
namespace LibrarySearch {

// "<n> result(s) found".
QString countLine(int count);
// "All (3)".
QString chipLabel(const QString& label, int count);
// The empty state's words: spelling advice only when every source was searched.
QString emptyText(const QString& query, bool everySourceSearched);
// Grading colour: sahih/authentic green, hasan/good blue, weak/daif orange, else grey.
QColor statusColor(const QString& status);
// The surah and ayah of a card's link; 1 for a missing or non-numeric part.
std::pair<int, int> verseKeyParts(const QString& verseKey);
// 40 characters before the first match (ignoring case) to 100 after it, with "..."
// where cut; without a match the first 150 characters. Found in the text itself,
// so letters whose lower case is longer never shift the match.
HighlightedSnippet highlight(const QString& text, const QString& query);
// The collection key with its first character upper-cased.
QString collectionTitle(const QString& key);

// The hadith table rows holding the text in any of eight columns, at most 500.
QCoro::Task<QList<Hadith>> searchHadiths(BackendClient& client, QString text);
// GET <base>/api/v4/search; no hits without a base, on a status other than 200
// or on any failure (logged).
QCoro::Task<QList<QuranSearchHit>> searchQuran(QNetworkAccessManager& network, QUrl base, QString text);
// The parsed hits of a service reply; hits without a verse key are dropped.
QList<QuranSearchHit> parseQuranHits(const nlohmann::json& reply);

} // namespace LibrarySearch

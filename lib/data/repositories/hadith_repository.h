#pragma once

#include "domain/models/hadith.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

class BackendClient;

// A hadith the reader was asked for exactly and the backend does not hold.
class HadithUnavailableError : public std::runtime_error {
public:
    HadithUnavailableError()
        : std::runtime_error("This hadith is unavailable.")
    {
    }
};

// What the reader shows: the rows loaded, and whether they are only part of
// what was asked for (pages and their fallback failed, or the fallback was cut).
struct HadithLoad {
    QList<Hadith> hadiths;
    bool partial = false;
};

// Reads of the online hadith library (`hadiths_detailed`). Every value is an
// equality filter value; pages have a total order so none repeats or skips a row.
class HadithRepository {
public:
    static constexpr int pageSize = 1000;
    static constexpr int fallbackLimit = 10'000;
    static inline const QString table = QStringLiteral("hadiths_detailed");
    static inline const QString partialNotice = QStringLiteral("Only part of this collection could be loaded.");

    // `client` answers the backend, or throws BackendException (NotConfigured)
    // when this install has no backend keys.
    explicit HadithRepository(std::function<BackendClient&()> client);

    // Sorted; a blank key is skipped and logged, any other bad row fails the load.
    QCoro::Task<QList<HadithCollection>> fetchCollections();
    // All chapters of the collection, merged by trimmed title; a failing page fails the load.
    QCoro::Task<QList<HadithChapter>> fetchChapters(QString collectionKey);
    // The collection (or one chapter) in hadith number order, ties by id.
    QCoro::Task<HadithLoad> fetchHadiths(QString collectionKey, QString chapterEnglish);
    // The one hadith with that id in the collection; HadithUnavailableError when there is none.
    QCoro::Task<Hadith> fetchExact(QString collectionKey, qint64 id);
    // The hadith with that id in the collection, or none.
    QCoro::Task<std::optional<Hadith>> fetchSpecific(QString collectionKey, qint64 id);

private:
    QCoro::Task<QList<Hadith>> _fetchHadithPage(
        const QString& collectionKey, const QString& chapterEnglish, int offset, int count);

    std::function<BackendClient&()> _client;
};

/*
 * Turns rows of the hosted hadith table into domain objects, asking the injected function for the
 * backend client on each request. Collections come from one procedure call, while chapters and
 * hadiths are read page by page until a page comes back shorter than pageSize. The hadith list
 * alone survives a failed request: it tries once more as a single large request, then settles for
 * the pages it already had and marks them partial. The other reads let the error reach their
 * caller.
 */
#include "data/repositories/hadith_repository.h"

#include "data/services/app_log.h"
#include "domain/models/dua.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_query.h"

#include <utility>

HadithRepository::HadithRepository(std::function<BackendClient&()> client)
    : _client(std::move(client))
{
}

QCoro::Task<QList<HadithCollection>> HadithRepository::fetchCollections()
{
    const nlohmann::json rows = co_await _client().rpc(QStringLiteral("get_distinct_collections_from_detailed"));
    if (!rows.is_array())
        throw LibraryTypeError("The collection list is not a list");
    QList<HadithCollection> collections;
    for (const nlohmann::json& row : rows) {
        // A row that is not an object gives no key, so it is skipped below just like a blank one.
        const std::optional<QString> key = row.is_object() ? hadith_library::textColumn(row, "collection")
                                                           : std::nullopt;
        if (!key || key->trimmed().isEmpty()) {
            // A blank key can be neither shown nor filtered by; the others still load.
            AppLog::d(QStringLiteral("Skipped a hadith collection without a key"));
            continue;
        }
        // The trim above only tests for blankness; the key goes on exactly as stored, because
        // equality filters must match it later.
        collections.append(HadithCollection::fromKey(*key));
    }
    hadith_library::sortCollections(collections);
    co_return collections;
}

QCoro::Task<QList<HadithChapter>> HadithRepository::fetchChapters(QString collectionKey)
{
    // Rows of all pages are gathered before merging, since one chapter can lie on both sides of a
    // page border and would be listed twice if each page were merged alone.
    nlohmann::json rows = nlohmann::json::array();
    for (int offset = 0;; offset += pageSize) {
        const nlohmann::json page = co_await _client()
                                        .from(table)
                                        .select(QStringLiteral("chapter_english,chapter_arabic"))
                                        .eq(QStringLiteral("collection"), collectionKey)
                                        .order(QStringLiteral("id"))
                                        .range(offset, offset + pageSize - 1)
                                        .execute();
        if (!page.is_array())
            throw LibraryTypeError("A chapter page is not a list");
        for (const nlohmann::json& row : page)
            rows.push_back(row);
        // A short page is the end marker: 2,300 rows come as 1000, 1000 and 300. With exactly
        // 2,000 rows a third, empty page is needed to stop.
        if (static_cast<int>(page.size()) < pageSize)
            break;
    }
    co_return hadith_library::mergeChapters(rows, collectionKey);
}

// The strings are references into the caller's coroutine frame. That holds because fetchHadiths
// awaits each call at once; a task kept for later could outlive them.
QCoro::Task<QList<Hadith>> HadithRepository::_fetchHadithPage(
    const QString& collectionKey, const QString& chapterEnglish, int offset, int count)
{
    BackendQuery query = _client().from(table).select().eq(QStringLiteral("collection"), collectionKey);
    // An empty chapter title means the whole collection, so no chapter filter is added.
    if (!chapterEnglish.isEmpty())
        query.eq(QStringLiteral("chapter_english"), chapterEnglish);
    query.order(QStringLiteral("hadith_number")).order(QStringLiteral("id")).range(offset, offset + count - 1);
    const nlohmann::json rows = co_await query.execute();
    if (!rows.is_array())
        throw LibraryTypeError("A hadith page is not a list");
    QList<Hadith> hadiths;
    for (const nlohmann::json& row : rows)
        hadiths.append(Hadith::fromMap(row));
    co_return hadiths;
}

QCoro::Task<HadithLoad> HadithRepository::fetchHadiths(QString collectionKey, QString chapterEnglish)
{
    // Without backend keys there is nothing to fall back to: the reader shows its offline view.
    _client();
    // Declared outside the try so that pages loaded before a failure are still there for the
    // partial answer at the end.
    HadithLoad load;
    try {
        for (int offset = 0;; offset += pageSize) {
            const QList<Hadith> page = co_await _fetchHadithPage(collectionKey, chapterEnglish, offset, pageSize);
            load.hadiths += page;
            if (page.size() < pageSize)
                co_return load;
        }
    } catch (...) {
        AppLog::d(QStringLiteral("Hadith page failed, trying one request: ")
            + GuardedZone::describe(std::current_exception()));
    }
    // The second attempt stands after the handler because C++ does not allow co_await inside a
    // catch block. It starts again at row 0 and its rows replace the loaded pages, so nothing is
    // doubled.
    try {
        QList<Hadith> all = co_await _fetchHadithPage(collectionKey, chapterEnglish, 0, fallbackLimit);
        // A full answer may have been cut at the limit: say so rather than show it as the whole.
        const bool cut = all.size() >= fallbackLimit;
        co_return HadithLoad { std::move(all), cut };
    } catch (...) {
        AppLog::d(QStringLiteral("Hadith fallback failed: ") + GuardedZone::describe(std::current_exception()));
    }
    // Both ways failed. If the third page broke, the first 2,000 hadiths are returned; if the
    // first did, the list is empty, still marked partial and without an exception.
    load.partial = true;
    co_return load;
}

QCoro::Task<Hadith> HadithRepository::fetchExact(QString collectionKey, qint64 id)
{
    const std::optional<Hadith> hadith = co_await fetchSpecific(std::move(collectionKey), id);
    if (!hadith)
        throw HadithUnavailableError();
    co_return *hadith;
}

QCoro::Task<std::optional<Hadith>> HadithRepository::fetchSpecific(QString collectionKey, qint64 id)
{
    // Both filters must match, so an id that belongs to another collection gives none.
    const nlohmann::json row = co_await _client()
                                   .from(table)
                                   .select()
                                   .eq(QStringLiteral("collection"), collectionKey)
                                   .eq(QStringLiteral("id"), id)
                                   .limit(1)
                                   .maybeSingle()
                                   .execute();
    // No match may arrive as null or as an empty list, and a match as a bare object or a list of
    // one; both shapes are accepted.
    if (row.is_null() || (row.is_array() && row.empty()))
        co_return std::nullopt;
    co_return Hadith::fromMap(row.is_array() ? row.front() : row);
}

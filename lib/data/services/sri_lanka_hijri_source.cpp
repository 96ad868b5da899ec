/*
 * Turns four date lookups into backend queries on one table, which differ in their filters, order
 * and limit. Each goes through rowsOf, which awaits the answer and throws unless it is an array.
 */
#include "data/services/sri_lanka_hijri_source.h"

#include "data/services/hijri_cache_service.h"
#include "platform/backend/backend_client.h"
#include "utils/day_key.h"

namespace {

const QString kTable = QStringLiteral("sri_lanka_hijri");
const QString kDate = QStringLiteral("date");

// Takes the query by value, so the coroutine owns it while suspended, after the caller's temporary
// is gone.
QCoro::Task<nlohmann::json> rowsOf(BackendQuery query)
{
    nlohmann::json rows = co_await query.execute();
    if (!rows.is_array())
        throw HijriError("sri_lanka_hijri answered something other than rows");
    co_return rows;
}

}  // namespace

QCoro::Task<nlohmann::json> BackendSriLankaHijriSource::rowsOn(QDate day)
{
    return rowsOf(BackendClient::instance().from(kTable).select().eq(kDate, dayKey(day)).limit(1));
}

QCoro::Task<nlohmann::json> BackendSriLankaHijriSource::rowsBetween(QDate first, QDate last)
{
    return rowsOf(BackendClient::instance().from(kTable).select().gte(kDate, dayKey(first)).lte(kDate, dayKey(last)));
}

QCoro::Task<nlohmann::json> BackendSriLankaHijriSource::lastRowBefore(QDate day)
{
    // Descending order with a limit of one picks the closest earlier row; firstRowAfter sorts
    // ascending for the closest later one.
    return rowsOf(
        BackendClient::instance().from(kTable).select().lt(kDate, dayKey(day)).order(kDate, false).limit(1));
}

QCoro::Task<nlohmann::json> BackendSriLankaHijriSource::firstRowAfter(QDate day)
{
    return rowsOf(
        BackendClient::instance().from(kTable).select().gt(kDate, dayKey(day)).order(kDate, true).limit(1));
}

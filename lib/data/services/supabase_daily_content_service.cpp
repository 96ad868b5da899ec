/*
 * Supplies the day's content from three sources in turn. getDailyContent first reads the copy in
 * the preferences, which counts only if it was stored under today's key. Otherwise
 * _fetchFromSupabase reads one row of the hadiths table, and a built-in entry takes its place when
 * there is no row, no text or an error. The result is stored for later calls on the same day.
 * Standard exceptions from fetching or storing are logged and answered with a built-in entry.
 */
#include "data/services/supabase_daily_content_service.h"

#include "data/services/crash_reporter.h"
#include "data/services/daily_content_shared.h"
#include "engine/app_clock.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <stdexcept>

namespace {

// The texts must be UTF-8, as _getFallbackContent decodes them that way.
struct DailyFallbackEntry {
    const char* category;
    const char* arabic;
    const char* english;
    const char* source;
};

const std::array<DailyFallbackEntry, 3> kDailyFallbackEntries = {{
    {"Trust in Allah", "وَمَن يَتَوَكَّلْ عَلَى اللَّهِ فَهُوَ حَسْبُهُ", kDailyTrustInAllahEnglish, "Quran 65:3"},
    {"Good Character", "خَيْرُ النَّاسِ أَنْفَعُهُمْ لِلنَّاسِ", kDailyMostBeneficialEnglish, "Hadith"},
    {"Divine Mercy", "لَا يُكَلِّفُ اللَّهُ نَفْسًا إِلَّا وُسْعَهَا", kDailyNoBurdenEnglish, "Quran 2:286"},
}};

// The backend row is picked among the table's first hundred rows.
constexpr int kDailyHadithRowCycle = 100;

// Names the day the four cached fields belong to; without a match they are ignored.
const QString kDailyCacheDateKey = QStringLiteral("supabase_daily_content_date");
// The four content fields with their cache keys, in the order they are stored.
const std::array<std::pair<const char*, const char*>, 4> kDailyCacheFields = {{
    {"category", "supabase_daily_content_cache_category"},
    {"arabic", "supabase_daily_content_cache_arabic"},
    {"english", "supabase_daily_content_cache_english"},
    {"source", "supabase_daily_content_cache_source"},
}};

QString dailyErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// The column's text, none when the row has none (or null); any other type is a malformed row.
std::optional<QString> dailyRowText(const nlohmann::json& row, const char* column)
{
    const auto found = row.find(column);
    if (found == row.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw std::runtime_error(std::string("column ") + column + " is not text");
    return QString::fromStdString(found->get<std::string>());
}

// All or nothing: another day or a single missing field gives none, and the caller fetches again.
// Only presence is tested, since a fetched row has an empty Arabic text.
std::optional<DailyContent> cachedDailyContent(const Preferences& preferences, const QString& today)
{
    if (preferences.getString(kDailyCacheDateKey) != today)
        return std::nullopt;
    DailyContent content;
    for (const auto& [field, key] : kDailyCacheFields) {
        const std::optional<QString> value = preferences.getString(QString::fromLatin1(key));
        if (!value)
            return std::nullopt;
        content.insert(QString::fromLatin1(field), *value);
    }
    return content;
}

void storeDailyContent(Preferences& preferences, const DailyContent& content, const QString& today)
{
    // All five land together: a write that fails half-way must not leave a mixed day behind.
    preferences.transaction([&] {
        for (const auto& [field, key] : kDailyCacheFields) {
            const auto value = content.constFind(QString::fromLatin1(field));
            // Throwing here leaves the transaction before the date is written; getDailyContent
            // catches it.
            if (value == content.constEnd())
                throw std::runtime_error(std::string("daily content has no ") + field);
            preferences.setString(QString::fromLatin1(key), *value);
        }
        preferences.setString(kDailyCacheDateKey, today);
    });
}

} // namespace

DailyContent SupabaseDailyContentService::_getFallbackContent()
{
    // The index must lie from 0 to 2, because operator[] on the array does not check it.
    const int index = dailyContentIndex(AppClock::now(), static_cast<int>(kDailyFallbackEntries.size()));
    const DailyFallbackEntry& entry = kDailyFallbackEntries[static_cast<std::size_t>(index)];
    return {
        {QStringLiteral("category"), QString::fromUtf8(entry.category)},
        {QStringLiteral("arabic"), QString::fromUtf8(entry.arabic)},
        {QStringLiteral("english"), QString::fromUtf8(entry.english)},
        {QStringLiteral("source"), QString::fromUtf8(entry.source)},
    };
}

QCoro::Task<DailyContent> SupabaseDailyContentService::_fetchFromSupabase()
{
    try {
        // Used below as both ends of the range, the offset asks for a single row.
        const int offset = dailyContentIndex(AppClock::now(), kDailyHadithRowCycle);
        BackendQuery query = BackendClient::instance().from(QStringLiteral("hadiths"));
        // Ordered, so the offset names the same row on every request.
        query.select(QStringLiteral("text, source, category")).order(QStringLiteral("id")).range(offset, offset).maybeSingle();
        const nlohmann::json row = co_await query.execute();
        if (!row.is_null() && !row.is_object())
            throw std::runtime_error("the row is not an object");
        // A null row means none was found. That is not treated as an error: it leads to a built-in
        // entry without a log line, just like a row whose text is null.
        const std::optional<QString> english = row.is_null() ? std::nullopt : dailyRowText(row, "text");
        if (!english)
            co_return _getFallbackContent();
        // Only the text is required; category and source have defaults. The empty Arabic field
        // must still be present, because storeDailyContent throws when one of the four fields is
        // missing.
        co_return DailyContent {
            {QStringLiteral("category"), dailyRowText(row, "category").value_or(QStringLiteral("Islamic Teaching"))},
            {QStringLiteral("arabic"), QString()},
            {QStringLiteral("english"), *english},
            {QStringLiteral("source"), dailyRowText(row, "source").value_or(QStringLiteral("Hadith"))},
        };
    } catch (const std::exception& error) {
        CrashReporter::log(QStringLiteral("Error fetching from Supabase: ") + dailyErrorText(error));
    }
    co_return _getFallbackContent();
}

QCoro::Task<DailyContent> SupabaseDailyContentService::getDailyContent()
{
    Preferences& preferences = Preferences::instance();
    // Read once before the wait, so a fetch that runs past midnight is stored under the day it was
    // requested for.
    const QString today = dayKey(AppClock::today());
    if (std::optional<DailyContent> cached = cachedDailyContent(preferences, today))
        co_return *cached;
    try {
        const DailyContent content = co_await _fetchFromSupabase();
        if (!content.isEmpty()) {
            // A built-in entry returned by the fetch is stored too, so later calls that day are
            // answered from the preferences without a new request.
            storeDailyContent(preferences, content, today);
            co_return content;
        }
    } catch (const std::exception& error) {
        // _fetchFromSupabase handles its own standard exceptions, so this mainly catches a failed
        // store; the caller then gets a built-in entry and the next call tries again.
        CrashReporter::log(QStringLiteral("Error fetching daily content from Supabase: ") + dailyErrorText(error));
    }
    co_return _getFallbackContent();
}

/*
 * Answers each lookup with one query on the content pack's database and turns the rows into
 * models, keeping no results between calls. Each fetch awaits _ready before it touches db(), and
 * this order must stay. Sorting is left to the queries.
 */
#include "data/repositories/dua_repository.h"

#include "data/services/content_pack_service.h"
#include "utils/like_pattern.h"

#include <utility>

DuaRepository::DuaRepository(std::shared_ptr<ContentPackService> pack)
    : _pack(std::move(pack))
{
}

QCoro::Task<> DuaRepository::_ready()
{
    // A reader opened before start-up finished waits for the pack instead of failing.
    if (!_pack->isReady())
        co_await _pack->ensureReady();
}

QCoro::Task<QList<DuaCategory>> DuaRepository::fetchDuaCategories()
{
    co_await _ready();
    QList<DuaCategory> categories;
    const auto rows = _pack->db()->query(
        QStringLiteral("SELECT DISTINCT category FROM duas WHERE category IS NOT NULL ORDER BY category"));
    for (const QVariantMap& row : rows)
        categories.append({ row.value(QStringLiteral("category")).toString() });
    co_return categories;
}

QCoro::Task<QList<Dua>> DuaRepository::fetchDuasByCategory(QString categoryName)
{
    co_await _ready();
    QList<Dua> duas;
    const auto rows = _pack->db()->query(
        QStringLiteral("SELECT * FROM duas WHERE category = ? ORDER BY id ASC"), { categoryName });
    for (const QVariantMap& row : rows)
        duas.append(Dua::fromRow(row));
    co_return duas;
}

QCoro::Task<QList<FeelingDua>> DuaRepository::fetchFeelingDuasByCategory(QString category)
{
    co_await _ready();
    QList<FeelingDua> duas;
    // Blanks are trimmed from the argument only, not from the stored category. NOCASE folds just
    // the ASCII letters.
    const auto rows = _pack->db()->query(
        QStringLiteral("SELECT * FROM feelings_duas WHERE category = ? COLLATE NOCASE ORDER BY id ASC"),
        { category.trimmed() });
    for (const QVariantMap& row : rows)
        duas.append(FeelingDua::fromRow(row));
    co_return duas;
}

QCoro::Task<QList<Dua>> DuaRepository::searchDuas(QString text)
{
    co_await _ready();
    const QString pattern = likeContainsPattern(text);
    QList<Dua> duas;
    // Each LIKE needs its own ESCAPE clause for a backslash to mark % and _ as plain characters.
    // The placeholders are filled by position, so a further column needs both a condition and
    // another copy of the pattern. A dua that matches in several columns still comes back once, as
    // the conditions are joined by OR in a single query.
    const auto rows = _pack->db()->query(
        QStringLiteral("SELECT * FROM duas WHERE arabic_text LIKE ? ESCAPE '\\'"
                       " OR english_translation LIKE ? COLLATE NOCASE ESCAPE '\\'"
                       " OR transliteration LIKE ? COLLATE NOCASE ESCAPE '\\'"
                       " OR reference LIKE ? COLLATE NOCASE ESCAPE '\\'"
                       " OR category LIKE ? COLLATE NOCASE ESCAPE '\\' ORDER BY id ASC LIMIT 500"),
        { pattern, pattern, pattern, pattern, pattern });
    for (const QVariantMap& row : rows)
        duas.append(Dua::fromRow(row));
    co_return duas;
}

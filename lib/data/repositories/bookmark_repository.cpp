/*
 * Keeps bookmarks and categories side by side in one box, told apart by value type and, for
 * categories, by key as well. Lists and searches scan the box through recordsInKeyOrder, then
 * filter or sort the copies. Each record is stored under its own id, and removing or moving an
 * item relies on that id being its key. The writing coroutines contain no co_await, so once
 * started they run to the end without a pause.
 */
#include "data/repositories/bookmark_repository.h"

#include "data/services/analytics_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/box_store/box_store.h"

#include <algorithm>

namespace {

// Pairs keys and values by index, so it relies on the box listing both in the same order. Values
// of another type are skipped, which keeps bookmarks out of category lists and the reverse.
template <typename Record>
QList<std::pair<QString, Record>> recordsInKeyOrder(const Box& box)
{
    QList<std::pair<QString, Record>> out;
    const QStringList keys = box.keys();
    const QVariantList values = box.values();
    for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i) {
        if (values[i].metaType() == QMetaType::fromType<Record>())
            out.append({ keys[i], values[i].value<Record>() });
    }
    return out;
}

// Accepts the keys addCategory makes and the two fixed ids of the default categories.
bool isCategoryKey(const QString& key)
{
    return key.startsWith(QStringLiteral("category_")) || key == BookmarkCategory::favoritesId
        || key == BookmarkCategory::readLaterId;
}

} // namespace

BookmarkRepository::BookmarkRepository(std::shared_ptr<BookmarkLocalStorage> storage)
    : _storage(std::move(storage))
{
}

QCoro::Task<> BookmarkRepository::seedDefaultsIfNeeded()
{
    Box& box = _storage->box();
    // Any record at all stops the seeding, so a deleted default does not return while something
    // else is left in the box.
    if (!box.isEmpty())
        co_return;
    // Both defaults share one creation time, so the stable sort in getCategories leaves them in
    // key order.
    const QDateTime now = AppClock::now();
    box.put(BookmarkCategory::favoritesId,
        QVariant::fromValue(BookmarkCategory { BookmarkCategory::favoritesId, favoritesName, favoritesIcon, true, now }));
    box.put(BookmarkCategory::readLaterId,
        QVariant::fromValue(BookmarkCategory { BookmarkCategory::readLaterId, readLaterName, readLaterIcon, true, now }));
}

std::optional<BookmarkItem> BookmarkRepository::_findBookmark(const QString& contentId, const QString& type) const
{
    for (const auto& [key, item] : recordsInKeyOrder<BookmarkItem>(_storage->box())) {
        // Both parts must match: the same content id under another type is a different bookmark.
        if (item.contentId == contentId && item.type == type)
            return item;
    }
    return std::nullopt;
}

bool BookmarkRepository::isBookmarked(const QString& contentId, const QString& type) const
{
    return _findBookmark(contentId, type).has_value();
}

// For prefix "bookmark_" and ms 1000 the keys tried are bookmark_1000, bookmark_1000_2,
// bookmark_1000_3 and so on. A key is taken only once its record is stored, so the caller must put
// the record before asking for another.
QString BookmarkRepository::_unusedKey(const QString& prefix, qint64 ms) const
{
    // Two records made within one millisecond would share the time-based key and
    // the second would overwrite the first; a suffix keeps both, still in creation order.
    const QString base = prefix + QString::number(ms);
    QString key = base;
    for (int n = 2; _storage->box().containsKey(key); ++n)
        key = base + QLatin1Char('_') + QString::number(n);
    return key;
}

QCoro::Task<> BookmarkRepository::addBookmark(
    QString categoryId, QString source, QString contentId, QString title, QString type)
{
    const QDateTime now = AppClock::now();
    const QString id = _unusedKey(QStringLiteral("bookmark_"), now.toMSecsSinceEpoch());
    _storage->box().put(id, QVariant::fromValue(BookmarkItem { id, type, contentId, categoryId, title, source, now }));
    // Comes after the put, so a failed write logs no event. The task is detached and not awaited
    // here.
    detached(AnalyticsService::logBookmarkAdded(type), QStringLiteral("bookmark_added"));
    co_return;
}

QCoro::Task<> BookmarkRepository::removeBookmark(QString contentId, QString type)
{
    const auto item = _findBookmark(contentId, type);
    if (item)
        _storage->box().remove(item->id);
    co_return;
}

QList<BookmarkCategory> BookmarkRepository::getCategories() const
{
    QList<BookmarkCategory> categories;
    for (const auto& [key, category] : recordsInKeyOrder<BookmarkCategory>(_storage->box())) {
        if (isCategoryKey(key))
            categories.append(category);
    }
    // Records with equal times keep their key order, here and in getAllBookmarks.
    std::stable_sort(categories.begin(), categories.end(),
        [](const BookmarkCategory& a, const BookmarkCategory& b) { return a.createdAt < b.createdAt; });
    return categories;
}

QList<BookmarkItem> BookmarkRepository::getAllBookmarks() const
{
    QList<BookmarkItem> items;
    for (const auto& [key, item] : recordsInKeyOrder<BookmarkItem>(_storage->box()))
        items.append(item);
    std::stable_sort(items.begin(), items.end(),
        [](const BookmarkItem& a, const BookmarkItem& b) { return a.createdAt > b.createdAt; });
    return items;
}

QList<BookmarkItem> BookmarkRepository::getBookmarksForCategory(const QString& categoryId) const
{
    QList<BookmarkItem> items = getAllBookmarks();
    // Removing in place keeps the newest-first order of getAllBookmarks.
    items.removeIf([&](const BookmarkItem& item) { return item.categoryId != categoryId; });
    return items;
}

QCoro::Task<> BookmarkRepository::addCategory(QString name, int iconCodePoint)
{
    const QDateTime now = AppClock::now();
    const QString id = _unusedKey(QStringLiteral("category_"), now.toMSecsSinceEpoch());
    _storage->box().put(id, QVariant::fromValue(BookmarkCategory { id, name, iconCodePoint, false, now }));
    co_return;
}

QCoro::Task<> BookmarkRepository::deleteCategory(QString categoryId)
{
    Box& box = _storage->box();
    // The loop runs over a separate list, so writing to the box does not disturb it. Items move
    // before the category goes: if a put throws, the category is still there for the items not yet
    // moved.
    for (const BookmarkItem& item : getBookmarksForCategory(categoryId))
        box.put(item.id, QVariant::fromValue(item.withCategory(BookmarkCategory::favoritesId)));
    box.remove(categoryId);
    co_return;
}

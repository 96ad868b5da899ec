#pragma once

#include "data/repositories/bookmark_local_storage.h"
#include "domain/models/bookmark_category.h"
#include "domain/models/bookmark_item.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The user's saved passages and their categories, all in the box `bookmarks`.
// Reads scan the open box; writes surface the box store's errors.
class BookmarkRepository {
public:
    static inline const QString favoritesName = QStringLiteral("Favorites");
    static inline const QString readLaterName = QStringLiteral("Read Later");
    static constexpr int favoritesIcon = 0xE5F9; // star
    static constexpr int readLaterIcon = 0xE556; // clock

    explicit BookmarkRepository(std::shared_ptr<BookmarkLocalStorage> storage);

    // Puts Favorites and Read Later into an empty box; a box holding anything is left alone.
    QCoro::Task<> seedDefaultsIfNeeded();

    bool isBookmarked(const QString& contentId, const QString& type) const;
    // The first matching item in key order.
    std::optional<BookmarkItem> _findBookmark(const QString& contentId, const QString& type) const;

    QCoro::Task<> addBookmark(QString categoryId, QString source, QString contentId, QString title, QString type);
    // Removes only the first matching item in key order.
    QCoro::Task<> removeBookmark(QString contentId, QString type);

    // Oldest first.
    QList<BookmarkCategory> getCategories() const;
    // Newest first.
    QList<BookmarkItem> getAllBookmarks() const;
    QList<BookmarkItem> getBookmarksForCategory(const QString& categoryId) const;

    QCoro::Task<> addCategory(QString name, int iconCodePoint);
    // Moves the category's items to Favorites, then deletes the category.
    QCoro::Task<> deleteCategory(QString categoryId);

private:
    QString _unusedKey(const QString& prefix, qint64 ms) const;

    std::shared_ptr<BookmarkLocalStorage> _storage;
};

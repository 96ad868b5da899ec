#pragma once

#include "domain/models/bookmark_category.h"
#include "domain/models/bookmark_item.h"
#include "engine/change_notifier.h"

#include <QHash>
#include <QList>

#include <QCoro/QCoroTask>

#include <memory>

class BookmarkRepository;

// The folders of saved passages with their item counts.
class BookmarksViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int newCategoryIcon = 58019;

    explicit BookmarksViewModel(std::shared_ptr<BookmarkRepository> repository, QObject* parent = nullptr);

    void refresh();
    const QList<BookmarkCategory>& categories() const { return _categories; }
    int bookmarkCountFor(const QString& id) const { return _counts.value(id, 0); }
    // "1 bookmark", "0 bookmarks".
    static QString countText(int count);

    // Blank names are ignored; false when nothing was added.
    QCoro::Task<bool> addCategory(QString name, int iconCodePoint = newCategoryIcon);
    QCoro::Task<> deleteCategory(QString id);

private:
    std::shared_ptr<BookmarkRepository> _repository;
    QList<BookmarkCategory> _categories;
    QHash<QString, int> _counts;
};

// The saved passages of one folder, newest first.
class BookmarkCategoryViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    BookmarkCategoryViewModel(QString categoryId, std::shared_ptr<BookmarkRepository> repository, QObject* parent = nullptr);

    void refresh();
    const QList<BookmarkItem>& bookmarks() const { return _items; }
    QCoro::Task<> removeBookmark(QString contentId, QString type);
    // "Quran", "Hadith", "Dua", "Feeling Dua", else the kind itself.
    static QString kindLabel(const QString& type);
    // "1 saved item", "0 saved items".
    static QString countText(int count);

private:
    QString _categoryId;
    std::shared_ptr<BookmarkRepository> _repository;
    QList<BookmarkItem> _items;
};

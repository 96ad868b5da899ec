/*
 * Keeps the folder list with its counts, and the passages of one folder, as snapshots read from
 * the bookmark repository. Both models work the same way: an edit is awaited in the repository,
 * then refresh reads the data again and notifies, so the lists are replaced and not patched. Each
 * coroutine holds a QPointer to its model, because the model may be destroyed while the edit is
 * suspended.
 */
#include "ui/features/bookmarks/view_models/bookmarks_view_model.h"

#include "data/repositories/bookmark_repository.h"

#include <QPointer>

BookmarksViewModel::BookmarksViewModel(std::shared_ptr<BookmarkRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
{
    refresh();
}

void BookmarksViewModel::refresh()
{
    _categories = _repository->getCategories();
    // Cleared so that a deleted folder leaves no count behind; bookmarkCountFor gives 0 for an id
    // that is not here.
    _counts.clear();
    for (const BookmarkCategory& category : _categories)
        _counts.insert(category.id, static_cast<int>(_repository->getBookmarksForCategory(category.id).size()));
    notifyListeners();
}

QString BookmarksViewModel::countText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" bookmark") : QStringLiteral(" bookmarks"));
}

QCoro::Task<bool> BookmarksViewModel::addCategory(QString name, int iconCodePoint)
{
    const QString trimmed = name.trimmed();
    // Blank input ends here, before the repository is called, so no listener is notified.
    if (trimmed.isEmpty())
        co_return false;
    const QPointer<BookmarksViewModel> self(this);
    co_await _repository->addCategory(trimmed, iconCodePoint);
    if (self)
        refresh();
    // Reached even if the model has gone in the meantime, since the repository call has completed
    // by then.
    co_return true;
}

QCoro::Task<> BookmarksViewModel::deleteCategory(QString id)
{
    const QPointer<BookmarksViewModel> self(this);
    co_await _repository->deleteCategory(std::move(id));
    if (self)
        refresh();
}

BookmarkCategoryViewModel::BookmarkCategoryViewModel(
    QString categoryId, std::shared_ptr<BookmarkRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _categoryId(std::move(categoryId))
    , _repository(std::move(repository))
{
    refresh();
}

void BookmarkCategoryViewModel::refresh()
{
    _items = _repository->getBookmarksForCategory(_categoryId);
    notifyListeners();
}

QCoro::Task<> BookmarkCategoryViewModel::removeBookmark(QString contentId, QString type)
{
    const QPointer<BookmarkCategoryViewModel> self(this);
    co_await _repository->removeBookmark(std::move(contentId), std::move(type));
    if (self)
        refresh();
}

QString BookmarkCategoryViewModel::kindLabel(const QString& type)
{
    if (type == QLatin1String("quran_ayah"))
        return QStringLiteral("Quran");
    if (type == QLatin1String("hadith"))
        return QStringLiteral("Hadith");
    if (type == QLatin1String("dua"))
        return QStringLiteral("Dua");
    if (type == QLatin1String("feeling_dua"))
        return QStringLiteral("Feeling Dua");
    // An unknown kind is shown as it was saved, so the label is empty only if the type is.
    return type;
}

QString BookmarkCategoryViewModel::countText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" saved item") : QStringLiteral(" saved items"));
}

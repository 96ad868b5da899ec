#pragma once

#include "domain/models/bookmark_category.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class AppHeaderBand;
class BookmarkCategoryViewModel;
class BookmarkRepository;
class BookmarksViewModel;
class QFont;
class QVBoxLayout;

// The folders of saved passages; a folder the user made can be deleted by a long press.
class BookmarksScreen final : public QWidget {
    Q_OBJECT
public:
    explicit BookmarksScreen(std::shared_ptr<BookmarkRepository> repository = {}, QWidget* parent = nullptr);

    BookmarksViewModel* viewModel() const { return _model; }
    QCoro::Task<> showNewCategoryDialog();
    QCoro::Task<> confirmDelete(BookmarkCategory category);
    QCoro::Task<> openCategory(BookmarkCategory category);

    static inline const QString blankNameText = QStringLiteral("Enter a name for the category.");
    // Delete "<name>"? on one line of `width` in `font`: a long name is cut with an ellipsis.
    static QString deleteTitle(const QString& name, const QFont& font, int width);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuild();

    std::shared_ptr<BookmarkRepository> _repository;
    BookmarksViewModel* _model;
    AppHeaderBand* _header;
    QVBoxLayout* _listLayout;
    bool _started = false;
};

// The saved passages of one folder, newest first; a tap opens the passage in its reader.
class BookmarkCategoryScreen final : public QWidget {
    Q_OBJECT
public:
    BookmarkCategoryScreen(BookmarkCategory category, std::shared_ptr<BookmarkRepository> repository = {},
        QWidget* parent = nullptr);

    BookmarkCategoryViewModel* viewModel() const { return _model; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuild();

    BookmarkCategory _category;
    BookmarkCategoryViewModel* _model;
    AppHeaderBand* _header;
    QVBoxLayout* _listLayout;
    bool _started = false;
};

#pragma once

#include "ui/features/content/view_models/books_shelf.h"

#include <QImage>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppHeaderBand;
class BookService;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;

// One book of the shelf: its cover, title and one button that downloads,
// cancels or opens it; a downloaded book can be deleted.
class BookGridItem final : public QWidget {
    Q_OBJECT
public:
    BookGridItem(BookRow book, std::shared_ptr<BookService> service, QWidget* parent = nullptr);
    ~BookGridItem() override;

    bool isDownloaded() const { return _isDownloaded; }
    bool isDownloading() const { return _isDownloading; }
    double progress() const { return _progress; }
    QString actionLabel() const;
    // Cancel, read or download, as the tile stands.
    void handleAction();
    QCoro::Task<> deleteBook();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> _download();
    QCoro::Task<> _loadCover();
    void _update();

    BookRow _book;
    QString _bookKey;
    std::shared_ptr<BookService> _service;
    std::optional<QImage> _cover;
    bool _isDownloaded = false;
    bool _isDownloading = false;
    double _progress = 0;
    QLabel* _title;
    QLabel* _size;
    QPushButton* _action;
    QPushButton* _delete;
};

// The online library's books by category, each downloadable and readable offline.
class BooksLibraryScreen final : public QWidget {
    Q_OBJECT
public:
    // Without a loader the shelf reads the hosted backend's `books` table.
    using Loader = std::function<QCoro::Task<QList<BookRow>>()>;
    explicit BooksLibraryScreen(Loader loader = {}, std::shared_ptr<BookService> service = {}, QWidget* parent = nullptr);

    QCoro::Task<> fetchBooks();
    void selectCategory(const QString& value);
    const QString& selectedCategory() const { return _selectedCategory; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& error() const { return _error; }
    // The shelf has no backend to read on this computer (not a network fault).
    bool isNotSetUp() const { return _notSetUp; }
    QList<BookGridItem*> tiles() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _rebuild();

    Loader _loader;
    std::shared_ptr<BookService> _service;
    QList<BookRow> _books;
    bool _isLoading = true;
    std::optional<QString> _error;
    bool _notSetUp = false;
    QString _selectedCategory = BooksShelf::allCategories;
    int _generation = 0;
    AppHeaderBand* _header;
    QWidget* _chips;
    QHBoxLayout* _chipRow;
    QStackedLayout* _stack;
    QWidget* _gridHolder;
    QGridLayout* _grid;
    bool _started = false;
};

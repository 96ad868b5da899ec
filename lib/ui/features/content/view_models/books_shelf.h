#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

class BackendClient;

// One row of the online library's `books` table as the shelf uses it.
struct BookRow {
    QString category;
    qint64 volumeNumber = 0;
    std::optional<QString> title;
    QUrl coverUrl; // empty unless https (http to this machine)
    QUrl fileUrl;  // likewise
    std::optional<QString> fileSizeLabel;

    // Throws LibraryTypeError for a mistyped column.
    static BookRow fromMap(const nlohmann::json& row);
    // "<category>_<volume>": names the stored page and the record of books opened.
    QString key() const;
    // The title, else "Volume <n>".
    QString tileTitle() const;
    // The title, else "Book".
    QString readerTitle() const;
    bool operator==(const BookRow&) const = default;
};

// The shelf's decisions, kept apart from its widgets.
namespace BooksShelf {

inline const QString allCategories = QStringLiteral("all");
inline const QString loadError = QStringLiteral("Could not load books. Please check internet.");

// ("all", "All"), then each non-empty category in first-occurrence order, capitalised.
QList<std::pair<QString, QString>> chips(const QList<BookRow>& books);
QList<BookRow> visible(const QList<BookRow>& books, const QString& selected);
// Rows per request of the shelf's read.
inline constexpr int pageSize = 500;
// All rows of `books`, by category then volume, in pages of `pageSize`.
QCoro::Task<QList<BookRow>> fetchBooks(BackendClient& client);

} // namespace BooksShelf

/*
 * Reads the books table page by page, turns its rows into checked BookRow values and derives the
 * shelf's filter chips and filtered lists from them. fetchBooks() feeds rows through
 * BookRow::fromMap(), then chips() and visible() work on the resulting list without changing it.
 * The raw category ties them together: it is the chip's value, the filter's comparison and part of
 * the row key.
 */
#include "ui/features/content/view_models/books_shelf.h"

#include "domain/models/dua.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_query.h"
#include "platform/network/remote_address.h"

#include <QSet>

namespace {

// A missing column and a null one both give no value, while a wrong type throws, so a schema
// mismatch is not mistaken for an absent text.
std::optional<QString> bookText(const nlohmann::json& row, const char* column)
{
    const auto it = row.find(column);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw LibraryTypeError(std::string("books.") + column + " is not text");
    return QString::fromStdString(it->get<std::string>());
}

// Addresses that fail the remote address rule are dropped: the cover falls
// back and the file cannot be downloaded.
QUrl checkedUrl(const std::optional<QString>& text)
{
    // An empty QUrl stands for "no address", so blank text and refused addresses look alike to
    // callers.
    if (!text || text->trimmed().isEmpty())
        return {};
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    return url.isValid() && isAllowedRemoteAddress(url) ? url : QUrl();
}

} // namespace

BookRow BookRow::fromMap(const nlohmann::json& row)
{
    BookRow book;
    book.category = bookText(row, "category").value_or(QString());
    const auto volume = row.find("volume_number");
    // A missing or null volume leaves the default 0. A fractional number passes the check and is
    // truncated, so 2.7 becomes 2.
    if (volume != row.end() && !volume->is_null()) {
        if (!volume->is_number())
            throw LibraryTypeError("books.volume_number is not a number");
        book.volumeNumber = volume->get<qint64>();
    }
    book.title = bookText(row, "title");
    book.coverUrl = checkedUrl(bookText(row, "cover_url"));
    book.fileUrl = checkedUrl(bookText(row, "file_url"));
    book.fileSizeLabel = bookText(row, "file_size_label");
    return book;
}

// Category "fiqh" with volume 3 gives "fiqh_3"; changing this format would orphan whatever was
// stored under the old keys.
QString BookRow::key() const { return category + QLatin1Char('_') + QString::number(volumeNumber); }
QString BookRow::tileTitle() const { return title.value_or(QStringLiteral("Volume %1").arg(volumeNumber)); }
QString BookRow::readerTitle() const { return title.value_or(QStringLiteral("Book")); }

namespace BooksShelf {

QList<std::pair<QString, QString>> chips(const QList<BookRow>& books)
{
    QList<std::pair<QString, QString>> result { { allCategories, QStringLiteral("All") } };
    QSet<QString> seen;
    for (const BookRow& book : books) {
        // A category named like the "all" chip would select everything: it stays under All.
        if (book.category.isEmpty() || book.category == allCategories || seen.contains(book.category))
            continue;
        seen.insert(book.category);
        // Only the label is capitalised; the first element keeps the raw spelling, which visible()
        // compares exactly.
        result.append({ book.category, book.category.left(1).toUpper() + book.category.mid(1) });
    }
    return result;
}

QList<BookRow> visible(const QList<BookRow>& books, const QString& selected)
{
    // Rows with an empty category get no chip, so this is the selection that shows them.
    if (selected == allCategories)
        return books;
    QList<BookRow> shown;
    for (const BookRow& book : books)
        if (book.category == selected)
            shown.append(book);
    return shown;
}

QCoro::Task<QList<BookRow>> fetchBooks(BackendClient& client)
{
    // Bounded pages; category and volume are unique together, so pages neither overlap nor skip.
    QList<BookRow> books;
    // The range end is inclusive, hence the minus one: with 500 per page the requests cover 0 to
    // 499, then 500 to 999.
    for (int offset = 0;; offset += pageSize) {
        const nlohmann::json rows = co_await client.from(QStringLiteral("books"))
                                        .select()
                                        .order(QStringLiteral("category"))
                                        .order(QStringLiteral("volume_number"))
                                        .range(offset, offset + pageSize - 1)
                                        .execute();
        if (!rows.is_array())
            break;
        // A mistyped row throws out of the whole read, so the caller gets an error and not a
        // shortened list.
        for (const nlohmann::json& row : rows)
            books.append(BookRow::fromMap(row));
        // A short page is the last one. 1200 rows take three requests; exactly 1000 also take
        // three, the third coming back empty.
        if (static_cast<int>(rows.size()) < pageSize)
            break;
    }
    co_return books;
}

} // namespace BooksShelf

#pragma once

#include "domain/models/bookmark_item.h"
#include "domain/models/library_trail.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// Where a saved reference leads, decided without a widget.
struct BookmarkTarget {
    enum class Reader { unavailable, quran, hadith, dua, feelingDua };
    Reader reader = Reader::unavailable;
    QString name;      // collection key, dua category or feeling, exactly as saved
    QString verseKey;  // quran only
    qint64 id = 0;     // hadith, dua and feeling dua
    bool exact = false;
    bool operator==(const BookmarkTarget&) const = default;
};

namespace BookmarkNavigation {

inline const QString unavailableMessage = QStringLiteral("This saved passage could not be opened.");

// Quran items go by verse key; others need a positive whole id and a name that is not blank.
BookmarkTarget resolve(const QString& kind, const QString& name, const QString& contentId, bool exact);
BookmarkTarget resolve(const LibraryTrailStep& step);

// Push the reader on `context`'s navigator and complete when it is closed;
// complete at once after the message when the reference cannot be opened.
QCoro::Task<> openBookmark(QWidget* context, BookmarkItem item, bool exact = false);
QCoro::Task<> openLibraryPassage(QWidget* context, LibraryTrailStep step);
QCoro::Task<> open(QWidget* context, BookmarkTarget target);

} // namespace BookmarkNavigation

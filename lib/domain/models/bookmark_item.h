#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One saved passage: a Quran ayah, a hadith, a dua or a dua by feeling.
struct BookmarkItem {
    static constexpr int typeId = 10;

    QString id;         // "bookmark_" + creation time in ms; also the key in the box
    QString type;       // "quran_ayah", "hadith", "dua" or "feeling_dua"
    QString contentId;  // the verse key for an ayah, else the numeric id as text
    QString categoryId; // id of the BookmarkCategory holding it
    QString title;      // the line shown in bookmark lists
    QString source;     // surah name, hadith collection, dua category or feeling
    QDateTime createdAt;

    BookmarkItem withCategory(const QString& category) const
    {
        BookmarkItem copy = *this;
        copy.categoryId = category;
        return copy;
    }

    bool operator==(const BookmarkItem&) const = default;
};

Q_DECLARE_METATYPE(BookmarkItem)

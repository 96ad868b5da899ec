#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// A folder of bookmarks. The two seeded ones ("favorites", "read_later") are defaults.
struct BookmarkCategory {
    static constexpr int typeId = 11;
    static inline const QString favoritesId = QStringLiteral("favorites");
    static inline const QString readLaterId = QStringLiteral("read_later");

    QString id; // "favorites", "read_later" or "category_" + creation time in ms; also the key
    QString name;
    int iconCodePoint = 0; // code point in the app's icon font
    bool isDefault = false;
    QDateTime createdAt;

    bool operator==(const BookmarkCategory&) const = default;
};

Q_DECLARE_METATYPE(BookmarkCategory)

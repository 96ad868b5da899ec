#pragma once

#include <QString>

class Box;
class BoxStore;

// The bookmark store's view of the typed box `bookmarks`, opened at start-up.
class BookmarkLocalStorage {
public:
    static inline const QString boxName = QStringLiteral("bookmarks");

    // Reads the app's box store unless a test hands in its own.
    explicit BookmarkLocalStorage(BoxStore* store = nullptr);

    // The already opened box; the store's error when it was never opened.
    Box& box() const;

private:
    BoxStore* _store;
};

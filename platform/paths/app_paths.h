#pragma once

#include <QString>

// Where the app keeps its files. Every folder is created on first use.
class AppPaths {
public:
    // User documents of the app: typed boxes, content packs, downloads.
    static QString documents();
    // Application support: preference store and other private state.
    static QString support();
    // Caches that may be deleted at any time.
    static QString cache();
    // The asset folder shipped with the program.
    static QString assets();

    // Tests point the app at their own folders.
    static void overrideRoot(const QString& root);
    static void overrideAssets(const QString& assets);
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <stdexcept>

class AssetLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files shipped among the app's assets, addressed by key as the app names them
// ("assets/content_packs/duas.sqlite"; the "assets/" prefix is optional).
// Keys never leave the asset folder.
class AssetBundle {
public:
    // Follows rootDirectory(), also after it changes.
    AssetBundle() = default;
    // A bundle over a folder of its own.
    explicit AssetBundle(QString directory) : _directory(std::move(directory)) {}

    // The app's bundle.
    static AssetBundle& instance();
    // The asset folder: an installed copy beside the program, else the source
    // tree's. Tests and start-up may point it elsewhere; that clears the app
    // bundle's text cache.
    static QString rootDirectory();
    static void setRootDirectory(const QString& directory);

    QString directory() const;
    // Absolute path of the asset's file; throws AssetLoadError when it is missing.
    QString filePath(const QString& key) const;
    QByteArray loadBytes(const QString& key) const;
    // Copies the asset's file to `target` a block at a time, never holding it
    // whole: written beside `target` and renamed on success, so a copy cut short
    // never takes its place. Throws AssetLoadError on any failure.
    void copyTo(const QString& key, const QString& target) const;
    // UTF-8 text, kept in memory for the next call unless `cache` is false.
    QString loadString(const QString& key, bool cache = true);
    void evict(const QString& key);
    void clear();

private:
    QString _directory;
    mutable QMutex _mutex;
    QHash<QString, QString> _texts;
};

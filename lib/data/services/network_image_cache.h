#pragma once

#include <QHash>
#include <QImage>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkDiskCache;

// Pictures from the network (profile avatars), kept on disk so that a picture
// seen once shows again without the network. Only https addresses are loaded.
class NetworkImageCache {
public:
    // The app's cache, under AppPaths::cache() + "/images".
    static NetworkImageCache& instance();
    explicit NetworkImageCache(const QString& folder);
    ~NetworkImageCache();

    static bool isLoadable(const QUrl& url);
    // The picture, from memory, disk or network; none when the address is not
    // https or the picture cannot be fetched or decoded.
    QCoro::Task<std::optional<QImage>> load(QUrl url);

    QNetworkDiskCache* diskCache() const { return _disk; }
    // Forgets the pictures held in memory (the disk keeps them).
    void clearMemory() { _memory.clear(); }

private:
    std::unique_ptr<QNetworkAccessManager> _network;
    QNetworkDiskCache* _disk;
    QHash<QUrl, QImage> _memory;
};

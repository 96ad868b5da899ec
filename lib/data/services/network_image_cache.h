#pragma once

#include <QCache>
#include <QImage>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkDiskCache;

// Pictures from the network (profile avatars), kept on disk so that a picture
// seen once shows again without the network. Only addresses that pass
// isAllowedRemoteAddress are loaded.
class NetworkImageCache {
public:
    // A download that takes longer is given up.
    static constexpr qint64 timeoutMs = 15'000;
    // A picture larger than this is refused before it is read whole.
    static constexpr qint64 maxPictureBytes = 4 * 1024 * 1024;
    // Decoded pictures held in memory, in kilobytes.
    static constexpr int memoryBudgetKb = 8 * 1024;

    // The app's cache, under AppPaths::cache() + "/images".
    static NetworkImageCache& instance();
    explicit NetworkImageCache(const QString& folder);
    ~NetworkImageCache();

    // The picture, from memory, disk or network; none when the address is not
    // allowed, or the picture cannot be fetched in time, is too large, or is not
    // PNG, JPEG or GIF by its content (utils/raster_picture.h).
    QCoro::Task<std::optional<QImage>> load(QUrl url);

    QNetworkDiskCache* diskCache() const { return _disk; }
    // Forgets the pictures held in memory (the disk keeps them).
    void clearMemory() { _memory.clear(); }
    int memoryUsedKb() const { return _memory.totalCost(); }

private:
    std::unique_ptr<QNetworkAccessManager> _network;
    QNetworkDiskCache* _disk;
    QCache<QUrl, QImage> _memory;
};

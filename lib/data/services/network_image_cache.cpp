/*
 * Loads pictures in stages: the address check, the decoded pictures in memory, then a request that
 * the disk cache may answer. Timeout and size limits abort that request, and its bytes are decoded
 * only if it finished without error. Decoded pictures go back into memory by size.
 */
#include "data/services/network_image_cache.h"

#include "engine/app_clock.h"
#include "platform/network/remote_address.h"
#include "platform/paths/app_paths.h"
#include "utils/raster_picture.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

NetworkImageCache& NetworkImageCache::instance()
{
    // Never destroyed: its network objects must not outlive the application object.
    static auto* cache = new NetworkImageCache(AppPaths::cache() + QStringLiteral("/images"));
    return *cache;
}

NetworkImageCache::NetworkImageCache(const QString& folder)
    : _network(std::make_unique<QNetworkAccessManager>())
    , _disk(new QNetworkDiskCache(_network.get()))
    , _memory(memoryBudgetKb)
{
    _disk->setCacheDirectory(folder);
    _network->setCache(_disk);
    _network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

NetworkImageCache::~NetworkImageCache() = default;

QCoro::Task<std::optional<QImage>> NetworkImageCache::load(QUrl url)
{
    if (!isAllowedRemoteAddress(url))
        co_return std::nullopt;
    // The image is copied out at once, because a later insert may evict the object this pointer
    // refers to.
    if (const QImage* held = _memory.object(url))
        co_return *held;
    QNetworkRequest request(url);
    // A picture on disk is shown as it is; the address changes when the picture does.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    QNetworkReply* reply = _network->get(request);
    // Shared by both callbacks and this coroutine. Aborting finishes the reply, which resumes the
    // await below.
    auto refused = std::make_shared<bool>(false);
    const quint64 timer = AppClock::singleShot(timeoutMs, reply, [reply, refused] {
        *refused = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, refused](qint64 received, qint64 total) {
        // The total is -1 when the server gives no length, so the received count is checked as
        // well.
        if (received > maxPictureBytes || total > maxPictureBytes) {
            *refused = true;
            reply->abort();
        }
    });
    co_await reply;
    AppClock::cancel(timer);
    const bool ok = !*refused && reply->error() == QNetworkReply::NoError;
    // Reading one byte past the limit tells a full-size picture from a larger one: 4194304 bytes
    // pass, 4194305 do not.
    const QByteArray bytes = ok ? reply->read(maxPictureBytes + 1) : QByteArray();
    reply->deleteLater();
    if (bytes.isEmpty() || bytes.size() > maxPictureBytes)
        co_return std::nullopt;
    const std::optional<QImage> decoded = decodeRasterPicture(bytes);
    if (!decoded)
        co_return std::nullopt;
    const QImage& image = *decoded;
    // At least 1, so that tiny pictures count too: 400 bytes divide to 0 and cost 1.
    const int costKb = std::max<int>(1, static_cast<int>(image.sizeInBytes() / 1024));
    // A picture larger than the whole budget is shown but not held.
    if (costKb <= memoryBudgetKb)
        _memory.insert(url, new QImage(image), costKb);
    co_return image;
}

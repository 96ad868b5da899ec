#include "data/services/network_image_cache.h"

#include "platform/paths/app_paths.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>

NetworkImageCache& NetworkImageCache::instance()
{
    // Never destroyed: its network objects must not outlive the application object.
    static auto* cache = new NetworkImageCache(AppPaths::cache() + QStringLiteral("/images"));
    return *cache;
}

NetworkImageCache::NetworkImageCache(const QString& folder)
    : _network(std::make_unique<QNetworkAccessManager>())
    , _disk(new QNetworkDiskCache(_network.get()))
{
    _disk->setCacheDirectory(folder);
    _network->setCache(_disk);
    _network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

NetworkImageCache::~NetworkImageCache() = default;

bool NetworkImageCache::isLoadable(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QCoro::Task<std::optional<QImage>> NetworkImageCache::load(QUrl url)
{
    if (!isLoadable(url))
        co_return std::nullopt;
    if (const auto held = _memory.constFind(url); held != _memory.constEnd())
        co_return *held;
    QNetworkRequest request(url);
    // A picture on disk is shown as it is; the address changes when the picture does.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    QNetworkReply* reply = _network->get(request);
    co_await reply;
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        co_return std::nullopt;
    _memory.insert(url, image);
    co_return image;
}

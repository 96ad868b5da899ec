/*
 * Keeps one signal object per topic in a map: asking for a topic's stream creates it, while
 * triggering only looks it up and leaves the map unchanged.
 */
#include "data/services/refresh_service.h"

RefreshService& RefreshService::instance()
{
    static RefreshService* service = new RefreshService();
    return *service;
}

void RefreshService::triggerRefresh(const QString& topic)
{
    const auto stream = _streams.find(topic);
    if (stream != _streams.end())
        emit stream->second->refreshRequested();
}

RefreshStream* RefreshService::getRefreshStream(const QString& topic)
{
    // operator[] puts a null pointer under a new topic.
    auto& stream = _streams[topic];
    if (!stream)
        stream = std::make_unique<RefreshStream>();
    return stream.get();
}

bool RefreshService::hasStream(const QString& topic) const { return _streams.count(topic) > 0; }

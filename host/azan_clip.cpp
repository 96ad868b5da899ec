#include "host/azan_clip.h"

#include "host/host_resources.h"
#include "platform/audio/media_backend.h"

#include <QFile>
#include <QUrl>

namespace {

// A media backend that never answers must not hold the channel's reply forever.
constexpr qint64 kAzanLoadTimeoutMs = 5'000;

} // namespace

QString MediaAzanClip::bundledPath()
{
    HostResources::ensureLoaded();
    return QStringLiteral(":/velunor/host/azan_short.wav");
}

std::shared_ptr<AzanClip> MediaAzanClip::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return std::make_shared<MediaAzanClip>(path);
}

MediaAzanClip::MediaAzanClip(const QString& path)
    : _path(path)
    , _player(MediaBackend::createPlayer(kAzanLoadTimeoutMs))
{
}

MediaAzanClip::~MediaAzanClip()
{
    _player->stop();
}

QCoro::Task<bool> MediaAzanClip::play()
{
    // Kept alive while this waits, even when a later call drops the clip.
    std::shared_ptr<MediaAzanClip> self = shared_from_this();
    const QUrl source = _path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + _path)
                                                           : QUrl::fromLocalFile(_path);
    QList<QUrl> playlist{source};
    auto loading = self->_player->setPlaylist(playlist);
    try {
        co_await loading;
    } catch (const AudioPlayerError&) {
        co_return false;
    }
    self->_player->play();
    co_return self->_player->state().playing;
}

void MediaAzanClip::stop()
{
    _player->stop();
}

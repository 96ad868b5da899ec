#include "host/azan_clip.h"

#include "host/host_resources.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <chrono>

namespace {

// A media backend that never answers must not hold the channel's reply forever.
constexpr std::chrono::seconds kAzanLoadTimeout{5};

bool azanStillLoading(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia;
}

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
    , _output(std::make_unique<QAudioOutput>())
    , _player(std::make_unique<QMediaPlayer>())
{
    _player->setAudioOutput(_output.get());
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
    self->_player->setSource(source);
    while (azanStillLoading(self->_player->mediaStatus()) && self->_player->error() == QMediaPlayer::NoError) {
        auto changed = qCoro(self->_player.get(), &QMediaPlayer::mediaStatusChanged, kAzanLoadTimeout);
        const auto status = co_await changed;
        if (!status)
            co_return false;
    }
    if (self->_player->mediaStatus() == QMediaPlayer::InvalidMedia || self->_player->error() != QMediaPlayer::NoError)
        co_return false;
    self->_player->play();
    co_return self->_player->playbackState() == QMediaPlayer::PlayingState
        && self->_player->error() == QMediaPlayer::NoError;
}

void MediaAzanClip::stop()
{
    _player->stop();
}

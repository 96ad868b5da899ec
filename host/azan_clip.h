#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class AudioPlayer;

// One loaded call-to-prayer clip.
class AzanClip {
public:
    virtual ~AzanClip() = default;
    // Starts playback; answers whether it started. Does not wait for the end.
    virtual QCoro::Task<bool> play() = 0;
    virtual void stop() = 0;
};

// Loads the clip anew for each play: the file the user chose, or the bundled
// clip when `file` is empty; null when it is missing or cannot be opened.
using AzanClipLoader = std::function<std::shared_ptr<AzanClip>(const QString& file)>;

// The clip played through the desktop's media backend.
class MediaAzanClip final : public AzanClip, public std::enable_shared_from_this<MediaAzanClip> {
public:
    // The bundled clip among the host's resources.
    static QString bundledPath();
    // Null when `path` does not exist or cannot be read.
    static std::shared_ptr<AzanClip> load(const QString& path);

    explicit MediaAzanClip(const QString& path);
    ~MediaAzanClip() override;

    QCoro::Task<bool> play() override;
    void stop() override;

private:
    QString _path;
    std::unique_ptr<AudioPlayer> _player;
};

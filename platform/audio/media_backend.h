#pragma once

#include "platform/audio/audio_player.h"

#include <memory>

// Sound through the desktop's media backend, whose library (with Qt Multimedia
// and its codecs) is loaded on the first use instead of at start-up.
namespace MediaBackend {

inline constexpr qint64 defaultLoadTimeLimitMs = 20'000;

// A player whose loads fail after `loadTimeLimitMs` without an answer. When the
// backend's library cannot be loaded, every load fails and says why.
std::unique_ptr<AudioPlayer> createPlayer(qint64 loadTimeLimitMs = defaultLoadTimeLimitMs);

} // namespace MediaBackend

#pragma once

#include "base/Error.h"

#include <QString>

#include <memory>

// One short sound, decoded into memory and ready to play once: the stand-in for the platform's
// audio player. Holding it keeps the sound playing; destroying it stops the sound. Create, use
// and destroy it on one thread that runs a Qt event loop.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Linear gain from 0.0 to 1.0.
    virtual void setVolume(float volume) = 0;
    virtual void prepareToPlay() = 0;
    // Starts playback on the default output and returns; it plays to the end on its own.
    virtual void play() = 0;

    // Reads and decodes the whole file (any container and codec FFmpeg reads, a Qt resource path
    // included); null with the reason in error when it cannot be decoded.
    static std::unique_ptr<SoundPlayer> create(const QString& path, Error* error);
};

#pragma once

#include "platform/Error.h"

#include <QByteArray>

#include <functional>
#include <optional>

// Live microphone audio for the real-time engine, already in its input format: 16 kHz, 16-bit
// signed little-endian, mono PCM.
//
// Threads: start() and stop() are called from the owner's thread. The handlers run on the
// source's capture thread, one call at a time, in capture order. When stop() returns no handler
// runs and none will.
class LiveAudioSource {
public:
    static constexpr int SampleRateHz = 16000;

    struct Handlers {
        std::function<void(const QByteArray& pcm)> onPcm; // never empty
        std::function<void(const Error& error)> onError;  // a buffer could not be converted
    };

    virtual ~LiveAudioSource() = default;

    // Starts capturing; an error when nothing could be started (nothing is left running).
    virtual std::optional<Error> start(Handlers handlers) = 0;
    virtual void stop() = 0;
};

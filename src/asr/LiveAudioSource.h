#pragma once

#include "base/Error.h"

#include <QByteArray>

#include <functional>
#include <optional>

// Live microphone audio for the real-time engine, already in its input format: 16 kHz, 16-bit
// signed little-endian, mono PCM.
//
// Threads: start() and stop() are called on the main thread and return at once; whatever talks
// to the sound server runs on a thread of the source's own, in call order. `started` runs later
// on the main thread. The handlers run on the capture thread, one call at a time, in capture
// order, from the start until the capture has stopped, which may be a moment after stop()
// returned: they must hold nothing that may have gone by then.
class LiveAudioSource {
public:
    static constexpr int SampleRateHz = 16000;

    struct Handlers {
        std::function<void(const QByteArray& pcm)> onPcm; // never empty
        std::function<void(const Error& error)> onError;  // a buffer could not be converted
    };
    // none: the audio flows; else why nothing could be started (nothing is left running).
    using StartCompletion = std::function<void(const std::optional<Error>& error)>;

    virtual ~LiveAudioSource() = default;

    // Starts capturing. `started` is called once, unless stop() or the source's destruction
    // comes first.
    virtual void start(Handlers handlers, StartCompletion started) = 0;
    // Stops capturing, also a start still under way. Destroying the source stops it too.
    virtual void stop() = 0;
};

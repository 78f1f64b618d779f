#pragma once

#include "base/Error.h"
#include "platform/audio/AudioFormat.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One block of captured audio. The samples belong to the capture and are valid only during the
// handler call: copy what you keep.
struct AudioBuffer {
    const float* samples = nullptr; // frameCount × format.channelCount values, interleaved
    int frameCount = 0;
    AudioFormat format; // Float32

    float sample(int frame, int channel) const { return samples[frame * format.channelCount + channel]; }
};

// Codes of the errors a capture reports (domain AudioCapture::ErrorDomain); the sound server's own
// code, where there is one, is in userInfo["serverError"].
enum class AudioCaptureError {
    None = 0,
    ServerUnavailable,  // no sound server answered
    SourceNotFound,     // no source of that name
    FormatNotSupported, // the source refused the stream's format
    NotOpened,          // start() before a successful open()
    Busy,               // already recording
    Failed,             // the stream failed or did not start in time
};

// Live capture from one input source of the sound server.
//
// Use: open(source) reads the format the buffers will have; start(handler) begins delivery;
// stop() ends it. A capture can be opened and started again after stop().
//
// Threads: open/start/stop/isRunning/format are called from one owning thread (any thread, but
// the same one throughout). The handler runs on the capture's own thread, one call at a time, in
// capture order, with buffers of framesPerBuffer frames (the last one, delivered during stop(),
// may be shorter). The handler must return quickly and must not call any member of the capture
// (stop() waits for it: calling it from the handler deadlocks). When stop() returns, the handler
// is not running and will not be called again.
class AudioCapture {
public:
    using BufferHandler = std::function<void(const AudioBuffer& buffer)>;
    static constexpr int DefaultFramesPerBuffer = 1024;
    static constexpr const char* ErrorDomain = "AudioCapture";

    virtual ~AudioCapture() = default;

    // Looks up the source by its server name (empty: the server's default source) and fixes the
    // format: the source's own rate and channel count, as Float32. An error when the source is not
    // there or the server cannot be reached.
    virtual std::optional<AudioFormat> open(const QString& sourceName, Error* error) = 0;
    // The format of the last successful open(); invalid before.
    virtual AudioFormat format() const = 0;
    // Starts recording the opened source. On an error nothing runs and nothing is left behind.
    virtual std::optional<Error> start(BufferHandler handler) = 0;
    // Delivers what was captured but not yet handed over, what the server had recorded before the
    // call included (it waits up to half a second for that), then ends delivery. Safe when not
    // running.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // "16000.0 Hz, 1 ch, float32 interleaved", for logs.
    static QString formatDescription(const AudioFormat& format);

    // The libpulse capture.
    static std::unique_ptr<AudioCapture> createDefault(int framesPerBuffer = DefaultFramesPerBuffer);
};

#pragma once

#include "platform/audio/AudioCapture.h"
#include "platform/audio/PulseConnection.h"

#include <vector>

struct pa_stream;

// AudioCapture on a record stream of the sound server, recording one source by name. Buffers are
// assembled on the connection's loop thread (the capture thread) from what the server sends; every
// capture shares one connection, kept between recordings (with no stream, nothing recorded).
class PulseAudioCapture final : public AudioCapture {
public:
    explicit PulseAudioCapture(int framesPerBuffer);
    ~PulseAudioCapture() override;

    std::optional<AudioFormat> open(const QString& sourceName, Error* error) override;
    AudioFormat format() const override { return m_format; }
    std::optional<Error> start(BufferHandler handler) override;
    void stop() override;
    bool isRunning() const override;

private:
    // Loop thread only, with the loop locked.
    void readAvailable();
    void deliver(bool includingPartial);
    void releaseStreamLocked();

    const int m_framesPerBuffer;
    std::shared_ptr<PulseConnection> m_connection; // the one of every capture
    QString m_sourceName; // the server's name of the opened source
    AudioFormat m_format;
    // The members below are touched with the loop locked only.
    pa_stream* m_stream = nullptr;
    BufferHandler m_handler;
    std::vector<float> m_pending; // samples not yet handed over, whole frames
    std::vector<char> m_partialSample; // bytes of a sample split across two server fragments
    bool m_flushDone = false;
};

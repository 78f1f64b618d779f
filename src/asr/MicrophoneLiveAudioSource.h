#pragma once

#include "asr/LiveAudioSource.h"

#include <QString>

#include <memory>

class AudioCapture;
class Resampler;

// The microphone as a live source: one sound-server source recorded by name, each captured
// buffer converted on the capture thread to 16 kHz 16-bit mono (the converter keeps its filter
// history from buffer to buffer). A failed conversion goes to onError as invalidResponse
// "PCM 转换失败: …"; a converter that cannot be made fails start() with invalidConfiguration
// "无法创建音频格式转换器"; errors of the capture itself are passed on unchanged.
class MicrophoneLiveAudioSource : public LiveAudioSource {
public:
    MicrophoneLiveAudioSource(QString sourceName, std::unique_ptr<AudioCapture> capture);
    ~MicrophoneLiveAudioSource() override;

    // The device the audio-input manager picks for recording (main thread), on libpulse.
    static std::unique_ptr<LiveAudioSource> forChosenDevice();

    std::optional<Error> start(Handlers handlers) override;
    void stop() override;

private:
    const QString m_sourceName;
    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<Resampler> m_resampler; // used on the capture thread while it runs
};

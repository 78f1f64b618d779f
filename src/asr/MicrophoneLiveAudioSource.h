#pragma once

#include "asr/LiveAudioSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioCapture;
class AudioInputManager;

// The microphone as a live source: one sound-server source recorded by name, each captured
// buffer converted on the capture thread to 16 kHz 16-bit mono (the converter keeps its filter
// history from buffer to buffer). A failed conversion goes to onError as invalidResponse
// "PCM 转换失败: …"; a converter that cannot be made fails the start with invalidConfiguration
// "无法创建音频格式转换器"; errors of the capture itself are passed on unchanged.
//
// Every source talks to the sound server on one thread of its own kind ("vorlin.live-audio"),
// never on the main thread, which only sees the outcome.
class MicrophoneLiveAudioSource : public LiveAudioSource {
public:
    // Records the named source.
    MicrophoneLiveAudioSource(QString sourceName, std::unique_ptr<AudioCapture> capture);
    // Records the device the input manager picks for recording when the start runs, and tells
    // the user when that is a fallback, as the recorder does. The device list is read on the
    // audio thread, where `inputManager` is first called (so the manager may be created there);
    // the choice is made on the main thread.
    MicrophoneLiveAudioSource(std::function<AudioInputManager&()> inputManager, std::unique_ptr<AudioCapture> capture);
    ~MicrophoneLiveAudioSource() override;

    // The shared input manager's choice, on libpulse.
    static std::unique_ptr<LiveAudioSource> forChosenDevice();

    void start(Handlers handlers, StartCompletion started) override;
    void stop() override;

private:
    struct Core;

    const std::optional<QString> m_sourceName;
    const std::function<AudioInputManager&()> m_inputManager;
    std::shared_ptr<Core> m_core; // shared with the work queued on the audio thread
};

/*
 * Plays an audio source from a State shared between the test and the capture. A test sets format
 * or startError there before open and start are called, then feeds samples through push, which
 * calls the handler that start stored. stop drops the handler, so a later push does nothing.
 */
#pragma once

#include "platform/audio/AudioCapture.h"

#include <memory>
#include <thread>
#include <vector>

// An AudioCapture whose format, failures and buffers a test controls; push() plays a buffer.
class FakeAudioCapture final : public AudioCapture {
public:
    struct State {
        AudioFormat format{.sampleRateHz = 16000, .channelCount = 1, .sampleFormat = SampleFormat::Float32};
        std::optional<Error> startError;
        bool running = false;
        QString openedSource;
        std::thread::id openedOn;
        int created = 0;
        BufferHandler handler;
    };

    explicit FakeAudioCapture(std::shared_ptr<State> state) : m_state(std::move(state)) { ++m_state->created; }
    // The State can outlive the capture, and without this push would go on calling the old
    // handler.
    ~FakeAudioCapture() override { stop(); }

    std::optional<AudioFormat> open(const QString& sourceName, Error*) override
    {
        m_state->openedSource = sourceName;
        m_state->openedOn = std::this_thread::get_id();
        m_opened = true;
        return m_state->format;
    }
    AudioFormat format() const override { return m_opened ? m_state->format : AudioFormat{}; }
    std::optional<Error> start(BufferHandler handler) override
    {
        // A failed start leaves running and handler as they were.
        if (m_state->startError)
            return m_state->startError;
        m_state->running = true;
        m_state->handler = std::move(handler);
        return std::nullopt;
    }
    void stop() override
    {
        m_state->running = false;
        m_state->handler = nullptr;
    }
    bool isRunning() const override { return m_state->running; }

    // One buffer of interleaved samples in the state's format.
    static void push(State& state, const std::vector<float>& samples)
    {
        // Frames count once for all channels: 320 stereo samples make 160 frames. The buffer
        // points into the caller's vector, not a copy.
        if (state.handler)
            state.handler({.samples = samples.data(),
                           .frameCount = int(samples.size()) / state.format.channelCount,
                           .format = state.format});
    }

private:
    std::shared_ptr<State> m_state;
    bool m_opened = false;
};

#pragma once

#include "asr/LiveAudioSource.h"

#include <memory>
#include <mutex>

// A live source the test feeds with PCM by hand. The state is shared so that the test keeps
// access after the recogniser took the source.
class FeedableAudioSource : public LiveAudioSource {
public:
    struct State {
        std::mutex mutex;
        Handlers handlers; // set while started
        bool running = false;
        int starts = 0;
        std::optional<Error> startError;

        // Hands pcm to the recogniser as a capture thread would; false when not running.
        bool feed(const QByteArray& pcm)
        {
            std::lock_guard lock(mutex);
            if (!running)
                return false;
            handlers.onPcm(pcm);
            return true;
        }
        void reportError(const Error& error)
        {
            std::lock_guard lock(mutex);
            if (running)
                handlers.onError(error);
        }
        bool isRunning()
        {
            std::lock_guard lock(mutex);
            return running;
        }
    };

    explicit FeedableAudioSource(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ~FeedableAudioSource() override { stop(); }

    std::optional<Error> start(Handlers handlers) override
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->starts;
        if (m_state->startError)
            return m_state->startError;
        m_state->handlers = std::move(handlers);
        m_state->running = true;
        return std::nullopt;
    }
    void stop() override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->running = false;
        m_state->handlers = {};
    }

private:
    std::shared_ptr<State> m_state;
};

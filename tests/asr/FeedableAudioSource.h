#pragma once

#include "asr/LiveAudioSource.h"
#include "base/Dispatch.h"

#include <memory>
#include <mutex>

// A live source the test feeds with PCM by hand. The state is shared so that the test keeps
// access after the recogniser took the source. A start answers on the main thread right away,
// or, with holdStarts, when the test calls releaseStart().
class FeedableAudioSource : public LiveAudioSource {
public:
    struct State {
        std::mutex mutex;
        Handlers handlers; // set while started
        bool running = false;
        int starts = 0;
        std::optional<Error> startError;
        bool holdStarts = false;
        std::function<void()> heldStart;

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
        bool isStarting()
        {
            std::lock_guard lock(mutex);
            return bool(heldStart);
        }
        void releaseStart()
        {
            std::function<void()> answer;
            {
                std::lock_guard lock(mutex);
                answer = std::exchange(heldStart, {});
            }
            if (answer)
                answer();
        }
    };

    explicit FeedableAudioSource(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ~FeedableAudioSource() override { stop(); }

    void start(Handlers handlers, StartCompletion started) override
    {
        auto current = std::make_shared<bool>(true); // main thread only
        m_current = current;
        auto answer = [current, started](const std::optional<Error>& error) {
            Dispatch::mainAsync([current, started, error] {
                if (*current)
                    started(error);
            });
        };
        std::lock_guard lock(m_state->mutex);
        ++m_state->starts;
        if (m_state->startError)
            return answer(m_state->startError);
        m_state->handlers = std::move(handlers);
        m_state->running = true;
        if (m_state->holdStarts)
            m_state->heldStart = [answer] { answer(std::nullopt); };
        else
            answer(std::nullopt);
    }
    void stop() override
    {
        if (m_current)
            *m_current = false;
        std::lock_guard lock(m_state->mutex);
        m_state->running = false;
        m_state->handlers = {};
        m_state->heldStart = {};
    }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<bool> m_current;
};

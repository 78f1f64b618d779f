#pragma once

#include "platform/audio/AudioDeviceBackend.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// An AudioDeviceBackend whose sources a test sets; change() plays the server's change events.
// While `held`, sources() waits (as for a server that does not answer) until release().
class FakeAudioDeviceBackend final : public AudioDeviceBackend {
public:
    struct State {
        std::mutex mutex; // guards everything here
        QList<AudioSourceInfo> sources;
        QString defaultSource;
        bool unreachable = false;
        bool held = false;
        std::condition_variable released;
        std::optional<Error> watchError;
        ChangeHandler handler;
        std::atomic<int> queries = 0; // calls of sources()
        std::atomic<int> waiting = 0; // sources() calls that wait for release()

        void release()
        {
            {
                std::lock_guard lock(mutex);
                held = false;
            }
            released.notify_all();
        }
    };

    explicit FakeAudioDeviceBackend(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::optional<QList<AudioSourceInfo>> sources(Error* error) override
    {
        std::unique_lock lock(m_state->mutex);
        ++m_state->queries;
        ++m_state->waiting;
        m_state->released.wait(lock, [this] { return !m_state->held; });
        --m_state->waiting;
        if (m_state->unreachable) {
            if (error)
                *error = {.domain = QStringLiteral("Fake"), .code = 6, .description = QStringLiteral("Connection refused")};
            return std::nullopt;
        }
        return m_state->sources;
    }
    QString defaultSourceName() override
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->defaultSource;
    }
    std::optional<Error> startWatching(ChangeHandler handler) override
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->watchError)
            return m_state->watchError;
        m_state->handler = std::move(handler);
        return std::nullopt;
    }
    void stopWatching() override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->handler = nullptr;
    }

    // A server event, delivered like the real backend does: on a thread that is not the caller's.
    static void change(State& state, AudioDeviceChange kind)
    {
        std::lock_guard lock(state.mutex);
        if (state.handler) {
            ChangeHandler handler = state.handler;
            std::thread([handler, kind] { handler(kind); }).join();
        }
    }

    static AudioSourceInfo source(const QString& name, const QString& description,
                                  AudioTransport transport = AudioTransport::Usb, double rate = 48000, int channels = 1)
    {
        return {.name = name, .description = description, .sampleRateHz = rate, .channelCount = channels,
                .transport = transport, .isAlive = true};
    }

private:
    std::shared_ptr<State> m_state;
};

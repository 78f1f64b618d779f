#pragma once

#include "platform/audio/AudioDeviceBackend.h"
#include "platform/audio/PulseConnection.h"

#include <mutex>

// AudioDeviceBackend on the sound server's introspection and subscription calls. It keeps one
// connection, made on first use and again when the server went away (watching then resumes).
class PulseAudioDeviceBackend final : public AudioDeviceBackend {
public:
    PulseAudioDeviceBackend() = default;
    ~PulseAudioDeviceBackend() override;

    std::optional<QList<AudioSourceInfo>> sources(Error* error) override;
    QString defaultSourceName() override;
    std::optional<Error> startWatching(ChangeHandler handler) override;
    void stopWatching() override;

private:
    // With m_mutex held: a live connection, subscribed when a handler is set.
    PulseConnection* connectionLocked(Error* error);
    std::optional<Error> subscribeLocked();

    std::mutex m_mutex; // guards m_connection and m_handler (the callback reads m_handler under the loop lock)
    std::unique_ptr<PulseConnection> m_connection;
    ChangeHandler m_handler;
};

#pragma once

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/SoundPlayer.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

// SoundPlayer on the sound server. Each play opens a connection of its own (with its loop
// thread), plays the decoded frames on the default output through one playback stream, drains it
// and disconnects: once the sound has ended nothing of it is left, no client on the server and no
// thread or timer here. A play while a sound plays starts the sound over; destroying the player
// stops it. The volume, taken at each play, scales the frames; the stream's own volume on the
// server stays the user's.
//
// The end of a sound is handed to the creating thread's event loop: create, use and destroy the
// player there. play() waits for the server to answer (at most a few seconds), never for the sound.
class PulseSoundPlayer final : public SoundPlayer {
public:
    explicit PulseSoundPlayer(DecodedAudio audio);
    ~PulseSoundPlayer() override;

    void setVolume(float volume) override;
    // The frames are decoded already: nothing to do.
    void prepareToPlay() override {}
    void play() override;

    // From play() until the sound has played to its end, failed or was stopped.
    bool isPlaying() const { return m_playback != nullptr; }
    // Why the last play did not reach its end; none while it plays and after one that did.
    const std::optional<Error>& lastError() const { return m_lastError; }

    static constexpr const char* ErrorDomain = "SoundPlayer";

private:
    class Playback;

    // On this thread: the playback numbered playNumber is over (a stale number is ignored).
    void end(quint64 playNumber, std::optional<Error> error);

    DecodedAudio m_audio;
    float m_volume = 1.0f;
    QObject m_context; // where a playback's end is handed over; lives on the creating thread
    QTimer m_deadline; // a drain the server never confirms ends the playback all the same
    quint64 m_plays = 0;
    std::unique_ptr<Playback> m_playback;
    std::optional<Error> m_lastError;
};

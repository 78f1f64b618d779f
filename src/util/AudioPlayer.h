#pragma once

#include "platform/audio/SoundPlayer.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// Short sound effects, one at a time: each request is loaded, decoded and started on the queue
// "com.vorlin.audio.player" (a thread with its own event loop), in the order made; a new sound
// replaces, and so stops, the one before. Callers on any thread never wait for the file.
class AudioPlayer {
public:
    using PlayerFactory = std::function<std::unique_ptr<SoundPlayer>(const QString& path, Error* error)>;

    // Created on first use; kept for the life of the process.
    static AudioPlayer& shared();

    // createPlayer runs on the queue; it defaults to SoundPlayer::create.
    explicit AudioPlayer(PlayerFactory createPlayer = &SoundPlayer::create);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // The bundled resource name.extension ("ber", "mov"); a missing one is logged, nothing plays.
    void playSound(const QString& name, const QString& extension, float volume);
    // Any readable sound file; a file that cannot be decoded is logged and the sound playing goes on.
    void playFromURL(const QString& path, float volume);

    static constexpr const char* QueueLabel = "com.vorlin.audio.player";

private:
    struct State;

    PlayerFactory m_createPlayer;
    QThread m_thread;
    QObject* m_context; // lives on m_thread; deleted there
    std::shared_ptr<State> m_state; // the current player; touched on m_thread only
};

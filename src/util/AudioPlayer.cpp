/*
 * Plays sound files on a thread of its own, so creating and starting a player does not hold up the
 * caller. Work is posted to m_context, an object living on that thread, and runs there in order.
 * There is one player at a time, so a new sound replaces the last.
 */
#include "AudioPlayer.h"

#include "platform/store/AppPaths.h"
#include "util/Logger.h"

#include <QFile>

// Held by shared_ptr so that queued blocks can refer to it weakly.
struct AudioPlayer::State {
    std::unique_ptr<SoundPlayer> player;
};

AudioPlayer& AudioPlayer::shared()
{
    static AudioPlayer* instance = new AudioPlayer(); // never destroyed: sounds may play until exit
    return *instance;
}

AudioPlayer::AudioPlayer(PlayerFactory createPlayer)
    : m_createPlayer(std::move(createPlayer)), m_context(new QObject), m_state(std::make_shared<State>())
{
    m_thread.setObjectName(QLatin1String(QueueLabel));
    m_context->moveToThread(&m_thread);
    // Deletes the context on its own thread as that thread ends.
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start(QThread::HighPriority);
}

// Must not run on the queue's thread, where the blocking call would wait for itself.
AudioPlayer::~AudioPlayer()
{
    // The player belongs to the queue's thread: release it there, then stop the thread.
    QMetaObject::invokeMethod(m_context, [state = std::move(m_state)]() mutable { state.reset(); },
                              Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void AudioPlayer::playSound(const QString& name, const QString& extension, float volume)
{
    const QString path = AppPaths::resourcePath(name + QLatin1Char('.') + extension);
    if (!QFile::exists(path)) {
        VLOG_ERROR(QStringLiteral("Audio file not found: ") + name + QLatin1Char('.') + extension);
        return;
    }
    playFromURL(path, volume);
}

// The block captures copies and a weak pointer, not `this`, so it does not depend on the
// AudioPlayer's lifetime.
void AudioPlayer::playFromURL(const QString& path, float volume)
{
    QMetaObject::invokeMethod(
        m_context,
        [weakState = std::weak_ptr<State>(m_state), createPlayer = m_createPlayer, path, volume] {
            const std::shared_ptr<State> state = weakState.lock();
            if (!state)
                return;
            Error error;
            std::unique_ptr<SoundPlayer> player = createPlayer(path, &error);
            if (!player) {
                VLOG_ERROR(QStringLiteral("Failed to play audio from URL: ") + error.localizedDescription());
                return;
            }
            // Replaced only once the new player exists, so a failed creation leaves the previous
            // one in place.
            state->player = std::move(player);
            state->player->setVolume(volume);
            state->player->prepareToPlay();
            state->player->play();
        },
        Qt::QueuedConnection);
}

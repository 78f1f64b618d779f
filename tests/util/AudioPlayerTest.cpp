/*
 * Runs AudioPlayer with fake sounds and checks the order of its work, the thread it happens on and
 * what it logs. The player gets a factory that turns a path into a FakePlayer, or into an error
 * for paths ending in "broken". Each fake writes its calls and its own destruction to a shared
 * Journal from the player's queue, while the test thread polls that journal until enough events
 * have arrived. The journal has to outlive the players, as releasing a sound still writes to it.
 */
#include "util/AudioPlayer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// What the fake players did, in order, and on which thread.
struct Journal {
    // Guards both lists, which the player's queue fills while the test thread polls.
    std::mutex mutex;
    QStringList events;
    QStringList threads;

    // Adds to both lists under one lock, so an event and its thread share the same index.
    void add(const QString& event)
    {
        std::lock_guard lock(mutex);
        events.append(event);
        threads.append(QThread::currentThread()->objectName());
    }
    // Returns a copy, so the caller can compare it without holding the lock.
    QStringList snapshot()
    {
        std::lock_guard lock(mutex);
        return events;
    }
};

class FakePlayer : public SoundPlayer {
public:
    FakePlayer(Journal& journal, QString name) : m_journal(journal), m_name(std::move(name)) {}
    // Makes the moment of release visible in the journal, which is how the tests see when one
    // sound gives way to the next.
    ~FakePlayer() override { m_journal.add(m_name + QStringLiteral(" released")); }
    void setVolume(float volume) override { m_journal.add(m_name + QStringLiteral(" volume %1").arg(volume)); }
    void prepareToPlay() override { m_journal.add(m_name + QStringLiteral(" prepared")); }
    void play() override { m_journal.add(m_name + QStringLiteral(" playing")); }

private:
    Journal& m_journal;
    QString m_name;
};

class AudioPlayerTest : public ::testing::Test {
protected:
    AudioPlayer::PlayerFactory factory()
    {
        return [this](const QString& path, Error* error) -> std::unique_ptr<SoundPlayer> {
            if (path.endsWith(QStringLiteral("broken"))) {
                *error = {.domain = QStringLiteral("AudioDecoder"), .code = 1, .description = QStringLiteral("无法解码")};
                return nullptr;
            }
            // Names the fake after the last part of the path, so "/sounds/first" writes its events
            // as "first".
            return std::make_unique<FakePlayer>(m_journal, path.section(QLatin1Char('/'), -1));
        };
    }

    // Waits for at least count events and gives false when they do not come in time.
    bool waitForEvents(qsizetype count)
    {
        return TestEnvironment::waitUntil([&] { return m_journal.snapshot().size() >= count; });
    }

    Journal m_journal;
};

} // namespace

TEST_F(AudioPlayerTest, EachSoundReplacesTheOneBeforeOnTheQueue)
{
    {
        AudioPlayer player(factory());
        player.playFromURL(QStringLiteral("/sounds/first"), 1.0f);
        player.playFromURL(QStringLiteral("/sounds/second"), 0.0f); // silent, but it still replaces
        // Three events from the first sound, its release, and three from the second make 7.
        ASSERT_TRUE(waitForEvents(7));
        EXPECT_EQ(m_journal.snapshot(),
                  (QStringList{"first volume 1", "first prepared", "first playing", "first released",
                               "second volume 0", "second prepared", "second playing"}));
    }
    // Read without waiting: the player's destructor must have released the last sound before it
    // returns.
    EXPECT_EQ(m_journal.snapshot().last(), QStringLiteral("second released")); // with the player
    // The list is read without the lock, which is fine once the player is gone and nothing writes
    // any more.
    for (const QString& thread : m_journal.threads)
        EXPECT_EQ(thread, QString::fromLatin1(AudioPlayer::QueueLabel));
}

TEST_F(AudioPlayerTest, AnUndecodableFileIsLoggedAndTheSoundPlayingGoesOn)
{
    AudioPlayer player(factory());
    player.playFromURL(QStringLiteral("/sounds/first"), 0.5f);
    ASSERT_TRUE(waitForEvents(3));
    LogCapture log;
    player.playFromURL(QStringLiteral("/sounds/broken"), 1.0f);
    // The broken file leaves no event to wait for. The marker is queued behind it, so once the
    // marker plays, the broken one has been dealt with.
    player.playFromURL(QStringLiteral("/sounds/marker"), 1.0f);
    ASSERT_TRUE(waitForEvents(7));
    EXPECT_EQ(m_journal.snapshot()[3], QStringLiteral("first released")); // only when "marker" replaced it
    EXPECT_TRUE(log.text().contains(QStringLiteral("[ERROR] AudioPlayer.cpp:")));
    EXPECT_TRUE(log.text().contains(QStringLiteral(" - Failed to play audio from URL: 无法解码")));
}

TEST_F(AudioPlayerTest, AMissingResourceIsLoggedAndNothingPlays)
{
    AudioPlayer player(factory());
    LogCapture log;
    player.playSound(QStringLiteral("nope"), QStringLiteral("mov"), 1.0f);
    // This one exists and follows the missing one. Its event standing first in the journal shows
    // that no player was made for "nope".
    player.playSound(QStringLiteral("ber"), QStringLiteral("mov"), 1.0f);
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(m_journal.snapshot().first(), QStringLiteral("ber.mov volume 1"));
    EXPECT_TRUE(log.text().contains(QStringLiteral(" - Audio file not found: nope.mov")));
}

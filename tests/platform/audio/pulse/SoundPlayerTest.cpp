// Sounds through the test environment's PulseAudio null sink, which plays in real time.
#include "platform/audio/PulseSoundPlayer.h"
#include "support/AudioFixtures.h"
#include "support/SoundServerListing.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using SoundServerListing::ownClients;
using SoundServerListing::ownPlaybackStreams;

namespace {

// A quiet tone; a long one at a low rate keeps its frames small.
DecodedAudio toneOf(std::chrono::milliseconds length, int sampleRateHz = 8000)
{
    DecodedAudio tone;
    tone.format = {.sampleRateHz = sampleRateHz, .channelCount = 1, .sampleFormat = SampleFormat::Float32};
    tone.samples = AudioFixtures::tone(sampleRateHz, 1, sampleRateHz * length.count() / 1000, 440, 0.2f);
    return tone;
}

int ownThreads()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QString describe(const std::optional<Error>& error)
{
    return error ? error->description : QString();
}

} // namespace

TEST(SoundPlayer, TheBundledChimePlaysToTheEndAndLeavesNothingBehind)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    ASSERT_EQ(ownClients(), 0);
    const int threadsBefore = ownThreads();
    Error error;
    auto player = SoundPlayer::create(QStringLiteral(":/ber.mov"), &error);
    ASSERT_TRUE(player) << error.description.toStdString();
    auto* pulsePlayer = dynamic_cast<PulseSoundPlayer*>(player.get());
    ASSERT_TRUE(pulsePlayer);
    QFile chime(QStringLiteral(":/ber.mov"));
    ASSERT_TRUE(chime.open(QIODevice::ReadOnly));
    const DecodedAudio audio = AudioDecoder::decodeAll(chime.readAll(), &error);
    const qint64 chimeMs = 1000 * audio.frameCount() / audio.format.sampleRateHz;
    ASSERT_GT(chimeMs, 0);

    player->setVolume(0.5f);
    player->prepareToPlay();
    QElapsedTimer playing;
    playing.start();
    player->play();
    ASSERT_TRUE(pulsePlayer->isPlaying()) << describe(pulsePlayer->lastError()).toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !pulsePlayer->isPlaying(); }));
    EXPECT_GE(playing.elapsed(), chimeMs) << "ended before the chime could have played";
    EXPECT_EQ(pulsePlayer->lastError(), std::nullopt) << describe(pulsePlayer->lastError()).toStdString();
    // Nothing of it is left while the player is still held: no stream, no client, no thread.
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return ownClients() == 0; }));
    EXPECT_TRUE(ownPlaybackStreams().isEmpty());
    EXPECT_EQ(ownThreads(), threadsBefore);
}

// The tone lasts longer than any wait here: only a stopped sound lets its client go in time.
TEST(SoundPlayer, TheServerPlaysAtTheGivenGainUntilThePlayerGoes)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    const struct {
        float volume;
        const char* gainDb;
    } cases[] = {{1.0f, "0.00 dB"}, {0.5f, "-6.02 dB"}, {0.0f, "-inf dB"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.volume);
        {
            PulseSoundPlayer player(toneOf(2 * TestEnvironment::Patience));
            player.setVolume(test.volume);
            player.play();
            QList<SoundServerListing::PlaybackStream> streams;
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !(streams = ownPlaybackStreams()).isEmpty(); }));
            ASSERT_EQ(streams.size(), 1);
            EXPECT_EQ(streams[0].gainDb, QString::fromLatin1(test.gainDb));
            EXPECT_TRUE(player.isPlaying());
        }
        EXPECT_TRUE(TestEnvironment::waitUntil([] { return ownClients() == 0; }));
        EXPECT_TRUE(ownPlaybackStreams().isEmpty());
    }
}

// A play while the sound plays starts it over: replayed at each moment of its first 200 ms, in
// steps of 10 ms, every replay lasts as long as the sound and ends without an error.
TEST(SoundPlayer, EachReplayPlaysToItsEnd)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    constexpr auto soundLength = 70ms;
    PulseSoundPlayer player(toneOf(soundLength, 48000));
    player.prepareToPlay();

    for (int replayAfterMs = 0; replayAfterMs <= 200; replayAfterMs += 10) {
        SCOPED_TRACE(replayAfterMs);
        player.play();
        TestEnvironment::spin(std::chrono::milliseconds(replayAfterMs));
        QElapsedTimer replaying;
        replaying.start();
        player.play();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !player.isPlaying(); }));
        EXPECT_GE(replaying.elapsed(), soundLength.count()) << "ended before the replay could have played";
        EXPECT_EQ(player.lastError(), std::nullopt) << describe(player.lastError()).toStdString();
    }
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return ownClients() == 0; }));
}

TEST(SoundPlayer, NoSoundServerIsAnErrorAndNothingPlays)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/vorlin/pulse/native");
    PulseSoundPlayer player(toneOf(100ms));
    player.play();
    qputenv("PULSE_SERVER", saved);
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(player.lastError());
    EXPECT_EQ(player.lastError()->domain, QString::fromLatin1(PulseSoundPlayer::ErrorDomain));
    EXPECT_FALSE(player.lastError()->description.isEmpty());
}

TEST(SoundPlayer, AFileThatIsNoSoundIsAnError)
{
    const QString path = TestEnvironment::home() + QStringLiteral("/not-a-sound.mov");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();
    Error error;
    EXPECT_FALSE(SoundPlayer::create(path, &error));
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_FALSE(SoundPlayer::create(path + QStringLiteral(".missing"), &error));
    EXPECT_FALSE(error.description.isEmpty());
}

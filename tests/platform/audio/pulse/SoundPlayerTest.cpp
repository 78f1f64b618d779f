// Sounds through the test environment's PulseAudio null sink, which plays in real time.
#include "platform/audio/PulseSoundPlayer.h"
#include "support/AudioFixtures.h"
#include "support/SoundServerListing.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

using namespace std::chrono_literals;
using SoundServerListing::ownClients;
using SoundServerListing::ownPlaybackStreams;

namespace {

constexpr float ToneAmplitude = 0.2f;

// A quiet tone; a long one at a low rate keeps its frames small.
DecodedAudio toneOf(std::chrono::milliseconds length, int sampleRateHz = 8000)
{
    DecodedAudio tone;
    tone.format = {.sampleRateHz = sampleRateHz, .channelCount = 1, .sampleFormat = SampleFormat::Float32};
    tone.samples = AudioFixtures::tone(sampleRateHz, 1, sampleRateHz * length.count() / 1000, 440, ToneAmplitude);
    return tone;
}

// The loudest sample of a second of what the server plays of one playback stream, as recorded
// from that stream alone; none when the recording failed.
std::optional<float> peakHeardOf(int streamIndex)
{
    constexpr int rateHz = 8000;
    QProcess recorder;
    recorder.start(QStringLiteral("parec"), {QStringLiteral("--monitor-stream=%1").arg(streamIndex),
                                            QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                                            QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(rateHz)});
    QByteArray heard;
    // The first quarter second may hold the stream's start.
    constexpr qsizetype skipBytes = rateHz / 4 * sizeof(float);
    constexpr qsizetype wantedBytes = skipBytes + rateHz * sizeof(float);
    const bool recorded = TestEnvironment::waitUntil([&] {
        heard += recorder.readAllStandardOutput();
        return heard.size() >= wantedBytes;
    });
    recorder.kill();
    recorder.waitForFinished(TestEnvironment::PatienceMs);
    if (!recorded)
        return std::nullopt;
    float peak = 0;
    const auto* samples = reinterpret_cast<const float*>(heard.constData());
    for (qsizetype i = skipBytes / qsizetype(sizeof(float)); i < wantedBytes / qsizetype(sizeof(float)); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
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
// The volume is heard, and the stream's volume on the server stays what the server gave it (the
// user's, were one kept for our sounds).
TEST(SoundPlayer, TheSoundIsHeardAtTheGivenVolumeUntilThePlayerGoes)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    for (const float volume : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(volume);
        {
            PulseSoundPlayer player(toneOf(2 * TestEnvironment::Patience));
            player.setVolume(volume);
            player.play();
            QList<SoundServerListing::PlaybackStream> streams;
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !(streams = ownPlaybackStreams()).isEmpty(); }));
            ASSERT_EQ(streams.size(), 1);
            EXPECT_EQ(streams[0].gainDb.toStdString(), "0.00 dB");
            const std::optional<float> peak = peakHeardOf(streams[0].index);
            ASSERT_TRUE(peak);
            EXPECT_NEAR(*peak, ToneAmplitude * volume, 0.15 * ToneAmplitude);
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

// The bundled chime through Qt Multimedia into the test environment's PulseAudio null sink.
#include "platform/audio/QtSoundPlayer.h"
#include "support/TestEnvironment.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

// The sound server's playback streams of this process.
int ownStreams()
{
    QString listing;
    if (TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")}, &listing) != 0)
        return -1;
    return int(listing.count(QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid())));
}

} // namespace

TEST(SoundPlayer, TheBundledChimePlaysToTheEndAndThenLetsItsStreamGo)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    Error error;
    auto player = SoundPlayer::create(QStringLiteral(":/ber.mov"), &error);
    ASSERT_TRUE(player) << error.description.toStdString();
    auto* qtPlayer = dynamic_cast<QtSoundPlayer*>(player.get());
    ASSERT_TRUE(qtPlayer);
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
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return qtPlayer->sink()->processedUSecs() > 0; }));
    EXPECT_EQ(qtPlayer->sink()->error(), QAudio::NoError);
    EXPECT_EQ(ownStreams(), 1);
    // Once the whole chime has played the sink stops and its stream goes.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return qtPlayer->sink()->state() == QAudio::StoppedState; }));
    EXPECT_GE(playing.elapsed(), chimeMs) << "stopped before the chime could have played";
    EXPECT_EQ(qtPlayer->sink()->error(), QAudio::NoError);
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return ownStreams() == 0; }));
}

// A tone that fits the stream's buffer is handed over at once, so a replay is idle (handed over,
// still playing) while the stop the play before it left may still be due. Replayed at each moment
// of that wait, in steps of 10 ms, every replay lasts as long as the sound, and one player replayed
// that often keeps playing.
TEST(SoundPlayer, EachReplayPlaysToItsEnd)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    constexpr int soundMs = 70;
    DecodedAudio tone;
    tone.format = {.sampleRateHz = 48000, .channelCount = 1};
    tone.samples.resize(size_t(tone.format.sampleRateHz / 1000 * soundMs));
    for (size_t i = 0; i < tone.samples.size(); ++i)
        tone.samples[i] = 0.2f * std::sin(0.06f * float(i));
    QtSoundPlayer player(std::move(tone));
    player.prepareToPlay();

    for (int replayAfterMs = 0; replayAfterMs <= 200; replayAfterMs += 10) {
        SCOPED_TRACE(replayAfterMs);
        player.play();
        // Idle, or already stopped when a loaded machine looked late: either way the replay follows.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return player.sink()->state() != QAudio::ActiveState; }));
        TestEnvironment::spin(std::chrono::milliseconds(replayAfterMs));
        QElapsedTimer replaying;
        replaying.start();
        player.play();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return player.sink()->state() == QAudio::StoppedState; }));
        EXPECT_GE(replaying.elapsed(), soundMs) << "stopped before the replay could have played";
        EXPECT_EQ(player.sink()->error(), QAudio::NoError);
    }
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

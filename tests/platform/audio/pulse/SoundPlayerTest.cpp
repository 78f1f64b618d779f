// The bundled chime through Qt Multimedia into the test environment's PulseAudio null sink.
#include "platform/audio/QtSoundPlayer.h"
#include "support/TestEnvironment.h"

#include <QAudioSink>
#include <QFile>

#include <gtest/gtest.h>

TEST(SoundPlayer, TheBundledChimeDecodesAndPlaysToTheEnd)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    Error error;
    auto player = SoundPlayer::create(QStringLiteral(":/ber.mov"), &error);
    ASSERT_TRUE(player) << error.description.toStdString();
    auto* qtPlayer = dynamic_cast<QtSoundPlayer*>(player.get());
    ASSERT_TRUE(qtPlayer);
    player->setVolume(0.5f);
    player->prepareToPlay();
    player->play();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return qtPlayer->sink()->processedUSecs() > 0; }));
    EXPECT_EQ(qtPlayer->sink()->error(), QAudio::NoError);
    // Idle once the whole chime has been handed to the server (the null sink's latency makes that
    // about two seconds).
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return qtPlayer->sink()->state() == QAudio::IdleState; }));
    EXPECT_EQ(qtPlayer->sink()->error(), QAudio::NoError);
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

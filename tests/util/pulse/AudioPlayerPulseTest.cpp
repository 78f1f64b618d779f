// The sound effects through the test environment's PulseAudio null sink.
#include "util/AudioPlayer.h"
#include "support/AudioFixtures.h"
#include "support/SoundServerListing.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using SoundServerListing::ownClients;
using SoundServerListing::ownPlaybackStreams;

namespace {

// A quiet 8 kHz tone that outlasts every wait of the test; its path.
QString longTone(const QString& name)
{
    constexpr int rateHz = 8000;
    std::vector<qint16> samples(size_t(2 * TestEnvironment::Patience.count() * rateHz));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(3000 * std::sin(0.3 * double(i)));
    const QString path = TestEnvironment::home() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(AudioFixtures::wav(samples, rateHz, 1)) < 0)
        return {};
    return path;
}

} // namespace

// The shared player keeps the last sound's player for the life of the program: once the sound
// has played, that player holds no connection to the server.
TEST(AudioPlayerOnTheSoundServer, NothingStaysConnectedOnceTheSoundHasPlayed)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    AudioPlayer player;
    player.playSound(QStringLiteral("ber"), QStringLiteral("mov"), 1.0f);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return ownClients() == 1; })) << "the chime never reached the server";
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return ownClients() == 0; }));
}

TEST(AudioPlayerOnTheSoundServer, ASecondSoundStopsTheFirst)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER")) << "run inside scripts/test-env --with pulse";
    const QString first = longTone(QStringLiteral("first.wav"));
    const QString second = longTone(QStringLiteral("second.wav"));
    ASSERT_FALSE(first.isEmpty() || second.isEmpty());
    {
        AudioPlayer player;
        player.playFromURL(first, 1.0f);
        QList<SoundServerListing::PlaybackStream> streams;
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !(streams = ownPlaybackStreams()).isEmpty(); }));
        const int firstStream = streams[0].index;

        player.playFromURL(second, 1.0f);
        // Both would be listed for as long as the waits last if the first went on.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            streams = ownPlaybackStreams();
            return streams.size() == 1 && streams[0].index != firstStream;
        }));
        EXPECT_EQ(ownClients(), 1);
    }
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return ownClients() == 0; }));
}

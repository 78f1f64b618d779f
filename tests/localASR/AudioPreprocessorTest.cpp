// Recordings to 16 kHz mono PCM, and PCM to floats.
#include "localASR/AudioPreprocessor.h"
#include "platform/AudioDecoder.h"
#include "support/AudioFixtures.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<qint16> samplesOf(const QByteArray& pcm)
{
    std::vector<qint16> samples(size_t(pcm.size() / 2));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

} // namespace

TEST(AudioPreprocessor, ConvertsToTheCappedLengthAt16kMono)
{
    struct Case { int rate; int channels; qint64 frames; };
    for (const Case c : {Case{44100, 2, 44100}, Case{48000, 1, 30000}, Case{16000, 1, 16000}}) {
        const QByteArray file = AudioFixtures::m4a(TestEnvironment::home() + QStringLiteral("/in.m4a"),
                                                   AudioFixtures::tone(c.rate, c.channels, c.frames, 440), c.rate,
                                                   c.channels);
        const auto pcm = AudioPreprocessor::convertToPCM(file, 16000.0);
        ASSERT_TRUE(pcm.ok()) << pcm.error().description.toStdString();
        EXPECT_EQ(pcm.value().size(), 2 * qint64(double(c.frames) * 16000 / c.rate)) << c.rate;
    }
}

TEST(AudioPreprocessor, SixteenKilohertzPcmComesBackUnchanged)
{
    std::vector<qint16> input(24000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = qint16((i * 7919) % 65536 - 32768);
    const LogCapture log;
    const auto pcm = AudioPreprocessor::convertToPCM(AudioFixtures::wav(input, 16000, 1), 16000.0);
    ASSERT_TRUE(pcm.ok());
    EXPECT_EQ(samplesOf(pcm.value()), input);
    EXPECT_TRUE(log.text().contains(QStringLiteral("[AudioPreprocessor] 源音频格式 - 采样率: 16000.0Hz, 通道数: 1")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("输出大小: 48000 bytes, 时长: 1.50s")));
}

TEST(AudioPreprocessor, BadAudioIsTheDecodersError)
{
    const auto pcm = AudioPreprocessor::convertToPCM(QByteArray("no audio in here"), 16000.0);
    ASSERT_FALSE(pcm.ok());
    EXPECT_EQ(pcm.error().domain, AudioDecoder::ErrorDomain);
    EXPECT_FALSE(AudioPreprocessor::convertToPCM(AudioFixtures::wav({1, 2}, 16000, 1), 0.0).ok());
}

TEST(AudioPreprocessor, PcmToFloats)
{
    EXPECT_EQ(AudioPreprocessor::pcmDataToFloatArray(QByteArray("\x01", 1)).size(), 0u);
    EXPECT_EQ(AudioPreprocessor::pcmDataToFloatArray(QByteArray(5, '\0')).size(), 2u);
    const std::vector<float> values =
        AudioPreprocessor::pcmDataToFloatArray(QByteArray("\xff\x7f\x00\x80\x00\x00\x01\x00", 8));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[1], -1.0000305f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 1.0f / 32767.0f);
}

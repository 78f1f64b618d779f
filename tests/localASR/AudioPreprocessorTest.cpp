// Recordings to 16 kHz mono PCM, and PCM to floats.
#include "localASR/AudioPreprocessor.h"
#include "localASR/AudioPreprocessorError.h"
#include "platform/audio/AudioDecoder.h"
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
    // Not audio; a 1 Hz source (once upsampled 16,000-fold in memory); a GHz source (once a
    // converter set-up of seconds and gigabytes).
    const std::vector<qint16> samples(141, 1000);
    for (const QByteArray& file : {QByteArray("no audio in here"), AudioFixtures::wav(samples, 1, 1),
                                   AudioFixtures::wav(samples, 1'500'000'000, 1)}) {
        const auto pcm = AudioPreprocessor::convertToPCM(file, 16000.0);
        ASSERT_FALSE(pcm.ok());
        EXPECT_EQ(pcm.error().domain, AudioDecoder::ErrorDomain);
    }
    EXPECT_FALSE(AudioPreprocessor::convertToPCM(AudioFixtures::wav({1, 2}, 16000, 1), 0.0).ok());
}

// The output's cap comes from the header; a claim beyond one buffer (2^32 − 1 frames) is an
// error, never an overflowed cap that empties the result.
TEST(AudioPreprocessor, DeclaredLengthsBeyondOneBufferAreErrors)
{
    const auto honest =
        AudioPreprocessor::convertToPCM(TestEnvironment::fixture(QStringLiteral("audio/rf64-honest.wav")), 16000.0);
    ASSERT_TRUE(honest.ok()) << honest.error().description.toStdString();
    EXPECT_EQ(honest.value().size(), 2 * 2020); // 1010 frames at 8 kHz

    const auto claim = AudioPreprocessor::convertToPCM(
        TestEnvironment::fixture(QStringLiteral("audio/rf64-claims-6.9e18-frames.wav")), 16000.0);
    ASSERT_FALSE(claim.ok());
    EXPECT_EQ(claim.error().domain, AudioPreprocessorError::Domain);
    EXPECT_EQ(claim.error().description, QStringLiteral("创建音频缓冲区失败"));

    // Under the limit the claim only caps: the 16 frames held come back, mixed to one channel.
    const auto held = AudioPreprocessor::convertToPCM(
        TestEnvironment::fixture(QStringLiteral("audio/aiff-claims-2g-frames.aiff")), 16000.0);
    ASSERT_TRUE(held.ok()) << held.error().description.toStdString();
    EXPECT_EQ(held.value().size(), 2 * 16);
}

// The samples handed on a part at a time are those of the whole PCM; the length hint comes first,
// and a header's claim is no allocation size.
TEST(AudioPreprocessor, ThePcmComesInPartsAsItIsMade)
{
    struct Parts : AudioPreprocessor::PcmSink {
        std::vector<qint64> hints;
        QByteArray pcm;
        int parts = 0;
        void expect(qint64 frames) override
        {
            EXPECT_EQ(parts, 0);
            hints.push_back(frames);
        }
        void write(const qint16* samples, qint64 count) override
        {
            ++parts;
            pcm.append(reinterpret_cast<const char*>(samples), qsizetype(count * 2));
        }
    };
    const QByteArray m4a = AudioFixtures::m4a(TestEnvironment::home() + QStringLiteral("/parts.m4a"),
                                              AudioFixtures::tone(48000, 1, 3 * 48000, 440), 48000, 1);
    const QByteArray wav = AudioFixtures::wav(std::vector<qint16>(3 * 16000, 1234), 16000, 1);
    const QByteArray lying = TestEnvironment::fixture(QStringLiteral("audio/aiff-claims-2g-frames.aiff"));
    // A .wav written as a stream, its sizes left at 0xFFFFFFFF: no declared length, so frames are
    // held back until the source frames read so far allow them.
    std::vector<qint16> ramp(3 * 11025);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = qint16(int(i * 37 % 20000) - 10000);
    QByteArray unsized = AudioFixtures::wav(ramp, 11025, 1);
    for (const int at : {4, 40})
        unsized.replace(at, 4, QByteArray(4, '\xff'));
    for (const QByteArray& file : {m4a, wav, lying, unsized}) {
        Parts parts;
        const auto frames = AudioPreprocessor::convertToPCM(file, 16000.0, parts);
        ASSERT_TRUE(frames.ok()) << frames.error().description.toStdString();
        EXPECT_EQ(parts.pcm, AudioPreprocessor::convertToPCM(file, 16000.0).value());
        EXPECT_EQ(frames.value() * 2, parts.pcm.size());
        ASSERT_EQ(parts.hints.size(), 1u);
        EXPECT_LE(parts.hints[0], 16 * file.size());
    }
    Parts parts;
    ASSERT_TRUE(AudioPreprocessor::convertToPCM(wav, 16000.0, parts).ok());
    EXPECT_GT(parts.parts, 1);
    EXPECT_EQ(parts.hints[0], 3 * 16000);
    Parts streamed;
    ASSERT_TRUE(AudioPreprocessor::convertToPCM(unsized, 16000.0, streamed).ok());
    EXPECT_EQ(streamed.hints[0], -1);
    EXPECT_GT(streamed.parts, 1);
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

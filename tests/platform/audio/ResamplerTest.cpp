// Rate, channel and sample-format conversion with a flushed tail.
#include "platform/audio/Resampler.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Checks conversion by the length, loudness and exact values of what comes out for tones and
// hand-picked samples. Whole inputs go through convertAll(). The streaming path creates a
// resampler, appends each converted chunk to one byte array and calls flush() after the last,
// which brings out what the filter still holds. This helper copies such bytes into 16-bit samples
// for comparison.
std::vector<qint16> asInt16(const QByteArray& bytes)
{
    std::vector<qint16> samples(size_t(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

} // namespace

TEST(Resampler, ConvertsRateAndChannelsAndKeepsTheTail)
{
    struct Case { int rate; int channels; qint64 frames; };
    // 12345 frames at 48000 Hz should give 12345 × 16000 / 48000 = 4115 samples, and one sample of
    // rounding is allowed.
    for (const Case c : {Case{44100, 2, 44100}, Case{48000, 1, 12345}, Case{8000, 1, 8000}, Case{16000, 2, 1600}}) {
        const std::vector<float> input = AudioFixtures::tone(c.rate, c.channels, c.frames, 440, 0.25f);
        QByteArray out;
        Error error;
        ASSERT_TRUE(Resampler::convertAll({c.rate, c.channels, SampleFormat::Float32},
                                          {16000, 1, SampleFormat::Int16}, input.data(), c.frames, out, &error))
            << error.description.toStdString();
        const std::vector<qint16> pcm = asInt16(out);
        // The whole duration comes back, filter tail included.
        EXPECT_NEAR(double(pcm.size()), double(c.frames) * 16000 / c.rate, 1.0) << c.rate;
        double energy = 0;
        // Only the middle half is measured, since the filter distorts the level at both ends. Of
        // 16000 samples these are 4000 to 11999, hence the division by half the size below.
        for (size_t i = pcm.size() / 4; i < pcm.size() * 3 / 4; ++i)
            energy += double(pcm[i]) * pcm[i];
        const double rms = std::sqrt(energy / double(pcm.size() / 2)) / 32768;
        // Stereo input is held to the same level as mono, so mixing down must not make the tone
        // louder or quieter.
        EXPECT_NEAR(rms, 0.25 / std::sqrt(2.0), 0.01) << c.rate << "/" << c.channels;
    }
}

TEST(Resampler, ChunkedFeedGivesTheSameOutputAsOneCall)
{
    const std::vector<float> input = AudioFixtures::tone(44100, 1, 20000, 1000);
    const AudioFormat from{44100, 1, SampleFormat::Float32};
    const AudioFormat to{16000, 1, SampleFormat::Float32};
    QByteArray whole;
    Error error;
    ASSERT_TRUE(Resampler::convertAll(from, to, input.data(), 20000, whole, &error));

    auto resampler = Resampler::create(from, to, &error);
    ASSERT_TRUE(resampler);
    QByteArray chunked;
    // 1234 does not divide 20000: sixteen full chunks take 19744 frames and the last brings 256,
    // so the chunk borders fall at uneven points of the filter.
    for (qint64 start = 0; start < 20000; start += 1234)
        ASSERT_TRUE(resampler->convert(input.data() + start, std::min<qint64>(1234, 20000 - start), chunked, &error));
    ASSERT_TRUE(resampler->flush(chunked, &error));
    EXPECT_EQ(chunked, whole);
}

TEST(Resampler, FloatToInt16ScalesBy32768AndClips)
{
    // Full scale is lopsided: 1.0 would be 32768 and is clipped to 32767, while -1.0 reaches
    // -32768 exactly. The last value is one 16-bit step.
    const std::vector<float> input = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f, 1.0f / 32768};
    QByteArray out;
    Error error;
    // Rate and channels are equal on both sides, so only the sample format changes and exact
    // values can be expected.
    ASSERT_TRUE(Resampler::convertAll({16000, 1, SampleFormat::Float32}, {16000, 1, SampleFormat::Int16},
                                      input.data(), qint64(input.size()), out, &error));
    EXPECT_EQ(asInt16(out), (std::vector<qint16>{0, 16384, -16384, 32767, -32768, 32767, -32768, 1}));
}

TEST(Resampler, InvalidFormatsAreRefused)
{
    // Rates no audio uses: a GHz rate alone made the set-up take seconds and gigabytes.
    for (const AudioFormat bad : {AudioFormat{0, 1, SampleFormat::Float32}, AudioFormat{16000, 0, SampleFormat::Int16},
                                  AudioFormat{16000, 1, SampleFormat::Invalid}, AudioFormat{999, 1, SampleFormat::Int16},
                                  AudioFormat{1'500'000'000, 1, SampleFormat::Float32}}) {
        Error error;
        EXPECT_FALSE(Resampler::create(bad, {16000, 1, SampleFormat::Int16}, &error));
        EXPECT_EQ(error.code, int(Resampler::ErrorCode::InvalidFormat));
        // The same formats are refused as the target too, not only as the source.
        EXPECT_FALSE(Resampler::create({16000, 1, SampleFormat::Int16}, bad, &error));
    }
}

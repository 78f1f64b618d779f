/*
 * Checks the waveform levels and the peak that RecordingTap computes from a float buffer, using
 * hand-made samples and no audio device.
 */
#include "audio/RecordingTap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The buffer points into the vector, which must outlive every use of it. Two channels and 2048
// samples make 1024 frames.
AudioBuffer bufferOf(const std::vector<float>& samples, int channels)
{
    return {.samples = samples.data(),
            .frameCount = int(samples.size()) / channels,
            .format = {.sampleRateHz = 16000, .channelCount = channels, .sampleFormat = SampleFormat::Float32}};
}

TEST(RecordingTap, LevelCurve)
{
    struct Case {
        float sample;
        double level;
    };
    // The curve jumps from 0 to about 0.61 at amplitude 0.015, ignores the sign and is capped at
    // 1.
    const Case cases[] = {
        {0.0f, 0.0},     {0.0149f, 0.0},   {0.015f, 0.6106}, {-0.015f, 0.6106}, {0.02f, 0.6657},
        {0.05f, 0.8763}, {-0.07f, 0.9694}, {0.0777f, 1.0},   {0.3f, 1.0},       {0.9f, 1.0},
    };
    for (const Case& c : cases) {
        // Parentheses matter: braces would make a vector of two samples, 1 and c.sample.
        const std::vector<float> samples(1, c.sample);
        const QVector<double> levels = RecordingTap::getWaveformLevels(bufferOf(samples, 1));
        ASSERT_EQ(levels.size(), 1);
        EXPECT_NEAR(levels[0], c.level, 5e-4) << "sample " << c.sample;
    }
}

TEST(RecordingTap, LevelsSampleChannelZeroAtAStride)
{
    // 1024 stereo frames: channel 0 is loud only at frames 0, 10, …, 990; channel 1 is loud everywhere.
    std::vector<float> samples(1024 * 2, 0.0f);
    for (int frame = 0; frame < 1024; ++frame) {
        samples[size_t(frame * 2)] = frame % 10 == 0 && frame <= 990 ? 0.5f : 0.0f;
        samples[size_t(frame * 2 + 1)] = -0.8f;
    }
    const AudioBuffer buffer = bufferOf(samples, 2);
    const QVector<double> levels = RecordingTap::getWaveformLevels(buffer);
    // The stride is 1024 / 100 = 10, so the last level comes from frame 990; reading the silent
    // frame 1000 would give a 0.
    ASSERT_EQ(levels.size(), 100);
    for (double level : levels)
        EXPECT_EQ(level, 1.0);
    EXPECT_FLOAT_EQ(RecordingTap::getPeakLevel(buffer), 0.8f); // the peak sees every channel

    // Below a hundred frames, each frame gives one level.
    const std::vector<float> short50(50, 0.02f);
    EXPECT_EQ(RecordingTap::getWaveformLevels(bufferOf(short50, 1)).size(), 50);
    EXPECT_TRUE(RecordingTap::getWaveformLevels(bufferOf({}, 1)).isEmpty());
}

TEST(RecordingTap, PeakIgnoresNaN)
{
    // The NaN stands before the largest magnitude, so it must neither stick as the peak nor hide
    // -0.4.
    const std::vector<float> samples = {0.1f, std::numeric_limits<float>::quiet_NaN(), -0.4f, 0.2f};
    EXPECT_FLOAT_EQ(RecordingTap::getPeakLevel(bufferOf(samples, 1)), 0.4f);
    EXPECT_EQ(RecordingTap::getPeakLevel(bufferOf({}, 1)), 0.0f);
}

} // namespace

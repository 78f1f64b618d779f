/*
 * Runs the default AudioCapture against a PipeSource, a FIFO-fed source in the test's sound
 * server. A capture is opened by source name, which yields the format, then started with a handler
 * and stopped. The handler runs on the capture's thread and gathers what it gets in a Collected,
 * which the test polls while waiting and examines after stop().
 */
#include "audio/pulse/PipeSource.h"
#include "platform/audio/AudioCapture.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Sample i is 37 * i mod 65536 - 32768: -32768, -32731 and so on. As 37 is odd, no value repeats
// within 65536 samples, so among the 32200 used here a lost, doubled or swapped sample shows.
QByteArray ramp(int frames, int channels)
{
    QByteArray pcm(frames * channels * 2, Qt::Uninitialized);
    for (int i = 0; i < frames * channels; ++i)
        qToLittleEndian<qint16>(qint16((i * 37) % 65536 - 32768), pcm.data() + 2 * i);
    return pcm;
}

// Written on the capture thread while the test thread polls size(), hence the mutex. The other
// fields are read without it, and only after stop().
struct Collected {
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<int> frameCounts;
    std::vector<std::thread::id> threads;
    AudioFormat format;

    size_t size()
    {
        std::lock_guard lock(mutex);
        return samples.size();
    }
};

// The handler keeps a reference, so collected must live until the capture has stopped.
AudioCapture::BufferHandler collectInto(Collected& collected)
{
    return [&collected](const AudioBuffer& buffer) {
        std::lock_guard lock(collected.mutex);
        collected.samples.insert(collected.samples.end(), buffer.samples,
                                 buffer.samples + buffer.frameCount * buffer.format.channelCount);
        collected.frameCounts.push_back(buffer.frameCount);
        collected.threads.push_back(std::this_thread::get_id());
        collected.format = buffer.format;
    };
}

TEST(AudioCapturePulse, DeliversEverySampleInFixedBuffersOnTheCaptureThread)
{
    PipeSource source(16000, 2);
    auto capture = AudioCapture::createDefault();
    Error error;
    const std::optional<AudioFormat> format = capture->open(source.name(), &error);
    ASSERT_TRUE(format) << error.description.toStdString();
    EXPECT_EQ(*format, (AudioFormat{.sampleRateHz = 16000, .channelCount = 2, .sampleFormat = SampleFormat::Float32}));

    for (int round = 0; round < 2; ++round) { // a capture starts again after a stop
        Collected collected;
        // start() returns an error if it fails, so an empty result means success.
        ASSERT_FALSE(capture->start(collectInto(collected)));
        EXPECT_TRUE(capture->isRunning());
        const int frames = 16000 + 100; // not a whole number of buffers
        const QByteArray pcm = ramp(frames, 2);
        source.write(pcm);
        // 16100 frames hold 15 whole buffers, that is 15360 frames or 30720 samples. The other 740
        // frames form a short last buffer, so waiting here for all samples could time out.
        const size_t wholeBuffers = size_t(frames / 1024 * 1024 * 2);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return collected.size() >= wholeBuffers; }));
        ASSERT_TRUE(source.waitUntilRead()); // stop() then takes in what the server still sends
        capture->stop();
        EXPECT_FALSE(capture->isRunning());

        ASSERT_EQ(collected.samples.size(), size_t(frames * 2));
        for (int i = 0; i < frames * 2; ++i) {
            const float expected = float(qFromLittleEndian<qint16>(pcm.constData() + 2 * i)) / 32768.0f;
            ASSERT_FLOAT_EQ(collected.samples[size_t(i)], expected) << "sample " << i;
        }
        // Written as i + 1 < size() because size() - 1 would wrap around on an empty vector.
        for (size_t i = 0; i + 1 < collected.frameCounts.size(); ++i)
            EXPECT_EQ(collected.frameCounts[i], 1024);
        EXPECT_EQ(collected.frameCounts.back(), frames % 1024);
        for (const std::thread::id& thread : collected.threads) {
            EXPECT_NE(thread, std::this_thread::get_id());
            EXPECT_EQ(thread, collected.threads.front());
        }
        EXPECT_EQ(collected.format, *format);
    }
}

TEST(AudioCapturePulse, AMissingSourceFailsCleanly)
{
    auto capture = AudioCapture::createDefault();
    Error error;
    EXPECT_FALSE(capture->open(QStringLiteral("no_such_source"), &error));
    EXPECT_EQ(error.domain, QString::fromLatin1(AudioCapture::ErrorDomain));
    EXPECT_EQ(error.code, int(AudioCaptureError::SourceNotFound));
    const std::optional<Error> notOpened = capture->start([](const AudioBuffer&) {});
    ASSERT_TRUE(notOpened);
    EXPECT_EQ(notOpened->code, int(AudioCaptureError::NotOpened));
    EXPECT_FALSE(capture->isRunning());
    capture->stop(); // harmless
}

TEST(AudioCapturePulse, ASourceThatGoesAwayEndsTheCapture)
{
    // Held by pointer so that it can be destroyed in mid-capture; its destructor unloads the
    // source from the server.
    auto source = std::make_unique<PipeSource>();
    auto capture = AudioCapture::createDefault();
    Error error;
    ASSERT_TRUE(capture->open(source->name(), &error)) << error.description.toStdString();
    ASSERT_FALSE(capture->start([](const AudioBuffer&) {}));
    source.reset();
    // The capture has to notice the loss by itself, as stop() has not been called yet.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !capture->isRunning(); }));
    capture->stop();
}

} // namespace

#include "asr/MicrophoneLiveAudioSource.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"
#include "platform/audio/AudioCapture.h"
#include "services/AudioInputManager.h"

#include "audio/pulse/PipeSource.h"
#include "support/TestEnvironment.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

using namespace std::chrono_literals;

namespace {

struct Received {
    std::mutex mutex;
    QByteArray pcm;
    QList<Error> errors;

    qsizetype size()
    {
        std::lock_guard lock(mutex);
        return pcm.size();
    }
};

// A 440 Hz tone at half scale, the same on both channels of 48 kHz stereo.
QByteArray stereoTone(int frames)
{
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const auto value = qint16(std::lround(16384 * std::sin(2 * M_PI * 440 * i / 48000.0)));
        qToLittleEndian<qint16>(value, bytes.data() + 4 * i);
        qToLittleEndian<qint16>(value, bytes.data() + 4 * i + 2);
    }
    return bytes;
}

// How long a step may take on a loaded machine before the test gives up on it. A start waits on
// one thread behind the stop of the source before it, and each talks to a busy sound server
// with its own time-outs of several seconds.
constexpr auto Patience = 60s;

// Starts the source and waits for its answer.
std::optional<Error> startAndWait(LiveAudioSource& live, LiveAudioSource::Handlers handlers)
{
    std::optional<std::optional<Error>> started;
    live.start(std::move(handlers), [&](const std::optional<Error>& error) { started = error; });
    if (!TestEnvironment::waitUntil([&] { return started.has_value(); }, Patience))
        return Error{.description = QStringLiteral("the start never answered")};
    return *started;
}

} // namespace

TEST(MicrophoneLiveAudioSourcePulse, ConvertsTheChosenSourceTo16kMono16Bit)
{
    PipeSource source(48000, 2);
    MicrophoneLiveAudioSource live(source.name(), AudioCapture::createDefault());
    // The capture may deliver a moment after the stop: the handlers own what they write to.
    auto received = std::make_shared<Received>();
    const auto error = startAndWait(live, {
        .onPcm = [received](const QByteArray& pcm) {
            std::lock_guard lock(received->mutex);
            received->pcm += pcm;
        },
        .onError = [received](const Error& error) {
            std::lock_guard lock(received->mutex);
            received->errors.append(error);
        },
    });
    ASSERT_FALSE(error) << error->description.toStdString();
    source.write(stereoTone(48000)); // one second
    const bool arrived = TestEnvironment::waitUntil([&] { return received->size() >= 30000; }, Patience);
    live.stop();
    ASSERT_TRUE(arrived);

    std::lock_guard lock(received->mutex);
    EXPECT_TRUE(received->errors.isEmpty());
    EXPECT_EQ(received->pcm.size() % 2, 0);
    EXPECT_LE(received->pcm.size(), 32000 + 64); // 16000 samples of 2 bytes, and no more
    // The tone survives: half-scale peaks, 880 zero crossings a second (skip the filter's start).
    const int samples = int(received->pcm.size() / 2);
    int peak = 0, crossings = 0;
    qint16 previous = 0;
    for (int i = 200; i < samples; ++i) {
        const qint16 value = qFromLittleEndian<qint16>(received->pcm.constData() + 2 * i);
        peak = std::max(peak, std::abs(int(value)));
        if (i > 200 && (previous < 0) != (value < 0))
            ++crossings;
        previous = value;
    }
    EXPECT_NEAR(peak, 16384, 800);
    EXPECT_NEAR(crossings, 880.0 * (samples - 200) / 16000.0, 10);
}

TEST(MicrophoneLiveAudioSourcePulse, MissingSourceFailsTheStartWithTheCaptureError)
{
    MicrophoneLiveAudioSource live(QStringLiteral("vorlin_no_such_source"), AudioCapture::createDefault());
    const auto error = startAndWait(live, {.onPcm = [](const QByteArray&) {}, .onError = [](const Error&) {}});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, AudioCapture::ErrorDomain);
    EXPECT_FALSE(TencentRealtimeV2Error::fromError(*error));
}

TEST(MicrophoneLiveAudioSourcePulse, RecordsTheDeviceTheInputManagerChose)
{
    PipeSource chosen(16000, 1);
    AudioInputManager& manager = AudioInputManager::shared();
    manager.refreshDeviceListAndSyncSelection();
    const QList<AudioInputDevice> devices = manager.availableDevices();
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const AudioInputDevice& d) { return d.id == chosen.name(); });
    ASSERT_NE(device, devices.end());
    manager.selectDevice(*device);

    auto live = MicrophoneLiveAudioSource::forChosenDevice();
    // The capture may deliver a moment after the stop: the handlers own what they write to.
    auto received = std::make_shared<Received>();
    ASSERT_FALSE(startAndWait(*live, {.onPcm = [received](const QByteArray& pcm) {
                                          std::lock_guard lock(received->mutex);
                                          received->pcm += pcm;
                                      },
                                      .onError = [](const Error&) {}}));
    QByteArray ramp(32000, Qt::Uninitialized);
    for (int i = 0; i < 16000; ++i)
        qToLittleEndian<qint16>(qint16((i % 1600) * 20 - 16000), ramp.data() + 2 * i);
    chosen.write(ramp);
    const bool arrived = TestEnvironment::waitUntil([&] { return received->size() >= 3000; }, Patience);
    live.reset();
    ASSERT_TRUE(arrived);
    // 16 kHz mono in, 16 kHz mono out: the samples come through (within rounding).
    std::lock_guard lock(received->mutex);
    for (int i = 0; i < 1400; i += 100)
        EXPECT_NEAR(qFromLittleEndian<qint16>(received->pcm.constData() + 2 * i), i * 20 - 16000, 2) << i;
}

/*
 * Starts the live microphone source while the selected device has vanished and the sound server is
 * slow to say so. A real AudioInputManager runs over a fake device backend, and the source gets a
 * fake capture, so a test decides when the device list arrives and can see which device was opened
 * and on which thread. Both fakes keep their state behind a shared pointer, which the test goes on
 * reading after the fakes have been handed over. A test first holds the listing, then starts the
 * source, and releases the listing once the source is waiting for it.
 */
#include "asr/MicrophoneLiveAudioSource.h"

#include "base/Dispatch.h"
#include "services/AudioInputManager.h"
#include "services/ToastPresenter.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

// Records the toasts instead of showing them, so a test can compare both the text and the
// duration.
class Toasts final : public ToastPresenter {
public:
    void showToast(const QString& message, double durationSeconds) override
    {
        shown.append({message, durationSeconds});
    }
    QList<QPair<QString, double>> shown;
};

class MicrophoneLiveAudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary store goes in before the manager is made, so the device selected below
        // does not touch the user's own settings. The previous store is kept for TearDown.
        m_previousStore = SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(
            SettingsStore::Options{.filePath = m_folder.filePath(QStringLiteral("settings.json"))}));
        m_devices->sources = {FakeAudioDeviceBackend::source("mic", "Mic", AudioTransport::BuiltIn, 16000),
                              FakeAudioDeviceBackend::source("usb", "USB Mic")};
        m_devices->defaultSource = QStringLiteral("mic");
        m_manager = std::make_unique<AudioInputManager>(std::make_unique<FakeAudioDeviceBackend>(m_devices));
        // Index 1 is the USB microphone, while the default is the built-in one. The fallback needs
        // the two to differ.
        m_manager->selectDevice(m_manager->availableDevices()[1]);
        ToastPresenter::setApplication(&m_toasts);
    }
    void TearDown() override
    {
        // The toast presenter is a member of this fixture, so the registered pointer must be
        // cleared before the fixture goes away.
        ToastPresenter::setApplication(nullptr);
        m_manager.reset();
        SettingsManager::replaceDefaultsForTesting(m_previousStore);
    }

    std::unique_ptr<MicrophoneLiveAudioSource> source(std::shared_ptr<FakeAudioCapture::State> capture)
    {
        return std::make_unique<MicrophoneLiveAudioSource>([this]() -> AudioInputManager& { return *m_manager; },
                                                           std::make_unique<FakeAudioCapture>(std::move(capture)));
    }
    // The USB microphone is unplugged, and the server is slow to list what is left.
    void unplugAndHold()
    {
        // The backend may be listing on another thread, hence the lock. The USB microphone was put
        // last in SetUp, so removeLast() takes the selected device.
        std::lock_guard lock(m_devices->mutex);
        m_devices->sources.removeLast();
        m_devices->held = true;
    }

    QTemporaryDir m_folder;
    std::shared_ptr<SettingsStore> m_previousStore;
    std::shared_ptr<FakeAudioDeviceBackend::State> m_devices = std::make_shared<FakeAudioDeviceBackend::State>();
    std::unique_ptr<AudioInputManager> m_manager;
    Toasts m_toasts;
};

} // namespace

TEST_F(MicrophoneLiveAudioSourceTest, StartsOffTheMainThreadAndSaysWhenItFellBack)
{
    unplugAndHold();
    auto capture = std::make_shared<FakeAudioCapture::State>();
    auto live = source(capture);
    LogCapture log;
    // The outer optional is empty until start() answers; the inner one is empty when it answered
    // without an error.
    std::optional<std::optional<Error>> started;
    bool startedOnMain = false;
    QByteArray received;
    live->start({.onPcm = [&](const QByteArray& pcm) { received += pcm; }, .onError = [](const Error&) {}},
                [&](const std::optional<Error>& error) {
                    started = error;
                    startedOnMain = Dispatch::isMainThread();
                });
    // The list is being read elsewhere; the main thread goes on meanwhile.
    ASSERT_TRUE(waitUntil([&] { return m_devices->waiting.load() > 0; }));
    // Gives an answer that came too early time to arrive, so the check after it means something.
    TestEnvironment::spin(50ms);
    EXPECT_FALSE(started);
    m_devices->release();
    ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
    EXPECT_EQ(*started, std::nullopt);
    EXPECT_TRUE(startedOnMain);
    EXPECT_EQ(capture->openedSource, QStringLiteral("mic"));
    // This test body runs on the main thread, so a different thread id shows the device was opened
    // elsewhere.
    EXPECT_NE(capture->openedOn, std::this_thread::get_id());
    EXPECT_EQ(m_manager->selectedDevice()->id, QStringLiteral("mic"));

    // The user learns why another microphone records, as from the recorder.
    ASSERT_TRUE(waitUntil([&] { return !m_toasts.shown.isEmpty(); }));
    EXPECT_EQ(m_toasts.shown, (QList<QPair<QString, double>>{{QStringLiteral("USB Mic不可用，已切换到Mic"), 3.0}}));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[TencentRealtimeV2] 设备已自动切换: USB Mic不可用，已切换到Mic")));

    // 160 float samples become 160 two-byte samples, hence 320 bytes. They are read without a
    // wait, so the push has to deliver them before it returns.
    FakeAudioCapture::push(*capture, std::vector<float>(160, 0.5f));
    EXPECT_EQ(received.size(), 320); // 16 kHz mono 16-bit
    live->stop();
    ASSERT_TRUE(waitUntil([&] { return !capture->running; }));
}

TEST_F(MicrophoneLiveAudioSourceTest, AStopDuringTheStartLeavesNothingRunning)
{
    unplugAndHold();
    auto capture = std::make_shared<FakeAudioCapture::State>();
    bool started = false;
    {
        // The inner scope destroys the source while its start still waits for the list. The flag
        // and the capture state live outside, so a late answer or a late opening would be seen.
        auto live = source(capture);
        live->start({.onPcm = [](const QByteArray&) {}, .onError = [](const Error&) {}},
                    [&](const std::optional<Error>&) { started = true; });
        ASSERT_TRUE(waitUntil([&] { return m_devices->waiting.load() > 0; }));
    } // released while the list is read
    m_devices->release();
    // Time for the released listing to finish and for a mistaken start to follow it.
    TestEnvironment::spin(100ms);
    EXPECT_FALSE(started);
    EXPECT_TRUE(capture->openedSource.isEmpty());
    EXPECT_FALSE(capture->running);
    EXPECT_TRUE(m_toasts.shown.isEmpty());
}

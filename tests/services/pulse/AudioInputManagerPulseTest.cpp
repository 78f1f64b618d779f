/*
 * Checks the audio input manager against a running sound server driven through pactl, not a fake.
 * The first test compares the device list with the sources the environment set up, then loads and
 * unloads a pipe source and waits for the list to follow. The second makes the shared manager on a
 * worker thread and checks which thread it belongs to.
 */
#include "base/NotificationCenter.h"
#include "services/AudioInputManager.h"
#include "services/DeviceIds.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {


TEST(AudioInputManagerPulse, ListsTheFifoSourceButNoMonitorAndFollowsNewSources)
{
    // Without this name there is nothing to compare with, so the test stops before a manager is
    // made.
    const QString fifoSource = qEnvironmentVariable("VORLIN_TEST_FIFO_SOURCE");
    ASSERT_FALSE(fifoSource.isEmpty()) << "run inside scripts/test-env --with pulse";
    AudioInputManager manager(AudioDeviceBackend::createDefault());
    const QStringList listed = deviceIds(manager.availableDevices());
    EXPECT_TRUE(listed.contains(fifoSource)) << listed.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("vorlin_null.monitor")));
    ASSERT_TRUE(manager.selectedDevice());
    EXPECT_EQ(manager.selectedDevice()->id, fifoSource); // the server's default input

    QObject context;
    int notifications = 0;
    // Observing starts before the module is loaded, so the notice for the new source cannot be
    // missed.
    NotificationCenter::defaultCenter().observe(QStringLiteral("AudioInputDevicesDidChange"), &context,
                                                [&](const QVariantMap&) { ++notifications; });
    QTemporaryDir folder;
    QString moduleIndex;
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("pactl"),
                                   {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                                    QStringLiteral("source_name=vorlin_extra"),
                                    QStringLiteral("file=") + folder.filePath(QStringLiteral("extra.fifo")),
                                    QStringLiteral("format=s16le"), QStringLiteral("rate=48000"), QStringLiteral("channels=2")},
                                   &moduleIndex),
              0);
    // The server reports a new source some time after pactl returns, hence the polling.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return deviceIds(manager.availableDevices()).contains(QStringLiteral("vorlin_extra")); }));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return notifications >= 1; }));

    // pactl printed the index with a line end, which must go before it is an argument again.
    TestEnvironment::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), moduleIndex.trimmed()});
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !deviceIds(manager.availableDevices()).contains(QStringLiteral("vorlin_extra")); }));
}

} // namespace

// The live audio asks for the shared manager first on its own thread.
TEST(AudioInputManagerPulse, TheSharedManagerMadeOffTheMainThreadLivesOnIt)
{
    AudioInputManager* made = nullptr;
    // The join orders the write of the pointer before the checks below.
    std::thread([&] { made = &AudioInputManager::shared(); }).join();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->thread(), QCoreApplication::instance()->thread());
    EXPECT_FALSE(made->availableDevices().isEmpty());
}

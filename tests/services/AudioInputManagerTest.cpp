/*
 * Runs AudioInputManager against a fake audio backend and checks which devices it lists, which one
 * it selects, what it stores and when it announces a change. The fixture holds the fake's state
 * and swaps a temporary settings store in as the defaults, so a test sets sources or keys first
 * and then builds a manager. From there it either calls the manager directly or sends a change
 * event, which the manager handles later on its queue, so those tests wait before they judge the
 * result.
 */
#include "base/NotificationCenter.h"
#include "services/AudioInputManager.h"
#include "services/DeviceIds.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using Fake = FakeAudioDeviceBackend;

namespace {


// Shared ground for the tests: a fake server state that outlives the managers built on it, and a
// settings store in a folder of its own. A test can therefore destroy a manager, build another and
// see what was carried over.
class AudioInputManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The store that was in place is kept so that TearDown can put it back; otherwise later
        // tests in the process would go on using this one's settings.
        m_previousStore = SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(
            SettingsStore::Options{.filePath = m_folder.filePath(QStringLiteral("settings.json"))}));
        m_state = std::make_shared<Fake::State>();
        // The order matters: tests pick devices by index, with 0 the USB mic, 1 the built-in one
        // and 2 the headset.
        m_state->sources = {
            Fake::source(QStringLiteral("usb_mic"), QStringLiteral("USB Mic")),
            Fake::source(QStringLiteral("internal"), QStringLiteral("Built-in Mic"), AudioTransport::BuiltIn),
            Fake::source(QStringLiteral("headset"), QStringLiteral("Headset"), AudioTransport::Bluetooth, 16000),
        };
        m_state->defaultSource = QStringLiteral("usb_mic");
    }
    void TearDown() override { SettingsManager::replaceDefaultsForTesting(m_previousStore); }

    // Every manager gets its own backend object but the same state, so edits to m_state reach a
    // manager that is already running.
    std::unique_ptr<AudioInputManager> makeManager() { return std::make_unique<AudioInputManager>(std::make_unique<Fake>(m_state)); }
    void setSources(QList<AudioSourceInfo> sources)
    {
        // A change event may have the manager's queue at work while the test thread replaces the
        // list, hence the lock.
        std::lock_guard lock(m_state->mutex);
        m_state->sources = std::move(sources);
    }
    // Empty when the key was not written, which lets a test tell "nothing stored" from a stored
    // value.
    static std::optional<QString> stored(const char* key) { return SettingsManager::defaults().string(QString::fromLatin1(key)); }
    static void store(const char* key, const QString& value) { SettingsManager::defaults().setString(QString::fromLatin1(key), value); }

    QTemporaryDir m_folder;
    std::shared_ptr<SettingsStore> m_previousStore;
    std::shared_ptr<Fake::State> m_state;
};

// The expected list shows the filter at work. Virtual and dead sources go, even a dead built-in
// one, and so does one given 0 as its last argument. "BlackHole 2ch" goes but "blackhole mic"
// stays, so that name is matched with its case. Bluetooth needs a name and a rate from 8000 to
// 192000, both ends included: 7999 and 192001 are out. What is left keeps the backend's order.
TEST_F(AudioInputManagerTest, EnumerationListsOnlyRealUsableDevices)
{
    auto dead = Fake::source(QStringLiteral("dead"), QStringLiteral("Unplugged"));
    dead.isAlive = false;
    auto deadBuiltIn = Fake::source(QStringLiteral("dead_internal"), QStringLiteral("Jack"), AudioTransport::BuiltIn);
    deadBuiltIn.isAlive = false;
    setSources({
        Fake::source(QStringLiteral("bh"), QStringLiteral("BlackHole 2ch")),
        Fake::source(QStringLiteral("bh_lower"), QStringLiteral("blackhole mic")),
        Fake::source(QStringLiteral("bh_lower_virtual"), QStringLiteral("blackhole loop"), AudioTransport::Virtual),
        Fake::source(QStringLiteral("null.monitor"), QStringLiteral("Monitor of Null Output"), AudioTransport::Virtual),
        Fake::source(QStringLiteral("ca"), QStringLiteral("My CADefaultDevice")),
        Fake::source(QStringLiteral("output_only"), QStringLiteral("Speakers"), AudioTransport::Usb, 48000, 0),
        dead,
        deadBuiltIn,
        Fake::source(QStringLiteral("bt_8000"), QStringLiteral("BT low"), AudioTransport::Bluetooth, 8000),
        Fake::source(QStringLiteral("bt_192000"), QStringLiteral("BT high"), AudioTransport::Bluetooth, 192000),
        Fake::source(QStringLiteral("bt_7999"), QStringLiteral("BT too low"), AudioTransport::Bluetooth, 7999),
        Fake::source(QStringLiteral("bt_192001"), QStringLiteral("BT too high"), AudioTransport::Bluetooth, 192001),
        Fake::source(QStringLiteral("bt_nameless"), QString(), AudioTransport::Bluetooth, 16000),
        Fake::source(QStringLiteral("nameless_usb"), QString()),
        Fake::source(QStringLiteral("internal"), QStringLiteral("Built-in Mic"), AudioTransport::BuiltIn),
        Fake::source(QStringLiteral("other"), QStringLiteral("FIFO"), AudioTransport::Unknown),
    });
    // Only one listed device is both the default and built-in, so the loop below also catches a
    // flag set on a wrong device.
    m_state->defaultSource = QStringLiteral("internal");
    auto manager = makeManager();
    const QList<AudioInputDevice> devices = manager->enumerateInputDevices();
    EXPECT_EQ(deviceIds(devices), (QStringList{QStringLiteral("bh_lower"), QStringLiteral("bt_8000"), QStringLiteral("bt_192000"),
                                         QStringLiteral("nameless_usb"), QStringLiteral("internal"), QStringLiteral("other")}));
    for (const AudioInputDevice& device : devices) {
        EXPECT_TRUE(device.isActive) << device.id.toStdString();
        EXPECT_EQ(device.isDefault, device.id == QLatin1String("internal")) << device.id.toStdString();
        EXPECT_EQ(device.isBuiltIn, device.id == QLatin1String("internal")) << device.id.toStdString();
    }
    // Index 3 is nameless_usb: without a name a USB source is kept under a placeholder, while the
    // nameless Bluetooth one was dropped.
    EXPECT_EQ(devices[3].name, QStringLiteral("未知设备"));

    // A backend that can't be reached gives an empty list, not the devices found a moment ago.
    m_state->unreachable = true;
    EXPECT_TRUE(manager->enumerateInputDevices().isEmpty());
}

// Taking the system default is not a user's choice, so both keys must stay unwritten after
// construction.
TEST_F(AudioInputManagerTest, StartUpSelectsTheDefaultWithoutWritingAnything)
{
    auto manager = makeManager();
    ASSERT_TRUE(manager->selectedDevice());
    EXPECT_EQ(manager->selectedDevice()->id, QStringLiteral("usb_mic"));
    EXPECT_EQ(manager->availableDevices().size(), 3);
    EXPECT_FALSE(stored(AudioInputManager::SelectedDeviceKey));
    EXPECT_FALSE(stored(AudioInputManager::LastWorkingDeviceKey));
}

// A stored id that is not in the list leaves the selection empty at start; the default does not
// step in. The recording request then settles it: no last working device is stored, so the
// built-in mic wins over the default usb_mic, and the new choice is written over the old one. The
// message uses the placeholder name because only the id of the lost device was stored.
TEST_F(AudioInputManagerTest, StoredChoiceThatIsGoneFallsBackOnTheNextRecording)
{
    store(AudioInputManager::SelectedDeviceKey, QStringLiteral("unplugged_mic"));
    auto manager = makeManager();
    EXPECT_FALSE(manager->selectedDevice());

    const DeviceSelectionResult result = manager->getDeviceForRecording();
    ASSERT_TRUE(result.device);
    EXPECT_EQ(result.device->id, QStringLiteral("internal"));
    EXPECT_TRUE(result.switched);
    EXPECT_EQ(result.message, QStringLiteral("未知设备不可用，已切换到Built-in Mic"));
    EXPECT_EQ(stored(AudioInputManager::SelectedDeviceKey), QStringLiteral("internal"));
}

TEST_F(AudioInputManagerTest, ChoiceAndLastWorkingDevicePersist)
{
    auto manager = makeManager();
    const AudioInputDevice headset = manager->availableDevices()[2];
    manager->selectDevice(headset);
    EXPECT_EQ(stored(AudioInputManager::SelectedDeviceKey), QStringLiteral("headset"));
    EXPECT_EQ(stored(AudioInputManager::LastWorkingDeviceKey), QStringLiteral("usb_mic")); // the previous choice
    // Choosing the same device again makes it its own previous choice, so the last working device
    // moves from usb_mic to headset.
    manager->selectDevice(headset);
    EXPECT_EQ(stored(AudioInputManager::LastWorkingDeviceKey), QStringLiteral("headset"));

    // The fake's default is still usb_mic, so the new manager can only have got headset from the
    // settings store.
    manager.reset();
    auto relaunched = makeManager();
    ASSERT_TRUE(relaunched->selectedDevice());
    EXPECT_EQ(relaunched->selectedDevice()->id, QStringLiteral("headset"));
}

TEST_F(AudioInputManagerTest, FallbackOrderIsLastWorkingThenBuiltInThenNothing)
{
    setSources({
        Fake::source(QStringLiteral("usb_mic"), QStringLiteral("USB Mic")),
        Fake::source(QStringLiteral("internal"), QStringLiteral("Built-in Mic"), AudioTransport::BuiltIn),
        Fake::source(QStringLiteral("headset"), QStringLiteral("Headset"), AudioTransport::Bluetooth, 16000),
        Fake::source(QStringLiteral("webcam"), QStringLiteral("Webcam")),
    });
    auto manager = makeManager();
    manager->selectDevice(manager->availableDevices()[2]); // headset; usb_mic becomes the last working one
    manager->selectDevice(manager->availableDevices()[3]); // webcam; headset becomes the last working one

    // One stage of unplugging: the source names still present, then the device and message the
    // next recording request must give. No expected device means that nothing was found to switch
    // to.
    struct Step {
        QStringList remaining;
        std::optional<QString> expectedDevice;
        std::optional<QString> expectedMessage;
    };
    // Starts with webcam selected and headset as last working. Without webcam, headset is taken;
    // without headset too, the built-in mic. In the last step usb_mic is still present and still
    // the default, yet the request finds nothing, because neither is a ground for falling back.
    const std::vector<Step> steps = {
        {{QStringLiteral("usb_mic"), QStringLiteral("internal"), QStringLiteral("headset")},
         QStringLiteral("headset"), QStringLiteral("Webcam不可用，已切换到Headset")},
        {{QStringLiteral("usb_mic"), QStringLiteral("internal")},
         QStringLiteral("internal"), QStringLiteral("Headset不可用，已切换到Built-in Mic")},
        {{QStringLiteral("usb_mic")}, std::nullopt, QStringLiteral("未检测到可用的麦克风设备")},
    };
    // A copy, since setSources replaces the state's list and every step filters the full one.
    const QList<AudioSourceInfo> all = m_state->sources;
    for (const Step& step : steps) {
        QList<AudioSourceInfo> remaining;
        for (const AudioSourceInfo& source : all) {
            if (step.remaining.contains(source.name))
                remaining.append(source);
        }
        setSources(remaining);
        const std::optional<AudioInputDevice> before = manager->selectedDevice();
        const DeviceSelectionResult result = manager->getDeviceForRecording();
        EXPECT_EQ(result.device ? std::optional(result.device->id) : std::nullopt, step.expectedDevice);
        EXPECT_EQ(result.switched, step.expectedDevice.has_value());
        EXPECT_EQ(result.message, step.expectedMessage);
        if (!step.expectedDevice) { // nothing usable: the last selection stays
            EXPECT_EQ(manager->selectedDevice()->id, before->id);
        }
    }
    // The step that found nothing must not touch the stored choice of the step before.
    EXPECT_EQ(stored(AudioInputManager::SelectedDeviceKey), QStringLiteral("internal"));
}

// A missing stored choice stays in the settings until a fallback overwrites it, so a refresh can
// still pick it up once the device is back. getDeviceForRecording must not run in between: it
// would store its fallback in place of late_mic.
TEST_F(AudioInputManagerTest, RefreshRestoresTheStoredChoiceWhenItReturns)
{
    store(AudioInputManager::SelectedDeviceKey, QStringLiteral("late_mic"));
    auto manager = makeManager();
    EXPECT_FALSE(manager->selectedDevice());
    auto sources = m_state->sources;
    sources.append(Fake::source(QStringLiteral("late_mic"), QStringLiteral("Late Mic")));
    setSources(sources);
    const DeviceSelectionResult result = manager->refreshDeviceListAndSyncSelection();
    EXPECT_EQ(result.device->id, QStringLiteral("late_mic"));
    EXPECT_TRUE(result.switched);
    EXPECT_EQ(result.message, QStringLiteral("已恢复到Late Mic"));

    // With the choice already restored, a second refresh has nothing to switch and so gives no
    // message.
    const DeviceSelectionResult again = manager->refreshDeviceListAndSyncSelection();
    EXPECT_FALSE(again.switched);
    EXPECT_FALSE(again.message);
}

// Device entries and the selected id are joined by "||", and the fields within an entry by "|".
// One device gives "internal|Mic|true|true|true", the separator and "internal"; with no devices
// only the selected id is left, without a separator.
TEST_F(AudioInputManagerTest, SignatureCoversListAndSelection)
{
    setSources({Fake::source(QStringLiteral("internal"), QStringLiteral("Mic"), AudioTransport::BuiltIn)});
    m_state->defaultSource = QStringLiteral("internal");
    auto manager = makeManager();
    EXPECT_EQ(manager->deviceStateSignature(), QStringLiteral("internal|Mic|true|true|true||internal"));
    setSources({});
    manager->refreshDeviceListAndSyncSelection();
    EXPECT_EQ(manager->deviceStateSignature(), QStringLiteral("internal")); // the last selection stays
}

TEST_F(AudioInputManagerTest, ChangesAreDebouncedIntoOneRefreshAndOneNotification)
{
    auto manager = makeManager();
    QObject context;
    int notifications = 0;
    QElapsedTimer sinceSecondChange;
    qint64 notifiedAfterMs = -1;
    NotificationCenter::defaultCenter().observe(QStringLiteral("AudioInputDevicesDidChange"), &context, [&](const QVariantMap&) {
        ++notifications;
        notifiedAfterMs = sinceSecondChange.elapsed();
    });
    // Read after construction, so the manager's own first queries are not counted.
    const int queriesBefore = m_state->queries;

    // The selected USB mic goes away: two server events 0.2 s apart.
    LogCapture log;
    setSources({m_state->sources[1], m_state->sources[2]});
    Fake::change(*m_state, AudioDeviceChange::SourceList);
    std::this_thread::sleep_for(200ms);
    sinceSecondChange.start(); // before the event: the queue may take it before change() returns
    Fake::change(*m_state, AudioDeviceChange::DefaultSource);

    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return notifications > 0; }));
    // Leaves time for a second notification, which a separate refresh for the first event would
    // bring.
    TestEnvironment::spin(500ms);
    EXPECT_EQ(notifications, 1);
    // The wait has to restart with the second event: 300 ms counted from the first would end only
    // about 100 ms after the second.
    EXPECT_GE(notifiedAfterMs, 300);
    EXPECT_EQ(m_state->queries - queriesBefore, 1);
    EXPECT_EQ(manager->selectedDevice()->id, QStringLiteral("internal"));
    EXPECT_EQ(stored(AudioInputManager::SelectedDeviceKey), QStringLiteral("internal"));
    // One line, with the reason of the last event.
    const QString text = log.text();
    const QString line = QStringLiteral("[AudioInputManager] 检测到默认输入设备变化，已自动刷新: USB Mic不可用，已切换到Built-in Mic");
    EXPECT_EQ(text.count(line), 1) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("检测到设备列表变化")));

    // An event that changes nothing refreshes but posts nothing.
    Fake::change(*m_state, AudioDeviceChange::SourceList);
    // Nothing is posted this time, so the query count is the only sign that the refresh ran; the
    // spin after it gives a wrong notification time to arrive.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_state->queries - queriesBefore == 2; }));
    TestEnvironment::spin(300ms);
    EXPECT_EQ(notifications, 1);
}

// Destroys a manager right after a change was sent, 50 times over because the timing between the
// test and the queue varies. The full list is put back every round so that the next manager starts
// on usb_mic and its loss is a real change again. The final spin outlasts the refresh delay, so a
// late refresh would show up in the count.
TEST_F(AudioInputManagerTest, AManagerGoesSafelyWhileAChangeIsOnItsQueue)
{
    int notifications = 0;
    QObject context;
    NotificationCenter::defaultCenter().observe(QStringLiteral("AudioInputDevicesDidChange"), &context,
                                                [&](const QVariantMap&) { ++notifications; });
    const QList<AudioSourceInfo> all = m_state->sources;
    for (int i = 0; i < 50; ++i) {
        auto manager = makeManager();
        setSources({all[1]}); // a real change, were it ever applied
        Fake::change(*m_state, AudioDeviceChange::SourceList);
        manager.reset();
        setSources(all);
    }
    TestEnvironment::spin(400ms);
    EXPECT_EQ(notifications, 0);
}

TEST_F(AudioInputManagerTest, AWatchThatCannotStartLeavesTheExplicitOperations)
{
    // Must be set before the manager is built, as that is when it tries to start the watch. The
    // refusal leaves no handler behind, but a recording request still queries the backend itself
    // and gets the default.
    m_state->watchError = Error{.domain = QStringLiteral("Fake"), .code = 1, .description = QStringLiteral("refused")};
    auto manager = makeManager();
    EXPECT_FALSE(m_state->handler);
    EXPECT_EQ(manager->getDeviceForRecording().device->id, QStringLiteral("usb_mic"));
}

} // namespace

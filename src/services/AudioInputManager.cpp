/*
 * Keeps a filtered list of the sound server's inputs and a selection that is matched to it by id.
 * A refresh replaces the list first, then keeps the selection, restores the stored one, or falls
 * back to the last working device and after that to a built-in one. Changes reported by the
 * backend go through the monitor queue, where a burst collapses into one refresh; the devices are
 * read there and the result is applied on the main thread.
 */
#include "AudioInputManager.h"

#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "base/SerialQueue.h"
#include "base/WorkItem.h"
#include "util/Console.h"
#include "util/DecimalText.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QCoreApplication>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Each further change restarts this wait: changes at 0, 100 and 250 ms lead to one refresh at
// about 550 ms.
constexpr auto RefreshDebounce = 300ms;
const QString UnknownDeviceName = QStringLiteral("未知设备");

std::optional<QString> storedString(const char* key)
{
    return SettingsManager::defaults().string(QString::fromLatin1(key));
}

void store(const char* key, const QString& value)
{
    SettingsManager::defaults().setString(QString::fromLatin1(key), value);
}

} // namespace

AudioInputManager& AudioInputManager::shared()
{
    // The static's initialiser runs once even when several threads arrive together. The object is
    // never deleted, so its destructor plays no part at process exit.
    static AudioInputManager* const instance = [] {
        auto* created = new AudioInputManager(AudioDeviceBackend::createDefault());
        // moveToThread has to be called from the thread the object belongs to, which right after
        // construction is this one.
        if (auto* app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread()); // made on a worker, used on the main thread
        return created;
    }();
    return *instance;
}

// The selection is looked up in the list, so the list is read first. Watching starts last, when
// both are in place.
AudioInputManager::AudioInputManager(std::unique_ptr<AudioDeviceBackend> backend, QObject* parent)
    : QObject(parent),
      m_backend(std::move(backend)),
      m_deviceMonitorQueue(std::make_unique<SerialQueue>(QStringLiteral("vorlin.audio-input.monitor")))
{
    setAvailableDevices(enumerateInputDevices());
    loadSelectedDevice();
    startMonitoringDeviceChanges();
}

AudioInputManager::~AudioInputManager()
{
    // No change may reach the queue after this, and nothing queued may outlive the backend.
    m_backend->stopWatching();
    // A change already on the queue still schedules its refresh, which needs the queue: let it,
    // then cancel that refresh before the queue goes.
    m_deviceMonitorQueue->sync([this] {
        if (m_pendingDeviceRefreshWorkItem)
            m_pendingDeviceRefreshWorkItem->cancel();
    });
    // Refreshes already handed to the main thread are not cancelled here; they find m_alive
    // expired and do nothing.
    m_deviceMonitorQueue.reset();
}

const QStringList& AudioInputManager::virtualDeviceNames()
{
    static const QStringList names = {
        QStringLiteral("ZoomAudioDevice"), QStringLiteral("Soundflower"),         QStringLiteral("BlackHole"),
        QStringLiteral("Loopback Audio"),  QStringLiteral("VB-Audio"),            QStringLiteral("Virtual Audio Cable"),
        QStringLiteral("OBS Virtual Camera"), QStringLiteral("Aggregate Device"), QStringLiteral("Multi-Output Device"),
        QStringLiteral("CADefaultDevice"), QStringLiteral("CADefault"),
    };
    return names;
}

// Leaves the selection alone, so until the caller syncs it, it may name a device that the new list
// lacks.
void AudioInputManager::setAvailableDevices(const QList<AudioInputDevice>& devices)
{
    m_availableDevices = devices;
    Q_EMIT availableDevicesChanged();
}

void AudioInputManager::setSelectedDevice(const std::optional<AudioInputDevice>& device)
{
    m_selectedDevice = device;
    Q_EMIT selectedDeviceChanged();
}

// Works on the backend alone and touches none of the members used on the main thread, which is
// what lets the monitor queue call it. A failed query is logged and gives an empty list, the same
// result as a server without usable inputs.
QList<AudioInputDevice> AudioInputManager::enumerateInputDevices()
{
    Error error;
    const std::optional<QList<AudioSourceInfo>> sources = m_backend->sources(&error);
    if (!sources) {
        Console::printLine(QStringLiteral("获取音频设备列表失败: ") + error.description);
        return {};
    }
    // With an empty default name no device is marked as the default.
    const QString defaultSource = m_backend->defaultSourceName();
    QList<AudioInputDevice> devices;
    for (const AudioSourceInfo& source : *sources) {
        if (source.channelCount <= 0)
            continue;
        // The placeholder goes in before the checks below: a Bluetooth source without a
        // description is rejected because of it, while other sources are listed under it.
        const QString name = source.description.isEmpty() ? UnknownDeviceName : source.description;
        if (isVirtualDevice(source, name) || !isDeviceUsable(source, name))
            continue;
        devices.append({
            .id = source.name,
            .name = name,
            .isBuiltIn = source.transport == AudioTransport::BuiltIn,
            .isDefault = !defaultSource.isEmpty() && source.name == defaultSource,
            .isActive = true,
        });
    }
    return devices;
}

// A name counts as virtual if it contains a listed one in the same case: "BlackHole 2ch" matches,
// "blackhole" does not. The transport decides when no name matches.
bool AudioInputManager::isVirtualDevice(const AudioSourceInfo& source, const QString& name)
{
    for (const QString& virtualName : virtualDeviceNames()) {
        if (name.contains(virtualName, Qt::CaseSensitive))
            return true;
    }
    return source.transport == AudioTransport::Virtual;
}

// Being alive is enough for other transports; a Bluetooth source must also pass the name, channel
// and sample rate checks.
bool AudioInputManager::isDeviceUsable(const AudioSourceInfo& source, const QString& name)
{
    if (!source.isAlive)
        return false;
    if (source.transport == AudioTransport::Bluetooth)
        return isBluetoothDeviceConnected(source, name);
    return true;
}

bool AudioInputManager::isBluetoothDeviceConnected(const AudioSourceInfo& source, const QString& name)
{
    VLOG_DEBUG(QStringLiteral("[AudioInputManager] 检查蓝牙设备连接状态: ") + source.name);
    if (!source.isAlive) {
        VLOG_DEBUG(QStringLiteral("[AudioInputManager] 蓝牙设备未存活: ") + source.name);
        return false;
    }
    if (name.isEmpty() || name == UnknownDeviceName) {
        VLOG_WARNING(QStringLiteral("[AudioInputManager] 蓝牙设备名称无效: ") + name);
        return false;
    }
    if (source.channelCount < 1) {
        VLOG_WARNING(QStringLiteral("[AudioInputManager] 蓝牙设备没有可用的输入流: ") + name);
        return false;
    }
    const QString rate = DecimalText::shortest(source.sampleRateHz);
    // Both limits are themselves accepted: 8000 and 192000 pass, 7999 does not.
    if (source.sampleRateHz < 8000 || source.sampleRateHz > 192000) {
        VLOG_WARNING(QStringLiteral("[AudioInputManager] 蓝牙设备采样率异常: ") + rate + QStringLiteral(" Hz"));
        return false;
    }
    VLOG_INFO(QStringLiteral("[AudioInputManager] 蓝牙设备连接正常: ") + name + QStringLiteral(", 采样率: ") + rate
              + QStringLiteral(" Hz"));
    return true;
}

// A stored id takes precedence even when its device is not listed: the selection is then none, not
// the default device. Nothing is written to the settings here, so the stored id remains for a
// later refresh to try again.
void AudioInputManager::loadSelectedDevice()
{
    if (const std::optional<QString> storedId = storedString(SelectedDeviceKey)) {
        setSelectedDevice(findDevice(*storedId));
        return;
    }
    std::optional<AudioInputDevice> defaultDevice;
    for (const AudioInputDevice& device : m_availableDevices) {
        if (device.isDefault) {
            defaultDevice = device;
            break;
        }
    }
    setSelectedDevice(defaultDevice);
}

bool AudioInputManager::isDeviceAvailable(const QString& id) const
{
    const std::optional<AudioInputDevice> device = findDevice(id);
    return device && device->isActive;
}

std::optional<AudioInputDevice> AudioInputManager::findDevice(const QString& id) const
{
    for (const AudioInputDevice& device : m_availableDevices) {
        if (device.id == id)
            return device;
    }
    return std::nullopt;
}

// Relies on the caller having brought m_availableDevices up to date. A preferred device that is
// still listed is selected without writing to the settings. If no candidate fits, the selection
// and the stored id both stay as they were, so the old choice is found again once its device
// returns.
DeviceSelectionResult AudioInputManager::findBestAvailableDevice(const std::optional<QString>& preferredDeviceID,
                                                                 const std::optional<QString>& preferredDeviceName)
{
    if (preferredDeviceID && isDeviceAvailable(*preferredDeviceID)) {
        const AudioInputDevice device = *findDevice(*preferredDeviceID);
        VLOG_INFO(QStringLiteral("[AudioInputManager] 当前设备可用: ") + device.name);
        setSelectedDevice(device);
        return {.device = device, .switched = false, .message = std::nullopt};
    }
    // The name is missing when only a stored id was known, for example after a start without that
    // device; the message then speaks of 未知设备.
    const QString previousName = preferredDeviceName.value_or(UnknownDeviceName);
    VLOG_WARNING(QStringLiteral("[AudioInputManager] 当前设备不可用: ") + previousName);

    // Stores the fallback as the selected device too, so it replaces the earlier choice for the
    // next start as well. Moving from A to B gives the message "A不可用，已切换到B".
    const auto switchTo = [&](const AudioInputDevice& device) -> DeviceSelectionResult {
        setSelectedDevice(device);
        store(SelectedDeviceKey, device.id);
        return {.device = device, .switched = true, .message = previousName + QStringLiteral("不可用，已切换到") + device.name};
    };
    if (const std::optional<QString> lastId = storedString(LastWorkingDeviceKey)) {
        const std::optional<AudioInputDevice> lastWorking = findDevice(*lastId);
        if (lastWorking && isDeviceAvailable(*lastId)) {
            VLOG_INFO(QStringLiteral("[AudioInputManager] 切换到备用设备: ") + lastWorking->name);
            return switchTo(*lastWorking);
        }
    }
    // The last resort is the first built-in device. An external one that was neither preferred nor
    // remembered is not picked on its own.
    for (const AudioInputDevice& device : m_availableDevices) {
        if (device.isBuiltIn) {
            VLOG_INFO(QStringLiteral("[AudioInputManager] 降级到内置麦克风: ") + device.name);
            return switchTo(device);
        }
    }
    VLOG_ERROR(QStringLiteral("[AudioInputManager] 未找到可用的麦克风设备"));
    return {.device = std::nullopt, .switched = false, .message = QStringLiteral("未检测到可用的麦克风设备")};
}

DeviceSelectionResult AudioInputManager::refreshDeviceListAndSyncSelection(
    const std::optional<QList<AudioInputDevice>>& prefetchedDevices)
{
    // The live selection outranks the stored id, which is consulted only when nothing is selected,
    // as after a start at which the stored device was not listed.
    const std::optional<QString> preferredId = m_selectedDevice ? std::optional(m_selectedDevice->id)
                                                                : storedString(SelectedDeviceKey);
    const std::optional<QString> preferredName =
        m_selectedDevice ? std::optional(m_selectedDevice->name) : std::nullopt;
    // A prefetched list is taken even if it is empty; only a missing one causes a query on the
    // calling thread.
    setAvailableDevices(prefetchedDevices ? *prefetchedDevices : enumerateInputDevices());

    if (preferredId) {
        if (const std::optional<AudioInputDevice> listed = findDevice(*preferredId)) {
            const std::optional<AudioInputDevice> previous = m_selectedDevice;
            // Assigned even when the id is the same, so the selection picks up a changed name or
            // default flag from the new list.
            setSelectedDevice(listed);
            // Without a previous selection, the stored device has come back, which is reported as
            // a switch with a message.
            if (previous && previous->id == listed->id) {
                VLOG_DEBUG(QStringLiteral("[AudioInputManager] 刷新后当前设备仍可用: ") + listed->name);
                return {.device = listed, .switched = false, .message = std::nullopt};
            }
            store(SelectedDeviceKey, listed->id);
            VLOG_INFO(QStringLiteral("[AudioInputManager] 刷新后恢复已选设备: ") + listed->name);
            return {.device = listed, .switched = true, .message = QStringLiteral("已恢复到") + listed->name};
        }
    }
    // Reached when nothing was preferred or the preferred device is no longer listed.
    return findBestAvailableDevice(preferredId, preferredName);
}

// Renews the list first, so a selection unplugged in the meantime is noticed before recording.
// Unlike a refresh, it does not consult the stored selected id when nothing is selected, but goes
// straight to the fallbacks.
DeviceSelectionResult AudioInputManager::getDeviceForRecording(const std::optional<QList<AudioInputDevice>>& prefetchedDevices)
{
    setAvailableDevices(prefetchedDevices ? *prefetchedDevices : enumerateInputDevices());
    return findBestAvailableDevice(m_selectedDevice ? std::optional(m_selectedDevice->id) : std::nullopt,
                                   m_selectedDevice ? std::optional(m_selectedDevice->name) : std::nullopt);
}

// The outgoing device is remembered as the last working one, so that it is the first fallback if
// the new choice disappears. Going from A to B stores A under LastWorkingDeviceKey and B under
// SelectedDeviceKey.
void AudioInputManager::selectDevice(const AudioInputDevice& device)
{
    if (m_selectedDevice)
        saveLastWorkingDevice(*m_selectedDevice);
    setSelectedDevice(device);
    store(SelectedDeviceKey, device.id);
}

void AudioInputManager::saveLastWorkingDevice(const AudioInputDevice& device)
{
    store(LastWorkingDeviceKey, device.id);
    VLOG_INFO(QStringLiteral("[AudioInputManager] 保存备用设备: ") + device.name);
}

// Without a selection the device remembered earlier is kept.
void AudioInputManager::updateLastWorkingDevice()
{
    if (!m_selectedDevice)
        return;
    const AudioInputDevice device = *m_selectedDevice;
    saveLastWorkingDevice(device);
    VLOG_INFO(QStringLiteral("[AudioInputManager] 录音成功，更新备用设备: ") + device.name);
}

// Lets an automatic refresh tell whether anything changed. The devices are joined in list order,
// so the same devices in another order count as a change; a missing selection appears as "nil".
QString AudioInputManager::deviceStateSignature() const
{
    QStringList elements;
    for (const AudioInputDevice& device : m_availableDevices) {
        elements.append(QStringList{device.id, device.name, LogText::boolean(device.isBuiltIn), LogText::boolean(device.isDefault),
                                    LogText::boolean(device.isActive)}
                            .join(QLatin1Char('|')));
    }
    elements.append(m_selectedDevice ? m_selectedDevice->id : QStringLiteral("nil"));
    return elements.join(QStringLiteral("||"));
}

void AudioInputManager::startMonitoringDeviceChanges()
{
    if (m_isMonitoringDeviceChanges)
        return;
    SerialQueue* queue = m_deviceMonitorQueue.get();
    // The callback runs on the backend's thread and only passes the change on, which keeps
    // m_pendingDeviceRefreshWorkItem confined to the monitor queue.
    const std::optional<Error> failed = m_backend->startWatching([this, queue](AudioDeviceChange change) {
        const QString reason =
            change == AudioDeviceChange::DefaultSource ? QStringLiteral("默认输入设备变化") : QStringLiteral("设备列表变化");
        // The destructor stops watching before the queue goes, so both outlive this block.
        queue->async([this, reason] { scheduleDeviceRefresh(reason); });
    });
    // On failure the flag stays false and the list is renewed only when a caller asks for it.
    if (failed) {
        VLOG_ERROR(QStringLiteral("[AudioInputManager] 注册音频设备列表监听失败: ") + failed->description);
        return;
    }
    m_isMonitoringDeviceChanges = true;
    VLOG_INFO(QStringLiteral("[AudioInputManager] 已启动音频设备变化监听"));
}

// Replaces the refresh still waiting, so the last reason wins: a list change followed within 300
// ms by a default change is logged as the latter.
void AudioInputManager::scheduleDeviceRefresh(const QString& reason)
{
    if (m_pendingDeviceRefreshWorkItem)
        m_pendingDeviceRefreshWorkItem->cancel();
    m_pendingDeviceRefreshWorkItem = WorkItem::create([this, reason] { performAutomaticRefresh(reason); });
    m_deviceMonitorQueue->asyncAfter(RefreshDebounce, m_pendingDeviceRefreshWorkItem);
}

void AudioInputManager::performAutomaticRefresh(const QString& reason)
{
    // The server is asked here, on the monitor queue, so that the main thread does not wait for
    // the answer.
    const QList<AudioInputDevice> devices = enumerateInputDevices();
    Dispatch::mainAsync([this, alive = std::weak_ptr<bool>(m_alive), devices, reason] {
        // Destruction belongs to the main thread too, so the object cannot go away between this
        // check and the end of the block.
        if (alive.expired())
            return;
        // Taken before and after the sync. If a virtual device was plugged in, for instance, the
        // filtered list is the same, both signatures match and no notification is posted.
        const QString before = deviceStateSignature();
        const DeviceSelectionResult result = refreshDeviceListAndSyncSelection(devices);
        if (before == deviceStateSignature()) {
            VLOG_DEBUG(QStringLiteral("[AudioInputManager] 自动刷新后状态无变化，跳过菜单栏更新"));
            return;
        }
        const QString prefix = QStringLiteral("[AudioInputManager] 检测到") + reason;
        if (result.message)
            VLOG_INFO(prefix + QStringLiteral("，已自动刷新: ") + *result.message);
        else if (result.device)
            VLOG_INFO(prefix + QStringLiteral("，已自动刷新，当前设备: ") + result.device->name);
        else
            VLOG_WARNING(prefix + QStringLiteral("，但未找到可用输入设备"));
        // Posted last, so observers already find the new list and selection.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(DevicesDidChangeNotification));
    });
}

#pragma once

#include "platform/audio/AudioDeviceBackend.h"
#include "services/AudioInputDevice.h"
#include "services/DeviceSelectionResult.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

class SerialQueue;
class WorkItem;

// Which microphones can be recorded from, which one the user chose and which one last worked.
// The choice ("/vorlin/audio/selected_input_device_id") and the last working device
// ("/vorlin/audio/last_working_input_device_id") persist in the settings store as device ids.
// Choosing a device only tells our own recordings which source to record: the desktop's default
// input stays as it is.
//
// Threads: the object lives on the main thread; every member except shared(),
// enumerateInputDevices() and backend() is called there.
// Server changes arrive on the backend's thread, are debounced on the serial queue
// "vorlin.audio-input.monitor" (0.3 s after the last one) and applied on the main thread, which
// then posts "AudioInputDevicesDidChange" when the list or the selection changed.
// The change signals fire on every assignment, also of an equal value.
class AudioInputManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* DevicesDidChangeNotification = "AudioInputDevicesDidChange";
    static constexpr const char* SelectedDeviceKey = "/vorlin/audio/selected_input_device_id";
    static constexpr const char* LastWorkingDeviceKey = "/vorlin/audio/last_working_input_device_id";

    // The process's manager on the libpulse backend, created on first use, which may be on any
    // thread (it asks the sound server, so keep it off the main thread); it lives on the main
    // thread all the same.
    static AudioInputManager& shared();

    // Lists the devices, loads the stored choice and starts watching the backend.
    explicit AudioInputManager(std::unique_ptr<AudioDeviceBackend> backend, QObject* parent = nullptr);
    ~AudioInputManager() override;

    QList<AudioInputDevice> availableDevices() const { return m_availableDevices; }
    void setAvailableDevices(const QList<AudioInputDevice>& devices);
    std::optional<AudioInputDevice> selectedDevice() const { return m_selectedDevice; }
    void setSelectedDevice(const std::optional<AudioInputDevice>& device);

    // Re-reads the list (or takes the one given) and keeps, restores or replaces the selection.
    DeviceSelectionResult refreshDeviceListAndSyncSelection(
        const std::optional<QList<AudioInputDevice>>& prefetchedDevices = std::nullopt);
    // The user's choice.
    void selectDevice(const AudioInputDevice& device);
    // The device to record from, falling back when the selected one is gone. Re-reads the list,
    // or takes the one given (read off the main thread with enumerateInputDevices()).
    DeviceSelectionResult getDeviceForRecording(
        const std::optional<QList<AudioInputDevice>>& prefetchedDevices = std::nullopt);
    // Remembers the selected device as the one that works.
    void updateLastWorkingDevice();
    // A fresh list of the usable, real input devices; assigns nothing. Any thread.
    QList<AudioInputDevice> enumerateInputDevices();

    // The backend behind the list, for the recorder's device queries. Any thread.
    AudioDeviceBackend& backend() { return *m_backend; }

    // "id|name|builtIn|default|active||…||selectedId" (see the refresh rules).
    QString deviceStateSignature() const;

    // The names that mark a virtual device wherever they occur in its name.
    static const QStringList& virtualDeviceNames();

Q_SIGNALS:
    void availableDevicesChanged();
    void selectedDeviceChanged();

private:
    void loadSelectedDevice();
    DeviceSelectionResult findBestAvailableDevice(const std::optional<QString>& preferredDeviceID,
                                                  const std::optional<QString>& preferredDeviceName);
    void saveLastWorkingDevice(const AudioInputDevice& device);
    bool isDeviceAvailable(const QString& id) const;
    std::optional<AudioInputDevice> findDevice(const QString& id) const;
    void startMonitoringDeviceChanges();
    void scheduleDeviceRefresh(const QString& reason);   // monitor queue
    void performAutomaticRefresh(const QString& reason); // monitor queue

    static bool isVirtualDevice(const AudioSourceInfo& source, const QString& name);
    static bool isDeviceUsable(const AudioSourceInfo& source, const QString& name);
    static bool isBluetoothDeviceConnected(const AudioSourceInfo& source, const QString& name);

    std::unique_ptr<AudioDeviceBackend> m_backend;
    QList<AudioInputDevice> m_availableDevices;
    std::optional<AudioInputDevice> m_selectedDevice;
    std::unique_ptr<SerialQueue> m_deviceMonitorQueue;
    std::shared_ptr<WorkItem> m_pendingDeviceRefreshWorkItem; // touched on the monitor queue only
    bool m_isMonitoringDeviceChanges = false;
    // Blocks that hop to the main thread hold this weakly and do nothing once it is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

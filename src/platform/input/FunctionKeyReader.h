#pragma once

#include "platform/input/InputMonitor.h"

#include <QByteArray>
#include <QString>

#include <atomic>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QThread;
class QSocketNotifier;

// Fn, read from the keyboards' evdev devices: KEY_FN is beyond X's keycode range, so X never
// delivers it. Only Fn's presses and releases leave this class; every other record read is
// dropped at once and nothing of it is kept. Devices are opened non-blocking and never grabbed,
// so every other program still gets all keys. Opening needs read access to /dev/input (the
// "input" group); without it nothing is opened and Fn cannot be seen.
//
// The folder is watched: a keyboard plugged in later (or back after sleep, under a new node) is
// opened when its node appears or becomes readable, and one whose node goes is closed, so
// isAvailable() answers for the keyboards there now.
//
// Each key carries the kernel's time of it (the devices are asked for the steady clock's), or the
// time it was read where the record has none that fits (a pipe's).
//
// Threads: the thread it was made on, or moved to (descriptors are read by that thread's event
// loop; handlers run there); isAvailable() from any thread.
class FunctionKeyReader {
public:
    using KeyHandler = std::function<void(int sourceId, const InputMonitor::EvdevIdentity& device, bool pressed,
                                          InputMonitor::Clock::time_point time)>;
    // A device came (present) or went (unplugged or unreadable: a held Fn counts as released).
    using DeviceHandler = std::function<void(int sourceId, bool present)>;

    struct OpenedDevice {
        int descriptor = -1; // of input_event records; taken over
        InputMonitor::EvdevIdentity identity;
    };
    // Opens a node that is a readable keyboard reporting KEY_FN; none for any other.
    using Opener = std::function<std::optional<OpenedDevice>(const QString& path)>;

    // Opens every "event*" node of the folder that the opener takes (by default the kernel's
    // devices whose keys include KEY_FN) and watches the folder; an empty folder name opens and
    // watches nothing.
    explicit FunctionKeyReader(const QString& folder, Opener opener = &openKeyboardWithFunctionKey);
    ~FunctionKeyReader();
    FunctionKeyReader(const FunctionKeyReader&) = delete;
    FunctionKeyReader& operator=(const FunctionKeyReader&) = delete;

    // Reads Fn from a descriptor of input_event records (a device, or a pipe); takes it over.
    // Returns the source id its keys carry (negative, so never an X device's).
    int watch(int descriptor, const InputMonitor::EvdevIdentity& device);
    bool isAvailable() const { return m_deviceCount > 0; }
    void setHandlers(KeyHandler onKey, DeviceHandler onDevice);
    // From its present thread, before that thread reads it.
    void moveToThread(QThread* thread);

    static std::optional<OpenedDevice> openKeyboardWithFunctionKey(const QString& path);

private:
    struct Device;
    int watch(int descriptor, const InputMonitor::EvdevIdentity& device, const QString& path);
    void rescan();
    void read(Device& device);
    void remove(int sourceId);

    QString m_folder;
    Opener m_opener;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::atomic<int> m_deviceCount = 0; // m_devices' size, for any thread
    int m_nextSourceId = -1;
    KeyHandler m_onKey;
    DeviceHandler m_onDevice;
};

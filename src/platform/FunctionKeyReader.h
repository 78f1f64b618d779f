#pragma once

#include "platform/InputMonitor.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// Fn, read from the keyboards' evdev devices: KEY_FN is beyond X's keycode range, so X never
// delivers it. Only Fn's presses and releases leave this class; every other record read is
// dropped at once and nothing of it is kept. Devices are opened non-blocking and never grabbed,
// so every other program still gets all keys. Opening needs read access to /dev/input (the
// "input" group); without it nothing is opened and Fn cannot be seen.
//
// Threads: main thread (descriptors are read by the event loop; handlers run there).
class FunctionKeyReader {
public:
    using KeyHandler = std::function<void(int sourceId, const InputMonitor::EvdevIdentity& device, bool pressed)>;
    // The device went away (unplugged or unreadable); a held Fn counts as released.
    using GoneHandler = std::function<void(int sourceId)>;

    // Opens every readable "event*" node of the folder whose keys include KEY_FN; an empty folder
    // name opens nothing.
    explicit FunctionKeyReader(const QString& folder);
    ~FunctionKeyReader();
    FunctionKeyReader(const FunctionKeyReader&) = delete;
    FunctionKeyReader& operator=(const FunctionKeyReader&) = delete;

    // Reads Fn from a descriptor of input_event records (a device, or a pipe); takes it over.
    // Returns the source id its keys carry (negative, so never an X device's).
    int watch(int descriptor, const InputMonitor::EvdevIdentity& device);
    bool isAvailable() const { return !m_devices.empty(); }
    void setHandlers(KeyHandler onKey, GoneHandler onGone);

private:
    struct Device;
    void read(Device& device);
    void remove(int sourceId);

    std::vector<std::unique_ptr<Device>> m_devices;
    int m_nextSourceId = -1;
    KeyHandler m_onKey;
    GoneHandler m_onGone;
};

#pragma once

#include "platform/input/InputMonitor.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The keyboards behind the key input, as a HID manager matching generic-desktop keyboards sees
// them: the X server's slave keyboards whose evdev device ("Device Node") has the keys of a full
// keyboard (SysfsInputDevice), so power and sleep buttons, the video bus and consumer-control
// interfaces drop out and the server's synthetic-input device never matches. Each key input of a
// matched keyboard is reported with the keyboard, before the monitor delivers the key event; the
// evdev reader's keys (Fn) are reported with the identity of their own device. A keyboard's
// vendor and product come from "Device Product ID", else from sysfs.
//
// Threads: main thread (the monitor's); handlers run there.
class KeyboardDevices {
public:
    struct Device {
        int sourceId = 0; // the X device; 0 for sysfs entries
        int vendorID = 0;
        int productID = 0;
        std::optional<QString> product; // the device's name; absent when it has none
        bool isBuiltIn = false;         // SysfsInputDevice::isBuiltIn()
        bool operator==(const Device&) const = default;
    };
    struct Handlers {
        std::function<void(const Device&)> added;
        std::function<void(const Device&)> removed;
        std::function<void(const Device&, bool pressed)> input;
    };
    struct Options {
        InputMonitor* monitor = nullptr; // not owned; outlives this
        QString sysfsRoot = QStringLiteral("/sys");
    };

    // On the process's InputMonitor and /sys; created on first use.
    static KeyboardDevices& shared();

    explicit KeyboardDevices(Options options);
    ~KeyboardDevices();
    KeyboardDevices(const KeyboardDevices&) = delete;
    KeyboardDevices& operator=(const KeyboardDevices&) = delete;

    // Starts reporting: every attached keyboard through added (before this returns), then
    // arrivals, departures and key input. Reports nothing unless the monitor is running; returns
    // the monitor's availability.
    InputMonitor::Availability open(Handlers handlers);
    void close();
    // The matched keyboards, in the order they arrived.
    QList<Device> devices() const { return m_devices; }

    // Every full keyboard that sysfs lists, attached to X or not.
    QList<Device> registryKeyboards() const;

private:
    std::optional<Device> match(const InputMonitor::KeyboardInfo& keyboard) const;
    void keyInput(const InputMonitor::KeyInput& input);
    void deviceChanged(int sourceId, bool present);
    void add(const InputMonitor::KeyboardInfo& keyboard);

    Options m_options;
    Handlers m_handlers;
    QList<Device> m_devices;
    QList<InputMonitor::MonitorId> m_observers;
};

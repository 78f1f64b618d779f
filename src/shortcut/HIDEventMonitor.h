#pragma once

#include "platform/input/KeyboardDevices.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Watches the keyboards at the device level and reports which keyboard sent each key input; it
// prints the keyboards that come and go. Started at creation, it runs until stop().
//
// Threads: main thread; the handler runs there, before the key event of the same input reaches
// the shortcut manager.
class HIDEventMonitor {
public:
    // vendorID and productID of the sending keyboard, whether the key went down, and whether the
    // keyboard is built into the machine.
    using KeyEventHandler = std::function<void(int vendorID, int productID, bool pressed, bool isBuiltIn)>;

    struct ConnectedKeyboard {
        int vendorID = 0;
        int productID = 0;
        QString name; // "Unknown Device" for a keyboard without one
        bool isBuiltIn = false;
        bool operator==(const ConnectedKeyboard&) const = default;
    };

    // On the process's keyboard devices; created on first use (by the shortcut manager).
    static HIDEventMonitor& shared();

    // Starts at once. devices: not owned, outlives this; print: standard output.
    HIDEventMonitor(KeyboardDevices& devices, std::function<void(const QString& line)> print);
    ~HIDEventMonitor();
    HIDEventMonitor(const HIDEventMonitor&) = delete;
    HIDEventMonitor& operator=(const HIDEventMonitor&) = delete;

    void start();
    void stop();
    void setKeyEventHandler(KeyEventHandler handler) { m_keyEventHandler = std::move(handler); }

    // The matched keyboards, in the order they arrived.
    QList<ConnectedKeyboard> connectedKeyboards() const;

private:
    void deviceAdded(const KeyboardDevices::Device& device);
    void deviceRemoved(const KeyboardDevices::Device& device);
    static QString productName(const KeyboardDevices::Device& device);

    KeyboardDevices& m_devices;
    std::function<void(const QString& line)> m_print;
    bool m_isOpen = false;
    QList<KeyboardDevices::Device> m_keyboardDevices;
    KeyEventHandler m_keyEventHandler;
};

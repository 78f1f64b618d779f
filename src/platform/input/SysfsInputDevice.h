#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the kernel tells everyone about an input device, read from sysfs (world-readable; the
// device itself is never opened): "name", "id/{bustype,vendor,product}", "capabilities/key",
// for USB whether the port it hangs on is marked "fixed" (built into the machine), and for i8042
// whether the machine is a portable one: desktops and virtual machines list the firmware's PS/2
// emulation as an i8042 keyboard with nothing behind it.
struct SysfsInputDevice {
    std::optional<QString> name; // absent when the device has no name file
    quint16 busType = 0;         // BUS_* of linux/input.h
    quint16 vendor = 0;
    quint16 product = 0;
    bool isFullKeyboard = false; // has every key from KEY_ESC to KEY_S (udev's keyboard rule)
    bool onFixedPort = false;
    bool onPortableMachine = false; // read for i8042 only

    // Built into the machine: on an internal bus (I2C, SPI, host; i8042 only on a portable
    // machine, USB only on a fixed port), or the built-in keyboard's own vendor and product.
    bool isBuiltIn() const;
    static bool hasBuiltInProductId(int vendor, int product);
    // A machine with a battery of its own ("class/power_supply", not a device's) or a lid switch.
    static bool isPortableMachine(const QString& sysfsRoot);

    // The device of an event node ("/dev/input/event3"); only a plain "eventN" name is followed.
    static std::optional<SysfsInputDevice> forEventNode(const QString& sysfsRoot, const QString& node);
    // Every input device ("class/input/input*"), in name order.
    static QList<SysfsInputDevice> all(const QString& sysfsRoot);
    // One device folder (the target of "class/input/inputN").
    static std::optional<SysfsInputDevice> read(const QString& sysfsRoot, const QString& folder);
};

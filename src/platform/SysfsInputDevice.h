#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the kernel tells everyone about an input device, read from sysfs (world-readable; the
// device itself is never opened): "name", "id/{bustype,vendor,product}", "capabilities/key" and,
// for USB, whether the port it hangs on is marked "fixed" (built into the machine).
struct SysfsInputDevice {
    std::optional<QString> name; // absent when the device has no name file
    quint16 busType = 0;         // BUS_* of linux/input.h
    quint16 vendor = 0;
    quint16 product = 0;
    bool isFullKeyboard = false; // has every key from KEY_ESC to KEY_S (udev's keyboard rule)
    bool onFixedPort = false;

    // Built into the machine: on an internal bus (i8042, I2C, SPI, host; USB only on a fixed
    // port), or the built-in keyboard's own vendor and product.
    bool isBuiltIn() const;
    static bool hasBuiltInProductId(int vendor, int product);

    // The device of an event node ("/dev/input/event3"); only a plain "eventN" name is followed.
    static std::optional<SysfsInputDevice> forEventNode(const QString& sysfsRoot, const QString& node);
    // Every input device ("class/input/input*"), in name order.
    static QList<SysfsInputDevice> all(const QString& sysfsRoot);
    // One device folder (the target of "class/input/inputN").
    static std::optional<SysfsInputDevice> read(const QString& sysfsRoot, const QString& folder);
};

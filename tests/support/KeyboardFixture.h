#pragma once

#include "platform/input/InputMonitor.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Keyboards as the hot-key classes find them: a sysfs tree of input devices built in the test's
// home folder, and the X server's list of the same devices for a FakeInputMonitor.
namespace KeyboardFixture {

struct Device {
    int number;     // eventN and inputN
    QString parent; // the folder under devices/ the input device hangs on
    quint16 bus;
    quint16 vendor;
    quint16 product;
    std::optional<QString> name;
    bool fullKeyboard;
    QByteArray removable = {}; // of the parent, for USB
};

// A power supply of class/power_supply: the machine's battery, or a device's ("Device" scope).
struct PowerSupply {
    QString name; // "BAT0"
    QByteArray type = "Battery";
    QByteArray scope = {}; // none: no scope file
};

// devices/<parent>/input/inputN with its files; class/input/inputN links to it and
// class/input/eventN/device too, as in sysfs; class/power_supply/<name> for each supply. Returns
// the tree's root.
QString buildSysfs(const QList<Device>& devices, const QList<PowerSupply>& supplies = {});

// The X server's view: one slave keyboard per device, the XTEST device and one without an evdev
// node.
QList<InputMonitor::KeyboardInfo> xKeyboards(const QList<Device>& devices);

} // namespace KeyboardFixture

/*
 * Turns one list of devices into two matching views: files and links on disk, and the keyboard
 * list an X server would report. The device number ties them together, as it names inputN and
 * eventN in the tree and gives the source id and device node in the list.
 */
#include "KeyboardFixture.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace KeyboardFixture {

namespace {

const char* const kFull = "1200000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe";
const char* const kPowerButton = "10000000000000 0";

// A failed assertion returns from this function only; the caller goes on building the tree.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes + '\n');
}

} // namespace

QString buildSysfs(const QList<Device>& devices, const QList<PowerSupply>& supplies)
{
    // Each call in the process gets a root of its own (sysfs-1, sysfs-2), so trees do not mix.
    static int trees = 0;
    const QString root = TestEnvironment::home() + QStringLiteral("/sysfs-%1").arg(++trees);
    for (const Device& device : devices) {
        const QString parent = root + QStringLiteral("/devices/") + device.parent;
        const QString input = parent + QStringLiteral("/input/input%1").arg(device.number);
        // Pads to four digits, so 0x46d becomes "046d".
        const auto hex = [](quint16 value) { return QByteArray::number(value, 16).rightJustified(4, '0'); };
        write(input + QStringLiteral("/id/bustype"), hex(device.bus));
        write(input + QStringLiteral("/id/vendor"), hex(device.vendor));
        write(input + QStringLiteral("/id/product"), hex(device.product));
        write(input + QStringLiteral("/capabilities/key"), device.fullKeyboard ? kFull : kPowerButton);
        // A device without a name gets no name file here, but an empty name in xKeyboards().
        if (device.name)
            write(input + QStringLiteral("/name"), device.name->toUtf8());
        // Belongs to the parent folder, so devices sharing a parent share this file and the last
        // one written stays.
        if (!device.removable.isEmpty())
            write(parent + QStringLiteral("/removable"), device.removable);
        // Also creates class/input, which must exist before the links below can be made in it.
        QDir().mkpath(root + QStringLiteral("/class/input/event%1").arg(device.number));
        QFile::link(input, root + QStringLiteral("/class/input/input%1").arg(device.number));
        QFile::link(input, root + QStringLiteral("/class/input/event%1/device").arg(device.number));
    }
    for (const PowerSupply& supply : supplies) {
        const QString folder = root + QStringLiteral("/class/power_supply/") + supply.name;
        write(folder + QStringLiteral("/type"), supply.type);
        if (!supply.scope.isEmpty())
            write(folder + QStringLiteral("/scope"), supply.scope);
    }
    // Makes the folder exist even when there are no devices.
    QDir().mkpath(root + QStringLiteral("/class/input"));
    return root;
}

QList<InputMonitor::KeyboardInfo> xKeyboards(const QList<Device>& devices)
{
    QList<InputMonitor::KeyboardInfo> keyboards{
        {.sourceId = 4, .name = QStringLiteral("Virtual core XTEST keyboard"), .isXTest = true},
        {.sourceId = 5, .name = QStringLiteral("Xvfb keyboard")},
    };
    for (const Device& device : devices) {
        // Device 3 becomes source 13 on /dev/input/event3. Starting at 10 keeps numbers from 0 up
        // clear of the fixed ids 4 and 5.
        keyboards.append({.sourceId = 10 + device.number,
                          .name = device.name.value_or(QString()),
                          .productId = std::pair(int(device.vendor), int(device.product)),
                          .deviceNode = QStringLiteral("/dev/input/event%1").arg(device.number)});
    }
    return keyboards;
}

} // namespace KeyboardFixture

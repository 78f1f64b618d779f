/*
 * Builds a description of an input device from its sysfs folder and judges whether it is a full
 * keyboard and part of the machine. forEventNode() and all() each resolve a class link to the real
 * device folder and hand it to read(), which fills in the fields. isBuiltIn() then decides from
 * those fields alone, so a caller that assembles the struct by hand must set the port and machine
 * flags itself.
 */
#include "SysfsInputDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <linux/input.h>

namespace {

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // sysfs values end in a newline; trimming it lets callers compare with plain words such as
    // "fixed". An empty file gives an empty array, an unopenable one nothing.
    return file.read(64 * 1024).trimmed();
}

quint16 readHex(const QString& path)
{
    // A missing or malformed file gives 0; "0011" gives 17.
    return quint16(readFile(path).value_or(QByteArray()).toUInt(nullptr, 16));
}

// "capabilities/key": hexadecimal words, most significant first; KEY_ESC (1) to KEY_S (31) all
// lie in the last word, whatever the word size.
bool hasFullKeyboardKeys(const QByteArray& capabilities)
{
    const QList<QByteArray> words = capabilities.split(' ');
    bool ok = false;
    const quint64 lowest = words.isEmpty() ? 0 : words.last().toULongLong(&ok, 16);
    // Bits 1 to 31. A last word of fffffffffffffffe passes, a last word of 0 fails, and empty text
    // fails through ok.
    constexpr quint64 escapeToS = 0xFFFFFFFEULL;
    return ok && (lowest & escapeToS) == escapeToS;
}

// Whether the USB device above the folder sits on a port the firmware marks as fixed.
bool isOnFixedPort(const QString& sysfsRoot, const QString& folder)
{
    // The folder has its links resolved, so the root must too for the prefix test to hold. A root
    // that does not exist gives an empty path and ends the search at once.
    const QString top = QDir(sysfsRoot).canonicalPath();
    QDir dir(folder);
    while (!top.isEmpty() && dir.absolutePath().startsWith(top + QLatin1Char('/'))) {
        // The nearest "removable" file going up decides, whatever it says; folders further up are
        // not asked.
        if (const std::optional<QByteArray> removable = readFile(dir.filePath(QStringLiteral("removable"))))
            return *removable == "fixed";
        if (!dir.cdUp())
            break;
    }
    return false;
}

} // namespace

bool SysfsInputDevice::isBuiltIn() const
{
    const bool internalBus = busType == BUS_I2C || busType == BUS_SPI || busType == BUS_HOST;
    return internalBus || (busType == BUS_I8042 && onPortableMachine) || (busType == BUS_USB && onFixedPort)
        || hasBuiltInProductId(vendor, product);
}

bool SysfsInputDevice::isPortableMachine(const QString& sysfsRoot)
{
    const QDir supplies(sysfsRoot + QStringLiteral("/class/power_supply"));
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A missing type file compares unequal to "Battery" and the supply is passed over, while a
        // missing scope file compares unequal to "Device", so a battery without one counts as the
        // machine's.
        const QString folder = supplies.filePath(name);
        // A wireless mouse's or keyboard's battery says "Device".
        if (readFile(folder + QStringLiteral("/type")) == "Battery"
            && readFile(folder + QStringLiteral("/scope")) != QByteArray("Device"))
            return true;
    }
    const QDir inputs(sysfsRoot + QStringLiteral("/class/input"));
    for (const QString& name : inputs.entryList({QStringLiteral("input*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (readFile(inputs.filePath(name) + QStringLiteral("/name")) == "Lid Switch")
            return true;
    }
    return false;
}

bool SysfsInputDevice::hasBuiltInProductId(int vendor, int product)
{
    // Both ends belong to the range: 555 matches, 556 does not. isBuiltIn() applies this on
    // whatever bus the device sits.
    return vendor == 1452 && product >= 544 && product <= 555;
}

std::optional<SysfsInputDevice> SysfsInputDevice::forEventNode(const QString& sysfsRoot, const QString& node)
{
    static const QRegularExpression eventName(QStringLiteral("^event[0-9]+$"));
    const QString name = QFileInfo(node).fileName();
    if (!node.startsWith(QStringLiteral("/dev/input/")) || !eventName.match(name).hasMatch())
        return std::nullopt;
    // "/dev/input/event3" leads to class/input/event3/device under the root. The canonical path is
    // empty when that does not exist, which becomes "no device".
    const QString folder =
        QFileInfo(sysfsRoot + QStringLiteral("/class/input/") + name + QStringLiteral("/device")).canonicalFilePath();
    return folder.isEmpty() ? std::nullopt : read(sysfsRoot, folder);
}

QList<SysfsInputDevice> SysfsInputDevice::all(const QString& sysfsRoot)
{
    QList<SysfsInputDevice> devices;
    const QDir classFolder(sysfsRoot + QStringLiteral("/class/input"));
    // The order is that of text, so input10 comes before input2.
    for (const QString& name : classFolder.entryList({QStringLiteral("input*")}, QDir::Dirs, QDir::Name)) {
        const QString folder = QFileInfo(classFolder.filePath(name)).canonicalFilePath();
        if (const std::optional<SysfsInputDevice> device = read(sysfsRoot, folder))
            devices.append(*device);
    }
    return devices;
}

std::optional<SysfsInputDevice> SysfsInputDevice::read(const QString& sysfsRoot, const QString& folder)
{
    const QDir dir(folder);
    // An empty path has to be caught here because QDir would take it for the current directory.
    if (folder.isEmpty() || !dir.exists(QStringLiteral("id")))
        return std::nullopt;
    SysfsInputDevice device;
    if (const std::optional<QByteArray> name = readFile(dir.filePath(QStringLiteral("name"))))
        device.name = QString::fromUtf8(*name);
    device.busType = readHex(dir.filePath(QStringLiteral("id/bustype")));
    device.vendor = readHex(dir.filePath(QStringLiteral("id/vendor")));
    device.product = readHex(dir.filePath(QStringLiteral("id/product")));
    device.isFullKeyboard =
        hasFullKeyboardKeys(readFile(dir.filePath(QStringLiteral("capabilities/key"))).value_or(QByteArray()));
    // The bus test comes first, so the walk up the tree is made for USB devices alone; the next
    // line spares other buses the machine scan likewise.
    device.onFixedPort = device.busType == BUS_USB && isOnFixedPort(sysfsRoot, folder);
    device.onPortableMachine = device.busType == BUS_I8042 && isPortableMachine(sysfsRoot);
    return device;
}

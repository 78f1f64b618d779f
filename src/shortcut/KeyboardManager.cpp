/*
 * Builds the list of keyboards to choose from and decides whether input from a given keyboard
 * counts. The constructor loads the stored choice and then refreshes; the list comes from the HID
 * monitor, with the device registry as second source, and a block queued on the main thread
 * publishes it. shouldAcceptKeyEvent() does not consult that list: it works from the chosen id,
 * the event's own numbers and the monitor, so it can answer before the first list arrives.
 */
#include "KeyboardManager.h"

#include "base/Dispatch.h"
#include "platform/input/KeyboardDevices.h"
#include "platform/input/SysfsInputDevice.h"
#include "shortcut/HIDEventMonitor.h"
#include "util/SettingsManager.h"

#include <algorithm>

namespace {

KeyboardDevice builtInEntry()
{
    return {.id = QString::fromLatin1(KeyboardManager::BuiltInID), .name = QStringLiteral("内置键盘"),
            .isBuiltIn = true, .isActive = true};
}

} // namespace

KeyboardManager& KeyboardManager::shared()
{
    static KeyboardManager* instance = new KeyboardManager(HIDEventMonitor::shared(), KeyboardDevices::shared()); // kept
    return *instance;
}

KeyboardManager::KeyboardManager(HIDEventMonitor& hidEventMonitor, KeyboardDevices& devices, QObject* parent)
    : QObject(parent)
    , m_hidEventMonitor(hidEventMonitor)
    , m_devices(devices)
{
    loadSelectedKeyboard();
    refreshKeyboards();
}

KeyboardManager::~KeyboardManager() = default;

void KeyboardManager::setSelectedKeyboardID(const QString& id)
{
    // The id is not checked against the list, so the choice of an unplugged keyboard is kept. The
    // signal goes out on each call, even for an unchanged id.
    m_selectedKeyboardID = id;
    Q_EMIT selectedKeyboardIDChanged();
}

// None while the chosen keyboard is not listed, which includes the time before the first refresh
// has been published.
std::optional<KeyboardDevice> KeyboardManager::selectedKeyboard() const
{
    for (const KeyboardDevice& keyboard : m_availableKeyboards) {
        if (keyboard.id == m_selectedKeyboardID)
            return keyboard;
    }
    return std::nullopt;
}

void KeyboardManager::loadSelectedKeyboard()
{
    setSelectedKeyboardID(SettingsManager::defaults()
                              .string(QString::fromLatin1(SelectedDeviceKey))
                              .value_or(QString::fromLatin1(BuiltInID)));
}

void KeyboardManager::refreshKeyboards()
{
    QList<KeyboardDevice> keyboards{builtInEntry()};
    for (const HIDEventMonitor::ConnectedKeyboard& keyboard : m_hidEventMonitor.connectedKeyboards()) {
        // A built-in keyboard, known by its flag or by its product id, is already covered by the
        // fixed first entry and would otherwise show up twice.
        if (keyboard.isBuiltIn || SysfsInputDevice::hasBuiltInProductId(keyboard.vendorID, keyboard.productID)
            || isExcludedKeyboard(keyboard.name, keyboard.vendorID))
            continue;
        keyboards.append(entry(keyboard.vendorID, keyboard.productID, keyboard.name));
    }
    // Size 1 means that only the fixed built-in entry is there: the monitor had no keyboards or
    // the filter above dropped them all.
    if (keyboards.size() == 1)
        keyboards.append(enumerateKeyboardServices());

    // The list is captured by value because the local one is gone when the block runs. The manager
    // may be gone too, so alive is tested before any member is touched.
    Dispatch::mainAsync([this, alive = std::weak_ptr<bool>(m_alive), keyboards] {
        if (alive.expired())
            return;
        m_availableKeyboards = keyboards;
        Q_EMIT availableKeyboardsChanged();
    });
}

bool KeyboardManager::shouldAcceptKeyEvent(int vendorID, int productID, bool isBuiltIn) const
{
    if (m_selectedKeyboardID == QLatin1String(BuiltInID)) {
        // A desktop has no built-in keyboard: the default choice must not leave it without hot keys.
        return isBuiltIn || SysfsInputDevice::hasBuiltInProductId(vendorID, productID) || !hasBuiltInKeyboard();
    }
    // Must format the id just as entry() does, or a chosen keyboard would be refused: vendor 1133
    // and product 49948 give "1133_49948". isBuiltIn plays no part here.
    return m_selectedKeyboardID == QStringLiteral("%1_%2").arg(vendorID).arg(productID);
}

// Asks the monitor and not m_availableKeyboards, whose first entry is there even on a machine
// without a built-in keyboard.
bool KeyboardManager::hasBuiltInKeyboard() const
{
    const QList<HIDEventMonitor::ConnectedKeyboard> keyboards = m_hidEventMonitor.connectedKeyboards();
    return std::any_of(keyboards.begin(), keyboards.end(), [](const HIDEventMonitor::ConnectedKeyboard& keyboard) {
        return keyboard.isBuiltIn || SysfsInputDevice::hasBuiltInProductId(keyboard.vendorID, keyboard.productID);
    });
}

bool KeyboardManager::isExcludedKeyboard(const QString& name, int vendorID)
{
    static const QStringList excludedNames = {
        QStringLiteral("Virtual"),   QStringLiteral("Simulator"),  QStringLiteral("Remote"),
        QStringLiteral("TeamViewer"), QStringLiteral("VNC"),        QStringLiteral("RDP"),
        QStringLiteral("Parallels"), QStringLiteral("VMware"),     QStringLiteral("VirtualBox"),
        QStringLiteral("Karabiner"), QStringLiteral("BetterTouchTool"), QStringLiteral("TouchBar"),
    };
    // Tested before the names, so these vendor numbers exclude a keyboard whatever it is called.
    if (vendorID == 0 || vendorID == 0xFFFF)
        return true;
    // One listed word anywhere in the name is enough, in upper or lower case: "My vnc keys" is
    // excluded by "VNC".
    return std::any_of(excludedNames.begin(), excludedNames.end(),
                       [&name](const QString& word) { return name.contains(word, Qt::CaseInsensitive); });
}

QList<KeyboardDevice> KeyboardManager::enumerateKeyboardServices() const
{
    QList<KeyboardDevice> keyboards;
    for (const KeyboardDevices::Device& device : m_devices.registryKeyboards()) {
        // The substitute name contains none of the excluded words, so a keyboard without a product
        // name is judged by its vendor number alone.
        const QString name = device.product.value_or(QStringLiteral("未知键盘"));
        if (device.isBuiltIn || isExcludedKeyboard(name, device.vendorID))
            continue;
        keyboards.append(entry(device.vendorID, device.productID, name));
    }
    return keyboards;
}

KeyboardDevice KeyboardManager::entry(int vendorID, int productID, const QString& name)
{
    return {.id = QStringLiteral("%1_%2").arg(vendorID).arg(productID), .name = name, .isBuiltIn = false,
            .isActive = true, .vendorID = vendorID, .productID = productID};
}

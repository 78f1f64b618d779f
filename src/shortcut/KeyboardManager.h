#pragma once

#include "shortcut/KeyboardDevice.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

class HIDEventMonitor;
class KeyboardDevices;

// Which keyboard may trigger the hot keys, and the list of keyboards to choose from. The list
// always begins with the built-in entry, then the attached keyboards that the HID monitor matched
// (the built-in one and excluded ones left out; nothing de-duplicated), or, when it matched none
// of them, the keyboards sysfs lists. The choice is read from "/vorlin/keyboard/selected_device_id"
// at creation (absent: "built_in"); later choices come from the settings page, which also stores
// them: this class never writes the key.
//
// Threads: main thread. refreshKeyboards() builds the list on the calling thread and assigns it
// on the main queue, so a read right after the call still sees the previous list.
class KeyboardManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<KeyboardDevice> availableKeyboards READ availableKeyboards NOTIFY availableKeyboardsChanged)
    Q_PROPERTY(QString selectedKeyboardID READ selectedKeyboardID WRITE setSelectedKeyboardID NOTIFY
                   selectedKeyboardIDChanged)
public:
    static constexpr const char* SelectedDeviceKey = "/vorlin/keyboard/selected_device_id";
    static constexpr const char* BuiltInID = "built_in";

    // On the shared HID monitor and keyboard devices; created on first use.
    static KeyboardManager& shared();

    // Loads the stored choice, then refreshes the list. Neither argument is owned.
    KeyboardManager(HIDEventMonitor& hidEventMonitor, KeyboardDevices& devices, QObject* parent = nullptr);
    ~KeyboardManager() override;

    QList<KeyboardDevice> availableKeyboards() const { return m_availableKeyboards; }
    QString selectedKeyboardID() const { return m_selectedKeyboardID; }
    void setSelectedKeyboardID(const QString& id);
    // The first listed keyboard with the chosen id.
    std::optional<KeyboardDevice> selectedKeyboard() const;

    void loadSelectedKeyboard();
    void refreshKeyboards();

    // Whether key input from this keyboard may trigger hot keys. With "built_in" chosen: a
    // built-in keyboard, or the built-in keyboard's vendor and product, or, while the HID monitor
    // has matched no built-in keyboard, any keyboard; else exactly the chosen "vendor_product".
    bool shouldAcceptKeyEvent(int vendorID, int productID, bool isBuiltIn = false) const;
    // Names of virtual, remote and remapping keyboards, and vendors 0 and 65535.
    static bool isExcludedKeyboard(const QString& name, int vendorID);
    // The keyboards sysfs lists, less the built-in and excluded ones.
    QList<KeyboardDevice> enumerateKeyboardServices() const;

Q_SIGNALS:
    void availableKeyboardsChanged();
    void selectedKeyboardIDChanged();

private:
    static KeyboardDevice entry(int vendorID, int productID, const QString& name);
    // Whether the HID monitor has matched a built-in keyboard.
    bool hasBuiltInKeyboard() const;

    HIDEventMonitor& m_hidEventMonitor;
    KeyboardDevices& m_devices;
    QList<KeyboardDevice> m_availableKeyboards;
    QString m_selectedKeyboardID = QString::fromLatin1(BuiltInID);
    // Blocks that hop to the main queue hold this weakly and do nothing once it is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

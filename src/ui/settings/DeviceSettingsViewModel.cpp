/*
 * Presents the keyboards and audio inputs known to the two shared managers as maps and strings
 * that QML can read. Nothing is cached: each getter asks its manager anew, and the managers'
 * change signals are passed on so that QML reads again. Choices travel the other way, to the
 * manager first, and the page updates through the signals that come back. The dependencies are
 * held by reference and must outlive this object.
 */
#include "DeviceSettingsViewModel.h"

#include "services/AudioInputManager.h"
#include "shortcut/KeyboardManager.h"
#include "ui/settings/SettingsText.h"

DeviceSettingsViewModel::DeviceSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies)
{
    // List and selection changes lead to one signal per kind of device, because the list, the
    // chosen id and the detail block all use it as their notifier.
    connect(&keyboardManager(), &KeyboardManager::availableKeyboardsChanged, this, &DeviceSettingsViewModel::keyboardsChanged);
    connect(&keyboardManager(), &KeyboardManager::selectedKeyboardIDChanged, this, &DeviceSettingsViewModel::keyboardsChanged);
    connect(&audioInputManager(), &AudioInputManager::availableDevicesChanged, this,
            &DeviceSettingsViewModel::audioDevicesChanged);
    connect(&audioInputManager(), &AudioInputManager::selectedDeviceChanged, this,
            &DeviceSettingsViewModel::audioDevicesChanged);
}

QVariantList DeviceSettingsViewModel::keyboards() const
{
    QVariantList entries;
    for (const KeyboardDevice& keyboard : keyboardManager().availableKeyboards())
        entries.append(QVariantMap{{QStringLiteral("id"), keyboard.id},
                                   {QStringLiteral("name"), keyboard.name},
                                   {QStringLiteral("isActive"), keyboard.isActive},
                                   {QStringLiteral("isBuiltIn"), keyboard.isBuiltIn}});
    return entries;
}

QString DeviceSettingsViewModel::selectedKeyboardID() const
{
    return keyboardManager().selectedKeyboardID();
}

QVariantMap DeviceSettingsViewModel::selectedKeyboard() const
{
    const std::optional<KeyboardDevice> keyboard = keyboardManager().selectedKeyboard();
    if (!keyboard)
        return {};
    // The deviceId shown here is built from vendor and product numbers, so vendor 10 with product
    // 20 gives "10_20". It is not the id that chooseKeyboard expects.
    return {{QStringLiteral("name"), keyboard->name},
            {QStringLiteral("isActive"), keyboard->isActive},
            {QStringLiteral("isBuiltIn"), keyboard->isBuiltIn},
            {QStringLiteral("deviceId"), QStringLiteral("%1_%2").arg(keyboard->vendorID).arg(keyboard->productID)}};
}

QVariantList DeviceSettingsViewModel::audioDevices() const
{
    QVariantList entries;
    for (const AudioInputDevice& device : audioInputManager().availableDevices())
        entries.append(QVariantMap{{QStringLiteral("id"), device.id},
                                   {QStringLiteral("name"), device.name},
                                   {QStringLiteral("isActive"), device.isActive},
                                   {QStringLiteral("isBuiltIn"), device.isBuiltIn},
                                   {QStringLiteral("isDefault"), device.isDefault}});
    return entries;
}

QString DeviceSettingsViewModel::selectedAudioDeviceID() const
{
    const std::optional<AudioInputDevice> device = audioInputManager().selectedDevice();
    return device ? device->id : QString();
}

QVariantMap DeviceSettingsViewModel::selectedAudioDevice() const
{
    const std::optional<AudioInputDevice> device = audioInputManager().selectedDevice();
    if (!device)
        return {};
    return {{QStringLiteral("name"), device->name},
            {QStringLiteral("isActive"), device->isActive},
            {QStringLiteral("deviceId"), device->id}};
}

void DeviceSettingsViewModel::chooseKeyboard(const QString& id)
{
    // Choosing the current keyboard again neither sets nor stores anything. Otherwise the id is
    // taken as given, without a look at the list, unlike chooseAudioDevice.
    if (id == keyboardManager().selectedKeyboardID())
        return;
    keyboardManager().setSelectedKeyboardID(id);
    SettingsText::write(QString::fromLatin1(KeyboardManager::SelectedDeviceKey), id);
}

void DeviceSettingsViewModel::refreshKeyboards()
{
    keyboardManager().refreshKeyboards();
}

void DeviceSettingsViewModel::chooseAudioDevice(const QString& id)
{
    // With no device chosen the current id is the empty string, so an empty id also ends here.
    if (id == selectedAudioDeviceID())
        return;
    // The manager selects a whole device and not an id, so the id is first looked up in the
    // present list. The first match wins, and the menu is rebuilt only after the selection was
    // made.
    for (const AudioInputDevice& device : audioInputManager().availableDevices()) {
        if (device.id == id) {
            audioInputManager().selectDevice(device);
            m_dependencies.rebuildStatusMenu();
            return;
        }
    }
}

void DeviceSettingsViewModel::refreshAudioDevices()
{
    // The refresh may also move the selection, so the menu is rebuilt after it, whether or not
    // anything changed.
    audioInputManager().refreshDeviceListAndSyncSelection();
    m_dependencies.rebuildStatusMenu();
}

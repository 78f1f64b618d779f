#pragma once

#include "ui/settings/SettingsDependencies.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The keyboard and audio-input cards over the two shared device managers: their lists, the
// choices and the detail block of each choice. A keyboard choice is stored here; an audio choice
// is stored by the audio manager, and then the status menu is rebuilt. Main thread only.
class DeviceSettingsViewModel : public QObject {
    Q_OBJECT
    // [{id, name, isActive, isBuiltIn}] in list order.
    Q_PROPERTY(QVariantList keyboards READ keyboards NOTIFY keyboardsChanged)
    Q_PROPERTY(QString selectedKeyboardID READ selectedKeyboardID NOTIFY keyboardsChanged)
    // The chosen keyboard's {name, isActive, isBuiltIn, deviceId}; empty when it is not listed.
    Q_PROPERTY(QVariantMap selectedKeyboard READ selectedKeyboard NOTIFY keyboardsChanged)
    // [{id, name, isActive, isBuiltIn, isDefault}] in list order.
    Q_PROPERTY(QVariantList audioDevices READ audioDevices NOTIFY audioDevicesChanged)
    // Empty when no device is chosen.
    Q_PROPERTY(QString selectedAudioDeviceID READ selectedAudioDeviceID NOTIFY audioDevicesChanged)
    // The chosen device's {name, isActive, deviceId}; empty when none is chosen.
    Q_PROPERTY(QVariantMap selectedAudioDevice READ selectedAudioDevice NOTIFY audioDevicesChanged)

public:
    explicit DeviceSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent = nullptr);

    QVariantList keyboards() const;
    QString selectedKeyboardID() const;
    QVariantMap selectedKeyboard() const;
    QVariantList audioDevices() const;
    QString selectedAudioDeviceID() const;
    QVariantMap selectedAudioDevice() const;

    Q_INVOKABLE void chooseKeyboard(const QString& id);
    Q_INVOKABLE void refreshKeyboards();
    // Nothing happens for an id that is no longer listed.
    Q_INVOKABLE void chooseAudioDevice(const QString& id);
    Q_INVOKABLE void refreshAudioDevices();

Q_SIGNALS:
    void keyboardsChanged();
    void audioDevicesChanged();

private:
    KeyboardManager& keyboardManager() const { return *m_dependencies.keyboards; }
    AudioInputManager& audioInputManager() const { return *m_dependencies.audioInputs; }

    const SettingsDependencies& m_dependencies;
};

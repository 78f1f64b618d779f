#pragma once

#include "ui/settings/DeviceSettingsViewModel.h"
#include "ui/settings/EngineSettingsViewModel.h"
#include "ui/settings/GeneralSettingsViewModel.h"
#include "ui/settings/ModelSettingsViewModel.h"
#include "ui/settings/PermissionSettingsViewModel.h"
#include "ui/settings/SettingsDependencies.h"
#include "ui/settings/VersionSettingsViewModel.h"

#include <QObject>
#include <QString>

#include <memory>

// The settings page: one view model per card, filled from the settings store when the page is
// made, and the page's lifecycle. When the page has been made (pageAppeared) it reads the engine
// tab and the enhancement switch again, checks for updates, reads the login item's status, re-checks
// the permissions and loads the model catalogue, in that order. The permissions are checked
// again when the onboarding sheet closes and whenever the application becomes active. Opening
// and closing the page write nothing.
//
// Main thread only. Made anew with every page; the download state outlives it.
class SettingsContentViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* version READ version CONSTANT)
    Q_PROPERTY(QObject* general READ general CONSTANT)
    Q_PROPERTY(QObject* engine READ engine CONSTANT)
    Q_PROPERTY(QObject* models READ models CONSTANT)
    Q_PROPERTY(QObject* devices READ devices CONSTANT)
    Q_PROPERTY(QObject* permissions READ permissions CONSTANT)
    // True while the page exists: from pageAppeared (its QML page completed) to pageDisappeared
    // (its QML page destroyed), whether or not its window is on screen.
    Q_PROPERTY(bool appear READ appear NOTIFY appearChanged)

public:
    using Dependencies = SettingsDependencies;

    explicit SettingsContentViewModel(QObject* parent = nullptr);
    explicit SettingsContentViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~SettingsContentViewModel() override;

    VersionSettingsViewModel* version() const { return m_version.get(); }
    GeneralSettingsViewModel* general() const { return m_general.get(); }
    EngineSettingsViewModel* engine() const { return m_engine.get(); }
    ModelSettingsViewModel* models() const { return m_models.get(); }
    DeviceSettingsViewModel* devices() const { return m_devices.get(); }
    PermissionSettingsViewModel* permissions() const { return m_permissions.get(); }
    bool appear() const { return m_appear; }

    Q_INVOKABLE void pageAppeared();
    Q_INVOKABLE void pageDisappeared();

Q_SIGNALS:
    void appearChanged();

private:
    void setAppear(bool appear);

    const Dependencies m_dependencies; // the cards hold it by reference
    std::unique_ptr<VersionSettingsViewModel> m_version;
    std::unique_ptr<GeneralSettingsViewModel> m_general;
    std::unique_ptr<EngineSettingsViewModel> m_engine;
    std::unique_ptr<ModelSettingsViewModel> m_models;
    std::unique_ptr<DeviceSettingsViewModel> m_devices;
    std::unique_ptr<PermissionSettingsViewModel> m_permissions;
    bool m_appear = false;
};

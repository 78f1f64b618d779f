/*
 * Owns the view models of the settings page's cards and tells them when to refresh. They are all
 * built over the one m_dependencies held here. Fresh values are pulled in at two moments:
 * pageAppeared refreshes several cards, and the application becoming active re-reads the
 * permissions alone.
 */
#include "SettingsContentViewModel.h"

#include "ui/kit/PropertyAssignment.h"

#include <QGuiApplication>

SettingsContentViewModel::SettingsContentViewModel(QObject* parent)
    : SettingsContentViewModel(Dependencies::standard(), parent)
{
}

// The parameter is moved from first, so the cards are given the member; those that keep a
// reference to it need it to outlive them.
SettingsContentViewModel::SettingsContentViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_version(std::make_unique<VersionSettingsViewModel>(m_dependencies))
    , m_general(std::make_unique<GeneralSettingsViewModel>(m_dependencies))
    , m_engine(std::make_unique<EngineSettingsViewModel>(m_dependencies))
    , m_models(std::make_unique<ModelSettingsViewModel>(m_dependencies))
    , m_devices(std::make_unique<DeviceSettingsViewModel>(m_dependencies))
    , m_permissions(std::make_unique<PermissionSettingsViewModel>(m_dependencies))
{
    // The cast gives null without a GUI application, and then only pageAppeared reads the
    // permissions.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Permissions can be changed in another program, so coming back reads them again,
            // whether or not the page is on screen.
            if (state == Qt::ApplicationActive)
                m_permissions->refreshPermissionStatus();
        });
    }
}

SettingsContentViewModel::~SettingsContentViewModel() = default;

// Runs on every appearance, so stored values, login item status and installed models changed
// elsewhere are picked up.
void SettingsContentViewModel::pageAppeared()
{
    m_engine->reloadUseLocalASR();
    m_general->reloadClaudeCodeEnhancement();
    m_version->checkForUpdates();
    m_general->refreshLaunchAtLoginStatus();
    setAppear(true);
    m_permissions->refreshPermissionStatus();
    m_models->load();
}

void SettingsContentViewModel::pageDisappeared()
{
    setAppear(false);
}

void SettingsContentViewModel::setAppear(bool appear)
{
    assignProperty(this, m_appear, appear, &SettingsContentViewModel::appearChanged);
}

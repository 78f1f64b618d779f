/*
 * Brings the application up in a fixed order and shows the overlay once. The constructor creates
 * and registers the delegate, opens the store and runs setup(), which prepares the settings and
 * leaves permissions, hot keys and the status item to a delayed call on the main queue. launch()
 * is a separate step for the caller: it runs the delegate's launch steps, opens the main window
 * and then calls contentDidAppear() itself. The outside objects come through Dependencies, so
 * another set can stand in for the shared ones.
 */
#include "VorlinApp.h"

#include "app/AppSetupHelper.h"
#include "app/ConfigurationStatus.h"
#include "app/DictationOverlay.h"
#include "app/OverlayPosition.h"
#include "audio/AudioRecorder.h"
#include "platform/store/AppPaths.h"
#include "util/Logger.h"
#include "util/ModelContainer.h"
#include "util/SettingsManager.h"

#include <QPointer>

VorlinApp::Dependencies VorlinApp::Dependencies::standard()
{
    return {
        .coordinator = []() -> AppSetupHelper& { return AppSetupHelper::shared(); },
        .overlay = [] { return DictationOverlay::shared(); },
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .audioRecorder = &AudioRecorder::shared(),
        .openStore = &ModelContainer::openOrExit,
        .delegate = AppDelegate::Dependencies::standard(),
    };
}

VorlinApp::VorlinApp(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_dependencies(std::move(dependencies)),
      m_appDelegate(std::make_unique<AppDelegate>(m_dependencies.delegate))
{
    // Registered before the store opens and setup() runs, so code that asks for
    // AppDelegate::application() during either finds this delegate.
    AppDelegate::setApplication(m_appDelegate.get());
    m_sharedModelContainer = m_dependencies.openStore();
    setup();
}

VorlinApp::~VorlinApp() = default;

void VorlinApp::setup()
{
    VLOG_INFO(QStringLiteral("init app..."));
    const QString documents = AppPaths::documents();
    VLOG_INFO(QStringLiteral("Documents directory: ") + (documents.isEmpty() ? QStringLiteral("Not found") : documents));
    VLOG_INFO(QStringLiteral("UserDefaults file: ") + SettingsManager::userFilePath());
    ConfigurationStatus::logAtStartup();
    AppSetupHelper& coordinator = m_dependencies.coordinator();
    AppSetupHelper::initializeDefaultSettings();
    // Held weakly because the delayed call and the settings hooks can run after the delegate has
    // been destroyed; they then pass null.
    const QPointer<AppDelegate> delegate(m_appDelegate.get());
    if (m_dependencies.installSettingsHooks)
        m_dependencies.installSettingsHooks(settingsHooks(coordinator, delegate));
    m_dependencies.scheduleOnMain(SetupDelay, [&coordinator, delegate] {
        AppSetupHelper::requestPermissions();
        coordinator.registerShortcuts();
        coordinator.setupMenuBar(delegate);
    });
}

VorlinApp::SettingsHooks VorlinApp::settingsHooks(AppSetupHelper& coordinator, QPointer<AppDelegate> delegate)
{
    // The page may outlive a test's shell: each hook checks that its coordinator is still there.
    const QPointer<AppSetupHelper> guard(&coordinator);
    return {
        .registerShortcuts = [guard] {
            if (guard)
                guard->registerShortcuts();
        },
        .rebuildStatusMenu = [guard, delegate] {
            // setupMenuBar() is skipped while there is no status item, so a settings change within
            // the first second does not build the menu ahead of the delayed setup.
            if (guard && guard->statusItem())
                guard->setupMenuBar(delegate);
        },
    };
}

void VorlinApp::launch()
{
    m_appDelegate->applicationDidFinishLaunching();
    m_appDelegate->openMainWindow();
    contentDidAppear();
}

void VorlinApp::contentDidAppear()
{
    // The pointer doubles as the "already shown" mark. If overlay() returns null it stays unset,
    // and the next appearance tries again.
    if (m_floatingWindowController)
        return;
    m_floatingWindowController = m_dependencies.overlay();
    if (!m_floatingWindowController)
        return;
    m_floatingWindowController->showWindow();
    const std::optional<QString> position = SettingsManager::defaults().string(OverlayPosition::Key);
    // With no stored position the overlay stays where showWindow() put it, and nothing is written.
    if (!position)
        return;
    // Stores the anchor's own name back, so an unknown position becomes "bottom_center".
    m_floatingWindowController->setPosition(anchorPointForPosition(*position));
}

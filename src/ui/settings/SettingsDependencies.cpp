/*
 * Binds each settings page callback to the application's own services. Most of the bindings look
 * up their shared service at the moment they are called, while the keyboard, audio and download
 * pointers are taken when the set is built. The shell's two callbacks arrive separately through
 * installShell and sit in a global behind a mutex. The bindings for hot keys and the status menu
 * fetch them anew on every call, so a shell installed after standard() has run still takes effect.
 */
#include "SettingsDependencies.h"

#include "api/AuthService.h"
#include "localASR/AvailableModelsManager.h"
#include "localASR/LocalASRService.h"
#include "platform/store/AppPaths.h"
#include "platform/system/LoginItem.h"
#include "platform/x11/Pasteboard.h"
#include "services/AudioInputManager.h"
#include "shortcut/KeyboardManager.h"
#include "shortcut/Shortcut.h"
#include "ui/overlay/FloatingWindowController.h"
#include "ui/settings/ModelDownloadState.h"
#include "util/AppConfig.h"
#include "util/Console.h"
#include "util/ProductName.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMutex>

namespace {

// Guards the installed shell for both the writer, installShell, and the reader, shell().
QMutex shellMutex;
SettingsDependencies::Shell installedShell; // guarded by shellMutex

// Returns a copy, so the lock is released before a caller runs a callback. A callback that itself
// calls installShell therefore does not deadlock on this non-recursive mutex.
SettingsDependencies::Shell shell()
{
    QMutexLocker lock(&shellMutex);
    return installedShell;
}

} // namespace

// Replaces both callbacks together under the lock, so a reader never pairs one shell's shortcuts
// with another's menu.
void SettingsDependencies::installShell(Shell shell)
{
    QMutexLocker lock(&shellMutex);
    installedShell = std::move(shell);
}

SettingsDependencies SettingsDependencies::standard()
{
    // Designated initialisers must follow the order of the struct's fields, so a new field needs
    // the same place in both lists.
    return {
        .reregisterHotkeys =
            [] {
                // Clearing comes first, since doing it after registerShortcuts would remove the
                // keys just registered.
                Shortcut::shared().unregisterAll();
                if (const Shell current = shell(); current.registerShortcuts)
                    current.registerShortcuts();
            },
        .rebuildStatusMenu =
            [] {
                if (const Shell current = shell(); current.rebuildStatusMenu)
                    current.rebuildStatusMenu();
            },
        .setOverlayPosition = [](AnchorPoint anchor) { FloatingWindowController::shared().placeAt(anchor); },
        .preloadLocalModel = [] { LocalASRService::shared().preloadModel(); },
        .unloadLocalModel = [] { LocalASRService::shared().unloadModel(); },
        .isLocalModelInstalled = [] { return LocalASRService::shared().isModelAvailable(); },
        .isLoginItemEnabled = [] { return LoginItem::mainApp(ProductDisplayName).isEnabled(); },
        .setLoginItemEnabled =
            [](bool enabled) {
                const LoginItem item = LoginItem::mainApp(ProductDisplayName);
                return enabled ? item.registerItem() : item.unregisterItem();
            },
        .openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); },
        .copyToClipboard = [](const QString& text) { Pasteboard::general().setString(text); },
        .print = &Console::printLine,
        .loadCatalogue =
            [] {
                // The cache must be emptied before the next call, which could otherwise answer
                // from it.
                AvailableModelsManager::shared().setCachedModels(std::nullopt);
                return AvailableModelsManager::shared().getAvailableModels();
            },
        .documentsFolder = &AppPaths::documents,
        .missingDesktopServices = [] { return MissingDesktopServices::find(MissingDesktopServices::Sources::standard()); },
        .applicationVersion = &QCoreApplication::applicationVersion,
        .updateCheckAddress = &AuthService::updateCheckAddress,
        .webSiteUrl = [] { return AppConfig::current().webSiteUrl; },
        .scheduleOnMain = &Dispatch::scheduleOnMain,
        .keyboards = &KeyboardManager::shared(),
        .audioInputs = &AudioInputManager::shared(),
        .downloads = &ModelDownloadState::shared(),
    };
}

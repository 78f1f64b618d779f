#pragma once

#include "app/AnchorPoint.h"
#include "base/Dispatch.h"
#include "base/Error.h"
#include "localASR/AvailableModel.h"
#include "services/MissingDesktopServices.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class AudioInputManager;
class KeyboardManager;
class ModelDownloadState;

// Everything the settings page reaches outside itself. The cards call these and nothing else,
// so a test can watch every effect. standard() wires the application's own.
struct SettingsDependencies {
    // Unregisters every hot key and registers them again from the settings.
    std::function<void()> reregisterHotkeys;
    // Rebuilds the status menu from the settings; nothing while there is no status item.
    std::function<void()> rebuildStatusMenu;
    // Moves the overlay to the position just stored.
    std::function<void(AnchorPoint anchor)> setOverlayPosition;
    std::function<void()> preloadLocalModel;
    std::function<void()> unloadLocalModel;
    // The on-device model's file is there (a file check; main thread).
    std::function<bool()> isLocalModelInstalled;
    std::function<bool()> isLoginItemEnabled;
    std::function<std::optional<Error>(bool enabled)> setLoginItemEnabled;
    std::function<void(const QUrl& url)> openUrl;
    std::function<void(const QString& text)> copyToClipboard;
    // Standard output only.
    std::function<void(const QString& line)> print;
    // The catalogue read afresh (the cached one dropped first).
    std::function<std::vector<AvailableModel>()> loadCatalogue;
    std::function<QString()> documentsFolder; // empty when the system names none
    // Called off the main thread (it may wait for the session bus).
    std::function<QList<MissingDesktopServices::Service>()> missingDesktopServices;
    std::function<QString()> applicationVersion;
    std::function<QString()> updateCheckAddress;
    std::function<QUrl()> webSiteUrl;
    MainScheduler scheduleOnMain;
    KeyboardManager* keyboards = nullptr;           // not owned
    AudioInputManager* audioInputs = nullptr;       // not owned
    ModelDownloadState* downloads = nullptr;        // not owned

    // The application shell's part, which it installs when it starts; until then re-registering
    // only unregisters and no status menu is rebuilt.
    struct Shell {
        std::function<void()> registerShortcuts;
        std::function<void()> rebuildStatusMenu;
    };
    static void installShell(Shell shell);

    static SettingsDependencies standard();
};

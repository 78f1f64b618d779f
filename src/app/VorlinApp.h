#pragma once

#include "app/AppDelegate.h"
#include "base/Dispatch.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class AppSetupHelper;
class AudioRecorder;
class DictationOverlay;
class ModelStore;

// The application's entry: its delegate, the shared recorder, the persistent store (a store that
// cannot be opened ends the process), config.json (its problems logged), the start-up defaults
// and, one second later, the permission
// check, the hot keys and the status item; then the launch steps and the main window, whose first
// appearance shows the overlay at its stored position. Main thread.
class VorlinApp : public QObject {
    Q_OBJECT
public:
    // What the settings page asks of the shell after it changes a hot key, the trigger, the
    // engine or the input device.
    struct SettingsHooks {
        std::function<void()> registerShortcuts; // adds to what is registered, as at start-up
        std::function<void()> rebuildStatusMenu; // nothing until the status item exists
    };

    struct Dependencies {
        std::function<AppSetupHelper&()> coordinator;
        std::function<DictationOverlay*()> overlay;
        MainScheduler scheduleOnMain;
        AudioRecorder* audioRecorder = nullptr; // exists from start-up on; not owned
        std::function<std::shared_ptr<ModelStore>()> openStore;
        AppDelegate::Dependencies delegate;
        // Hands the hooks to the settings page at start-up; none: no settings page to serve.
        std::function<void(SettingsHooks)> installSettingsHooks;

        // The shared coordinator, overlay and recorder, the main queue, ModelContainer; no
        // settings page (the entry installs the hooks where the page lives).
        static Dependencies standard();
    };

    static constexpr std::chrono::milliseconds SetupDelay{1000};

    // Creates the delegate (the application's from now on), opens the store and runs setup().
    explicit VorlinApp(Dependencies dependencies, QObject* parent = nullptr);
    ~VorlinApp() override;

    AppDelegate& appDelegate() { return *m_appDelegate; }

    // The delegate's launch steps, then the main window.
    void launch();
    // The main window's content appeared: the first time, the overlay is shown and moved to the
    // stored position (an unknown one becomes bottom centre, stored back).
    void contentDidAppear();

private:
    void setup();
    static SettingsHooks settingsHooks(AppSetupHelper& coordinator, QPointer<AppDelegate> delegate);

    Dependencies m_dependencies;
    std::unique_ptr<AppDelegate> m_appDelegate;
    std::shared_ptr<ModelStore> m_sharedModelContainer;
    DictationOverlay* m_floatingWindowController = nullptr; // set at the first appearance
};

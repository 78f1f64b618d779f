#pragma once

#include "app/AppDelegate.h"
#include "platform/Dispatch.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class AppSetupHelper;
class AudioRecorder;
class DictationOverlay;
class ModelStore;

// The application's entry: its delegate, the shared recorder, the persistent store (a store that
// cannot be opened ends the process), the start-up defaults and, one second later, the permission
// check, the hot keys and the status item; then the launch steps and the main window, whose first
// appearance shows the overlay at its stored position. Main thread.
class VorlinApp : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<AppSetupHelper&()> coordinator;
        std::function<DictationOverlay*()> overlay;
        MainScheduler scheduleOnMain;
        AudioRecorder* audioRecorder = nullptr; // exists from start-up on; not owned
        std::function<std::shared_ptr<ModelStore>()> openStore;
        AppDelegate::Dependencies delegate;

        // The shared coordinator, overlay and recorder, the main queue, ModelContainer.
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

    Dependencies m_dependencies;
    std::unique_ptr<AppDelegate> m_appDelegate;
    std::shared_ptr<ModelStore> m_sharedModelContainer;
    DictationOverlay* m_floatingWindowController = nullptr; // set at the first appearance
};

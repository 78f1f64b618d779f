#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AppSetupHelper;
class AudioInputManager;
class DictationOverlay;
class LocalASRService;
class QAction;
class QWindow;
class Shortcut;

// The application's delegate: the launch steps, the one main window (found or made, and hidden
// instead of closed) and every choice of the status menu. Each choice is stored, applied and
// followed by a fresh status menu. A menu action reads its row's value from the sender's data(),
// which must be a text. Main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<AppSetupHelper&()> coordinator;
        AudioInputManager* inputManager = nullptr; // not owned
        LocalASRService* localASR = nullptr;       // not owned
        Shortcut* shortcuts = nullptr;             // not owned
        std::function<DictationOverlay*()> overlay;
        // An application-modal warning with one "确定" button; returns when it is dismissed.
        std::function<void(const QString& message, const QString& informativeText)> showWarning;
        std::function<void()> quit;

        // The shared coordinator, managers and overlay, a QMessageBox, the application's quit.
        static Dependencies standard();
    };

    explicit AppDelegate(Dependencies dependencies, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate the application runs with; none before one registers.
    static AppDelegate* application();
    static void setApplication(AppDelegate* delegate);

    // Follows the connection, resumes unfinished uploads, preloads the on-device model when it is
    // the engine.
    void applicationDidFinishLaunching();
    // Hides the window instead of closing it; always false. A main window this delegate made is
    // then destroyed (once control returns to the event loop) with its pages and their QML engine:
    // the next openMainWindow() makes a new one.
    bool windowShouldClose(QWindow& window);
    QWindow* mainWindow() const;

    Q_INVOKABLE void quitApp();
    // Shows the main window: the one already found or made, else the first window identified as
    // "MainWindow", else a new one.
    Q_INVOKABLE void openMainWindow();

    Q_INVOKABLE void selectLanguage(QAction* sender);
    Q_INVOKABLE void selectAudioInputDevice(QAction* sender);
    Q_INVOKABLE void refreshAudioInputDevices(QAction* sender);
    Q_INVOKABLE void selectGeneralModeHotkey(QAction* sender);
    Q_INVOKABLE void selectHotkey(QAction* sender);
    // Called from the row's trigger, which has already flipped its check mark: the mark it shows
    // now is the wanted state.
    Q_INVOKABLE void toggleGeneralModeMouseMiddleTrigger(QAction* sender);
    Q_INVOKABLE void selectFloatingWindowPosition(QAction* sender);
    Q_INVOKABLE void selectRecognitionEngine(QAction* sender);
    // Accepted and ignored.
    Q_INVOKABLE void selectRecordingModeHotkey(QAction* sender);
    Q_INVOKABLE void selectLongPressDuration(QAction* sender);
    Q_INVOKABLE void selectRecordingMode(QAction* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildMenu();
    void reregisterShortcuts();
    void showMainWindow(QWindow& window);
    void adopt(QWindow& window);

    Dependencies m_dependencies;
    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<QWindow> m_ownedMainWindow; // when this delegate made it
};

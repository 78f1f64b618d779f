#pragma once

#include "api/RecognizeAudioFileResponse.h"
#include "app/AssistantMode.h"
#include "app/DictationGeneration.h"
#include "app/FileRecognition.h"
#include "app/HotkeyRegistration.h"
#include "app/DictationPress.h"
#include "app/KeyTraces.h"
#include "app/ResultChain.h"
#include "app/StatusMenuHost.h"
#include "app/TypingOrder.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Credentials.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Environment.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveRecognizer.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2SessionResult.h"
#include "base/Dispatch.h"
#include "base/Error.h"
#include "platform/x11/Workspace.h"
#include "shortcut/ShortcutManager.h"
#include "util/DictationLimits.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppDelegate;
class AudioInputManager;
class AudioRecorder;
class DictationOverlay;
class MouseMiddleTriggerManager;
class QMenu;
class Shortcut;
class StatusItem;

// The dictation coordinator: turns a held hot key into typed text. It streams the speech to the
// real-time recogniser with the overlay listening, runs the final text through correction and
// translation, types it and reports it; it also carries the hot-key registration and the
// status-bar item with its menu, and hands the file-recognition path (FileRecognition) and the
// assistant key (AssistantMode) to parts of its own.
//
// Main thread only: every operation, every recogniser callback, every service completion (each
// hops through the main queue first, so the chain never re-enters itself) and every timer. The
// typing, the selection reads and the automatic Enter's key run on the typing thread
// (TextInsertion) and answer here, so no press waits for a target, the bus, the clipboard or the
// user's keys.
//
// A press of the general key (DictationPress) is a dictation only once it is
// DictationLimits::ShortestPress long: until then the microphone's audio is kept here and nothing
// else happens; another key joining it makes it a shortcut of the focused application, and so
// does a modifier within the grace (after it, a modifier ends the dictation as a release). A dictation whose key went up keeps its
// session until its final text, the next press starts its own meanwhile, and their texts are
// typed in press order, never while a hot key is held (TypingOrder). No press reaches it while the
// screen is locked, and one held when a locker starts is interrupted (the hot keys ask
// ScreenLockPolicy).
//
// Each dictation that shows on the overlay has a generation, advanced by every start, cancel and
// teardown. Completions carry the generation they began with and leave a newer dictation's
// overlay, flag and toasts alone; a finishing stream's text is still typed, in its turn, and a
// stale file recognition delivers nothing.
class AppSetupHelper : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using PressClock = std::function<std::chrono::steady_clock::time_point()>;

    struct Dependencies {
        Clock clock;           // the times logged and reported
        PressClock pressClock; // now, for the steps: a step of the wall clock changes no press
        PressClock inputTime;  // when the input being handled happened (none: pressClock): a press's length
        MainScheduler scheduleOnMain; // the recording limit and the automatic Enter's delay
        std::function<TencentRealtimeV2Credentials()> credentials; // read for every stream
        std::function<TencentRealtimeV2Environment()> environment;
        std::function<DictationOverlay*()> overlay; // asked at each use; none: nothing is shown
        TextInsertion* textInput = nullptr;         // not owned
        Workspace* workspace = nullptr;             // not owned
        std::function<void()> playSound;            // the sound effect "ber.mov" at full volume
        AudioRecorder* recorder = nullptr;          // not owned; the shared recorder (file path)
        // A recorder of its own for each assistant press.
        std::function<std::unique_ptr<AudioRecorder>()> makeAssistantRecorder;
        AudioInputManager* inputManager = nullptr;  // not owned
        Shortcut* shortcuts = nullptr;              // not owned
        MouseMiddleTriggerManager* mouseMiddle = nullptr; // not owned
        std::function<std::unique_ptr<StatusItem>()> makeStatusItem;

        // The application's: system and steady clocks, main queue, config.json, the registered overlay, the
        // text-insertion manager, the X11 workspace, the sound player, the shared recorder and
        // device manager, the shared hot keys and the tray.
        static Dependencies standard();
    };

    static constexpr std::chrono::seconds RecordingLimit = DictationLimits::RecordingLimit;
    static constexpr double ToastSeconds = 2.5;

    // Made on first use with the standard dependencies and kept for the life of the process.
    static AppSetupHelper& shared();

    explicit AppSetupHelper(Dependencies dependencies, QObject* parent = nullptr);
    ~AppSetupHelper() override;

    // Start-up: the missing defaults of the settings store, and the permission check (logged).
    static void initializeDefaultSettings();
    static void requestPermissions();

    // Hot keys: the general-mode key, the middle-mouse trigger when it is on, the assistant key.
    // Adds to what is registered: callers other than start-up unregister everything first.
    void registerShortcuts() { m_hotkeys.registerShortcuts(); }
    void registerAssistantModeShortcut() { m_hotkeys.registerAssistantModeShortcut(); }
    // Keyboards whose Fn can be read came or went: the hot keys are registered again when the
    // general key in effect changed (once no press is under way), and the status menu is rebuilt.
    void followHotkeyAvailability();

    // The status item (made on the first call) and a fresh menu for the delegate; none: the
    // application's delegate.
    void setupMenuBar(AppDelegate* appDelegate) { m_statusMenu.setupMenuBar(appDelegate); }
    // A left click on the status item: refresh the devices, build a fresh menu, open it.
    void handleStatusItemButtonClick() { m_statusMenu.handleStatusItemButtonClick(); }
    QMenu* currentStatusMenu() const { return m_statusMenu.currentStatusMenu(); }
    StatusItem* statusItem() const { return m_statusMenu.statusItem(); }

    // The general-mode key handlers, which the hot key and the middle button run (with the
    // registered key's name for the traces). A release without its press under way does nothing;
    // a middle press released within the grace is a click and ends without a trace.
    void generalModeKeyDown(const QString& keyName, DictationPress::Trigger trigger = DictationPress::Trigger::Key);
    void generalModeKeyUp(const QString& keyName);
    // The held press was interrupted: by another key (a shortcut of the focused application), a
    // modifier within the grace (a chord being built) or the screen's lock, it ends without a
    // trace, its stream closed without a result, the overlay idle again; no toast, sound, typing
    // or report follows, nor the key up. A modifier after the grace ends it as a release, and so
    // does another key once the recording limit has stopped its stream.
    void generalModeKeyCancelled(const QString& keyName, ShortcutManager::Interruption by);
    void handleGeneralModeKeyPress(DictationPress::Trigger trigger = DictationPress::Trigger::Key);
    void handleGeneralModeKeyUp();
    // The present press is long enough: it becomes a dictation, with the sound, the listening
    // overlay and the session.
    void startRealtimeRecognition();
    void stopRealtimeRecognition();
    // Drops the file recognition and the press being held, without a result; a dictation whose
    // key is up goes on.
    void cancelCurrentRecognition();
    // What the 180-second limit does when it fires, for the mode it was armed in.
    void handleRecordingLimit(const QString& mode);

    // The result chain: empty check (an empty result collapses the overlay and says so),
    // correction, translation, then typing and reporting.
    void handleSuccessfulRecognition(const RecognizeAudioFileResponse& response,
                                     const std::optional<RunningApplication>& frontApp)
    {
        m_resultChain.handleSuccessfulRecognition(response, frontApp);
    }

    // The traditional mode's file path.
    void processRecordingAndRecognize() { m_fileRecognition.processRecordingAndRecognize(); }

    // The assistant mode's key handlers.
    void assistantModeKeyDown() { m_assistant.keyDown(); }
    void assistantModeKeyUp();
    // The same for the assistant key: this press's recording and state are dropped (a modifier
    // after the grace sends it, as a release); a request still running for an earlier press goes on.
    void assistantModeKeyCancelled(ShortcutManager::Interruption by);

    // A stream has started (the press became a dictation) and has not delivered its final text,
    // failed or been cancelled: the present press's, or one still finishing.
    bool isRealtimeRecognizing() const;
    bool isCurrentlyRecognizing() const { return m_fileRecognition.isRecognizing(); }
    bool isRecordingHandledByTimeout() const;
    bool isRecordingLimitPending() const { return m_press && m_press->isLimitPending(); }
    bool isAssistantMode() const { return m_assistant.isActive(); }
    std::optional<QString> assistantModeContext() const { return m_assistant.context(); }
    // The present press's recogniser; none once it ended without a result.
    std::shared_ptr<TencentRealtimeV2LiveRecognizer> realtimeRecognizer() const { return m_press ? m_press->stream() : nullptr; }

private:
    using PressPtr = std::shared_ptr<DictationPress>;

    HotkeyRegistration::Handlers hotkeyHandlers();
    // The member, run only while the coordinator exists.
    template <typename... Args>
    std::function<void(Args...)> guarded(void (AppSetupHelper::*member)(Args...))
    {
        return [guard = QPointer<AppSetupHelper>(this), member](Args... args) {
            if (guard)
                (guard.data()->*member)(args...);
        };
    }

    // The real-time path.
    PressPtr makePress(DictationPress::Trigger trigger, DictationPress::Clock::time_point pressedAt);
    void armRecordingLimit(const PressPtr& press);
    TencentRealtimeV2LiveRecognizer::Callbacks streamCallbacks(const std::weak_ptr<DictationPress>& press);
    void streamStarted(const PressPtr& press, const std::optional<Error>& error);
    void streamFailed(const PressPtr& press, const Error& error);
    void handleRealtimeFinalText(const PressPtr& press, const TencentRealtimeV2SessionResult& result);
    // The held press ends without a result; the overlay is idle again when it showed.
    void dropHeldPress();
    // The same, then what is due is typed unless a key is still held.
    void endPressWithoutTrace();
    // The present press ends without a result.
    void endStreamWithoutResult();
    // Nothing more comes of the press: its place in the typing order is dropped, and it leaves
    // the finishing ones.
    void forget(const PressPtr& press);
    bool isPresent(const PressPtr& press) const { return press && press == m_press; }
    bool isPressHeld() const { return m_press && m_press->isHeld(); }
    bool keysHeld() const { return isPressHeld() || m_assistant.isRecording(); }

    void playSoundEffect();
    void showToast(const QString& message);
    DictationOverlay* overlay() const { return m_dependencies.overlay ? m_dependencies.overlay() : nullptr; }
    QString now() const;
    DictationPress::Clock::time_point pressTime() const
    {
        return m_dependencies.inputTime ? m_dependencies.inputTime() : m_dependencies.pressClock();
    }

    Dependencies m_dependencies;
    KeyTraces m_traces;
    DictationGeneration m_generation;
    TypingOrder m_typingOrder;
    ResultChain m_resultChain;
    FileRecognition m_fileRecognition;
    StatusMenuHost m_statusMenu;
    AssistantMode m_assistant;

    PressPtr m_press;            // the present press: held, or the last one, up
    QList<PressPtr> m_finishing; // earlier presses waiting for their final texts
    HotkeyRegistration m_hotkeys;
};

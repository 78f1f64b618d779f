#pragma once

#include "api/RecognizeAudioFileResponse.h"
#include "app/AssistantMode.h"
#include "app/AutomaticEnter.h"
#include "app/DictationGeneration.h"
#include "app/FileRecognition.h"
#include "app/LiveDictation.h"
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
// hops through the main queue first, so the chain never re-enters itself) and every timer.
//
// A press of the general key is a dictation only once LiveDictation::Grace has passed without
// another key joining it: until then the microphone's audio is kept here and nothing else
// happens. A dictation whose key went up keeps its session until its final text, the next press
// starts its own meanwhile, and their texts are typed in press order, never while a hot key is
// held (TypingOrder).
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
        PressClock pressClock; // how long a key is held: a step of the wall clock changes no press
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
        AutomaticEnter::Keys keys;
        // Asked at every key-down (a locker may hold the keyboard without a word on D-Bus); none:
        // never locked.
        std::function<bool()> isScreenLocked;

        // The application's: system and steady clocks, main queue, config.json, the registered overlay, the
        // text-insertion manager, the X11 workspace, the sound player, the shared recorder and
        // device manager, the shared hot keys and the tray, the text-input manager's lock check.
        static Dependencies standard();
    };

    static constexpr std::chrono::seconds RecordingLimit{180};
    static constexpr std::chrono::milliseconds ShortestPress{500};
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
    void registerShortcuts();
    void registerAssistantModeShortcut();
    // Keyboards whose Fn can be read came or went: the hot keys are registered again when the
    // general key in effect changed (once no press is under way), and the status menu is rebuilt.
    void followHotkeyAvailability();

    // The status item (made on the first call) and a fresh menu for the delegate; none: the
    // application's delegate.
    void setupMenuBar(AppDelegate* appDelegate);
    // A left click on the status item: refresh the devices, build a fresh menu, open it.
    void handleStatusItemButtonClick();
    QMenu* currentStatusMenu() const { return m_statusMenu.currentStatusMenu(); }
    StatusItem* statusItem() const { return m_statusMenu.statusItem(); }

    // The general-mode key handlers, which the hot key and the middle button run (with the
    // registered key's name for the traces). A press that goes down while the screen is locked
    // starts nothing, neither sound nor overlay, recording or session, and its release and cancel
    // do nothing; so for the assistant key.
    void generalModeKeyDown(const QString& keyName);
    void generalModeKeyUp(const QString& keyName);
    // Another key joined the held key (a shortcut of the focused application): the press ends
    // without a trace, its stream closed without a result, the overlay idle again; no toast,
    // sound, typing or report follows, nor the key up.
    void generalModeKeyCancelled(const QString& keyName);
    void handleGeneralModeKeyPress();
    void handleGeneralModeKeyUp();
    // The end of the grace: the present press becomes a dictation with a stream.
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
                                     const std::optional<RunningApplication>& frontApp);

    // The traditional mode's file path.
    void processRecordingAndRecognize();

    // The assistant mode's key handlers.
    void assistantModeKeyDown();
    void assistantModeKeyUp();
    // The same for the assistant key: this press's recording and state are dropped; a request
    // still running for an earlier press goes on.
    void assistantModeKeyCancelled();

    // A stream has started (the grace is over) and has not delivered its final text, failed or
    // been cancelled: the present press's, or one still finishing.
    bool isRealtimeRecognizing() const;
    bool isCurrentlyRecognizing() const { return m_fileRecognition.isRecognizing(); }
    bool isRecordingHandledByTimeout() const { return m_isRecordingHandledByTimeout; }
    bool isRecordingLimitPending() const;
    bool isAssistantMode() const { return m_assistant.isActive(); }
    std::optional<QString> assistantModeContext() const { return m_assistant.context(); }
    // The present press's recogniser; none once it ended.
    std::shared_ptr<TencentRealtimeV2LiveRecognizer> realtimeRecognizer() const;

private:
    // The real-time path.
    void armRecordingLimit();
    void cancelRecordingLimit();
    std::shared_ptr<LiveDictation> makeDictation();
    TencentRealtimeV2LiveRecognizer::Callbacks streamCallbacks(const std::weak_ptr<LiveDictation>& dictation);
    void streamStarted(const std::shared_ptr<LiveDictation>& dictation, const std::optional<Error>& error);
    void streamFailed(const std::shared_ptr<LiveDictation>& dictation, const Error& error);
    void handleRealtimeFinalText(const std::shared_ptr<LiveDictation>& dictation, const TencentRealtimeV2SessionResult& result);
    // The present press ends without a result.
    void endStreamWithoutResult();
    // The dictation is over: it leaves the lists; the present press's overlay and flag with it.
    void forget(const std::shared_ptr<LiveDictation>& dictation);
    bool isPresent(const std::shared_ptr<LiveDictation>& dictation) const { return dictation && dictation == m_press; }
    bool keysHeld() const;

    // Whether the press going down is refused as the screen is locked; kept in `refused` for its
    // release.
    bool refuseWhileLocked(bool& refused);
    void playSoundEffect();
    void showToast(const QString& message);
    DictationOverlay* overlay() const;
    QString now() const;

    Dependencies m_dependencies;
    DictationGeneration m_generation;
    TypingOrder m_typingOrder;
    ResultChain m_resultChain;
    FileRecognition m_fileRecognition;
    StatusMenuHost m_statusMenu;
    AssistantMode m_assistant;

    std::shared_ptr<LiveDictation> m_press;          // the present press: held, or the last one finishing
    QList<std::shared_ptr<LiveDictation>> m_finishing; // earlier presses waiting for their final texts
    bool m_keyHeld = false;                          // the general key is down
    WorkItemPtr m_recordingTimer;
    bool m_isRecordingHandledByTimeout = false;
    std::optional<std::chrono::steady_clock::time_point> m_recordingStartTime;
    std::optional<QString> m_registeredGeneralKey; // by the last registration
    bool m_generalPressLocked = false;   // the general key's press went down on a locked screen
    bool m_assistantPressLocked = false; // the assistant key's likewise
};

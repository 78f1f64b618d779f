#pragma once

#include "base/Dispatch.h"
#include "app/KeyTraces.h"
#include "base/Result.h"
#include "shortcut/ShortcutManager.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioInputManager;
class AudioRecorder;
class DictationGeneration;
class DictationOverlay;
class TextInsertion;
class Workspace;

// The assistant key: while it is held a recorder and a temporary file of the press's own, in a
// folder only the user may enter, take the instruction (a long recording may be using the shared
// recorder); on release the speech and the selected text, if any, go to the assistant, and its
// answer is typed. The file is removed once read, or with the press when it is dropped.
//
// Nothing is posted over the keys the user holds: at key down the selection is read through the
// accessibility bus, else from PRIMARY; a copy chord, if it is still needed, goes only at key up,
// once the user's modifiers are up. For DictationLimits::Grace after key down the press may still
// be a shortcut of the focused application (Control+Shift+T): the overlay, the login toast and the
// request wait for it to end; a release within it only says the press was too short.
//
// Main thread: every operation and every completion (each hops through the main queue first);
// the selection is read on the typing thread (TextInsertion), its answers come back here.
// Each press has a number: an answer of an earlier press is still typed but leaves the present
// press's state alone, and collapses the overlay only while its dictation generation is current.
class AssistantMode {
public:
    struct Dependencies {
        DictationGeneration* generation = nullptr;  // not owned; the coordinator's
        std::function<DictationOverlay*()> overlay; // asked at each use; none: nothing is shown
        std::function<void(const QString& message)> toast;
        std::function<void(const QString& text)> type; // the coordinator's typing
        std::function<QString()> now;                   // for the traces
        std::function<bool()> isDictating;              // a general-mode dictation under way
        std::function<void()> cancelDictation;
        MainScheduler scheduleOnMain; // the grace
        TextInsertion* textInput = nullptr;        // not owned
        Workspace* workspace = nullptr;            // not owned
        AudioInputManager* inputManager = nullptr; // not owned
        std::function<std::unique_ptr<AudioRecorder>()> makeRecorder;
    };

    explicit AssistantMode(Dependencies dependencies);
    // Stops a press's recording that is still running and removes its file.
    ~AssistantMode();

    void keyDown();
    void keyUp();
    // Interrupted (ShortcutManager): this press's recording and state are dropped, but for a
    // modifier joining after the grace, which ends it as a release. A request still running for
    // an earlier press goes on.
    void keyCancelled(ShortcutManager::Interruption by);

    bool isActive() const { return m_isActive; }
    // A press is being recorded.
    bool isRecording() const { return m_recorder != nullptr; }
    // The present press's selection, once read; none once its state is cleared.
    std::optional<QString> context() const { return m_selection ? m_selection->text : std::nullopt; }

private:
    void handleKeyPress();
    // The grace is over: the press is the assistant's.
    void graceEnded();
    void handleKeyUp();
    void handleTraditionalMode();
    void cleanup();
    // The selection of one press, read on the typing thread: what came, and what waits for it.
    struct Selection {
        std::optional<QString> text;
        bool read = false;
        std::function<void()> then;
    };
    // A released press's recording on its way to the assistant.
    struct Sending {
        QString path;
        quint64 press = 0;
        quint64 generation = 0;
    };
    // The selection as it can be read without a key (the bus, else PRIMARY), for the present press.
    void readSelectionWithoutKeys();
    void sendRecording(const Sending& sending, const std::optional<QString>& context);
    void logMode(const std::optional<QString>& context);
    void startRecording();
    void discardRecording();
    void answered(quint64 generation, quint64 press, const Result<QString>& answer);
    void failPress(const QString& error);
    DictationOverlay* overlay() const;

    Dependencies m_dependencies;
    KeyTraces m_traces;
    bool m_isActive = false;
    std::shared_ptr<Selection> m_selection; // the present press's; none once cleaned up
    quint64 m_press = 0;
    WorkItemPtr m_grace; // pending while the press may still be a shortcut
    bool m_signedIn = false; // of the present press
    std::unique_ptr<AudioRecorder> m_recorder;
    QString m_recordingPath;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // answers hold it weakly
};

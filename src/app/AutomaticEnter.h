#pragma once

#include "api/RecognizeAudioFileResponse.h"
#include "base/Dispatch.h"
#include "base/Error.h"
#include "platform/input/KeyEventPoster.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Workspace;

// The Enter, Shift+Enter or Control+Enter that follows a typed text 0.8 s later, when
// "/vorlin/over_over/enable" is "true" and the result's over_over says so
// ("/vorlin/over_over/key_type": "shift_enter", "ctrl_enter", anything else the plain Enter).
// Nothing is pressed when the frontmost application or the active window changed in between, or
// while the screen is locked (the key would reach the locker).
//
// Main thread. The press blocks it for its pauses (about 0.3 s; three failed attempts about 1 s).
class AutomaticEnter {
public:
    struct Keys {
        std::function<bool()> isTrusted;       // may drive other applications
        std::function<bool()> canCreateEvents; // a display with synthetic input
        // All strokes of one press; nothing is posted when one of them has no key.
        std::function<std::optional<Error>(const QList<KeyEventPoster::KeyStroke>& strokes)> post;
        std::function<void(std::chrono::milliseconds pause)> sleep; // blocks the calling thread
        std::function<std::optional<QString>()> lockedReason;       // why no key may go out now

        // The accessibility trust check, XTest through the shared poster, real sleeps, the text
        // input's lock check.
        static Keys standard();
    };

    struct Dependencies {
        MainScheduler scheduleOnMain;
        Workspace* workspace = nullptr; // not owned
        Keys keys;
    };

    static constexpr std::chrono::milliseconds Delay{800};
    static constexpr int MaxAttempts = 3;

    explicit AutomaticEnter(Dependencies dependencies);
    ~AutomaticEnter();

    // "/vorlin/over_over/enable" is exactly "true": the server is asked to say over_over, and
    // the press may follow.
    static bool isEnabled();

    void handleOverOverIfNeeded(const RecognizeAudioFileResponse& response);
    // The configured key press, with its trust check and retries; true when it was posted.
    bool simulateEnterKey();
    bool simulateKeyPressWithRetry(const QString& keyType, int maxRetries);
    bool simulateKeyPress(const QString& keyType);
    bool simulateEnter();
    bool simulateShiftEnter();
    bool simulateCtrlEnter();

private:
    struct Focus {
        std::optional<QString> bundleIdentifier;
        std::optional<QString> name;
        std::optional<quint32> window;
    };
    Focus currentFocus() const;
    void delayedPress(const Focus& remembered);
    bool postCombination(quint32 modifier, const QString& failure, const QString& done);

    Dependencies m_dependencies;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // delayed presses hold it weakly
};

#pragma once

#include "base/Error.h"
#include "platform/input/KeyEventPoster.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class Workspace;

// The automatic Enter's press itself (AutomaticEnter): "/vorlin/over_over/key_type" read at the
// press, "shift_enter" and "ctrl_enter" exactly, anything else the plain Enter. It goes only
// once the user's keys are free for it (a held Alt or Control would make it Alt+Enter or
// Control+Enter, another command), to the application and window that had the focus when the
// text was typed, while the screen is not locked and no other client holds the keyboard, and
// with the trust to drive other applications; a post that fails is tried MaxAttempts times.
//
// Threads: the thread its keys belong to, the typing thread; it sleeps there for the user's
// keys (at most KeyEventPoster::KeysFreeWait) and for its pauses (about 0.3 s; three failed
// attempts about 1 s).
class EnterKeyPress {
public:
    // What the press goes through, all of it its thread's own.
    struct Keys {
        Workspace* workspace = nullptr;        // not owned; the frontmost application and window now
        std::function<bool()> isTrusted;       // may drive other applications
        std::function<bool()> canCreateEvents; // a display with synthetic input
        // All strokes of one press; nothing is posted when one of them has no key.
        std::function<std::optional<Error>(const QList<KeyEventPoster::KeyStroke>& strokes)> post;
        // As KeyEventPoster::waitUntilKeysFree: false when the user still holds a modifier beyond
        // the allowed ones (InputMonitor's flags) once the wait is over.
        std::function<bool(quint32 allowedFlags)> waitUntilKeysFree;
        std::function<void(std::chrono::milliseconds pause)> sleep; // blocks the calling thread
        std::function<std::optional<QString>()> lockedReason;       // why no key may go out now
    };
    // Where the key would go.
    struct Focus {
        std::optional<QString> bundleIdentifier;
        std::optional<QString> name;
        std::optional<quint32> window;
    };

    static constexpr int MaxAttempts = 3;

    explicit EnterKeyPress(Keys keys);

    Focus currentFocus() const;
    // The press, unless the user's keys stay held, the focus is no longer `remembered` (another
    // application, or another window of the same one) or a key may not go out now.
    bool pressUnlessFocusMoved(const Focus& remembered);
    // The configured press, with its trust check and retries; true when it was posted.
    bool simulateEnterKey();
    bool simulateKeyPressWithRetry(const QString& keyType, int maxRetries);
    bool simulateKeyPress(const QString& keyType);
    bool simulateEnter();
    bool simulateShiftEnter();
    bool simulateCtrlEnter();

    // "/vorlin/over_over/key_type", "enter" when absent.
    static QString keyType();
    // "name (bundle identifier)", each "未知" when missing: as the log shows a focus.
    static QString describe(const Focus& focus);

private:
    bool postCombination(quint32 modifier, const QString& failure, const QString& done);

    Keys m_keys;
};

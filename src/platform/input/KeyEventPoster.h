#pragma once

#include "base/Error.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class InputMonitor;

// Synthetic key presses and releases through XTest, as a physical keyboard would send them.
// Before posting, the whole sequence is handed to the InputMonitor, and each key is preceded by a
// mark in the server's stream (InjectedKeyGuard), so the monitor drops exactly our events when
// they come back: our own Ctrl+V never fires a hot key, while other clients' synthetic keys, the
// same keys included, are judged like any.
//
// A release posted here of a key the user holds on a real keyboard is not ignored: the server
// takes the key up (its key state and modifiers drop it) for every application while the user
// still holds it; and a chord over a held modifier is another chord (Control+Alt+V pastes
// nothing in a browser, a terminal types ESC ^V). The one rule for every chord of ours: it goes
// only once the keys are free (waitUntilKeysFree), and not at all when they stay held.
//
// Its X connection reads no events: what the server sends it (every client gets the keymap's
// changes) is dropped at each use, so that nothing piles up over the program's life.
//
// Threads: any thread; posts are serialised, and the pauses sleep on the calling thread.
class KeyEventPoster {
public:
    struct KeyStroke {
        enum class CodeKind { Invalid = 0, VirtualKey, X11Keycode, Keysym };
        CodeKind kind = CodeKind::Invalid;
        quint32 code = 0;
        bool pressed = false;
        std::chrono::milliseconds pauseAfter{0};

        static KeyStroke virtualKey(quint32 code, bool pressed, std::chrono::milliseconds pause = {});
        static KeyStroke keycode(quint32 keycode, bool pressed, std::chrono::milliseconds pause = {});
        // The key typing that keysym in the keyboard's current layout (X11Keymap::keycodeForKeysym).
        static KeyStroke keysym(quint32 keysym, bool pressed, std::chrono::milliseconds pause = {});
    };

    static constexpr const char* ErrorDomain = "KeyEventPoster";
    enum class ErrorCode { Invalid = 0, NoDisplay, NoSyntheticInput, NoKeycode, ModifierHeld };

    // monitor: told of every sequence before it is posted; not owned, must outlive the poster.
    explicit KeyEventPoster(InputMonitor& monitor);
    virtual ~KeyEventPoster();
    KeyEventPoster(const KeyEventPoster&) = delete;
    KeyEventPoster& operator=(const KeyEventPoster&) = delete;

    // Posts the strokes in order, each followed by its pause. Nothing is posted when the display
    // or XTEST is missing or a stroke's virtual key or keysym has no key in the current keymap.
    // Virtual for tests that need a poster that fails.
    virtual std::optional<Error> post(const QList<KeyStroke>& strokes);

    // Types the text by keys (TextKeymap), each stroke followed by the pause, and gives the keys
    // bound for characters the keymap lacks back 0.2 s after the last, once every client has
    // read the keys with the keymap they were sent under. Nothing is posted when a character
    // cannot be typed (a control character, no key left to bind), while the user still holds a
    // modifier (the locks aside) once waitUntilKeysFree gives up, or as post() says. Virtual for tests that need a poster that fails.
    virtual std::optional<Error> typeText(const QString& text, std::chrono::milliseconds pause);

    // Presses the modifiers in order, taps the key, releases the modifiers in reverse order; the
    // pause follows each stroke. The modifiers are virtual key codes.
    static QList<KeyStroke> chord(const QList<quint32>& modifiers, quint32 key, std::chrono::milliseconds pause);
    static QList<KeyStroke> chord(const QList<quint32>& modifiers, const KeyStroke& key,
                                  std::chrono::milliseconds pause);

    // Whether the keys are not free for a chord whose own modifiers are allowedFlags
    // (InputMonitor's ShiftFlag and ControlFlag): another modifier is in effect on the server
    // now, held or latched, or one of the chord's own is held on the very key the chord would
    // post (its release would end the user's hold). The locks (Caps Lock, Num Lock) do not
    // count. Nothing without a display. The keymap that finds the chord's keys is read at the
    // first look of each wait (and again when the connection is told of a mapping change), not
    // at every look. Virtual for tests of the callers' waits.
    virtual std::optional<bool> hasModifiersBeyond(quint32 allowedFlags);
    // Waits, sleeping on the calling thread, until the keys are free for such a chord, looking
    // every 10 ms, at most KeysFreeWait; false when they are still held then: no chord may go out.
    bool waitUntilKeysFree(quint32 allowedFlags);
    static constexpr std::chrono::milliseconds KeysFreeWait{3000};

    // How long after the sequence's pauses the monitor waits for the last mark (a connection
    // lost mid-post sends none) before it gives the sequence up.
    static constexpr std::chrono::milliseconds GuardWindow{1000};

    // The events waiting unread on its connection, for the checks of the promise above.
    int unreadEvents();

private:
    struct Connection;
    // The connection, opened when needed; only under m_mutex, which the caller shows it holds.
    Connection& connection(const std::lock_guard<std::mutex>& held);

    InputMonitor& m_monitor;
    std::mutex m_mutex; // serialises posts; guards m_x
    std::unique_ptr<Connection> m_x;
};

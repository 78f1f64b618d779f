/*
 * Turns key strokes or text into XTest key events on an X connection of its own, opened at first
 * use. post() resolves the whole list to keycodes, registers it with the monitor, then sends each
 * key behind its mark. typeText() waits for free modifiers, builds strokes from a TextKeymap and
 * hands them to post(); chord() only builds a list, to be posted after waitUntilKeysFree().
 * m_mutex guards the connection and is not recursive, so a method here must release it before
 * calling another that locks it.
 */
#include "KeyEventPoster.h"

#include "platform/input/InputMonitor.h"
#include "platform/input/HeldKeys.h"
#include "platform/input/TextKeymap.h"
#include "platform/input/VirtualKeyTable.h"
#include "platform/input/X11Keymap.h"
#include "platform/x11/XlibErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <thread>

// display stays null when opening failed; the other methods may be called only when it is set.
struct KeyEventPoster::Connection {
    Display* display = nullptr;
    bool hasSyntheticInput = false;
    // What the looks of one wait share: read at its first look, and again after a mapping change
    // this connection is told of.
    struct ChordKeys {
        X11Keymap keymap;
        unsigned numLockMask = 0;
    };
    std::optional<ChordKeys> chordKeys;

    Connection()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        XlibErrorTrap::adopt(display);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        hasSyntheticInput = XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    ~Connection()
    {
        if (display)
            XlibErrorTrap::close(display);
    }

    // The keymap's changes (ours from typeText too) come once a map was read: under XKB, Xlib
    // asks for them at the first XkbGetMap. Nothing here waits for an event: what came is taken
    // off the queue, which would grow for the program's life.
    void dropEvents()
    {
        // XPending reads what has arrived without blocking, so XNextEvent runs only with an event
        // ready and returns at once.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) {
                // Xlib's cached map and chordKeys both go stale with the mapping, so they are
                // renewed together.
                XRefreshKeyboardMapping(&event.xmapping);
                chordKeys.reset();
            }
        }
    }

    // The reference holds until the next chordKeys.reset(), so use it only while m_mutex is held.
    const ChordKeys& keysOfChords()
    {
        if (!chordKeys) {
            chordKeys.emplace();
            chordKeys->keymap.load(display);
            // Num Lock has no fixed modifier bit, so it is looked up; 0 when no modifier carries
            // it.
            chordKeys->numLockMask = XkbKeysymToModifiers(display, XK_Num_Lock);
        }
        return *chordKeys;
    }
};

namespace {

Error posterError(KeyEventPoster::ErrorCode code, const QString& description)
{
    return Error{.domain = KeyEventPoster::ErrorDomain, .code = int(code), .description = description};
}

} // namespace

KeyEventPoster::KeyStroke KeyEventPoster::KeyStroke::virtualKey(quint32 code, bool pressed,
                                                                std::chrono::milliseconds pause)
{
    return {.kind = CodeKind::VirtualKey, .code = code, .pressed = pressed, .pauseAfter = pause};
}

KeyEventPoster::KeyStroke KeyEventPoster::KeyStroke::keycode(quint32 keycode, bool pressed,
                                                             std::chrono::milliseconds pause)
{
    return {.kind = CodeKind::X11Keycode, .code = keycode, .pressed = pressed, .pauseAfter = pause};
}

KeyEventPoster::KeyStroke KeyEventPoster::KeyStroke::keysym(quint32 keysym, bool pressed,
                                                            std::chrono::milliseconds pause)
{
    return {.kind = CodeKind::Keysym, .code = keysym, .pressed = pressed, .pauseAfter = pause};
}

KeyEventPoster::KeyEventPoster(InputMonitor& monitor)
    : m_monitor(monitor)
{
}

KeyEventPoster::~KeyEventPoster() = default;

// A failed opening is tried again at the next call, so callers must check display each time. The
// queue is emptied here, before the caller's work, which may also drop chordKeys.
KeyEventPoster::Connection& KeyEventPoster::connection(const std::lock_guard<std::mutex>& /*held*/)
{
    if (!m_x || !m_x->display)
        m_x = std::make_unique<Connection>();
    if (m_x->display)
        m_x->dropEvents();
    return *m_x;
}

// QLength counts what is already in Xlib's queue; it neither reads the connection nor drops
// events.
int KeyEventPoster::unreadEvents()
{
    std::lock_guard lock(m_mutex);
    return m_x && m_x->display ? QLength(m_x->display) : 0;
}

// The lock is held through the pauses too, so strokes posted by another thread cannot fall inside
// this sequence.
std::optional<Error> KeyEventPoster::post(const QList<KeyStroke>& strokes)
{
    std::lock_guard lock(m_mutex);
    Display* display = connection(lock).display;
    if (!display)
        return posterError(ErrorCode::NoDisplay, QStringLiteral("no X display to post keys to"));
    if (!m_x->hasSyntheticInput)
        return posterError(ErrorCode::NoSyntheticInput, QStringLiteral("the X server offers no XTEST"));

    X11Keymap keymap; // read for each post: the user may remap keys at any time
    keymap.load(display);
    QList<InjectedKeyGuard::Key> keys;
    std::chrono::milliseconds pauses{0};
    // Every stroke is resolved before the first is sent, so a missing key cannot leave a chord
    // half pressed. A raw keycode outside 8 to 255, the range X allows, leaves keycode empty and
    // ends in NoKeycode, as does an Invalid kind.
    for (const KeyStroke& stroke : strokes) {
        std::optional<int> keycode;
        if (stroke.kind == KeyStroke::CodeKind::VirtualKey)
            keycode = keymap.keycodeForVirtualCode(stroke.code);
        else if (stroke.kind == KeyStroke::CodeKind::X11Keycode && stroke.code >= 8 && stroke.code <= 255)
            keycode = int(stroke.code);
        else if (stroke.kind == KeyStroke::CodeKind::Keysym)
            keycode = keymap.keycodeForKeysym(stroke.code);
        if (!keycode) {
            return posterError(ErrorCode::NoKeycode,
                               QStringLiteral("no key for code %1 in the current keymap").arg(stroke.code));
        }
        keys.append({.keycode = *keycode, .pressed = stroke.pressed});
        pauses += stroke.pauseAfter;
    }

    // The batch must be known before a mark names it. The window grows with the pauses: four
    // strokes of 10 ms each give 40 + 1000 = 1040 ms.
    const InjectedKeyGuard::Marker marker = m_monitor.expectInjected(keys, pauses + GuardWindow);
    const Atom markAtom = XInternAtom(display, InjectedKeyGuard::MarkAtom, False);
    const auto mark = [&](qsizetype next) {
        if (marker.window == 0)
            return;
        XClientMessageEvent message = {};
        message.type = ClientMessage;
        message.window = marker.window;
        message.message_type = markAtom;
        message.format = 32;
        // A format 32 message carries 32 bits per element even where long has 64, so the id is
        // split: 0x100000002 travels as 2 and 1.
        message.data.l[0] = long(quint32(marker.batch));
        message.data.l[1] = long(quint32(marker.batch >> 32));
        message.data.l[2] = long(next);
        // With an empty event mask the server sends the message to the client that created the
        // window, whatever that client selected.
        XSendEvent(display, marker.window, False, NoEventMask, reinterpret_cast<XEvent*>(&message));
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        mark(i); // in one flush with its key: the server reads the two together
        XTestFakeKeyEvent(display, unsigned(keys[i].keycode), keys[i].pressed, CurrentTime);
        // Without the flush the key could sit in Xlib's buffer during the pause, and the strokes
        // would arrive bunched together.
        XFlush(display);
        if (strokes[i].pauseAfter.count() > 0)
            std::this_thread::sleep_for(strokes[i].pauseAfter);
    }
    // An index equal to the size ends the batch in InjectedKeyGuard::mark().
    mark(keys.size());
    // Returns once the server has handled all the requests; other clients may not have read the
    // keys yet.
    XSync(display, False);
    return std::nullopt;
}

std::optional<Error> KeyEventPoster::typeText(const QString& text, std::chrono::milliseconds pause)
{
    using namespace std::chrono_literals;
    // A held modifier would make the keys shortcuts, and the levels are found without one.
    if (!waitUntilKeysFree(0))
        return posterError(ErrorCode::ModifierHeld, QStringLiteral("a modifier is held"));
    std::unique_ptr<TextKeymap> keymap;
    QList<KeyStroke> strokes;
    {
        // This scope ends before post(), which locks the same mutex and would deadlock otherwise.
        std::lock_guard lock(m_mutex);
        Display* display = connection(lock).display;
        if (!display)
            return posterError(ErrorCode::NoDisplay, QStringLiteral("no X display to post keys to"));
        keymap = std::make_unique<TextKeymap>(display);
        const std::optional<QList<TextKeymap::Key>> keys = keymap->keysFor(text);
        const int shift = keymap->shiftKeycode();
        if (!keys)
            return posterError(ErrorCode::NoKeycode, QStringLiteral("a character of the text has no key to type it"));
        // A shifted character becomes four strokes and a plain one two: "Ab", with only the A
        // shifted, gives Shift down, A down, A up, Shift up, B down, B up. A missing Shift key is
        // an error only when some character needs it.
        for (const TextKeymap::Key& key : *keys) {
            if (key.shifted && shift == 0)
                return posterError(ErrorCode::NoKeycode, QStringLiteral("no Shift key in the current keymap"));
            if (key.shifted)
                strokes.append(KeyStroke::keycode(quint32(shift), true, pause));
            strokes.append(KeyStroke::keycode(quint32(key.keycode), true, pause));
            strokes.append(KeyStroke::keycode(quint32(key.keycode), false, pause));
            if (key.shifted)
                strokes.append(KeyStroke::keycode(quint32(shift), false, pause));
        }
    }
    const std::optional<Error> error = post(strokes);
    // The error is held back until the keymap is reset, so bound keys are given back even when the
    // post failed. The sleep runs without the lock, and is skipped when no key was bound.
    if (keymap->bindsKeys())
        std::this_thread::sleep_for(200ms);
    std::lock_guard lock(m_mutex);
    keymap.reset(); // on the display it was made on: connection() reopens only a failed one
    return error;
}

QList<KeyEventPoster::KeyStroke> KeyEventPoster::chord(const QList<quint32>& modifiers, quint32 key,
                                                       std::chrono::milliseconds pause)
{
    return chord(modifiers, KeyStroke::virtualKey(key, true), pause);
}

// Only the kind and code of key are used; its pressed and pauseAfter are replaced. Control and V
// give Control down, V down, V up, Control up.
QList<KeyEventPoster::KeyStroke> KeyEventPoster::chord(const QList<quint32>& modifiers, const KeyStroke& key,
                                                       std::chrono::milliseconds pause)
{
    QList<KeyStroke> strokes;
    for (quint32 modifier : modifiers)
        strokes.append(KeyStroke::virtualKey(modifier, true, pause));
    strokes.append({.kind = key.kind, .code = key.code, .pressed = true, .pauseAfter = pause});
    strokes.append({.kind = key.kind, .code = key.code, .pressed = false, .pauseAfter = pause});
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        strokes.append(KeyStroke::virtualKey(*modifier, false, pause));
    return strokes;
}

// Looks at the modifier state first, and at single keys only when the chord has modifiers of its
// own, since the state cannot tell which key holds a modifier.
std::optional<bool> KeyEventPoster::hasModifiersBeyond(quint32 allowedFlags)
{
    std::lock_guard lock(m_mutex);
    Connection& x = connection(lock);
    XkbStateRec state{};
    if (!x.display || XkbGetState(x.display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    const Connection::ChordKeys& keys = x.keysOfChords();
    // Locked modifiers are in neither base_mods nor latched_mods, but a lock key being pressed
    // shows in base_mods, so its bit is masked too. With Num Lock on 0x10 and Control allowed,
    // ignored is 0x02 | 0x10 | 0x04 = 0x16; Alt held on 0x08 is left over and gives true.
    unsigned ignored = LockMask | keys.numLockMask;
    QList<quint32> ownKeys; // the chord's own modifiers, as it posts them
    // Only the Shift and Control flags are looked at; another flag in allowedFlags changes
    // nothing.
    if (allowedFlags & InputMonitor::ShiftFlag) {
        ignored |= ShiftMask;
        ownKeys.append(VirtualKeyTable::Shift);
    }
    if (allowedFlags & InputMonitor::ControlFlag) {
        ignored |= ControlMask;
        ownKeys.append(VirtualKeyTable::Control);
    }
    if (((state.base_mods | state.latched_mods) & ~ignored) != 0)
        return true;
    if (ownKeys.isEmpty())
        return false;
    const HeldKeys held = HeldKeys::query(x.display);
    // The same modifier held on a different key passes, since the chord's release does not touch
    // that key. A modifier without a keycode counts as not held; post() then refuses the chord
    // with NoKeycode.
    return std::any_of(ownKeys.cbegin(), ownKeys.cend(), [&](quint32 virtualKey) {
        const std::optional<int> keycode = keys.keymap.keycodeForVirtualCode(virtualKey);
        return keycode && held.isDown(*keycode);
    });
}

bool KeyEventPoster::waitUntilKeysFree(quint32 allowedFlags)
{
    using Clock = std::chrono::steady_clock;
    {
        std::lock_guard lock(m_mutex);
        if (m_x)
            m_x->chordKeys.reset(); // this wait reads the map afresh, once
    }
    const Clock::time_point giveUp = Clock::now() + KeysFreeWait;
    // An unknown state counts as free, which leaves a missing display for post() to report.
    while (hasModifiersBeyond(allowedFlags).value_or(false)) {
        // Tested only after a look that found keys held, so there is at least one look, and keys
        // let go during the last sleep still count as free.
        if (Clock::now() >= giveUp)
            return false;
        // The lock is not held here, so other threads can post between two looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

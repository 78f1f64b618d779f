#pragma once

#include "platform/input/InjectedKeyGuard.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

// Every key press, key release and modifier change and every press and release of a mouse button
// other than left and right, whichever window has the focus (ours too), without grabbing or
// consuming anything. Also the keyboards behind them: which device sent each key (before the key
// event itself is delivered) and when devices come and go.
//
// Key events carry the system's virtual key codes (VirtualKeyTable) and device-independent
// modifier flags. A modifier key's press or release is one flags-changed event with the flags
// after it and that key's code; Caps Lock engaging or disengaging is one with code 57. Other keys
// give key-down and key-up events; keys without a virtual code give none. A held key is one press
// and one release: there is no auto-repeat. Every key and every mouse button going down (keys
// without a virtual code, the left and right buttons and the wheel's steps too) is also one press
// for the press observers, delivered before that key's or button's other events. A wheel that
// scrolls smoothly (libinput's) moves scroll axes instead, which are not followed.
//
// Each event carries when it happened (the X server's or the kernel's time, on the steady clock):
// a press is as long as the user held it, however late the main thread gets to it.
//
// A key that is no modifier (nor Caps Lock, nor Fn) pressed while no modifier is held can be part
// of no hot key and end none: handlers added with Wants::KeysWithModifiersHeld may not be given it
// (nor its key input, nor its release), so typing elsewhere need not wake the main thread.
//
// Threads: created on the main thread; every handler runs there, and add/remove are called
// there. expectInjected() may be called from any thread.
class InputMonitor {
public:
    using Clock = std::chrono::steady_clock;
    // Device-independent modifier flags.
    static constexpr quint32 CapsLockFlag = 0x10000;
    static constexpr quint32 ShiftFlag = 0x20000;
    static constexpr quint32 ControlFlag = 0x40000;
    static constexpr quint32 OptionFlag = 0x80000;
    static constexpr quint32 CommandFlag = 0x100000;
    static constexpr quint32 FunctionFlag = 0x800000;

    enum class KeyEventType { Invalid = 0, KeyDown = 10, KeyUp = 11, FlagsChanged = 12 };
    struct KeyEvent {
        KeyEventType type = KeyEventType::Invalid;
        quint32 keyCode = 0;       // virtual key code
        quint32 modifierFlags = 0; // after the event
        Clock::time_point time{};  // when it happened; the clock's epoch when unknown
    };

    enum class MouseEventType { Invalid = 0, OtherMouseDown = 25, OtherMouseUp = 26 };
    struct MouseEvent {
        MouseEventType type = MouseEventType::Invalid;
        int buttonNumber = 0; // 2 the middle button, 3 and 4 back and forward, then on
        Clock::time_point time{};
    };

    // A key or a mouse button going down.
    enum class PressKind { Invalid = 0, Key, Button };
    struct Press {
        PressKind kind = PressKind::Invalid;
        bool isModifier = false; // a modifier key (its flags-changed event follows), Fn included
        Clock::time_point time{};
    };

    // A keyboard that the evdev reader opened itself (no X device stands behind its keys).
    struct EvdevIdentity {
        quint16 busType = 0; // BUS_USB, BUS_I8042, … of linux/input.h
        quint16 vendor = 0;
        quint16 product = 0;
        QString node; // "/dev/input/eventN"; empty when unknown
    };
    // One key going down or up on a device, before its key event (if any) is delivered.
    struct KeyInput {
        int sourceId = 0; // the X input device (a slave keyboard), or the evdev reader's own id
        std::optional<EvdevIdentity> evdev; // set for the evdev reader's keys
        bool pressed = false;
    };
    // A keyboard device as the X server lists it.
    struct KeyboardInfo {
        int sourceId = 0;
        QString name;
        std::optional<std::pair<int, int>> productId; // (vendor, product) from "Device Product ID"
        QString deviceNode;                           // "Device Node"; empty when it has none
        bool isXTest = false;                         // the server's synthetic-input device
    };

    enum class State {
        Invalid = 0,
        Running,
        Unavailable,     // no display, or no XInput 2.2
        SelectionFailed, // the server refused our event selection
        ConnectionBroken, // the connection to the X server failed: nothing more is read from it
    };
    struct Availability {
        State state = State::Invalid;
        int errorCode = 0; // the X error of a failed selection
    };

    using MonitorId = quint64;
    using KeyHandler = std::function<void(const KeyEvent&)>;
    using MouseHandler = std::function<void(const MouseEvent&)>;
    using KeyInputHandler = std::function<void(const KeyInput&)>;
    using PressHandler = std::function<void(const Press&)>;
    using DeviceHandler = std::function<void(int sourceId, bool present)>;
    // Which keys that are no modifier a handler is given.
    enum class Wants { EveryKey, KeysWithModifiersHeld };

    // The X11 monitor, created on first use (on the main thread), with the evdev reader of Fn.
    static InputMonitor& shared();

    virtual ~InputMonitor() = default;

    MonitorId addKeyMonitor(KeyHandler handler, Wants wants = Wants::EveryKey);
    MonitorId addMouseMonitor(MouseHandler handler);
    MonitorId addKeyInputObserver(KeyInputHandler handler, Wants wants = Wants::EveryKey);
    MonitorId addPressObserver(PressHandler handler, Wants wants = Wants::EveryKey);
    // A slave keyboard added or enabled (present) or removed or disabled; also a keyboard of the
    // evdev reader (a negative id) opened or gone, which may change isFunctionKeyAvailable().
    MonitorId addDeviceObserver(DeviceHandler handler);
    // The handler is not called again, not even for an event under way; a monitor added during an
    // event sees the next one.
    void removeMonitor(MonitorId id);

    // While a key, mouse or press event is delivered, when it happened (now where unknown);
    // outside a delivery, now. Main thread.
    Clock::time_point timeOfInput() const;

    virtual Availability availability() const = 0;
    virtual QList<KeyboardInfo> keyboards() = 0;
    // Whether Fn can reach us at all: some readable keyboard device attached now reports KEY_FN.
    virtual bool isFunctionKeyAvailable() const = 0;
    // False when the server's keycodes are not evdev's: keys are then mapped by their keysyms.
    virtual bool usesEvdevKeycodes() const = 0;
    // The given synthetic key events (X keycode, press) are ours: the poster marks its place before
    // each of them at the marker returned (InjectedKeyGuard), and each one that comes back from the
    // server's synthetic-input device after its mark is dropped as if never typed. The expectation
    // lapses after the last mark, or after the window where that mark never comes (events already
    // waiting then are still matched).
    virtual InjectedKeyGuard::Marker expectInjected(const QList<InjectedKeyGuard::Key>& keys,
                                                    std::chrono::milliseconds window) = 0;

protected:
    // Whether a handler of each kind wants every key, or none of the kind was added yet (what
    // comes before the first is kept for it); any thread.
    bool everyKeyWanted() const { return wantsEvery(0); }
    bool everyKeyInputWanted() const { return wantsEvery(1); }
    bool everyPressWanted() const { return wantsEvery(2); }

    void deliver(const KeyEvent& event);
    void deliver(const MouseEvent& event);
    void deliver(const KeyInput& input);
    void deliverPress(const Press& press);
    void deliverDeviceChange(int sourceId, bool present);

private:
    template <typename Handler>
    MonitorId add(std::map<MonitorId, Handler>& handlers, Handler handler);
    template <typename Handler, typename Event>
    void deliverTimed(const std::map<MonitorId, Handler>& handlers, const Event& event);
    MonitorId addWanting(int kind, MonitorId id, Wants wants);
    bool wantsEvery(int kind) const { return m_everyKey[kind] > 0 || !m_added[kind]; }

    MonitorId m_nextId = 1;
    std::map<MonitorId, KeyHandler> m_keyHandlers;
    std::map<MonitorId, MouseHandler> m_mouseHandlers;
    std::map<MonitorId, KeyInputHandler> m_keyInputHandlers;
    std::map<MonitorId, PressHandler> m_pressHandlers;
    std::map<MonitorId, DeviceHandler> m_deviceHandlers;
    std::map<MonitorId, int> m_everyKeyHandlers; // id → kind (key, key input, press)
    std::atomic<int> m_everyKey[3] = {0, 0, 0};  // by kind: handlers that want every key
    std::atomic<bool> m_added[3] = {false, false, false}; // by kind: one was added
    std::optional<Clock::time_point> m_inputTime; // of the event being delivered
};

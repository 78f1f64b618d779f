#pragma once

#include "platform/input/EventClock.h"
#include "platform/input/InputMonitor.h"
#include "platform/input/ModifierKeyTracker.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

class FunctionKeyReader;

// The reading side of X11InputMonitor, on the monitor's input thread and its own Xlib
// connection: XInput 2.2 raw key and button events of every master device, selected on the root
// window (they arrive whichever window has the focus and are neither grabbed nor consumed), XKB
// state for Caps Lock and keymap changes, hierarchy events for devices coming and going, and Fn
// from the evdev reader. The server's keycodes are mapped through X11Keymap; the modifier flags
// come from the modifier keys held (read from the server at start, then followed), so a held key
// stays one press and one release. When the server shows no base modifier while keys are still
// held here (a release lost to a VT switch or a grab), the keyboard state is read again and the
// missing releases are delivered; the keys of a device that goes away count as released. When the
// connection fails, availability() says ConnectionBroken, nothing more is read from it, and the X
// keys still held count as released; Fn goes on.
//
// Every event is judged here: what no handler wants (a key that is no modifier, pressed while no
// modifier is held, where the handlers want only those) is dropped, and what is left of each read
// is handed over in one batch, so typing elsewhere costs the main thread nothing.
//
// Input is read as it comes, but in a burst (three reads that find events, each less than 10 ms
// after the one before, or two less than 1 ms apart, as synthetic keys give) once per 10 ms pause
// until a read finds none (BurstPacing).
//
// Threads: made, used and destroyed on the input thread; `wanted` is asked there.
class X11InputReader {
public:
    using Clock = InputMonitor::Clock;
    struct Delivery {
        enum class Kind { Invalid = 0, Key, Mouse, Input, Press, Device };
        Kind kind = Kind::Invalid;
        InputMonitor::KeyEvent key;
        InputMonitor::MouseEvent mouse;
        InputMonitor::KeyInput input;
        InputMonitor::Press press;
        int sourceId = 0; // a device that came (present) or went
        bool present = false;
    };
    struct Batch {
        std::vector<Delivery> deliveries;
        // The reader's state once they happened.
        InputMonitor::Availability availability;
        bool functionKeyAvailable = false;
    };
    // Whether some handler wants every key of the kind.
    struct Wanted {
        std::function<bool()> keys;
        std::function<bool()> keyInputs;
        std::function<bool()> presses;
    };
    struct Options {
        std::unique_ptr<FunctionKeyReader> functionKeys; // may be null: no Fn; on the input thread
        std::function<void(Batch batch)> post;           // hands a batch to the main thread
        Wanted wanted;
    };

    // Connects to $DISPLAY; without one (or without XInput 2.2) availability() says so and only the
    // evdev reader's Fn arrives.
    explicit X11InputReader(Options options);
    ~X11InputReader();

    InputMonitor::Availability availability() const;
    // Also reads and hands over what the server sent before its answer.
    QList<InputMonitor::KeyboardInfo> keyboards();
    bool isFunctionKeyAvailable() const;
    bool usesEvdevKeycodes() const;
    InjectedKeyGuard::Marker expectInjected(const QList<InjectedKeyGuard::Key>& keys);
    // The window of the batch is over: what the server sent by then is read first.
    void forgetInjected(InjectedKeyGuard::BatchId batch);
    int reads() const;

private:
    struct Connection;
    void connectToServer();
    void readInitialState();
    enum class Reading {
        Invalid = 0,
        Once,         // one read, then what is queued: for the notifier, which fires again for more
        Everything,   // reads until the socket is empty: at the end of a pause
        AllSentSoFar, // after a round trip: everything the server had for us by then
    };
    void readPaced(Reading reading);
    bool processPendingEvents(Reading reading = Reading::Once); // true when it handled any event
    void handleEvent(const void* event); // one xcb event
    void drainSoon();
    void connectionBroken();
    void handleRawKey(int keycode, int sourceId, bool pressed, Clock::time_point time);
    void handleRawButton(int button, bool pressed, bool emulated, Clock::time_point time);
    void handleDeviceChange(int sourceId, bool present);
    void handleStateChange(bool capsLock, bool baseModifiersChanged, unsigned baseModifiers);
    void handleFunctionKey(int sourceId, const InputMonitor::EvdevIdentity& device, bool pressed,
                           Clock::time_point time);
    void deliverChange(const std::optional<ModifierKeyTracker::Change>& change, Clock::time_point time = {});
    void refreshSyntheticDevices();
    QList<InputMonitor::KeyboardInfo> queryKeyboards();
    bool modifierHeld() const;
    // Into the batch of this read; handed over at its end.
    void push(Delivery delivery);
    void flush();

    Options m_options;
    std::unique_ptr<Connection> m_x;
    std::atomic<InputMonitor::State> m_state{InputMonitor::State::Unavailable};
    int m_errorCode = 0; // of a failed selection; set before the thread shares the reader
    std::atomic<bool> m_evdevKeycodes{true};
    std::atomic<int> m_reads{0};
    QObject m_context; // work of this reader on its thread; dropped with it
};

#pragma once

#include "platform/input/InputMonitor.h"
#include "platform/input/ModifierKeyTracker.h"

#include <QObject>

#include <memory>

class FunctionKeyReader;

// The InputMonitor of an X11 session, on its own Xlib connection: XInput 2.2 raw key and button
// events of every master device, selected on the root window (they arrive whichever window has
// the focus and are neither grabbed nor consumed), XKB state for Caps Lock and keymap changes,
// hierarchy events for devices coming and going, and Fn from the evdev reader. The server's
// keycodes are mapped through X11Keymap; the modifier flags come from the modifier keys held
// (read from the server at start, then followed), so a held key stays one press and one release.
// When the server shows no base modifier while keys are still held here (a release lost to a
// VT switch or a grab), the keyboard state is read again and the missing releases are delivered;
// the keys of a device that goes away count as released.
// When the connection fails (the server gone, or another client killed ours), availability() says
// ConnectionBroken, nothing more is read from it, and the X keys still held count as released;
// Fn from the evdev reader goes on.
// Input is read as it comes, but in a burst (three reads that find events, each less than 10 ms
// after the one before, or two less than 1 ms apart, as synthetic keys give) once per 10 ms pause
// until a read finds none: a burst costs a few wake-ups of the main thread instead of one per
// event, and its events reach the handlers up to one pause later (BurstPacing).
class X11InputMonitor final : public InputMonitor {
public:
    struct Options {
        std::unique_ptr<FunctionKeyReader> functionKeys; // may be null: no Fn
    };

    // Connects to $DISPLAY; without one (or without XInput 2.2) availability() says so and only the
    // evdev reader's Fn arrives.
    explicit X11InputMonitor(Options options);
    ~X11InputMonitor() override;

    Availability availability() const override;
    QList<KeyboardInfo> keyboards() override;
    bool isFunctionKeyAvailable() const override;
    bool usesEvdevKeycodes() const override;
    InjectedKeyGuard::Marker expectInjected(const QList<InjectedKeyGuard::Key>& keys,
                                            std::chrono::milliseconds window) override;

    // How many times the connection has been read so far.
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
    void readPaced(Reading reading); // for the notifier and the end of a pause (BurstPacing)
    bool processPendingEvents(Reading reading = Reading::Once); // true when it handled any event
    void handleEvent(const void* event); // one xcb event
    void drainSoon();
    void connectionBroken();
    void handleRawKey(int keycode, int sourceId, bool pressed);
    void handleRawButton(int button, bool pressed, bool emulated);
    void handleDeviceChange(int sourceId, bool present);
    void handleStateChange(bool capsLock, bool baseModifiersChanged, unsigned baseModifiers);
    void handleFunctionKey(int sourceId, const EvdevIdentity& device, bool pressed);
    void deliverChange(const std::optional<ModifierKeyTracker::Change>& change);
    void refreshSyntheticDevices();

    Options m_options;
    std::unique_ptr<Connection> m_x;
    QObject m_context; // main-thread work of this monitor; dropped with it
};

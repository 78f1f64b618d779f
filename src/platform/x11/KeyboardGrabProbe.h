#pragma once

#include <memory>
#include <optional>

// Whether another client holds the keyboard grabbed (a screen locker, an open menu, a window
// switcher, a virtual machine's viewer), asked without ever taking the keyboard: the probe asks
// the server to grab it for an unmapped window of its own, which the server refuses as
// AlreadyGrabbed while another client holds a grab and as NotViewable otherwise. A grab of our
// own, even released at once, would send the focused window a focus-out and a focus-in (GTK
// fields lose and regain the focus, an input method drops its pre-edit); this one moves nothing.
//
// An X connection of its own, opened when made. Every client is sent each keymap change, which
// an answer brings into the queue: nothing here reads events, so each question drops them.
// Threads: one at a time; each question waits for one answer of the server.
class KeyboardGrabProbe {
public:
    KeyboardGrabProbe();
    ~KeyboardGrabProbe();
    KeyboardGrabProbe(const KeyboardGrabProbe&) = delete;
    KeyboardGrabProbe& operator=(const KeyboardGrabProbe&) = delete;

    // Nothing without a display or once the connection has failed.
    std::optional<bool> isGrabbedByAnotherClient();
    // The events waiting unread in its connection's queue, taken off as they are counted: for
    // the checks of the promise above.
    int takeUnreadEvents();

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
